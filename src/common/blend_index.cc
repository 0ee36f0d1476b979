#include "common/blend_index.h"

#include <cmath>

#include "common/name_table.h"

namespace rtx {
namespace {

// Refutas: VBI = A ln(ln(v + 0.8)) + B. ln(v + 0.8) is taken as
// log1p(v - 0.2), which keeps its digits near the domain's edge at 0.2 cSt.
constexpr Real kRefutasA = 14.534;
constexpr Real kRefutasB = 10.975;
constexpr Real kRefutasEdge = 0.2;  // cSt; ln(v + 0.8) is 0 there

// Pour and flash points are indexed as powers of the absolute temperature
// in degrees Rankine.
constexpr Real kZeroCelsiusInKelvin = 273.15;
constexpr Real kRankinePerKelvin = 1.8;
constexpr Real kPourExponent = 1.0 / 0.08;
constexpr Real kPourInverse = 0.08;
constexpr Real kFlashExponent = -1.0 / 0.06;
constexpr Real kFlashInverse = -0.06;

constexpr Real kRvpExponent = 1.25;
constexpr Real kRvpInverse = 0.8;

Real rankine_of_celsius(Real t) {
  return (t + kZeroCelsiusInKelvin) * kRankinePerKelvin;
}

Real celsius_of_rankine(Real r) {
  return r / kRankinePerKelvin - kZeroCelsiusInKelvin;
}

std::optional<Real> finite(Real i) {
  if (!std::isfinite(i)) return std::nullopt;
  return i;
}

constexpr NameTable<BlendIndex, 5> kNames = {{
    {BlendIndex::linear, "LINEAR"},
    {BlendIndex::refutas, "REFUTAS"},
    {BlendIndex::pour, "POUR"},
    {BlendIndex::flash, "FLASH"},
    {BlendIndex::rvp, "RVP"},
}};

}  // namespace

std::optional<Real> index_of(BlendIndex index, Real x) {
  switch (index) {
    case BlendIndex::linear:
      return x;
    case BlendIndex::refutas:
      if (!(x > kRefutasEdge)) return std::nullopt;
      return finite(kRefutasA * std::log(std::log1p(x - kRefutasEdge)) + kRefutasB);
    case BlendIndex::pour: {
      const Real r = rankine_of_celsius(x);
      if (!(r >= 0.0)) return std::nullopt;
      return finite(std::pow(r, kPourExponent));
    }
    case BlendIndex::flash: {
      const Real r = rankine_of_celsius(x);
      if (!(r > 0.0)) return std::nullopt;
      const Real i = std::pow(r, kFlashExponent);
      // An index that underflows to 0 would come back as an infinite point.
      if (!(i > 0.0)) return std::nullopt;
      return finite(i);
    }
    case BlendIndex::rvp:
      if (!(x >= 0.0)) return std::nullopt;
      return finite(std::pow(x, kRvpExponent));
  }
  return std::nullopt;
}

Real value_of_index(BlendIndex index, Real i) {
  if (std::isnan(i)) return i;
  switch (index) {
    case BlendIndex::linear:
      return i;
    case BlendIndex::refutas:
      return std::expm1(std::exp((i - kRefutasB) / kRefutasA)) + kRefutasEdge;
    case BlendIndex::pour:
      return celsius_of_rankine(i > 0.0 ? std::pow(i, kPourInverse) : 0.0);
    case BlendIndex::flash:
      // The index falls towards 0 as the point rises without bound, so no
      // point has an index at or below 0: such a sum (reached only with
      // weights that are not positive) counts as missing, 0.0 as the blend
      // of no values, never an infinite point.
      return i > 0.0 ? celsius_of_rankine(std::pow(i, kFlashInverse)) : 0.0;
    case BlendIndex::rvp:
      return i > 0.0 ? std::pow(i, kRvpInverse) : 0.0;
  }
  return i;
}

std::string_view index_name(BlendIndex index) {
  return name_in(kNames, index);
}

std::optional<BlendIndex> index_named(std::string_view name) {
  return value_named(kNames, name);
}

}  // namespace rtx
