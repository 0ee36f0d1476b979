// A cumulative distillation curve: the fraction recovered (0..1) against
// the temperature, interpolated by monotone piecewise cubic Hermite
// interpolation (Fritsch and Carlson 1980, with the weighted harmonic mean
// slopes of Fritsch and Butland 1984, as PCHIP), so that between two
// points the curve never leaves their range. Outside the points the curve
// is extended by straight lines: below the first point along the slope of
// the first interval down to fraction 0 (the initial boiling point),
// above the last along the slope of the last interval up to fraction 1
// (the end point), unless the record gives its own end point. Beyond
// those the curve is 0 and 1.
#pragma once

#include <vector>

namespace hostsim::assayimport {

class MonotoneCubic {
 public:
  // x strictly increasing, y non-decreasing, at least two points.
  MonotoneCubic(std::vector<double> x, std::vector<double> y);
  double operator()(double x) const;  // clamps to the end values outside

 private:
  std::vector<double> x_, y_, d_;
};

class CumulativeCurve {
 public:
  // temperatures (K) strictly increasing, fractions 0..1 non-decreasing,
  // at least two points with some rise. end_point_k: the record's end
  // point, NaN when it gives none.
  CumulativeCurve(const std::vector<double>& temp_k, const std::vector<double>& fraction,
                  double end_point_k);
  double operator()(double temp_k) const;
  double initial_k() const { return ibp_; }
  double end_k() const { return ep_; }

 private:
  MonotoneCubic cubic_;
  double ibp_, ep_;
};

}  // namespace hostsim::assayimport
