#include "curve.h"

#include <algorithm>
#include <cmath>

namespace hostsim::assayimport {
namespace {

// The end slope of PCHIP: the three-point formula, set to 0 when its sign
// differs from the first secant's and limited to three times the secant
// when the secants differ in sign.
double end_slope(double h0, double h1, double del0, double del1) {
  double d = ((2.0 * h0 + h1) * del0 - h0 * del1) / (h0 + h1);
  if (std::signbit(d) != std::signbit(del0) || d == 0.0) return 0.0;
  if (std::signbit(del0) != std::signbit(del1) && std::abs(d) > std::abs(3.0 * del0)) {
    d = 3.0 * del0;
  }
  return d;
}

}  // namespace

MonotoneCubic::MonotoneCubic(std::vector<double> x, std::vector<double> y)
    : x_(std::move(x)), y_(std::move(y)), d_(x_.size(), 0.0) {
  const std::size_t n = x_.size();
  std::vector<double> h(n - 1), del(n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    h[k] = x_[k + 1] - x_[k];
    del[k] = (y_[k + 1] - y_[k]) / h[k];
  }
  if (n == 2) {
    d_[0] = d_[1] = del[0];
    return;
  }
  for (std::size_t k = 1; k + 1 < n; ++k) {
    if (del[k - 1] == 0.0 || del[k] == 0.0 || std::signbit(del[k - 1]) != std::signbit(del[k])) {
      d_[k] = 0.0;
      continue;
    }
    const double w1 = 2.0 * h[k] + h[k - 1], w2 = h[k] + 2.0 * h[k - 1];
    d_[k] = (w1 + w2) / (w1 / del[k - 1] + w2 / del[k]);
  }
  d_[0] = end_slope(h[0], h[1], del[0], del[1]);
  d_[n - 1] = end_slope(h[n - 2], h[n - 3], del[n - 2], del[n - 3]);
}

double MonotoneCubic::operator()(double x) const {
  if (x <= x_.front()) return y_.front();
  if (x >= x_.back()) return y_.back();
  const std::size_t k =
      static_cast<std::size_t>(std::upper_bound(x_.begin(), x_.end(), x) - x_.begin()) - 1;
  const double h = x_[k + 1] - x_[k], t = (x - x_[k]) / h;
  const double t2 = t * t, t3 = t2 * t;
  return (2 * t3 - 3 * t2 + 1) * y_[k] + (t3 - 2 * t2 + t) * h * d_[k] +
         (-2 * t3 + 3 * t2) * y_[k + 1] + (t3 - t2) * h * d_[k + 1];
}

namespace {

// The points with the straight-line extensions to 0 and 1 added.
struct Extended {
  std::vector<double> t, f;
  double ibp, ep;
};

Extended extended(const std::vector<double>& t, const std::vector<double>& f, double end_k) {
  Extended e{t, f, t.front(), t.back()};
  // The slope of the first and last interval that rise.
  std::size_t a = 0;
  while (a + 1 < f.size() && !(f[a + 1] > f[a])) ++a;
  std::size_t b = f.size() - 1;
  while (b > 0 && !(f[b] > f[b - 1])) --b;
  if (f.front() > 0.0) {
    const double slope = (f[a + 1] - f[a]) / (t[a + 1] - t[a]);
    e.ibp = t.front() - f.front() / slope;
    e.t.insert(e.t.begin(), e.ibp);
    e.f.insert(e.f.begin(), 0.0);
  }
  if (f.back() < 1.0) {
    if (std::isfinite(end_k) && end_k > t.back()) {
      e.ep = end_k;
    } else {
      const double slope = (f[b] - f[b - 1]) / (t[b] - t[b - 1]);
      e.ep = t.back() + (1.0 - f.back()) / slope;
    }
    e.t.push_back(e.ep);
    e.f.push_back(1.0);
  }
  return e;
}

}  // namespace

CumulativeCurve::CumulativeCurve(const std::vector<double>& temp_k,
                                 const std::vector<double>& fraction, double end_point_k)
    : cubic_({0.0, 1.0}, {0.0, 1.0}), ibp_(0.0), ep_(0.0) {
  Extended e = extended(temp_k, fraction, end_point_k);
  ibp_ = e.ibp;
  ep_ = e.ep;
  cubic_ = MonotoneCubic(std::move(e.t), std::move(e.f));
}

double CumulativeCurve::operator()(double temp_k) const {
  return std::clamp(cubic_(temp_k), 0.0, 1.0);
}

}  // namespace hostsim::assayimport
