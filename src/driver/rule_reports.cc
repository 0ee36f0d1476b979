#include "driver/rule_reports.h"

#include <string>

#include "common/field_format.h"
#include "common/free_form.h"
#include "host/host.h"

namespace rtx::driver {

namespace {

// text, then blanks up to width columns.
void append_padded(std::string& line, std::string_view text, std::size_t width) {
  line.append(text);
  if (text.size() < width) line.append(width - text.size(), ' ');
}

}  // namespace

void write_blend_rules(const RunStorage& rs) {
  host::write_line(rs.history_unit,
                   FreeLine().text("Blending rules (property, basis, index):").str());
  for (Int j = 4; j <= rs.property_count; ++j) {
    const PropertyRule& rule = rs.blend_rules.of[static_cast<std::size_t>(j - 1)];
    std::string line;
    fmt::put_I(line, j, 6);
    line.append(3, ' ');
    append_padded(line, rs.property_names[j - 1].first(8), 10);
    append_padded(line, basis_name(rule.basis_or_mass()), 8);
    line.append(index_name(rule.index_or_linear()));
    host::write_line(rs.history_unit, line);
  }
}

void write_outside_domain(const RunStorage& rs) {
  for (Int j = 4; j <= rs.property_count; ++j) {
    const Int count = rs.outside_domain[static_cast<std::size_t>(j - 1)];
    if (count == 0) continue;
    const std::string index(index_name(rs.blend_rules.index_of_property(j)));
    host::write_line(
        rs.history_unit,
        FreeLine()
            .text("Blend of " + std::string(rs.property_names[j - 1].trimmed()) + " by the " +
                  index + " index: values outside its domain, counted as missing:")
            .num(count)
            .str());
  }
}

}  // namespace rtx::driver
