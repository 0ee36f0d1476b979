#include "assay/assay_open.h"

#include <string>

#include "common/field_format.h"
#include "common/free_form.h"
#include "host/host.h"

namespace rtx {
namespace {

// Each text is one item of a free-form line, leading blanks included.
void write_not_found_block(Int unit, const FixedText<40>& file) {
  static const std::string stars = FreeLine().text(" " + std::string(35, '*')).str();
  host::write_line(unit, stars);
  host::write_line(unit, FreeLine().text(" RTX_ASSAYRTI:  Assay file not found").str());
  host::write_line(unit, FreeLine().str());
  host::write_line(unit, FreeLine().text("    >>>").text(file.view()).text("<<<").str());
  host::write_line(unit, stars);
  host::write_line(unit, FreeLine().str());
}

}  // namespace

void fail_unreadable_assay(AssayReadArgs& a) {
  write_not_found_block(a.out_unit, a.file);
  write_not_found_block(a.history_unit, a.file);
  if (a.observer != nullptr) a.observer->assay_not_found(a.file.trimmed(), a.slot);
}

bool assay_file_found(AssayReadArgs& a) {
  const std::string_view name = a.file.trimmed();
  Int status = 0;
  if (!host::exists(0, name, status)) {
    fail_unreadable_assay(a);
    return false;
  }
  if (a.observer != nullptr) a.observer->assay_begun(name, a.slot);
  return true;
}

void write_lookup_debug(Int unit, const FixedText<40>& file, const FixedText<20>& name, Int index) {
  static const fmt::Layout layout = fmt::Layout::parse("A I8");
  std::string text = " >>>> ";
  text.append(file.view());
  text.append("  PROP = ");
  text.append(name.view());
  std::string out;
  layout.write({fmt::Item(std::string_view(text)), fmt::Item(index)}, out);
  host::write_lines(unit, out);
}

void write_property_not_found(std::string_view name) {
  const std::string line = FreeLine()
                               .text(" Reading Assay File:  Property ")
                               .text(name)
                               .text(" not found in PLEX list")
                               .str();
  host::write_line(host::kStdout, line);
}

bool debug_wanted(const FixedText<8>& prnt) {
  return prnt.first(4) == "DEBU";
}

}  // namespace rtx
