// The blending indices: each index against values worked out by hand (to
// 17 digits with 30-digit arithmetic), the round trip, the domains, the
// inverse beyond the forward map's range, and the two classic blends.
#include "common/blend_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using rtx::BlendIndex;
using rtx::index_of;
using rtx::Real;
using rtx::value_of_index;

constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();
constexpr Real kInf = std::numeric_limits<Real>::infinity();

struct HandValue {
  BlendIndex index;
  Real value;
  Real index_value;
};

// Refutas in cSt; pour and flash point in degrees Celsius; vapour
// pressure in any unit.
const std::vector<HandValue> kHandValues = {
    {BlendIndex::linear, -12.5, -12.5},
    {BlendIndex::refutas, 0.5, -8.4718032954517501},
    {BlendIndex::refutas, 1.0, 3.2517601290208781},
    {BlendIndex::refutas, 10.0, 23.574666590676496},
    {BlendIndex::refutas, 1000.0, 39.065741002028734},
    {BlendIndex::pour, -40.0, 6.1143326270180915e+32},
    {BlendIndex::pour, 30.0, 1.6278934319549977e+34},
    {BlendIndex::pour, 100.0, 2.1849896707751325e+35},
    {BlendIndex::flash, -40.0, 1.9269387860242529e-44},
    {BlendIndex::flash, 30.0, 2.4238107395007478e-46},
    {BlendIndex::flash, 100.0, 7.5986098978805643e-48},
    {BlendIndex::rvp, 1.0, 1.0},
    {BlendIndex::rvp, 7.5, 12.411565948675774},
    {BlendIndex::rvp, 16.0, 32.0},
};

void expect_relative(Real want, Real got, Real tolerance) {
  EXPECT_LE(std::abs(got - want), tolerance * std::abs(want)) << "want " << want << " got " << got;
}

TEST(BlendIndex, ForwardAndInverseMatchHandValues) {
  for (const HandValue& h : kHandValues) {
    SCOPED_TRACE(std::string(rtx::index_name(h.index)) + " of " + std::to_string(h.value));
    const std::optional<Real> i = index_of(h.index, h.value);
    ASSERT_TRUE(i.has_value());
    expect_relative(h.index_value, *i, 1e-13);
    expect_relative(h.value, value_of_index(h.index, h.index_value), 1e-13);
  }
}

TEST(BlendIndex, RoundTripWithinOnePartInATrillion) {
  const std::vector<std::pair<BlendIndex, std::vector<Real>>> values = {
      {BlendIndex::linear, {-1e300, -3.0, 0.0, 7.25, 1e300}},
      {BlendIndex::refutas, {0.2000001, 0.21, 0.8, 1.0, 5.5, 1e3, 1e6, 1e12}},
      {BlendIndex::pour, {-273.0, -60.0, -40.0, -5.0, 30.0, 150.0}},
      {BlendIndex::flash, {-200.0, -40.0, 30.0, 61.5, 250.0, 1000.0}},
      {BlendIndex::rvp, {1e-6, 0.5, 1.0, 9.0, 100.0, 1e5}},
  };
  for (const auto& [index, xs] : values) {
    for (const Real x : xs) {
      SCOPED_TRACE(std::string(rtx::index_name(index)) + " of " + std::to_string(x));
      const std::optional<Real> i = index_of(index, x);
      ASSERT_TRUE(i.has_value());
      expect_relative(x, value_of_index(index, *i), 1e-12);
    }
  }
}

// Values without an index: the blend counts them as missing.
TEST(BlendIndex, ValuesOutsideTheDomainHaveNoIndex) {
  const std::vector<std::pair<BlendIndex, Real>> rejects = {
      {BlendIndex::refutas, 0.2},   {BlendIndex::refutas, 0.1},  {BlendIndex::refutas, -5.0},
      {BlendIndex::refutas, kInf},  {BlendIndex::refutas, kNaN}, {BlendIndex::pour, -273.2},
      {BlendIndex::pour, -1e300},   {BlendIndex::pour, 1e300},   {BlendIndex::pour, kNaN},
      {BlendIndex::flash, -273.15}, {BlendIndex::flash, -300.0}, {BlendIndex::flash, 1e300},
      {BlendIndex::flash, kNaN},    {BlendIndex::rvp, -1e-9},    {BlendIndex::rvp, 1e300},
      {BlendIndex::rvp, kNaN},
  };
  for (const auto& [index, x] : rejects) {
    EXPECT_FALSE(index_of(index, x).has_value()) << rtx::index_name(index) << " of " << x;
  }
  // The edges that belong to the domain.
  EXPECT_EQ(index_of(BlendIndex::pour, -273.15).value_or(-1.0), 0.0);
  EXPECT_EQ(index_of(BlendIndex::rvp, 0.0).value_or(-1.0), 0.0);
  // The least Refutas index stays above the blend's missing-value mark, so
  // the blend takes every index as a present value.
  EXPECT_GT(index_of(BlendIndex::refutas, std::nextafter(0.2, 1.0)).value_or(-1e9), -990.0);
}

// The inverse gives a number for every number: an index below the range of
// the forward map gives the value at the domain's edge; for the flash index,
// whose edge is an infinite point, 0.0 (counted as missing).
TEST(BlendIndex, InverseIsNeverNaNForANumber) {
  const struct {
    BlendIndex index;
    Real i;
    Real want;
  } rows[] = {
      {BlendIndex::refutas, -kInf, 0.2}, {BlendIndex::refutas, -1e6, 0.2},
      {BlendIndex::refutas, 1e6, kInf},  {BlendIndex::pour, 0.0, -273.15},
      {BlendIndex::pour, -1.0, -273.15}, {BlendIndex::flash, 0.0, 0.0},
      {BlendIndex::flash, -1.0, 0.0},    {BlendIndex::rvp, 0.0, 0.0},
      {BlendIndex::rvp, -1.0, 0.0},
  };
  for (const auto& r : rows) {
    EXPECT_DOUBLE_EQ(value_of_index(r.index, r.i), r.want)
        << rtx::index_name(r.index) << " " << r.i;
  }
  EXPECT_TRUE(std::isnan(value_of_index(BlendIndex::refutas, kNaN)));
}

// Equal shares of two values, blended as their indices.
Real blend_of_two(BlendIndex index, Real a, Real b) {
  return value_of_index(index, 0.5 * *index_of(index, a) + 0.5 * *index_of(index, b));
}

TEST(BlendIndex, ClassicBlendsOfTwoEqualShares) {
  EXPECT_NEAR(blend_of_two(BlendIndex::refutas, 1.0, 1000.0), 6.70, 0.01);
  EXPECT_NEAR(blend_of_two(BlendIndex::pour, -40.0, 30.0), 14.49, 0.01);
  // By hand: 42.2887 degrees Celsius and 7.6053.
  EXPECT_NEAR(blend_of_two(BlendIndex::flash, 30.0, 100.0), 42.2887272614206, 1e-9);
  EXPECT_NEAR(blend_of_two(BlendIndex::rvp, 5.0, 10.0), 7.60529957918262, 1e-12);
}

TEST(BlendIndex, NamesReadInAnyCase) {
  for (const BlendIndex i : {BlendIndex::linear, BlendIndex::refutas, BlendIndex::pour,
                             BlendIndex::flash, BlendIndex::rvp})
    EXPECT_EQ(rtx::index_named(rtx::index_name(i)), i);
  EXPECT_EQ(rtx::index_named("Refutas"), BlendIndex::refutas);
  EXPECT_EQ(rtx::index_named("rvp"), BlendIndex::rvp);
  EXPECT_FALSE(rtx::index_named("REFUTA").has_value());
  EXPECT_FALSE(rtx::index_named("").has_value());
  EXPECT_FALSE(rtx::index_named("POUR ").has_value());
}

}  // namespace
