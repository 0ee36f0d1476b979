// The blend takes all components at once, one basis a loop; each
// component's result must be what a run of that component alone gives, and
// what the general form (blend_one) gives, bit for bit. A run whose GETs may
// fail replays them for their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "assay/custpinf.h"
#include "assay/custpval.h"
#include "driver/blend.h"
#include "driver/run_storage.h"
#include "hostsim.h"
#include "test_support.h"

namespace rtx::driver {
namespace {

constexpr Int kComps = 21;  // two whole groups and a part of one
constexpr Int kProps = 6;   // MOLW, SPGR, VPCT and three of basis VOL, ONE, WGT

std::uint64_t bits_of(Real v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

class BlendGroups : public ::testing::Test {
 protected:
  RunStorage& run_storage() { return *storage_; }
  std::unique_ptr<RunStorage> storage_ = std::make_unique<RunStorage>();

  void SetUp() override {
    hostsim::load_case(testsupport::small_case({}, {}));
    hostsim::clear_captured();
    RunStorage& rs = run_storage();
    rs.component_count = kComps;
    rs.property_count = kProps;
    for (Int c = 1; c <= kComps; ++c) rs.component_ids[c - 1] = c;
    // Entry 3 is not active; entries 5 and 7 come after gaps.
    rs.crude_flow[0] = 12.5;
    rs.crude_flow[1] = 3.0;
    rs.crude_flow[2] = 0.0;
    rs.crude_flow[4] = 40.25;
    rs.crude_flow[6] = 0.75;
    Int index = 0, ierr = 0;
    RTX_CUSTPINF(run_storage().store.registry, index, "setup", std::string_view(""), ierr);
    const char* bases[] = {"VOL", "ONE", "WGT"};
    for (Int p = 4; p <= kProps; ++p) {
      RTX_CUSTPINF(run_storage().store.registry, p, "setprop",
                   std::string_view("PROP" + std::to_string(p)), ierr);
      RTX_CUSTPINF(run_storage().store.registry, p, "setbasis", std::string_view(bases[p - 4]),
                   ierr);
    }
  }

  // A fresh value block with the same values each time: some missing, one
  // component (9) without volume in any entry, one (16) with volume in one.
  void fill_store(Int& info) {
    Real v = 0.0;
    RTX_CUSTPVAL(run_storage().store.values, "INI", 1, 1, 1, v, info);
    std::mt19937_64 rng(99);
    std::uniform_real_distribution<Real> u(0.1, 5.0);
    for (Int k = 1; k <= kMaxBlend; ++k) {
      for (Int c = 1; c <= kComps; ++c) {
        for (Int p = 1; p <= kProps; ++p) {
          Real x = u(rng);
          if (p == 3 && (c == 9 || (c == 16 && k != 5))) x = 0.0;
          if (rng() % 11 == 0) x = rng() % 2 ? -9999.0 : -990.0;
          RTX_CUSTPVAL(run_storage().store.values, "PUT", k, c, p, x, info);
        }
      }
    }
  }

  void blend_together() {
    const store::Pin pin(run_storage().store.values);
    blend_all_components(run_storage(), pin);
  }

  // What results() gives when each component is blended alone, from a
  // fresh store each time.
  std::vector<std::uint64_t> blend_each_alone(Int& info) {
    RunStorage& rs = run_storage();
    std::vector<std::uint64_t> alone;
    for (Int c = 1; c <= kComps; ++c) {
      rs.blend_sg.fill(0.0);
      rs.blend_mw.fill(0.0);
      fill_store(info);
      rs.component_count = 1;
      rs.component_ids[0] = c;
      blend_together();
      rs.component_count = kComps;
      rs.component_ids[0] = 1;
      const std::vector<std::uint64_t> all = results();
      const std::size_t per = static_cast<std::size_t>(kProps + 2);
      const std::size_t at = static_cast<std::size_t>(c - 1) * per;
      // The component's own values; its blend_sg and blend_mw went to position 1.
      alone.insert(alone.end(), all.begin() + static_cast<std::ptrdiff_t>(at),
                   all.begin() + static_cast<std::ptrdiff_t>(at + per - 2));
      alone.push_back(bits_of(rs.blend_sg[0]));
      alone.push_back(bits_of(rs.blend_mw[0]));
    }
    return alone;
  }

  // Every value of the blend slot, then blend_sg and blend_mw.
  std::vector<std::uint64_t> results() {
    std::vector<std::uint64_t> out;
    Int info = 0;
    for (Int c = 1; c <= kComps; ++c) {
      for (Int p = 1; p <= kProps; ++p) {
        Real x = 0.0;
        RTX_CUSTPVAL(run_storage().store.values, "GET", kBlendSlot, c, p, x, info);
        out.push_back(bits_of(x));
      }
      out.push_back(bits_of(run_storage().blend_sg[c - 1]));
      out.push_back(bits_of(run_storage().blend_mw[c - 1]));
    }
    return out;
  }
};

TEST_F(BlendGroups, SameValuesAsEachComponentAlone) {
  RunStorage& rs = run_storage();
  Int info = 0;
  fill_store(info);
  ASSERT_EQ(info, 0);
  ASSERT_TRUE(blend_is_order_free(rs, RunStatus::assay_read));
  blend_together();
  const std::vector<std::uint64_t> together = results();
  EXPECT_EQ(blend_each_alone(info), together);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(hostsim::captured(hostsim::Channel::stdout_), "");
}

// Under blending indices too, with the same count of values outside the
// indices' domains (Refutas takes values above 0.2 cSt only), and no NaN.
TEST_F(BlendGroups, IndexedBlendSameValuesAsEachComponentAlone) {
  RunStorage& rs = run_storage();
  rs.blend_rules.of[3].index = BlendIndex::refutas;
  rs.blend_rules.of[4].index = BlendIndex::flash;
  rs.blend_rules.of[5].index = BlendIndex::rvp;
  Int info = 0;
  fill_store(info);
  blend_together();
  const std::vector<std::uint64_t> together = results();
  const auto outside = rs.outside_domain;
  EXPECT_GT(outside[3], 0);
  EXPECT_EQ(outside[4], 0);
  EXPECT_EQ(outside[5], 0);
  for (Int c = 1; c <= kComps; ++c) {
    for (Int p = 4; p <= kProps; ++p) {
      Real x = 0.0;
      RTX_CUSTPVAL(run_storage().store.values, "GET", kBlendSlot, c, p, x, info);
      EXPECT_FALSE(std::isnan(x)) << c << " " << p;
    }
  }
  rs.outside_domain.fill(0);
  EXPECT_EQ(blend_each_alone(info), together);
  EXPECT_EQ(rs.outside_domain, outside);
}

// The per-basis loops against the general form over a seeded table that
// holds the values where the two could part: the missing mark and the
// limit itself (and just above it), NaN, signed zeros, infinities, tiny
// and huge magnitudes, zero molecular weights and negative volumes; every
// basis code (an unknown one blends to 0), each with and without an index;
// components in another order than the store's (an odd count, so the last
// one is taken alone), and a property never stored.
TEST_F(BlendGroups, PerBasisLoopsGiveTheGeneralFormsValues) {
  RunStorage& rs = run_storage();
  const char* codes[] = {"VOL", "WGT", "MOL", "ONE", "XYZ"};
  const BlendIndex indices[] = {BlendIndex::refutas, BlendIndex::pour, BlendIndex::flash,
                                BlendIndex::rvp};
  constexpr Int kFirst = 4, kCoded = 10;
  const Int nprop = kFirst + kCoded;  // the last is never stored
  Int ierr = 0;
  for (Int p = kFirst; p < kFirst + kCoded; ++p) {
    const Int i = p - kFirst;
    RTX_CUSTPINF(run_storage().store.registry, p, "setprop",
                 std::string_view("PROP" + std::to_string(p)), ierr);
    RTX_CUSTPINF(run_storage().store.registry, p, "setbasis", std::string_view(codes[i / 2]), ierr);
    if (i % 2 == 1) rs.blend_rules.of[static_cast<std::size_t>(p - 1)].index = indices[i / 2 % 4];
  }
  Int never = nprop;
  RTX_CUSTPINF(run_storage().store.registry, never, "setprop", std::string_view("NEVER"), ierr);
  rs.property_count = nprop;
  std::mt19937_64 rng(2024);
  std::vector<Int> ids(static_cast<std::size_t>(kComps));
  for (Int c = 1; c <= kComps; ++c) ids[static_cast<std::size_t>(c - 1)] = c;
  std::shuffle(ids.begin(), ids.end(), rng);
  std::copy(ids.begin(), ids.end(), rs.component_ids.begin());

  const Real inf = std::numeric_limits<Real>::infinity();
  const Real tricky[] = {kMissingValue, kMissingLimit, std::nextafter(kMissingLimit, 0.0),
                         std::nan(""),  -0.0,          0.0,
                         inf,           -inf,          4.9e-324,
                         1e-310,        1e300,         -3.5};
  std::uniform_real_distribution<Real> u(0.1, 5.0);
  Real v = 0.0;
  Int info = 0;
  RTX_CUSTPVAL(run_storage().store.values, "INI", 1, 1, 1, v, info);
  for (Int k = 1; k <= kMaxBlend; ++k) {
    for (Int c = 1; c <= kComps; ++c) {
      for (Int p = 1; p < nprop; ++p) {
        // The weights (MOLW, SPGR, VPCT) take an odd value now and then, the
        // blended values often.
        const bool odd = rng() % (p <= 3 ? 25 : 4) == 0;
        Real x = odd ? tricky[rng() % std::size(tricky)] : u(rng);
        if (p == 3 && c == 9) x = 0.0;  // no volume in any entry
        RTX_CUSTPVAL(run_storage().store.values, "PUT", k, c, p, x, info);
      }
    }
  }
  ASSERT_EQ(info, 0);

  // What the general form gives, before the blend stores anything.
  std::vector<std::uint64_t> expected;
  std::vector<bool> has_volume;
  std::array<Int, kMaxProps> outside{};
  for (Int j = 0; j < kComps; ++j) {
    const store::Comp comp(rs.component_ids[static_cast<std::size_t>(j)]);
    Real sum_vol = 0.0;
    for (Int k = 1; k <= kMaxBlend; ++k) {
      if (!(rs.crude_flow[k - 1] > 0.0)) continue;
      RTX_CUSTPVAL(run_storage().store.values, "GET", k, comp.n, 3, v, info);
      sum_vol += v * rs.crude_flow[k - 1];
    }
    has_volume.push_back(sum_vol > 0.0);
    for (Int p = 1; p <= nprop; ++p) {
      Int out = 0;
      expected.push_back(bits_of(blend_one(rs, comp, store::Prop(p), out)));
      if (has_volume.back()) outside[static_cast<std::size_t>(p - 1)] += out;
    }
  }
  EXPECT_GE(std::count(has_volume.begin(), has_volume.end(), true), kComps / 2);
  blend_together();

  std::size_t at = 0;
  for (Int j = 0; j < kComps; ++j) {
    const Int c = rs.component_ids[static_cast<std::size_t>(j)];
    for (Int p = 1; p <= nprop; ++p, ++at) {
      if (!has_volume[static_cast<std::size_t>(j)]) continue;
      Real x = 0.0;
      RTX_CUSTPVAL(run_storage().store.values, "GET", kBlendSlot, c, p, x, info);
      EXPECT_EQ(bits_of(x), expected[at]) << "component " << c << " property " << p;
      if (p == 1) {
        EXPECT_EQ(bits_of(rs.blend_mw[static_cast<std::size_t>(j)]), expected[at]);
      }
      if (p == 2) {
        EXPECT_EQ(bits_of(rs.blend_sg[static_cast<std::size_t>(j)]), expected[at]);
      }
    }
  }
  EXPECT_EQ(rs.outside_domain, outside);
  EXPECT_GT(std::count_if(outside.begin(), outside.end(), [](Int n) { return n > 0; }), 0);
}

// The replay makes the blend's GETs in their order and stops after the
// first component at whose end the status is negative.
TEST_F(BlendGroups, ReplayStopsAfterTheFirstComponentWithAFailedGet) {
  RunStorage& rs = run_storage();
  Int info = 0;
  Real v = 1.0;
  RTX_CUSTPVAL(run_storage().store.values, "INI", 1, 1, 1, v, info);
  // Properties 1..5 stored; 6 never. Component 1 has volume in every active
  // entry, the others in none.
  for (Int p = 1; p < kProps; ++p)
    RTX_CUSTPVAL(run_storage().store.values, "PUT", 1, 1, p, v, info);
  for (const Int k : {2, 5, 7}) RTX_CUSTPVAL(run_storage().store.values, "PUT", k, 1, 3, v, info);
  EXPECT_FALSE(replay_blend_gets(rs, RunStatus::assay_read));
  const std::string block = "  " + std::string(77, '=') +
                            "\n  RTX_CUSTPVAL:  Attempting to retrieve a custom assay property\n"
                            "                 which has not been initialized.\n"
                            "                 PROPIDX =  6\n  " +
                            std::string(77, '=') + "\n";
  std::string four;
  for (int k = 0; k < 4; ++k) four += block;  // entries 1, 2, 5 and 7
  EXPECT_EQ(hostsim::captured(hostsim::Channel::stdout_), four);

  hostsim::clear_captured();
  RTX_CUSTPVAL(run_storage().store.values, "PUT", 2, 5, kProps, v, info);
  EXPECT_TRUE(replay_blend_gets(rs, RunStatus::assay_read));
  EXPECT_FALSE(replay_blend_gets(rs, RunStatus::failed));  // stops after component 1 all the same
  EXPECT_EQ(hostsim::captured(hostsim::Channel::stdout_), "");
  RTX_CUSTPVAL(run_storage().store.values, "FIN", 1, 1, 1, v, info);
}

// An entry's summary takes every component's volume percent and specific
// gravity; one it cannot get makes the summary incomplete (and the run then
// stops at the blend), the value counting as -9999.0 in the sums.
TEST_F(BlendGroups, EntrySummaryWithAValueMissingIsIncomplete) {
  RunStorage& rs = run_storage();
  Int info = 0;
  Real v = 0.0;
  RTX_CUSTPVAL(rs.store.values, "INI", 1, 1, 1, v, info);
  for (Int c = 1; c <= kComps; ++c) {
    v = 2.0;
    RTX_CUSTPVAL(rs.store.values, "PUT", 1, c, 3, v, info);  // VPCT
  }
  {
    const store::Pin pin(rs.store.values);
    const EntrySummary e = summarise_entry(rs, pin, 1);  // no SPGR stored
    EXPECT_FALSE(e.complete);
    EXPECT_EQ(e.sum_v, 2.0 * kComps);
    EXPECT_EQ(e.sg, -9999.0);
  }
  for (Int c = 1; c <= kComps; ++c) {
    v = 0.8;
    RTX_CUSTPVAL(rs.store.values, "PUT", 1, c, 2, v, info);  // SPGR
  }
  {
    const store::Pin pin(rs.store.values);
    const EntrySummary e = summarise_entry(rs, pin, 1);
    EXPECT_TRUE(e.complete);
    EXPECT_DOUBLE_EQ(e.sg, 0.8);
  }
  RTX_CUSTPVAL(rs.store.values, "FIN", 1, 1, 1, v, info);
}

TEST_F(BlendGroups, NotOrderFreeWhenAGetCouldFail) {
  RunStorage& rs = run_storage();
  Int info = 0;
  fill_store(info);
  EXPECT_TRUE(blend_is_order_free(rs, RunStatus::assay_read));
  EXPECT_FALSE(blend_is_order_free(rs, RunStatus::failed));

  // A property no PUT has stored.
  Real v = 0.0;
  RTX_CUSTPVAL(run_storage().store.values, "INI", 1, 1, 1, v, info);
  for (Int p = 1; p < kProps; ++p)
    RTX_CUSTPVAL(run_storage().store.values, "PUT", 1, 1, p, v, info);
  EXPECT_FALSE(blend_is_order_free(rs, RunStatus::assay_read));
  RTX_CUSTPVAL(run_storage().store.values, "PUT", 2, 5, kProps, v, info);
  EXPECT_TRUE(blend_is_order_free(rs, RunStatus::assay_read));

  // No block held.
  RTX_CUSTPVAL(run_storage().store.values, "FIN", 1, 1, 1, v, info);
  EXPECT_FALSE(blend_is_order_free(rs, RunStatus::assay_read));
  EXPECT_EQ(hostsim::captured(hostsim::Channel::stdout_), "");
}

}  // namespace
}  // namespace rtx::driver
