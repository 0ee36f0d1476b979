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
#include "common/blend_kernel.h"
#include "common/name_table.h"
#include "common/real_values.h"

namespace rtx::api {
namespace {

using rtx::Int;
using rtx::Values;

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

double flow_of(const std::vector<double>& flows, std::size_t k) {
  return k < flows.size() ? flows[k] : 0.0;
}

// A crude's column of one property as a row the blend kernel reads; none
// when the column does not hold a value for each component.
Values row_of(const std::vector<double>& column, std::size_t n) {
  return column.size() >= n ? Values(column.data(), static_cast<Int>(n)) : Values();
}

// The blend per component, as the run blends it: through the kernel the
// run's blend calls, over what the run's store holds. The run seeds every
// crude slot with a volume percent of 0 and the host's SG and MW, and the
// assay reader overwrites what the assay gives, so where CaseData has no
// value (NaN) the store holds those; a property the assay gives no value
// holds the missing-value mark, which has no share, as a NaN has none.
// Only the entries of flow above 0 take part, as in a run; only components
// some entry gives volume are blended.
void blend_per_component(const CaseData& data, const std::vector<double>& flows,
                         const std::vector<rtx::BlendIndex>& index, PerComponent properties,
                         Summary& s) {
  const std::size_t n = data.comp_ids.size();
  const std::size_t np = data.props.size();
  const auto count = static_cast<Int>(n);
  std::vector<std::size_t> active;
  std::vector<std::vector<double>> vpct, spgr, molw;  // per active entry
  for (std::size_t k = 0; k < data.crudes.size(); ++k) {
    if (!(flow_of(flows, k) > 0.0)) continue;
    const CrudeData& crude = data.crudes[k];
    active.push_back(k);
    std::vector<double>& v = vpct.emplace_back(n);
    std::vector<double>& sg = spgr.emplace_back(n);
    std::vector<double>& mw = molw.emplace_back(n);
    for (std::size_t i = 0; i < n; ++i) {
      v[i] = or_else(i < crude.vpct.size() ? crude.vpct[i] : NAN, 0.0);
      sg[i] = or_else(i < crude.spgr.size() ? crude.spgr[i] : NAN, data.host_sg[i]);
      mw[i] = or_else(i < crude.molw.size() ? crude.molw[i] : NAN, data.host_mw[i]);
    }
  }
  blend::Weights w(count);
  w.reserve(static_cast<Int>(active.size()));
  for (std::size_t a = 0; a < active.size(); ++a)
    w.add_entry(flows[active[a]], row_of(vpct[a], n), row_of(spgr[a], n), row_of(molw[a], n));

  std::vector<Values> rows(active.size());
  std::vector<double> value(n);
  std::vector<char> given(n);
  // Blends the rows into out where the component is blended and, when
  // must_give, some entry gave it a value with a share; NaN elsewhere.
  const auto blend_into = [&](Basis basis, rtx::BlendIndex idx, bool must_give,
                              std::vector<double>& out) {
    out.assign(n, NAN);
    blend::blend_property(w, basis, idx, rows, Values(), value.data(),
                          must_give ? given.data() : nullptr);
    for (Int j = 0; j < count; ++j) {
      if (w.blended(j) && (!must_give || given[j])) out[j] = value[j];
    }
  };
  const auto standard = [&](const std::vector<std::vector<double>>& columns, Basis basis,
                            std::vector<double>& out) {
    for (std::size_t a = 0; a < active.size(); ++a) rows[a] = row_of(columns[a], n);
    blend_into(basis, rtx::BlendIndex::linear, false, out);
  };
  // The registry's standard bases: VPCT per entry flow, SPGR on volume,
  // MOLW on moles.
  standard(vpct, Basis::flow, s.blend_vpct);
  standard(spgr, Basis::volume, s.blend_sg);
  standard(molw, Basis::mole, s.blend_mw);
  s.blend_props.assign(np, {});
  for (std::size_t p = 0; p < np; ++p) {
    if (properties == PerComponent::where_given) {
      // Where a blended component has a value with a share in some entry
      // (blend_property's `given`), without the blend itself.
      std::vector<double>& out = s.blend_props[p];
      out.assign(n, NAN);
      for (std::size_t j = 0; j < n; ++j) {
        if (!w.blended(static_cast<Int>(j))) continue;
        for (const std::size_t k : active) {
          const CrudeData& crude = data.crudes[k];
          if (p >= crude.props.size() || crude.props[p].size() < n) continue;
          if (blend::has_share(index[p], crude.props[p][j])) {
            out[j] = 0.0;
            break;
          }
        }
      }
      continue;
    }
    for (std::size_t a = 0; a < active.size(); ++a) {
      const CrudeData& crude = data.crudes[active[a]];
      rows[a] = p < crude.props.size() ? row_of(crude.props[p], n) : Values();
    }
    blend_into(data.props[p].basis, index[p], true, s.blend_props[p]);
  }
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

Summary summarize(const CaseData& data, const std::vector<double>& flows, PerComponent properties) {
  Summary s;
  const std::size_t n = data.comp_ids.size();
  const std::size_t np = data.props.size();
  std::vector<Weights> weights;
  Weights blend;  // the totals only
  for (std::size_t k = 0; k < data.crudes.size(); ++k) {
    weights.push_back(weights_of(data, data.crudes[k], flow_of(flows, k)));
    const Weights& w = weights.back();
    blend.total_volume += w.total_volume;
    blend.total_mass += w.total_mass;
    blend.total_mole += w.total_mole;
  }

  std::vector<rtx::BlendIndex> index(np);
  for (std::size_t p = 0; p < np; ++p) index[p] = index_of_text(data.props[p].index);

  // Each crude on its own, and its part of each property's blend total.
  std::vector<double> prop_sum(np, 0.0);
  std::vector<bool> prop_given(np, false);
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
      // Each value's index once; a linear property's index is the value
      // itself (NaN where there is none).
      const bool linear = index[p] == rtx::BlendIndex::linear && crude.props[p].size() == n;
      if (!linear)
        for (std::size_t i = 0; i < n; ++i) xs[i] = index_or_nan(index[p], crude.props[p][i]);
      bool given = false;
      const double sum = weighted_sum(cw, linear ? crude.props[p] : xs, given);
      c.props.push_back(given ? rtx::value_of_index(index[p], sum / total_on(w, info.basis)) : NAN);
      prop_sum[p] += sum;
      prop_given[p] = prop_given[p] || given;
      if (given) {
        crude_sum[k][p] = sum;
        ++givers[p];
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

  blend_per_component(data, flows, index, properties, s);
  return s;
}

}  // namespace rtx::api
