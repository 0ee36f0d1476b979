// The rules over the crudes' values as stored: volume percents, SG and MW
// in range, the physical properties a crude lacks, and the host properties
// and pseudocomponents that the crudes of the blend leave without data.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "check_rules.h"
#include "nearest.h"

namespace hostsim::check::detail {

// The place of a stored value, or the file when the reader left none.
Place Rules::value_place(const CrudeData& c, Int prop, std::size_t i) const {
  auto f = heard_.assays.find(c.file);
  if (f != heard_.assays.end()) {
    const Listener::ValueAt* v = f->second.value(prop, static_cast<Int>(i + 1));
    if (v != nullptr && v->line != 0) return {f->second.path, v->line, v->column};
  }
  return {files_.path(c.file), 0, 0};
}

void Rules::crude_values(const CrudeData& c) {
  double sum = 0.0;
  for (std::size_t i = 0; i < c.vpct.size(); ++i) {
    const double v = c.vpct[i];
    if (std::isnan(v)) continue;
    sum += v;
    if (v < 0.0 || v > 100.0)
      add(value_place(c, kVpctSlot, i), Severity::error, "A007",
          "volume percent " + number_text(v) + " of " + data_.comp_ids[i] + " is outside 0..100",
          "give the component's share of the crude's volume in percent");
  }
  if (!(sum > 0.0) && !(sum < 0.0)) {
    add(file_place(c), Severity::error, "A009",
        "crude " + crude_label(c) + " gives no volume: it contributes nothing to the blend",
        no_volume_hint(c));
  } else if (std::fabs(sum - 1.0) <= kVpctSumTolerance / 100.0) {
    add(first_value_place(c, kVpctSlot), Severity::error, "A019",
        "volume percents of crude " + crude_label(c) + " sum to " + number_text(sum) +
            ": fractions, not percents, so the crude weighs a hundredth of its flow beside "
            "crudes given in percent",
        "give the volume percents (each fraction times 100)");
  } else if (std::fabs(sum - 100.0) > kVpctSumTolerance) {
    add(first_value_place(c, kVpctSlot), Severity::warning, "A008",
        "volume percents of crude " + crude_label(c) + " sum to " + number_text(sum) +
            ", not 100: each component is weighed by flow times its percent as given",
        "check the VPCT table for a missing or mistyped line");
  }
  for (std::size_t i = 0; i < c.spgr.size(); ++i) {
    const double s = c.spgr[i];
    if (std::isnan(s)) continue;
    // A pseudocomponent's SG lies in kLeastSg..kMostSg, ends included; a
    // conventional component's is above 0 and at most kMostSg.
    const bool pseudo = data_.pseudo[i];
    if (pseudo ? s >= kLeastSg && s <= kMostSg : s > 0.0 && s <= kMostSg) continue;
    std::string hint = "SPGR is the specific gravity (water = 1)";
    if (s > 5.0 && s < 100.0)
      hint = "this looks like an API gravity; as a specific gravity it is " +
             number_text(rtx::api::sg_of_api(s));
    const std::string where = pseudo
                                  ? "outside " + number_text(kLeastSg) + ".." + number_text(kMostSg)
                              : s <= 0.0 ? std::string("not above 0")
                                         : "above " + number_text(kMostSg);
    add(value_place(c, kSpgrSlot, i), Severity::error, "A010",
        "SG " + number_text(s) + " of " + data_.comp_ids[i] + " is " + where, hint);
  }
  for (std::size_t i = 0; i < c.molw.size(); ++i) {
    if (!(c.molw[i] <= 0.0)) continue;
    add(value_place(c, kMolwSlot, i), Severity::error, "A011",
        "MW " + number_text(c.molw[i]) + " of " + data_.comp_ids[i] + " is not above 0",
        "give the molecular weight in g/mol");
  }
  physical_missing(c, c.spgr, "SPGR", "SG", "A013");
  physical_missing(c, c.molw, "MOLW", "MW", "A014");
}

// Why a crude gives no volume, as far as the file tells: the other form
// of assay file than the configuration names, or its VPCT table.
std::string Rules::no_volume_hint(const CrudeData& c) const {
  const std::string text = read_text(files_.absolute(files_.path(c.file)));
  const bool sectioned = upper(trim(data_.assay_format)) == "PRJ";
  const bool has_sections =
      text.find(rtx::assay_columns::sectioned::kBreakdownTitle) != std::string::npos;
  const bool has_tables = text.find(rtx::assay_columns::table::kHeaderMark) != std::string::npos;
  if (!sectioned && has_sections && !has_tables)
    return "the file is in the sectioned form: add 'ASSAY DATA FORMAT = PRJ' to the "
           "configuration";
  if (sectioned && has_tables && !has_sections)
    return "the file is in the property-table form, but the configuration says "
           "'ASSAY DATA FORMAT = PRJ': remove that line";
  if (sectioned)
    return "check the " + std::string(rtx::assay_columns::sectioned::kBreakdownTitle) +
           " section (its title, header and columns)";
  return "check the VPCT table (its header and the columns of its lines)";
}

Place Rules::first_value_place(const CrudeData& c, Int prop) const {
  auto f = heard_.assays.find(c.file);
  Place best = file_place(c);
  if (f == heard_.assays.end()) return best;
  for (std::size_t i = 1; i <= f->second.ncomp; ++i) {
    const Listener::ValueAt* at = f->second.value(prop, static_cast<Int>(i));
    if (at != nullptr && at->line != 0 && (best.line == 0 || at->line < best.line))
      best = {f->second.path, at->line, at->column};
  }
  return best;
}

void Rules::physical_missing(const CrudeData& c, const std::vector<double>& values,
                             const char* table, const char* host_name, const char* code) {
  std::size_t missing = 0, given = 0;
  std::string example;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!std::isnan(values[i])) ++given;
    if (!(c.vpct[i] > 0.0) || !std::isnan(values[i])) continue;
    if (missing++ == 0) example = data_.comp_ids[i];
  }
  if (missing == 0) return;
  const std::string what = given == 0 ? "crude " + crude_label(c) + " gives no " + table + " table"
                                      : "crude " + crude_label(c) + " gives no " + table + " for " +
                                            plural(missing, "component", "components") +
                                            " it gives volume (" + example +
                                            (missing > 1 ? ", ..." : "") + ")";
  add(file_place(c), Severity::warning, code,
      what + ": the host's " + host_name + " is used for " +
          (given == 0 ? "every component" : "each of them"),
      std::string("add the ") + table + " values to the assay");
}

// Each crude's share of the blend's volume and mass at the configured
// flows, as the whole-crude summary forms them (a missing volume percent
// is 0, a missing SG the host's); the rest of the summary is not needed.
std::vector<Rules::Share> Rules::shares() const {
  std::vector<Share> out(data_.crudes.size());
  double volume = 0.0, mass = 0.0;
  for (std::size_t k = 0; k < data_.crudes.size(); ++k) {
    const CrudeData& c = data_.crudes[k];
    for (std::size_t i = 0; i < data_.comp_ids.size(); ++i) {
      const double v = c.flow * (std::isnan(c.vpct[i]) ? 0.0 : c.vpct[i]) / 100.0;
      out[k].volume_share += v;
      out[k].mass_share += v * (std::isnan(c.spgr[i]) ? data_.host_sg[i] : c.spgr[i]);
    }
    volume += out[k].volume_share;
    mass += out[k].mass_share;
  }
  for (Share& s : out) {
    s.volume_share /= volume;
    s.mass_share /= mass;
  }
  return out;
}

void Rules::across_crudes() {
  struct {
    std::vector<Share> crudes;
  } s{shares()};
  for (std::size_t p = 0; p < data_.props.size(); ++p) {
    std::vector<std::size_t> lacking;
    std::size_t giving = 0;
    for (std::size_t k = 0; k < data_.crudes.size(); ++k) {
      const CrudeData& c = data_.crudes[k];
      if (!c.read_ok) continue;
      const bool gives = c.gives[p];
      if (!gives && !(s.crudes[k].volume_share > 0.0)) continue;  // it adds nothing (A009)
      if (gives) {
        ++giving;
      } else {
        lacking.push_back(k);
      }
    }
    const std::string& name = data_.props[p].name;
    if (giving == 0) {
      if (lacking.empty()) continue;
      add(host_json_place(host_path_, host_text_, "properties", name), Severity::error, "A017",
          "no crude of the blend gives host property '" + name + "': the blend fails",
          "add a (" + name + ") table to the assays");
      continue;
    }
    for (std::size_t k : lacking) {
      const CrudeData& c = data_.crudes[k];
      std::string hint = "add a (" + name + ") table to the assay";
      auto f = heard_.assays.find(c.file);
      if (f != heard_.assays.end()) {
        std::vector<std::string> unknown;
        for (const auto& [u, at] : f->second.unknown_properties) unknown.push_back(u);
        if (const std::optional<std::string> near = nearest_name(name, unknown))
          hint = "its table is spelt '" + *near + "' (line " +
                 std::to_string(f->second.unknown_properties.at(*near).line) + "); write (" + name +
                 ")";
      }
      char share[32];
      std::snprintf(share, sizeof share, "%.1f%%", 100.0 * s.crudes[k].mass_share);
      add(file_place(c), Severity::error, "A012",
          "crude " + crude_label(c) + " gives no " + name +
              ": the blend counts it as 0 while its " + share +
              " of the blend's mass stays in the average",
          hint);
    }
  }
  for (std::size_t i = 0; i < data_.comp_ids.size(); ++i) {
    if (!data_.pseudo[i]) continue;
    const bool volume = std::any_of(data_.crudes.begin(), data_.crudes.end(),
                                    [&](const CrudeData& c) { return c.vpct[i] > 0.0; });
    if (volume) continue;
    add(host_json_place(host_path_, host_text_, "components", data_.comp_ids[i]), Severity::warning,
        "A015",
        "pseudocomponent " + data_.comp_ids[i] +
            " gets volume from no crude of the blend: its curves keep their old values",
        "check the crudes' VPCT tables, or leave the component out of the host");
  }
}

}  // namespace hostsim::check::detail
