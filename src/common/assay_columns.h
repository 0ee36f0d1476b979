// Where the two assay readers take each field of a line, columns counted
// from 1 on a line of 80 columns. The readers read by these marks, and
// `assay-host check` names them in its findings (through the public API,
// which includes this header), so that the two cannot drift apart.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "common/limits.h"

namespace rtx::assay_columns {

// A component identifier's field, in both forms.
inline constexpr std::size_t kIdWidth = 8;

// The last column of a field of `width` columns from `first`.
constexpr std::size_t last_of(std::size_t first, std::size_t width) {
  return first + width - 1;
}

// The property-table form: a header line per property, then one data line
// per component:
//   **** PROPERTY (NAME)
//     ** COMP ID        VALUE
namespace table {
inline constexpr std::string_view kHeaderMark = "**** PROPERTY (";  // from column 1
inline constexpr std::size_t kNameColumn = kHeaderMark.size() + 1;  // after the parenthesis
inline constexpr std::size_t kNameWidth = 20;                       // cut there
inline constexpr std::string_view kComponentMark = "  ** COMP ";    // from column 1
inline constexpr std::size_t kIdColumn = kComponentMark.size() + 1;
inline constexpr std::size_t kValueColumn = kIdColumn + kIdWidth;
}  // namespace table

// The sectioned form: three titled sections, each with a header line and a
// block of data lines, the id in columns 2-9, column 1 blank.
namespace sectioned {
inline constexpr std::size_t kTitleColumn = 2;
inline constexpr std::string_view kBreakdownTitle = "PSEUDOCOMPONENT BREAKDOWN";
inline constexpr std::string_view kPhysicalTitle = "PSEUDOCOMPONENT PHYSICAL PROPERTIES";
inline constexpr std::string_view kSummaryTitle = "PETROLEUM PROPERTIES SUMMARY";
inline constexpr std::string_view kEndLine = "END OF PETROLEUM PROPERTIES SUMMAR";
// A block's header: "COMPONENT" from column 2 (the breakdown's header may
// instead be the line with "PERCENT" from column 24).
inline constexpr std::size_t kHeaderColumn = 2;
inline constexpr std::string_view kHeaderMark = "COMPONENT";
inline constexpr std::size_t kPercentColumn = 24;
inline constexpr std::string_view kPercentMark = "PERCENT";
inline constexpr std::size_t kIdColumn = 2;
// A data line's columns 1-10 blank end a block.
inline constexpr std::size_t kBlankEnd = 10;
// The breakdown's volume percent; the physical properties' and the
// summary's value fields, whose names the header gives in kNameField
// columns from the same starts.
inline constexpr std::size_t kBreakdownValueColumn = 12;
inline constexpr std::array<std::size_t, 2> kPhysicalColumns = {11, 23};
inline constexpr std::array<std::size_t, 5> kSummaryColumns = {14, 27, 40, 53, 66};
inline constexpr std::size_t kNameField = 13;
// Values at or above 1.0E35 taken in single precision mark missing data.
inline constexpr Real kMissingMark = static_cast<Real>(1.0E35f);
}  // namespace sectioned

}  // namespace rtx::assay_columns
