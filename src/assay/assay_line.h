// One line of an assay file as the readers see it: exactly 80 columns (a
// longer line is cut after column 80, a shorter one padded with blanks),
// columns counted from 1.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/limits.h"

namespace rtx {

class AssayLine {
 public:
  static constexpr std::size_t WIDTH = 80;

  enum class Read { ok, eof, error };
  // Reads the next line of unit into this buffer.
  Read read_from(Int unit);

  std::string_view view() const { return {buf_, WIDTH}; }
  // Columns first..last (1-based, inclusive).
  std::string_view cols(std::size_t first, std::size_t last) const {
    return view().substr(first - 1, last - first + 1);
  }
  // Columns from `first` to 80.
  std::string_view from(std::size_t first) const { return view().substr(first - 1); }
  // True when `text` stands at column `first`.
  bool holds(std::size_t first, std::string_view text) const {
    return cols(first, first + text.size() - 1) == text;
  }
  bool blank(std::size_t first, std::size_t last) const {
    return cols(first, last).find_first_not_of(' ') == std::string_view::npos;
  }
  // Length of the line without trailing blanks.
  std::size_t length() const;

 private:
  char buf_[WIDTH];
};

}  // namespace rtx
