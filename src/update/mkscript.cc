// The new-crude script "newcrude.ebs": the blended crude's composition (mass,
// standard-volume or mole fractions, or component molar flows) as
// assignments to the host's flowsheet variables.
#include <algorithm>
#include <string>
#include <string_view>

#include "common/field_format.h"
#include "host/host.h"
#include "host/plex_access.h"
#include "host/unit_guard.h"
#include "update/script_errors.h"
#include "update/update.h"

namespace rtx {
namespace {

// A molecular weight at or below this is no molecular weight.
constexpr Real kLeastMw = 0.5;
constexpr std::string_view kFractionUnits = " {FRACTION}";
constexpr std::string_view kFlowUnitsText = " {KMOL/HR}";

enum class Quantity { mass, volume, mole };

struct Sums {
  Real vol = 0.0;
  Real wgt = 0.0;
  Real mol = 0.0;
  Int light_components = 0;  // molecular weight too small: left out of mol
};

// Everything the script's lines are made of.
struct Script {
  Int unit = 0;
  Int ncomp = 0;
  std::span<const CompId> compname;
  std::span<const Real> volfr, sgnew, mwnew;
  Sums sums;
  Real flow = 0.0;
  std::string_view block;   // B
  std::string_view stream;  // S

  Real weight(Int k) const { return volfr[idx(k)] * sgnew[idx(k)]; }
  Real moles(Int k) const { return weight(k) / mwnew[idx(k)]; }
  static std::size_t idx(Int k) { return static_cast<std::size_t>(k - 1); }
};

// Length without trailing blanks of the text once left-trimmed and
// upper-cased.
Int normal_length(std::string_view text) {
  FixedText<80> trimmed, up;
  host::ltrim(trimmed, text);
  host::upper(up, trimmed);
  return host::strlen(up);
}

std::string_view first_chars(std::string_view text, Int n) {
  return text.substr(0, static_cast<std::size_t>(std::clamp<Int>(n, 0, Int(text.size()))));
}

// The components every per-component list reaches.
Int component_count(std::span<const CompId> ids, std::span<const Real> volfr,
                    std::span<const Real> sgnew, std::span<const Real> mwnew) {
  return static_cast<Int>(std::min({ids.size(), volfr.size(), sgnew.size(), mwnew.size()}));
}

// The first n entries of a list (none for n below 1, all when it is shorter).
template <typename T>
std::span<const T> first_of(std::span<const T> list, Int n) {
  return list.first(static_cast<std::size_t>(std::clamp<Int>(n, 0, Int(list.size()))));
}

// The sums over all components; each component whose molecular weight is
// too small is reported and counted.
Sums form_sums(const Script& s, Int nh) {
  Sums sums;
  for (Int k = 1; k <= s.ncomp; ++k) {
    const Real w = s.weight(k);
    sums.vol += s.volfr[Script::idx(k)];
    sums.wgt += w;
    const Real mw = s.mwnew[Script::idx(k)];
    if (mw > kLeastMw) {
      sums.mol += w / mw;
    } else {
      ++sums.light_components;
      script_errors::write_molecular_weight(nh, s.compname[Script::idx(k)], mw);
    }
  }
  return sums;
}

bool sums_usable(const Sums& s) {
  return s.vol > 0.0 && s.wgt > 0.0 && s.mol > 0.0;
}

Real fraction(const Script& s, Quantity q, Int k) {
  switch (q) {
    case Quantity::mass:
      return s.weight(k) / s.sums.wgt;
    case Quantity::volume:
      return s.volfr[Script::idx(k)] / s.sums.vol;
    case Quantity::mole:
      break;
  }
  return s.moles(k) / s.sums.mol;
}

Real molar_flow(const Script& s, Int k) {
  return (s.moles(k) * s.flow) / s.sums.mol;
}

// C: the identifier as eight characters, cut at its length.
std::string component_text(const CompId& id) {
  const std::string text = id.text();
  return std::string(first_chars(text, normal_length(text)));
}

void write_assignment(const Script& s, std::string_view path, Real value, std::string_view units) {
  static const fmt::Layout layout = fmt::Layout::parse("A G15.5 A");
  std::string text;
  layout.write({path, value, units}, text);
  host::write_lines(s.unit, text);
}

std::string join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

void write_stream_flows(const Script& s) {
  write_assignment(s, join({s.block, ".", s.stream, ".STR.*.FLOW     = "}), 0.0, kFlowUnitsText);
  write_assignment(s, join({s.block, ".", s.stream, ".STR.FLOW     = "}), s.flow, kFlowUnitsText);
  for (Int k = 1; k <= s.ncomp; ++k) {
    const Real v = molar_flow(s, k);
    if (!(v > 0.0)) continue;
    const std::string c = component_text(s.compname[Script::idx(k)]);
    write_assignment(s, join({s.block, ".", s.stream, ".STR.", c, ".FLOW     = "}), v,
                     kFlowUnitsText);
  }
}

std::string_view specification_name(Quantity q) {
  switch (q) {
    case Quantity::mass:
      return "MASSFR";
    case Quantity::volume:
      return "STDVOLFR";
    case Quantity::mole:
      break;
  }
  return "MOLEFR";
}

void write_block_specification(const Script& s, Quantity q) {
  const std::string_view name = specification_name(q);
  write_assignment(s, join({s.block, ".SPC.", name, ".*.value  = "}), 0.0, kFractionUnits);
  for (Int k = 1; k <= s.ncomp; ++k) {
    const Real v = fraction(s, q, k);
    if (!(v > 0.0)) continue;
    const std::string c = component_text(s.compname[Script::idx(k)]);
    write_assignment(s, join({s.block, ".SPC.", name, ".", c, ".value     = "}), v, kFractionUnits);
  }
}

std::string_view variable_tag(Quantity q) {
  switch (q) {
    case Quantity::mass:
      return "MASS";
    case Quantity::volume:
      return "STDV";
    case Quantity::mole:
      break;
  }
  return "MOLE";
}

void write_named_block_variables(const Script& s, Quantity q) {
  const std::string_view tag = variable_tag(q);
  write_assignment(s, join({s.stream, ".BLK.*_", tag, "_FRAC.value  = "}), 0.0, kFractionUnits);
  write_assignment(s, join({s.stream, ".BLK.SUM_", tag, "_FRAC.value = "}), 1.0, kFractionUnits);
  for (Int k = 1; k <= s.ncomp; ++k) {
    const Real v = fraction(s, q, k);
    if (!(v > 0.0)) continue;
    const std::string c = component_text(s.compname[Script::idx(k)]);
    write_assignment(s, join({s.stream, ".BLK.", c, "_", tag, "_FRAC.value = "}), v,
                     kFractionUnits);
  }
}

// A fraction basis by block (specification) or by stream (named-block
// variables); a name must be longer than `shortest` characters to count.
bool write_fractions(const Script& s, Quantity q, std::size_t shortest) {
  if (s.block.size() > shortest) {
    write_block_specification(s, q);
    return true;
  }
  if (s.stream.size() > shortest) {
    write_named_block_variables(s, q);
    return true;
  }
  return false;
}

// Writes the group the basis selects; false when none applies.
bool write_group(const Script& s, std::string_view basis) {
  if (basis == "NONE") {
    if (s.block.empty() || s.stream.empty()) return false;
    write_stream_flows(s);
    return true;
  }
  if (basis == "WTFR") return write_fractions(s, Quantity::mass, 0);
  if (basis == "VOLF") return write_fractions(s, Quantity::volume, 0);
  if (basis == "MOLF") return write_fractions(s, Quantity::mole, 1);
  return false;
}

// The total flow counts only when given in kilomoles per hour, written
// exactly so.
Real flow_of(Real blend_flow, const FixedText<20>& units) {
  const Int length = normal_length(units);
  return (length == 7 && units.first(7) == "KMOL/HR") ? blend_flow : 0.0;
}

}  // namespace

Int update::write_script(const ScriptRequest& r) {
  Int faults = 0;
  const Int nh = RTX_PLEXPAR("NH");
  Script s;
  s.block = first_chars(r.block.view(), normal_length(r.block));
  s.stream = first_chars(r.stream.view(), normal_length(r.stream));
  s.ncomp =
      component_count(r.components, r.volume_fractions, r.specific_gravities, r.molecular_weights);
  s.compname = r.components;
  s.volfr = r.volume_fractions;
  s.sgnew = r.specific_gravities;
  s.mwnew = r.molecular_weights;
  s.sums = form_sums(s, nh);
  faults += s.sums.light_components;
  if (!sums_usable(s.sums)) {
    ++faults;
    script_errors::write_sums(nh, s.sums.vol, s.sums.wgt, s.sums.mol);
  }
  if (faults > 0) return faults;
  s.flow = flow_of(r.total_flow, r.flow_units);

  host::UnitNumber unit;
  s.unit = unit.number();
  host::ConnectedFile script(s.unit, "newcrude.ebs", "status=new",
                             host::ConnectedFile::Kind::output);
  if (!write_group(s, r.composition_basis.first(4))) {
    ++faults;
    script_errors::write_no_target(nh);
  }
  script.close(" ");
  unit.give_back();
  return faults;
}

void RTX_MKSCRIPT(Int NCOMP, Real BLEND_FLOW, const FixedText<20>& FLOW_UNITS,
                  std::span<const CompId> COMPNAME, const FixedText<80>& BLEND_BLOCK,
                  const FixedText<80>& BLEND_STREAM, const FixedText<8>& COMP_BASIS,
                  std::span<const Real> VOLFR, std::span<const Real> SGNEW,
                  std::span<const Real> MWNEW, Int& ISTAT) {
  ISTAT = update::write_script({.components = first_of(COMPNAME, NCOMP),
                                .volume_fractions = first_of(VOLFR, NCOMP),
                                .specific_gravities = first_of(SGNEW, NCOMP),
                                .molecular_weights = first_of(MWNEW, NCOMP),
                                .total_flow = BLEND_FLOW,
                                .flow_units = FLOW_UNITS,
                                .block = BLEND_BLOCK,
                                .stream = BLEND_STREAM,
                                .composition_basis = COMP_BASIS});
}

}  // namespace rtx
