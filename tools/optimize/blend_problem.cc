#include "blend_problem.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "nearest.h"
#include "text_util.h"
#include "tool_support.h"

namespace hostsim::optimize {
namespace {

using rtx::api::Basis;
using rtx::api::CaseData;
using rtx::api::CrudeData;
using rtx::api::Summary;
using rtx::api::WholeCrude;

std::string joined_names(const std::vector<std::string>& names, std::size_t most = 12) {
  std::string s;
  for (std::size_t i = 0; i < names.size() && i < most; ++i) s += (i ? ", " : "") + names[i];
  if (names.size() > most) s += ", ...";
  return s;
}

// What to say after "is not ...": the nearest valid name when one is a
// likely misspelling, else the valid names.
std::string suggestion(const std::string& name, const std::vector<std::string>& valid,
                       const std::string& list_intro) {
  if (const auto near = check::nearest_name(name, valid)) return "; did you mean '" + *near + "'?";
  return " (" + list_intro + joined_names(valid) + ")";
}

constexpr std::size_t kNoProperty = static_cast<std::size_t>(-1);
constexpr std::size_t kAllCrudes = static_cast<std::size_t>(-1);

class Builder {
 public:
  Builder(const Spec& spec, const CaseData& data) : spec_(spec), data_(data) {}
  ProblemBuild build();

 private:
  void error(const SourcePos& pos, const std::string& code, const std::string& message) {
    out_.diagnostics.push_back({spec_.file, pos.line, pos.column, code, message});
  }
  std::optional<std::size_t> crude_of(const std::string& name, const SourcePos& pos);
  bool quantity_of(const Limit& limit, LimitTerm& term);
  void add_limit(std::size_t index);
  const Summary& unit_summary();
  const Summary& single_crude_summary(std::size_t k, std::size_t property);

  const Spec& spec_;
  const CaseData& data_;
  ProblemBuild out_;
  BlendProblem p_;
  std::optional<Summary> unit_;
  std::map<std::size_t, std::size_t> unit_at_;  // property -> its place in unit_
  // Per property asked for (kNoProperty: none), per crude.
  std::map<std::size_t, std::vector<std::optional<Summary>>> single_;
};

std::optional<std::size_t> Builder::crude_of(const std::string& name, const SourcePos& pos) {
  const std::string want = normal_crude_name(name);
  for (std::size_t k = 0; k < data_.crudes.size(); ++k) {
    if (normal_crude_name(data_.crudes[k].name) == want) return k;
  }
  std::vector<std::string> names;
  for (const CrudeData& c : data_.crudes) names.push_back(c.name);
  error(pos, "spec-unknown-crude",
        "'" + name + "' is not a crude of the blend" + suggestion(name, names, "its crudes: "));
  return std::nullopt;
}

bool Builder::quantity_of(const Limit& limit, LimitTerm& term) {
  if (!limit.component.empty()) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < data_.comp_ids.size(); ++i) {
      if (detail::iequals_ascii(data_.comp_ids[i], limit.component)) found = i;
    }
    if (!found) {
      std::vector<std::string> pseudo;
      for (std::size_t i = 0; i < data_.comp_ids.size(); ++i) {
        if (data_.pseudo[i]) pseudo.push_back(data_.comp_ids[i]);
      }
      const auto near = check::nearest_name(limit.component, pseudo);
      error(limit.quantity_pos, "spec-unknown-component",
            "'" + limit.component + "' is not a component of the host" +
                (near ? "; did you mean '" + *near + "'?" : std::string()));
      return false;
    }
    if (!data_.pseudo[*found]) {
      error(limit.quantity_pos, "spec-not-pseudo",
            "'" + limit.component + "' is not a pseudocomponent; a cut limit needs one");
      return false;
    }
    term.component = found;
  }
  const std::string q = detail::to_upper_ascii(limit.quantity);
  for (std::size_t p = 0; p < data_.props.size(); ++p) {
    if (detail::iequals_ascii(data_.props[p].name, limit.quantity)) {
      term.quantity = Quantity::property;
      term.property = p;
      return true;
    }
  }
  if (q == "SG" || q == "SPGR") {
    term.quantity = Quantity::sg;
  } else if (q == "API") {
    term.quantity = Quantity::api;
  } else if (q == "MW" || q == "MOLW") {
    term.quantity = Quantity::mw;
  } else {
    std::vector<std::string> names;
    for (const rtx::api::PropertyInfo& info : data_.props) names.push_back(info.name);
    SourcePos pos = limit.quantity_pos;
    if (!limit.component.empty()) {
      pos.column += static_cast<int>(limit.text.find(limit.quantity, limit.component.size()));
    }
    error(pos, "spec-unknown-property",
          "'" + limit.quantity + "' is not SG, API, MW or a petroleum property of the host" +
              suggestion(limit.quantity, names, ""));
    return false;
  }
  return true;
}

// The case's crudes (all, or crude k alone) as the summary reads them, of
// the properties only `properties`, in that order. A property's blend,
// whole crude and per component, reads that property's values only, and
// the crudes' volumes, SG and MW read none, so every figure of the smaller
// case is bit for bit the larger one's.
CaseData with_properties(const CaseData& data, const std::vector<std::size_t>& properties,
                         std::size_t crude = kAllCrudes) {
  CaseData part;
  part.comp_ids = data.comp_ids;
  part.pseudo = data.pseudo;
  part.host_sg = data.host_sg;
  part.host_mw = data.host_mw;
  for (const std::size_t p : properties) part.props.push_back(data.props[p]);
  for (std::size_t k = 0; k < data.crudes.size(); ++k) {
    if (crude != kAllCrudes && k != crude) continue;
    const CrudeData& from = data.crudes[k];
    CrudeData& c = part.crudes.emplace_back();
    c.entry = from.entry;
    c.list_entry = from.list_entry;
    c.name = from.name;
    c.file = from.file;
    c.flow = from.flow;
    c.read_ok = from.read_ok;
    c.vpct = from.vpct;
    c.spgr = from.spgr;
    c.molw = from.molw;
    for (const std::size_t p : properties) {
      c.props.push_back(p < from.props.size() ? from.props[p] : std::vector<double>());
      c.gives.push_back(p < from.gives.size() && from.gives[p]);
    }
  }
  return part;
}

// Every crude at a flow of 1: the crudes' whole-crude figures, of the
// properties only those a whole-crude limit names (the first property of
// each limit's name, as quantity_of takes it; unit_at_ tells where each is).
// The per-component values are not asked of it.
const Summary& Builder::unit_summary() {
  if (!unit_) {
    std::vector<std::size_t> named;
    for (const Limit& limit : spec_.limits) {
      if (!limit.component.empty()) continue;
      for (std::size_t p = 0; p < data_.props.size(); ++p) {
        if (!detail::iequals_ascii(data_.props[p].name, limit.quantity)) continue;
        if (unit_at_.try_emplace(p, named.size()).second) named.push_back(p);
        break;
      }
    }
    unit_ = rtx::api::summarize(with_properties(data_, named),
                                std::vector<double>(data_.crudes.size(), 1.0),
                                rtx::api::PerComponent::where_given);
  }
  return *unit_;
}

// The summary of crude k alone at a flow of 1: its per-component figures,
// of the properties only `property` (at blend_props[0]; kNoProperty: none).
const Summary& Builder::single_crude_summary(std::size_t k, std::size_t property) {
  std::vector<std::optional<Summary>>& cached = single_[property];
  if (cached.empty()) cached.resize(data_.crudes.size());
  if (!cached[k]) {
    const std::vector<std::size_t> one =
        property == kNoProperty ? std::vector<std::size_t>() : std::vector{property};
    cached[k] = rtx::api::summarize(with_properties(data_, one, k), {1.0});
  }
  return *cached[k];
}

Basis basis_of(const LimitTerm& term, const CaseData& data) {
  switch (term.quantity) {
    case Quantity::sg:
    case Quantity::api:
      return Basis::volume;
    case Quantity::mw:
      return Basis::mole;
    case Quantity::property:
      break;
  }
  return data.props[term.property].basis;
}

double or_zero(double v) {
  return std::isnan(v) ? 0.0 : v;
}

void Builder::add_limit(std::size_t index) {
  const Limit& limit = spec_.limits[index];
  LimitTerm term;
  term.spec_index = index;
  if (!quantity_of(limit, term)) return;
  const std::size_t n = data_.crudes.size();
  RatioConstraint r;
  r.num.assign(n, 0.0);
  r.den.assign(n, 0.0);
  r.relation = limit.relation;
  const std::string index_name =
      term.quantity == Quantity::property ? data_.props[term.property].index : "linear";

  // The internal bound: SG for API, the index value for an indexed property.
  double bound = limit.value;
  if (term.quantity == Quantity::api) {
    if (!(limit.value > -131.5)) {
      error(limit.pos, "spec-bad-limit", "an API gravity must be above -131.5");
      return;
    }
    bound = rtx::api::sg_of_api(limit.value);
    term.internal_per_user = rtx::api::sg_per_api(limit.value);
  } else if (index_name != "linear") {
    bound = rtx::api::to_index(index_name, limit.value);
    const double h = 1e-6 * std::max(1.0, std::abs(limit.value));
    const double up = rtx::api::to_index(index_name, limit.value + h);
    if (!std::isfinite(bound) || !std::isfinite(up) || up == bound) {
      error(limit.pos, "spec-bad-limit",
            "the limit is outside the domain of the " + index_name + " blending index of " +
                data_.props[term.property].name);
      return;
    }
    term.internal_per_user = (up - bound) / h;
  }
  // A falling internal quantity turns <= into >=.
  if (term.internal_per_user < 0.0 && r.relation != Relation::equal) {
    r.relation = r.relation == Relation::at_most ? Relation::at_least : Relation::at_most;
  }
  r.bound = bound;

  const Basis basis = basis_of(term, data_);
  bool given = term.quantity != Quantity::property;  // some crude gives the property
  if (!term.component) {
    const Summary& s = unit_summary();
    for (std::size_t k = 0; k < n; ++k) {
      const WholeCrude& c = s.crudes[k];
      const double w =
          or_zero(rtx::api::by_basis(basis, c.volume_share, c.mass_share, c.mole_share));
      double value = 0.0;
      switch (term.quantity) {
        case Quantity::sg:
        case Quantity::api:
          value = c.sg;
          break;
        case Quantity::mw:
          value = c.mw;
          break;
        case Quantity::property:
          const double x = c.props[unit_at_.at(term.property)];
          value = std::isnan(x) ? NAN : rtx::api::to_index(index_name, x);
          given = given || !std::isnan(value);
          break;
      }
      r.den[k] = w;
      r.num[k] = w == 0.0 ? 0.0 : w * or_zero(value);
    }
  } else {
    // One component: crude k's weight of it on the basis, and its value.
    const std::size_t i = *term.component;
    for (std::size_t k = 0; k < n; ++k) {
      const Summary& s = single_crude_summary(
          k, term.quantity == Quantity::property ? term.property : kNoProperty);
      const double volume = or_zero(s.blend_vpct[i]) / 100.0;
      if (volume == 0.0) continue;
      const double mass = volume * s.blend_sg[i];
      const double mole = mass / s.blend_mw[i];
      const double w = rtx::api::by_basis(basis, volume, mass, mole);
      double value = 0.0;
      switch (term.quantity) {
        case Quantity::sg:
        case Quantity::api:
          value = s.blend_sg[i];
          break;
        case Quantity::mw:
          value = s.blend_mw[i];
          break;
        case Quantity::property: {
          // A value outside the index's domain counts as missing, as in the run.
          const double x = s.blend_props[0][i];
          value = std::isnan(x) ? NAN : rtx::api::to_index(index_name, x);
          given = given || !std::isnan(value);
          value = or_zero(value);
          break;
        }
      }
      r.den[k] = w;
      r.num[k] = w * value;
    }
  }
  if (!given) {
    error(limit.quantity_pos, "spec-no-values",
          "no crude of the blend gives " + data_.props[term.property].name +
              (term.component ? " for " + data_.comp_ids[*term.component] : std::string()) +
              ": the blend has no value to limit");
    return;
  }
  p_.lp.limits.push_back(std::move(r));
  p_.terms.push_back(term);
}

ProblemBuild Builder::build() {
  const std::size_t n = data_.crudes.size();
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = a + 1; b < n; ++b) {
      if (normal_crude_name(data_.crudes[a].name) == normal_crude_name(data_.crudes[b].name)) {
        out_.diagnostics.push_back({spec_.file, 0, 0, "spec-crude-twice",
                                    "the case blends crude '" + data_.crudes[a].name +
                                        "' in entries " + std::to_string(data_.crudes[a].entry) +
                                        " and " + std::to_string(data_.crudes[b].entry) +
                                        "; give each crude one entry"});
        return std::move(out_);
      }
    }
  }
  double configured = 0.0;
  for (const CrudeData& c : data_.crudes) configured += c.flow;
  p_.lp.total_flow = spec_.total_pos.line > 0 ? spec_.total_flow : configured;
  p_.lp.objective.assign(n, 0.0);
  p_.price_line.assign(n, 0);
  // A crude whose assay gives it no volume is in no figure of the blend:
  // any flow of it would be flow that nothing counts.
  p_.lp.excluded.assign(n, false);
  for (std::size_t k = 0; k < n; ++k) {
    p_.lp.excluded[k] = !(unit_summary().crudes[k].volume_share > 0.0);
  }

  std::vector<bool> priced(n, false);
  for (const CrudePrice& price : spec_.prices) {
    const auto k = crude_of(price.crude, price.pos);
    if (!k) continue;
    if (priced[*k]) {
      error(price.pos, "spec-duplicate",
            "the price of '" + price.crude + "' is given twice (first on line " +
                std::to_string(p_.price_line[*k]) + ")");
      continue;
    }
    priced[*k] = true;
    p_.price_line[*k] = static_cast<std::size_t>(price.pos.line);
    if (spec_.objective == ObjectiveKind::lowest_cost) p_.lp.objective[*k] = price.price;
  }
  if (spec_.objective == ObjectiveKind::lowest_cost) {
    std::vector<std::string> unpriced;
    for (std::size_t k = 0; k < n; ++k) {
      if (!priced[k]) unpriced.push_back("'" + data_.crudes[k].name + "'");
    }
    // (A price line naming no crude of the blend is reported already.)
    if (!unpriced.empty() && out_.diagnostics.empty()) {
      error(spec_.objective_pos, "spec-no-price",
            "the lowest cost needs a CRUDE PRICE for every crude of the blend; none for " +
                joined_names(unpriced));
    }
  } else if (const auto k = crude_of(spec_.objective_crude, spec_.objective_pos)) {
    p_.lp.maximize = true;
    p_.lp.objective[*k] = 1.0;
  }

  for (std::size_t b = 0; b < spec_.bounds.size(); ++b) {
    const CrudeBound& cb = spec_.bounds[b];
    const auto k = crude_of(cb.crude, cb.pos);
    if (!k) continue;
    const bool share = cb.kind == BoundKind::min_share || cb.kind == BoundKind::max_share;
    const bool upper = cb.kind == BoundKind::max_flow || cb.kind == BoundKind::max_share;
    p_.lp.bounds.push_back({*k, upper, share ? cb.value * p_.lp.total_flow : cb.value});
    p_.bound_source.push_back(b);
  }
  for (std::size_t i = 0; i < spec_.limits.size(); ++i) add_limit(i);
  if (out_.diagnostics.empty()) out_.problem = std::move(p_);
  return std::move(out_);
}

}  // namespace

ProblemBuild build_problem(const Spec& spec, const CaseData& data) {
  return Builder(spec, data).build();
}

double limit_value(const LimitTerm& term, const Summary& summary) {
  if (term.component) {
    const std::size_t i = *term.component;
    switch (term.quantity) {
      case Quantity::sg:
        return summary.blend_sg[i];
      case Quantity::api:
        return rtx::api::api_of_sg(summary.blend_sg[i]);
      case Quantity::mw:
        return summary.blend_mw[i];
      case Quantity::property:
        return summary.blend_props[term.property][i];
    }
  }
  switch (term.quantity) {
    case Quantity::sg:
      return summary.blend.sg;
    case Quantity::api:
      return summary.blend.api;
    case Quantity::mw:
      return summary.blend.mw;
    case Quantity::property:
      return summary.blend.props[term.property];
  }
  return NAN;
}

std::string limit_name(const Limit& limit) {
  return limit.component.empty() ? limit.quantity : limit.component + " " + limit.quantity;
}

}  // namespace hostsim::optimize
