// Whole-crude figures of the crudes of a case and of their blend, by the
// run's own rules: each component's volume is the entry's flow times its
// volume percent, its mass that volume times its SG, its moles that mass
// over its MW; a property blends linearly on its basis (in its blending
// index) over the components.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "api/blend.h"
#include "common/name_table.h"

namespace rtx::api {
namespace {

// A crude's components as the run would weigh them.
struct Weights {
  std::vector<double> volume, mass, mole;
  double total_volume = 0.0, total_mass = 0.0, total_mole = 0.0;
};

double or_else(double value, double fallback) {
  return std::isnan(value) ? fallback : value;
}

Weights weights_of(const CaseData& data, const CrudeData& crude, double flow) {
  Weights w;
  const std::size_t n = data.comp_ids.size();
  w.volume.assign(n, 0.0);
  w.mass.assign(n, 0.0);
  w.mole.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double v = flow * or_else(crude.vpct[i], 0.0) / 100.0;
    const double s = or_else(crude.spgr[i], data.host_sg[i]);
    const double m = or_else(crude.molw[i], data.host_mw[i]);
    w.volume[i] = v;
    w.mass[i] = v * s;
    // A component without volume adds no moles, whatever its MW.
    w.mole[i] = v != 0.0 ? v * s / m : 0.0;
    w.total_volume += w.volume[i];
    w.total_mass += w.mass[i];
    w.total_mole += w.mole[i];
  }
  return w;
}

const std::vector<double>& weights_on(const Weights& w, Basis basis) {
  return by_basis(basis, w.volume, w.mass, w.mole);
}

double total_on(const Weights& w, Basis basis) {
  return by_basis(basis, w.total_volume, w.total_mass, w.total_mole);
}

// The index of a value, or NaN when it has none (a missing value, or one
// outside the index's domain).
double index_or_nan(rtx::BlendIndex index, double value) {
  if (std::isnan(value)) return NAN;
  return rtx::index_of(index, value).value_or(NAN);
}

// Sum over the components of weight times index value (NaN: none);
// `given` tells whether any component had a value with an index.
double weighted_sum(const std::vector<double>& weights, const std::vector<double>& xs,
                    bool& given) {
  double sum = 0.0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const double x = xs[i];
    if (std::isnan(x)) continue;
    given = true;
    sum += weights[i] * x;
  }
  return sum;
}

void set_bulk(WholeCrude& w, double volume, double mass, double mole) {
  w.sg = mass / volume;
  w.api = api_of_sg(w.sg);
  w.mw = mass / mole;
}

}  // namespace

const char* basis_name(Basis basis) {
  switch (basis) {
    case Basis::volume:
      return "volume";
    case Basis::mole:
      return "mole";
    case Basis::flow:
      return "flow";
    case Basis::none:
      return "none";
    case Basis::mass:
      break;
  }
  return "mass";
}

std::string index_text(rtx::BlendIndex index) {
  std::string text(rtx::index_name(index));
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

rtx::BlendIndex index_of_text(std::string_view name) {
  return rtx::index_named(name).value_or(rtx::BlendIndex::linear);
}

std::optional<rtx::BlendIndex> suggested_index(std::string_view name) {
  static constexpr std::pair<std::string_view, rtx::BlendIndex> kPrefixes[] = {
      {"VISC", rtx::BlendIndex::refutas},
      {"POUR", rtx::BlendIndex::pour},
      {"FLASH", rtx::BlendIndex::flash},
      {"RVP", rtx::BlendIndex::rvp},
  };
  for (const auto& [prefix, index] : kPrefixes) {
    if (name.size() >= prefix.size() &&
        rtx::equal_ignoring_case(name.substr(0, prefix.size()), prefix))
      return index;
  }
  return std::nullopt;
}

std::vector<std::size_t> linear_but_suggested(const CaseData& data) {
  std::vector<std::size_t> found;
  for (std::size_t p = 0; p < data.props.size(); ++p) {
    if (index_of_text(data.props[p].index) == rtx::BlendIndex::linear &&
        suggested_index(data.props[p].name))
      found.push_back(p);
  }
  return found;
}

double to_index(const std::string& index, double value) {
  return index_or_nan(index_of_text(index), value);
}

double from_index(const std::string& index, double value) {
  return rtx::value_of_index(index_of_text(index), value);
}

Summary summarize(const CaseData& data, const std::vector<double>& flows) {
  Summary s;
  const std::size_t n = data.comp_ids.size();
  const std::size_t np = data.props.size();
  std::vector<Weights> weights;
  Weights blend;
  blend.volume.assign(n, 0.0);
  blend.mass.assign(n, 0.0);
  blend.mole.assign(n, 0.0);
  double flow_sum = 0.0;
  for (std::size_t k = 0; k < data.crudes.size(); ++k) {
    const double flow = k < flows.size() ? flows[k] : 0.0;
    weights.push_back(weights_of(data, data.crudes[k], flow));
    const Weights& w = weights.back();
    for (std::size_t i = 0; i < n; ++i) {
      blend.volume[i] += w.volume[i];
      blend.mass[i] += w.mass[i];
      blend.mole[i] += w.mole[i];
    }
    blend.total_volume += w.total_volume;
    blend.total_mass += w.total_mass;
    blend.total_mole += w.total_mole;
    flow_sum += flow;
  }

  std::vector<rtx::BlendIndex> index(np);
  for (std::size_t p = 0; p < np; ++p) index[p] = index_of_text(data.props[p].index);

  // Each crude on its own, and its part of each property's blend total.
  std::vector<double> prop_sum(np, 0.0);
  std::vector<std::vector<double>> comp_sum(np, std::vector<double>(n, 0.0));
  std::vector<bool> prop_given(np, false);
  std::vector<std::vector<bool>> comp_given(np, std::vector<bool>(n, false));
  // Each crude's weighted index sum of each property, and how many crudes
  // give the property a value: for the blend without one crude.
  std::vector<std::vector<double>> crude_sum(data.crudes.size(), std::vector<double>(np, NAN));
  std::vector<std::size_t> givers(np, 0);
  std::vector<double> xs(n);  // one property's index values of one crude
  for (std::size_t k = 0; k < data.crudes.size(); ++k) {
    const CrudeData& crude = data.crudes[k];
    const Weights& w = weights[k];
    WholeCrude c;
    c.name = crude.name;
    c.volume_share = w.total_volume / blend.total_volume;
    c.mass_share = w.total_mass / blend.total_mass;
    c.mole_share = w.total_mole / blend.total_mole;
    set_bulk(c, w.total_volume, w.total_mass, w.total_mole);
    for (std::size_t p = 0; p < np; ++p) {
      const PropertyInfo& info = data.props[p];
      const std::vector<double>& cw = weights_on(w, info.basis);
      // Each value's index once, for the crude's sum and the components'.
      for (std::size_t i = 0; i < n; ++i) xs[i] = index_or_nan(index[p], crude.props[p][i]);
      bool given = false;
      const double sum = weighted_sum(cw, xs, given);
      c.props.push_back(given ? rtx::value_of_index(index[p], sum / total_on(w, info.basis)) : NAN);
      prop_sum[p] += sum;
      prop_given[p] = prop_given[p] || given;
      if (given) {
        crude_sum[k][p] = sum;
        ++givers[p];
      }
      for (std::size_t i = 0; i < n; ++i) {
        const double x = xs[i];
        if (std::isnan(x)) continue;
        comp_sum[p][i] += cw[i] * x;
        comp_given[p][i] = true;
      }
    }
    s.crudes.push_back(std::move(c));
  }

  WholeCrude& b = s.blend;
  b.name = "BLEND";
  b.volume_share = b.mass_share = b.mole_share = data.crudes.empty() ? NAN : 1.0;
  set_bulk(b, blend.total_volume, blend.total_mass, blend.total_mole);
  for (std::size_t p = 0; p < np; ++p) {
    const PropertyInfo& info = data.props[p];
    b.props.push_back(prop_given[p]
                          ? rtx::value_of_index(index[p], prop_sum[p] / total_on(blend, info.basis))
                          : NAN);
  }

  s.blend_without.assign(data.crudes.size(), std::vector<double>(np, NAN));
  for (std::size_t k = 0; k < data.crudes.size(); ++k) {
    for (std::size_t p = 0; p < np; ++p) {
      const bool gives = !std::isnan(crude_sum[k][p]);
      if (givers[p] == (gives ? 1u : 0u)) continue;  // no other crude gives it
      const Basis basis = data.props[p].basis;
      const double rest = total_on(blend, basis) - total_on(weights[k], basis);
      if (!(rest > 0.0)) continue;
      const double sum = prop_sum[p] - (gives ? crude_sum[k][p] : 0.0);
      s.blend_without[k][p] = rtx::value_of_index(index[p], sum / rest);
    }
  }

  // Per component, as the run blends it: only components some crude gives
  // volume are blended.
  s.blend_vpct.assign(n, NAN);
  s.blend_sg.assign(n, NAN);
  s.blend_mw.assign(n, NAN);
  s.blend_props.assign(np, std::vector<double>(n, NAN));
  for (std::size_t i = 0; i < n; ++i) {
    if (!(blend.volume[i] > 0.0)) continue;
    s.blend_vpct[i] = 100.0 * blend.volume[i] / flow_sum;
    s.blend_sg[i] = blend.mass[i] / blend.volume[i];
    s.blend_mw[i] = blend.mass[i] / blend.mole[i];
    for (std::size_t p = 0; p < np; ++p) {
      if (!comp_given[p][i]) continue;  // the run writes no value the blend never produced
      const PropertyInfo& info = data.props[p];
      const double total = weights_on(blend, info.basis)[i];
      s.blend_props[p][i] = rtx::value_of_index(index[p], comp_sum[p][i] / total);
    }
  }
  return s;
}

}  // namespace rtx::api
