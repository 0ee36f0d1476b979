#include "characterize.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>

#include "correlations.h"
#include "curve.h"
#include "import_error.h"

namespace hostsim::assayimport {
namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string fixed(double v, int decimals) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string celsius(double k) {
  return std::isfinite(k) ? fixed(k - 273.15, 1) + " °C" : (k > 0 ? "end" : "start");
}

// The shapes against the boiling point (Tb, K) that the fit scales; each
// takes one free parameter and rises with it.
//  sulfur, nitrogen: k (Tb/300 K)^4, parameter ln k;
//  viscosity: the ASTM D341 variable log10 log10(nu + 0.7) = c + 4.2 log10 Tb, parameter c;
//  pour point: 0.45 (Tb − 273.15 K) + d °C, parameter d;
//  flash point: the slope of Riazi-Daubert's TF = 0.69 T10 − 118.2 (°F) with Tb as T10, plus d;
//  neither below kColdest.
constexpr double kColdest = -150.0;  // °C: the lowest pour or flash point a pseudocomponent gets

double shaped(Quantity q, double tb, double param) {
  switch (q) {
    case Quantity::sulfur:
    case Quantity::nitrogen:
      return std::exp(param) * std::pow(tb / 300.0, 4.0);
    case Quantity::viscosity:
      return viscosity_of_walther(param + 4.2 * std::log10(tb));
    case Quantity::pour:
      return std::max(kColdest, 0.45 * (tb - 273.15) + param);
    case Quantity::flash:
      return std::max(kColdest, riazi_daubert_flash_k(tb) - 273.15 + param);
  }
  return kNone;
}

// The parameter's search range.
std::pair<double, double> parameter_range(Quantity q) {
  switch (q) {
    case Quantity::sulfur:
    case Quantity::nitrogen:
      return {-60.0, 20.0};
    case Quantity::viscosity:
      return {-25.0, -6.0};
    case Quantity::pour:
    case Quantity::flash:
      return {-1500.0, 1500.0};
  }
  return {0.0, 0.0};
}

// The blend of the members' values by the property's rule, as the module
// forms it: each value in its index weighted on the basis; a value without
// an index adds nothing while its weight stays.
double blend(const std::vector<double>& weights, const std::vector<double>& values,
             const std::string& index) {
  double sum = 0.0, total = 0.0;
  bool any = false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    total += weights[i];
    const double x = rtx::api::to_index(index, values[i]);
    if (std::isnan(x)) continue;
    any = true;
    sum += weights[i] * x;
  }
  return any && total > 0.0 ? rtx::api::from_index(index, sum / total) : kNone;
}

}  // namespace

std::optional<TargetProperty> target_of(const rtx::api::PropertyInfo& info) {
  const std::string n = upper(info.name);
  TargetProperty t;
  t.name = info.name;
  t.basis = info.basis;
  t.index = info.index;
  const auto starts = [&](const char* p) { return n.rfind(p, 0) == 0; };
  if (starts("SULF")) {
    t.quantity = Quantity::sulfur;
  } else if (starts("NITR")) {
    t.quantity = Quantity::nitrogen;
  } else if (starts("VISC")) {
    t.quantity = Quantity::viscosity;
    std::size_t end = n.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(n[end - 1]))) --end;
    t.visc_temp_k = (end < n.size() ? std::stod(n.substr(end)) : 40.0) + 273.15;
  } else if (starts("POUR")) {
    t.quantity = Quantity::pour;
  } else if (starts("FLASH") || starts("FLPT")) {
    t.quantity = Quantity::flash;
  } else {
    return std::nullopt;
  }
  return t;
}

double sample_value(const SampleValues& s, const TargetProperty& t) {
  switch (t.quantity) {
    case Quantity::sulfur:
      return s.sulfur;
    case Quantity::nitrogen:
      return s.nitrogen;
    case Quantity::pour:
      return s.pour_k - 273.15;
    case Quantity::flash:
      return s.flash_k - 273.15;
    case Quantity::viscosity:
      break;
  }
  const std::vector<ViscosityPoint>& v = s.viscosity;
  for (const ViscosityPoint& p : v) {
    if (std::abs(p.temp_k - t.visc_temp_k) < 0.5) return p.cst;
  }
  if (v.size() < 2) return kNone;
  // The two points around the temperature, or the two nearest it.
  std::size_t hi = 1;
  while (hi + 1 < v.size() && v[hi].temp_k < t.visc_temp_k) ++hi;
  return walther(v[hi - 1].temp_k, v[hi - 1].cst, v[hi].temp_k, v[hi].cst, t.visc_temp_k);
}

Slate standard_slate(double first_c, double last_c, double width_c) {
  Slate s;
  for (double c = first_c; c <= last_c + 1e-9; c += width_c) {
    char id[16];
    std::snprintf(id, sizeof id, "PC%03dC", static_cast<int>(std::lround(c)));
    s.ids.push_back(id);
    s.nbp_k.push_back(c + 273.15);
  }
  return s;
}

std::vector<std::size_t> members_of(const Assay& a, std::size_t c, const Slate& slate) {
  const double from = c == 0 ? -INFINITY : a.cuts[c].from_k;
  const double to = c + 1 == a.cuts.size() ? INFINITY : a.cuts[c].to_k;
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < slate.nbp_k.size(); ++i) {
    if (slate.nbp_k[i] >= from && slate.nbp_k[i] < to) out.push_back(i);
  }
  return out;
}

namespace {

class Characterizer {
 public:
  Characterizer(const Assay& a, const Slate& s, const std::vector<TargetProperty>& t,
                const Options& o)
      : a_(a), s_(s), t_(t), o_(o), n_(s.nbp_k.size()) {
    bounds_.assign(n_ + 1, 0.0);
    bounds_[0] = -INFINITY;
    bounds_[n_] = INFINITY;
    for (std::size_t i = 1; i < n_; ++i) bounds_[i] = 0.5 * (s.nbp_k[i - 1] + s.nbp_k[i]);
    tcube_.resize(n_);
    for (std::size_t i = 0; i < n_; ++i) tcube_[i] = std::cbrt(1.8 * s.nbp_k[i]);
  }

  Characterized run() {
    out_.pcs.assign(n_, Pseudo{});
    out_.from_cuts = o_.use_cuts && !a_.cuts.empty();
    const std::optional<CumulativeCurve> curve = distillation_curve();
    if (out_.from_cuts) {
      yields_from_cuts(curve);
    } else {
      if (!curve)
        fail("no distillation curve: the whole crude cannot be characterized without one");
      yields_from_curve(*curve);
    }
    for (std::size_t i = 0; i < n_; ++i) {
      Pseudo& p = out_.pcs[i];
      p.mw = riazi_daubert_mw(s_.nbp_k[i], p.sg);
      if (!riazi_daubert_in_range(s_.nbp_k[i], p.sg)) ++out_.mw_out_of_range;
    }
    for (std::size_t k = 0; k < t_.size(); ++k) property(k);
    if (out_.mw_out_of_range > 0) {
      out_.notes.push_back(std::to_string(out_.mw_out_of_range) +
                           " pseudocomponents lie outside the MW correlation's stated range "
                           "(Tb 300 to 850 K, API 14.4 to 93); their MW is extrapolated");
    }
    return std::move(out_);
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw ImportError(a_.file + ": " + what);
  }

  std::optional<CumulativeCurve> distillation_curve() {
    if (a_.has_curve)
      return CumulativeCurve(a_.curve.temp_k, a_.curve.fraction, a_.curve.end_point_k);
    // A cut table without a curve: its cumulative yields at the cuts' ends.
    std::vector<double> t, f;
    double sum = 0.0;
    if (!a_.cuts.empty() && std::isfinite(a_.cuts[0].from_k)) {
      t.push_back(a_.cuts[0].from_k);
      f.push_back(0.0);
    }
    double total = 0.0;
    for (const Cut& c : a_.cuts) total += yield_of(c);
    for (const Cut& c : a_.cuts) {
      sum += yield_of(c);
      if (!std::isfinite(c.to_k)) break;
      t.push_back(c.to_k);
      f.push_back(std::min(1.0, sum / total));
    }
    if (t.size() < 2 || !(f.back() > f.front())) return std::nullopt;
    return CumulativeCurve(t, f, kNone);
  }

  double yield_of(const Cut& c) const { return std::isnan(c.yield_vol) ? c.yield_wt : c.yield_vol; }

  void yields_from_cuts(const std::optional<CumulativeCurve>& curve) {
    const std::size_t nc = a_.cuts.size();
    std::vector<double> vol(nc);
    double sum = 0.0;
    const bool by_mass = std::isnan(a_.cuts[0].yield_vol);
    if (by_mass) {
      // wt % to vol % with each cut's own density.
      double total = 0.0;
      for (std::size_t c = 0; c < nc; ++c) {
        if (std::isnan(a_.cuts[c].values.sg)) {
          fail(a_.cuts[c].where +
               ": a mass yield needs the cut's density to be a volume, and the cut gives none");
        }
        vol[c] = a_.cuts[c].yield_wt / a_.cuts[c].values.sg;
        total += vol[c];
        sum += a_.cuts[c].yield_wt;
      }
      for (double& v : vol) v *= sum / total;
    } else {
      for (std::size_t c = 0; c < nc; ++c) sum += (vol[c] = a_.cuts[c].yield_vol);
    }
    out_.yield_sum = sum;
    const char* unit = by_mass ? "wt %" : "vol %";
    if (std::abs(sum - 100.0) > 0.5) {
      if (!o_.normalize) {
        fail(
            "the cut yields add to " + fixed(sum, 3) + " " + unit +
            ", not 100: refused (more than 0.5 % off; --normalize scales them to 100 and says so)");
      }
      out_.notes.push_back("--normalize: the cut yields, adding to " + fixed(sum, 3) + " " + unit +
                           ", are scaled to 100");
    }
    for (double& v : vol) v *= 100.0 / sum;
    out_.cut_vol = vol;

    std::vector<double> cut_sg(nc, kNone);
    for (std::size_t c = 0; c < nc; ++c) {
      const std::vector<std::size_t> m = members_of(a_, c, s_);
      if (m.empty()) {
        fail(a_.cuts[c].where + ": the cut '" + a_.cuts[c].name + "' (" +
             celsius(a_.cuts[c].from_k) + " to " + celsius(a_.cuts[c].to_k) +
             ") holds no pseudocomponent of the slate: the slate is too coarse for the cut table");
      }
      // The curve's rise over each member's part of the cut.
      std::vector<double> w(m.size(), 1.0);
      double wsum = 0.0;
      if (curve) {
        for (std::size_t j = 0; j < m.size(); ++j) {
          const double lo = std::max(bounds_[m[j]], c == 0 ? -INFINITY : a_.cuts[c].from_k);
          const double hi = std::min(bounds_[m[j] + 1], c + 1 == nc ? INFINITY : a_.cuts[c].to_k);
          w[j] = std::max(0.0, (*curve)(hi) - (*curve)(lo));
          wsum += w[j];
        }
      }
      if (!(wsum > 0.0)) {
        std::fill(w.begin(), w.end(), 1.0);
        wsum = static_cast<double>(m.size());
      }
      for (std::size_t j = 0; j < m.size(); ++j) out_.pcs[m[j]].vpct = vol[c] * w[j] / wsum;
      cut_sg[c] = a_.cuts[c].values.sg;
    }
    // SG: at the cut's own Watson K; cuts without a density at one K
    // fitted to the whole crude's density.
    double known_mass = 0.0, unknown_t = 0.0;
    for (std::size_t c = 0; c < nc; ++c) {
      const std::vector<std::size_t> m = members_of(a_, c, s_);
      double vt = 0.0, v = 0.0;
      for (std::size_t i : m) {
        vt += out_.pcs[i].vpct * tcube_[i];
        v += out_.pcs[i].vpct;
      }
      if (std::isnan(cut_sg[c])) {
        unknown_t += vt;
        continue;
      }
      const double k = vt / (cut_sg[c] * v);
      for (std::size_t i : m) out_.pcs[i].sg = tcube_[i] / k;
      known_mass += v * cut_sg[c];
    }
    if (unknown_t > 0.0) {
      if (std::isnan(a_.whole.sg))
        fail(
            "some cuts give no density, and the assay gives no whole-crude density to fit them to");
      const double rest = 100.0 * a_.whole.sg - known_mass;
      if (!(rest > 0.0))
        fail(
            "the cuts' densities leave no mass for the cuts without one: the whole-crude density "
            "is too low");
      const double k = unknown_t / rest;
      for (std::size_t i = 0; i < n_; ++i) {
        if (std::isnan(out_.pcs[i].sg)) out_.pcs[i].sg = tcube_[i] / k;
      }
      out_.notes.push_back("cuts without a density: SG at Watson K " + fixed(k, 3) +
                           " fitted to the whole-crude density");
    }
  }

  void yields_from_curve(const CumulativeCurve& curve) {
    if (std::isnan(a_.whole.sg)) fail("no whole-crude density: the Watson K cannot be fitted");
    std::vector<double> f(n_);
    for (std::size_t i = 0; i < n_; ++i) f[i] = curve(bounds_[i + 1]) - curve(bounds_[i]);
    double k;
    if (a_.curve.basis == CurveBasis::volume || !a_.has_curve) {
      double vt = 0.0;
      for (std::size_t i = 0; i < n_; ++i) vt += f[i] * tcube_[i];
      k = vt / a_.whole.sg;
      for (std::size_t i = 0; i < n_; ++i) out_.pcs[i].vpct = 100.0 * f[i];
    } else {
      // Mass fractions: 1/SG = sum w_i / SG_i = K sum w_i / t_i.
      double wt = 0.0;
      for (std::size_t i = 0; i < n_; ++i) wt += f[i] / tcube_[i];
      k = 1.0 / (a_.whole.sg * wt);
      double vsum = 0.0;
      std::vector<double> v(n_);
      for (std::size_t i = 0; i < n_; ++i) vsum += (v[i] = f[i] * k / tcube_[i]);
      for (std::size_t i = 0; i < n_; ++i) out_.pcs[i].vpct = 100.0 * v[i] / vsum;
    }
    for (std::size_t i = 0; i < n_; ++i) out_.pcs[i].sg = tcube_[i] / k;
    out_.notes.push_back("SG at one Watson K, " + fixed(k, 3) +
                         ", fitted to the whole-crude density");
  }

  std::vector<double> weights_of(const std::vector<std::size_t>& m, rtx::api::Basis basis) const {
    std::vector<double> w;
    for (std::size_t i : m) {
      const Pseudo& p = out_.pcs[i];
      const double v = p.vpct;
      w.push_back(basis == rtx::api::Basis::volume ? v
                  : basis == rtx::api::Basis::mass ? v * p.sg
                                                   : v * p.sg / p.mw);
    }
    return w;
  }

  // The parameter whose shaped values over the members blend to `target`.
  double fit(const TargetProperty& t, const std::vector<std::size_t>& m, double target) const {
    const std::vector<double> w = weights_of(m, t.basis);
    auto [lo, hi] = parameter_range(t.quantity);
    std::vector<double> values(m.size());
    for (int it = 0; it < 200; ++it) {
      const double mid = 0.5 * (lo + hi);
      for (std::size_t j = 0; j < m.size(); ++j)
        values[j] = shaped(t.quantity, s_.nbp_k[m[j]], mid);
      // No value with an index (all below the index's domain) is a blend
      // too low.
      const double b = blend(w, values, t.index);
      if (!std::isnan(b) && b > target) {
        hi = mid;
      } else {
        lo = mid;
      }
    }
    return 0.5 * (lo + hi);
  }

  void property(std::size_t k) {
    const TargetProperty& t = t_[k];
    for (Pseudo& p : out_.pcs) p.props.push_back(kNone);
    std::vector<std::size_t> all(n_);
    for (std::size_t i = 0; i < n_; ++i) all[i] = i;
    const double whole = sample_value(a_.whole, t);
    if (!out_.from_cuts) {
      if (std::isnan(whole)) return;
      apply(t, k, all, fit(t, all, whole));
      return;
    }
    const std::size_t nc = a_.cuts.size();
    std::vector<double> param(nc, kNone);
    bool any = false;
    for (std::size_t c = 0; c < nc; ++c) {
      const double x = sample_value(a_.cuts[c].values, t);
      if (std::isnan(x)) continue;
      param[c] = fit(t, members_of(a_, c, s_), x);
      any = true;
    }
    if (!any) {
      if (std::isnan(whole)) return;
      out_.notes.push_back(t.name + ": no cut gives it; fitted to the whole-crude value");
      apply(t, k, all, fit(t, all, whole));
      return;
    }
    for (std::size_t c = 0; c < nc; ++c) {
      double p = param[c];
      if (std::isnan(p)) {
        // The nearest cut with a value (the lower one on a tie).
        for (std::size_t d = 1; d < nc && std::isnan(p); ++d) {
          if (c >= d && !std::isnan(param[c - d]))
            p = param[c - d];
          else if (c + d < nc && !std::isnan(param[c + d]))
            p = param[c + d];
        }
        out_.notes.push_back(t.name + ": the cut '" + a_.cuts[c].name +
                             "' gives none; its shape is fitted through the nearest cut that does");
      }
      apply(t, k, members_of(a_, c, s_), p);
    }
  }

  void apply(const TargetProperty& t, std::size_t k, const std::vector<std::size_t>& m,
             double param) {
    for (std::size_t i : m) out_.pcs[i].props[k] = shaped(t.quantity, s_.nbp_k[i], param);
  }

  const Assay& a_;
  const Slate& s_;
  const std::vector<TargetProperty>& t_;
  const Options& o_;
  std::size_t n_;
  std::vector<double> bounds_, tcube_;
  Characterized out_;
};

}  // namespace

Characterized characterize(const Assay& assay, const Slate& slate,
                           const std::vector<TargetProperty>& targets, const Options& options) {
  if (slate.nbp_k.empty())
    throw ImportError(assay.file + ": the case has no pseudocomponents to import into");
  return Characterizer(assay, slate, targets, options).run();
}

}  // namespace hostsim::assayimport
