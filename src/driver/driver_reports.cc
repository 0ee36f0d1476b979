#include "driver/driver_reports.h"

#include <array>
#include <string>
#include <string_view>

#include "common/field_format.h"
#include "common/free_form.h"
#include "driver/rule_text.h"
#include "host/host.h"

namespace rtx::driver {

namespace {

constexpr Int kUnit6 = 6;

void write_free(Int unit, const FreeLine& line) {
  host::write_line(unit, line.str());
}

void write_empty(Int unit) {
  write_free(unit, FreeLine());
}

void write_layout(Int unit, const fmt::Layout& layout, std::initializer_list<fmt::Item> items) {
  std::string out;
  layout.write(items, out);
  host::write_lines(unit, out);
}

// ">>>" + the first 9 characters of the name + "<<<".
std::string listing_tag(const FixedText<20>& name) {
  std::string tag = ">>>";
  tag.append(name.first(9));
  tag.append("<<<");
  return tag;
}

void write_limits(Int NH, const RunStorage& rs) {
  write_free(NH, FreeLine().text(" ASSAYRTI: MAX_CRUDS = ").num(kMaxCruds));
  write_free(NH, FreeLine().text(" ASSAYRTI: MAX_COMPS = ").num(kMaxComps));
  write_free(NH, FreeLine().text(" ASSAYRTI: MAX_PROPS = ").num(kMaxProps));
  write_free(NH, FreeLine().text(" ASSAYRTI: MAX_BLEND = ").num(kMaxBlend));
  write_free(NH, FreeLine().text(" ASSAYRTI: NCOMP     = ").num(rs.component_count));
  write_free(NH, FreeLine().text(" ASSAYRTI: NPROP     = ").num(rs.property_count));
}

// The first four component identifiers, whatever the number of components.
void write_first_compnames(Int NH, const RunStorage& rs) {
  static const fmt::Layout layout = fmt::Layout::parse("A I8 A 2A4");
  for (Int i = 1; i <= 4; ++i) {
    const CompId& id = rs.component_names[i - 1];
    write_layout(NH, layout, {" ASSAYRTI: COMPNAME(", i, ") = ", id.half(0), id.half(1)});
  }
}

void write_first_propnames(Int NH, const RunStorage& rs) {
  static constexpr const char* labels[] = {
      " ASSAYRTI: PROPNAME(1) = ", " ASSAYRTI: PROPNAME(2) = ", " ASSAYRTI: PROPNAME(3) = ",
      " ASSAYRTI: PROPNAME(4) = "};
  for (int j = 0; j < 4; ++j) write_free(NH, FreeLine().text(labels[j]).text(rs.property_names[j]));
}

void write_blend_list(Int NH, const RunStorage& rs) {
  FreeLine indexes;
  indexes.text(" ASSAYRTI: CRINDX = ");
  for (const Int index : rs.crude_index) indexes.num(index);
  write_free(NH, indexes);
  FreeLine flows;
  flows.text(" ASSAYRTI: CRFLOW = ");
  for (const Real flow : rs.crude_flow) flows.real(flow);
  write_free(NH, flows);
}

}  // namespace

void write_property_listing(const RunStorage& rs) {
  static const fmt::Layout layout = fmt::Layout::parse("I6 3X A");
  write_free(rs.history_unit, FreeLine().text("Petro Props from Plex:"));
  write_free(rs.history_unit, FreeLine().text("    NPROP(QUARN) = ").num(rs.property_count - 3));
  write_free(rs.history_unit, FreeLine().text("    NPROP(BLEND) = ").num(rs.property_count));
  for (Int j = 1; j <= rs.property_count; ++j) {
    write_layout(rs.history_unit, layout, {j, listing_tag(rs.property_names[j - 1])});
  }
}

void write_config_diagnostics(const RunStorage& rs, Int config_errors) {
  const Int NH = rs.history_unit;
  write_empty(NH);
  write_free(NH, FreeLine().text(" ASSAYRTI: After  call to ASSAYINI"));
  write_limits(NH, rs);
  write_empty(NH);
  write_free(NH, FreeLine().text(" ASSAYRTI: COMP_ID(1) = ").num(rs.component_ids[0]));
  write_free(NH, FreeLine().text(" ASSAYRTI: PROP_ID(1) = ").num(rs.property_ids[0]));
  write_empty(NH);
  write_first_compnames(NH, rs);
  write_empty(NH);
  write_first_propnames(NH, rs);
  write_empty(NH);
  write_blend_list(NH, rs);
  write_free(NH, FreeLine().text(" ASSAYRTI: PRNT   = ").text(rs.report_format));
  write_free(NH, FreeLine().text(" ASSAYRTI: After  call to ASSAYINI"));
  write_empty(NH);
  write_free(NH, FreeLine().text(" ASSAYRTI: IERROR = ").num(config_errors));
}

void write_plex_table(const RunStorage& rs, std::span<const Real> values) {
  static const fmt::Layout layout = fmt::Layout::parse("I5 I6 A2 2A4 F12.4");
  for (Int i = 1; i <= rs.component_count; ++i) {
    const CompId& id = rs.component_names[i - 1];
    write_layout(rs.history_unit, layout,
                 {i, rs.component_ids[i - 1], "  ", id.half(0), id.half(1), values[i - 1]});
  }
}

void write_read_banner() {
  write_empty(host::kStdout);
  write_free(host::kStdout, FreeLine().text(rule_text(1, 46, '=')));
  write_free(host::kStdout, FreeLine().text(" Starting reads of assay files ..."));
  write_empty(host::kStdout);
}

void write_entry_lines(const RunStorage& rs, Int k) {
  static const fmt::Layout layout = fmt::Layout::parse("A I4 F12.3 A");
  static const std::string rule = FreeLine().text(rule_text(1, 40, '=')).str();
  std::string name = "  ";
  name.append(crude_name_of(rs, k));
  std::string entry;
  layout.write({" ASSAYRTI: ", k, rs.crude_flow[k - 1], name}, entry);
  for (const Int unit : {kUnit6, rs.history_unit}) {
    host::write_line(unit, rule);
    host::write_lines(unit, entry);
  }
}

// The layout "2A4 4F12.4", composed in place: a DEBUG run writes one line
// for every entry and component.
void write_component_line(Int NH, const CompId& name, Real v, Real s, Real sum_v, Real sum_vs) {
  constexpr int kWidth = 12;
  constexpr int kDecimals = 4;
  std::array<char, 8 + 4 * kWidth> line;
  char* p = line.data();
  fmt::write_A<4>(p, name.half(0));
  fmt::write_A<4>(p + 4, name.half(1));
  p += 8;
  for (const Real value : {v, s, sum_v, sum_vs}) {
    fmt::write_F<kWidth, kDecimals>(p, value);
    p += kWidth;
  }
  host::write_line(NH, std::string_view(line.data(), line.size()));
}

}  // namespace rtx::driver
