// The blend kernel's two forms over plain arrays: all components at once
// (in pairs, asking ahead for the next row) must give what one component
// at a time gives, bit for bit, with the same values outside an index's
// domain and the same components given a value, on a table that holds the
// values where the two could part.
#include "common/blend_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace rtx::blend {
namespace {

std::uint64_t bits_of(Real v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

constexpr Int kComps = 23;  // odd: the last component is taken alone
constexpr Int kEntries = 7;

struct Table {
  std::vector<Real> flow;                  // per entry
  std::vector<std::vector<Real>> v, s, m;  // [entry][component]
  std::vector<std::vector<Real>> x;        // one property's values
  std::vector<bool> x_row;                 // the entry has a row of the property
};

Table make_table(std::uint64_t seed) {
  const Real inf = std::numeric_limits<Real>::infinity();
  const Real tricky[] = {kMissingValue, kMissingLimit, std::nextafter(kMissingLimit, 0.0),
                         std::nan(""),  -0.0,          0.0,
                         inf,           -inf,          4.9e-324,
                         1e-310,        1e300,         -3.5};
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<Real> u(0.1, 5.0);
  const auto value = [&](int odd_one_in) {
    return rng() % static_cast<unsigned>(odd_one_in) == 0 ? tricky[rng() % std::size(tricky)]
                                                          : u(rng);
  };
  Table t;
  for (Int a = 0; a < kEntries; ++a) {
    t.flow.push_back(u(rng) * 10.0);
    auto& v = t.v.emplace_back();
    auto& s = t.s.emplace_back();
    auto& m = t.m.emplace_back();
    auto& x = t.x.emplace_back();
    for (Int j = 0; j < kComps; ++j) {
      // Component 4 has no volume; 11 some only in entry 3.
      v.push_back(j == 4 || (j == 11 && a != 3) ? 0.0 : value(20));
      s.push_back(value(20));
      m.push_back(value(20));
      x.push_back(value(4));
    }
    t.x_row.push_back(a != 5);  // entry 5 has no row of the property
  }
  return t;
}

Values row(const std::vector<Real>& r) {
  return Values(r.data(), static_cast<Int>(r.size()));
}

TEST(BlendKernel, AllComponentsAtOnceGiveTheGeneralFormsValues) {
  const Basis bases[] = {Basis::volume, Basis::mass, Basis::mole, Basis::flow, Basis::none};
  const BlendIndex indices[] = {BlendIndex::linear, BlendIndex::refutas, BlendIndex::pour,
                                BlendIndex::flash, BlendIndex::rvp};
  int blended = 0, given = 0, outside = 0;
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    const Table t = make_table(seed);
    Weights w(kComps);
    for (Int a = 0; a < kEntries; ++a)
      w.add_entry(t.flow[a], row(t.v[a]), row(t.s[a]), row(t.m[a]));
    std::vector<Values> rows;
    for (Int a = 0; a < kEntries; ++a) rows.push_back(t.x_row[a] ? row(t.x[a]) : Values());
    for (const Basis basis : bases) {
      for (const BlendIndex index : indices) {
        std::vector<Real> out(kComps, 123.0);
        std::vector<char> out_given(kComps, 2);
        const Int out_outside =
            blend_property(w, basis, index, rows, row(t.x[0]), out.data(), out_given.data());
        Int general_outside = 0;
        for (Int j = 0; j < kComps; ++j) {
          ComponentWeights cw;
          std::vector<Real> x;
          for (Int a = 0; a < kEntries; ++a) {
            cw.add_entry(t.flow[a], t.v[a][j], t.s[a][j], t.m[a][j]);
            x.push_back(t.x_row[a] ? t.x[a][j] : kMissingValue);
          }
          ASSERT_EQ(w.blended(j), cw.blended()) << j;
          const ComponentBlend b = blend_component(basis, index, cw, x);
          if (!cw.blended()) continue;
          ++blended;
          general_outside += b.outside;
          given += b.given;
          EXPECT_EQ(bits_of(out[j]), bits_of(b.value))
              << "seed " << seed << " basis " << static_cast<int>(basis) << " index "
              << static_cast<int>(index) << " component " << j;
          EXPECT_EQ(out_given[j] != 0, b.given) << j;
        }
        EXPECT_EQ(out_outside, general_outside);
        outside += out_outside;
      }
    }
  }
  // The table reaches what it is there for.
  EXPECT_GT(blended, 0);
  EXPECT_GT(given, 0);
  EXPECT_GT(outside, 0);
}

// The general form's arithmetic on numbers worked by hand: two entries of
// flows 1 and 3, volume percents 10 and 20, SGs 0.8 and 0.9, MWs 200 and
// 300.
TEST(BlendKernel, SharesOfEachBasisAsWorkedByHand) {
  ComponentWeights w;
  w.add_entry(1.0, 10.0, 0.8, 200.0);
  w.add_entry(3.0, 20.0, 0.9, 300.0);
  EXPECT_EQ(w.sum_flow, 4.0);
  EXPECT_EQ(w.sum_vol, 70.0);
  EXPECT_DOUBLE_EQ(w.sum_mass, 8.0 + 54.0);
  EXPECT_DOUBLE_EQ(w.sum_mol, 8.0 / 200.0 + 54.0 / 300.0);
  const Real x[] = {1.0, 2.0};
  const auto blended = [&](Basis b) { return blend_component(b, BlendIndex::linear, w, x).value; };
  EXPECT_DOUBLE_EQ(blended(Basis::volume), (10.0 + 2.0 * 60.0) / 70.0);
  EXPECT_DOUBLE_EQ(blended(Basis::mass), (8.0 + 2.0 * 54.0) / 62.0);
  EXPECT_DOUBLE_EQ(blended(Basis::mole), (0.04 + 2.0 * 0.18) / 0.22);
  EXPECT_DOUBLE_EQ(blended(Basis::flow), (1.0 + 2.0 * 3.0) / 4.0);
  EXPECT_EQ(blended(Basis::none), 0.0);
  // A missing value has no share; the other's weight stays.
  const Real one_missing[] = {kMissingValue, 2.0};
  const ComponentBlend b = blend_component(Basis::volume, BlendIndex::linear, w, one_missing);
  EXPECT_DOUBLE_EQ(b.value, 2.0 * 60.0 / 70.0);
  EXPECT_TRUE(b.given);
  // No value with a share: 0.0, given by none, under an index too.
  const Real none[] = {std::nan(""), -995.0};
  for (const BlendIndex index : {BlendIndex::linear, BlendIndex::refutas}) {
    const ComponentBlend n = blend_component(Basis::mass, index, w, none);
    EXPECT_EQ(n.value, 0.0);
    EXPECT_FALSE(n.given);
    EXPECT_EQ(n.outside, 0);
  }
}

// The mole sum waits for volume: an entry without volume before the first
// with volume adds no moles, even with a zero MW.
TEST(BlendKernel, MoleSumWaitsForTheFirstVolume) {
  ComponentWeights w;
  w.add_entry(2.0, 0.0, 0.8, 0.0);
  EXPECT_EQ(w.sum_mol, 0.0);
  EXPECT_FALSE(w.blended());
  w.add_entry(1.0, 5.0, 0.8, 100.0);
  EXPECT_DOUBLE_EQ(w.sum_mol, 4.0 / 100.0);
  EXPECT_TRUE(w.blended());
}

}  // namespace
}  // namespace rtx::blend
