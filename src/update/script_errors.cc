/*
 * Writes the error blocks of the script writer to the unit the caller passes. Each block is framed
 * by star lines and headed by the same title, and its lines go out one by one through the
 * free_line overloads. The component line alone uses a fixed layout, to set the identifier's two
 * halves side by side. Nothing here counts errors or stops the run; that is left to the caller.
 */
#include "update/script_errors.h"

#include <string>
#include <string_view>

#include "common/field_format.h"
#include "common/free_form.h"
#include "host/host.h"

namespace rtx::script_errors {
namespace {

constexpr std::string_view kStars = " ******************************";
constexpr std::string_view kTitle = " ERROR IN RTX_MKSCRIPT ROUTINE:";

void free_line(Int unit, std::string_view text) {
  host::write_line(unit, FreeLine().text(text).str());
}

void free_line(Int unit, std::string_view label, Real value) {
  host::write_line(unit, FreeLine().text(label).real(value).str());
}

}  // namespace

void write_molecular_weight(Int unit, const CompId& id, Real mw) {
  static const fmt::Layout layout = fmt::Layout::parse("A 2A4 A G20.12");
  free_line(unit, kStars);
  free_line(unit, kTitle);
  std::string text;
  layout.write({"      COMPONENT ", id.half(0), id.half(1), " HAS MW = ", mw}, text);
  host::write_lines(unit, text);
  free_line(unit, kStars);
}

void write_sums(Int unit, Real sumvol, Real sumwgt, Real summol) {
  free_line(unit, kStars);
  free_line(unit, kTitle);
  // The three values that follow show which sum failed the caller's test.
  free_line(unit, "      ONE OF THE SUMS IS ZERO ");
  free_line(unit, "     sumvol = ", sumvol);
  free_line(unit, "     sumwgt = ", sumwgt);
  free_line(unit, "     summol = ", summol);
  free_line(unit, kStars);
}

void write_no_target(Int unit) {
  free_line(unit, kStars);
  free_line(unit, kTitle);
  free_line(unit, " CANNOT FIND SPECIFIED BLOCK   ");
  free_line(unit, " AND/OR STREAM IN FLOWSHEET    ");
  free_line(unit, kStars);
}

}  // namespace rtx::script_errors
