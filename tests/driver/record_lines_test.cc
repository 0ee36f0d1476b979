// The records the run writes in large numbers are composed by hand, field
// by field in place; each must give the bytes its layout gives through the
// layout writer, on random values of every magnitude and on the values at
// the edges of the fields' forms: the blend tables' records ("1X 2A4 /
// (9X 6G12.5)"), the entry summary's component lines ("2A4 4F12.4") and
// the report's curve lines ("1X A8 2X 2A4 2X I10 2G15.4").
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "assay/property_store.h"
#include "common/field_format.h"
#include "driver/blend_tables.h"
#include "driver/driver_reports.h"
#include "driver/run_storage.h"
#include "hostsim.h"
#include "test_support.h"
#include "update/update.h"

namespace rtx::driver {
namespace {

constexpr Int kSlots = kMaxBlend + 1;

// Values for the fields: random ones from 1e-12 to 1e12 of either sign,
// short decimals (as assays hold them) and the edges of the forms.
class Values {
 public:
  explicit Values(std::uint64_t seed) : rng_(seed) {}
  Real next() {
    if (edge_ < kEdges.size()) return kEdges[edge_++];
    switch (rng_() % 3) {
      case 0: {
        const Real m = std::uniform_real_distribution<Real>(1.0, 10.0)(rng_);
        const int e = static_cast<int>(rng_() % 25) - 12;
        return (rng_() % 2 ? -1.0 : 1.0) * m * std::pow(10.0, e);
      }
      case 1:
        return static_cast<Real>(static_cast<Int>(rng_() % 2000000) - 1000000) / 1000.0;
      default:
        return std::bit_cast<Real>(rng_() & 0x7FEFFFFFFFFFFFFFULL) * (rng_() % 2 ? 1 : -1);
    }
  }

 private:
  static constexpr std::array<Real, 22> kEdges = {0.0,      -0.0,
                                                  0.1,      0.09999995,
                                                  99999.5,  99999.49,
                                                  1e5,      -1e5,
                                                  1e-7,     5e-324,
                                                  1e35,     -9999.0,
                                                  0.125,    12.5,
                                                  1.03125,  0.05,
                                                  9.99995,  999.9995,
                                                  123456.0, -0.26137,
                                                  1e300,    std::numeric_limits<Real>::infinity()};
  std::mt19937_64 rng_;
  std::size_t edge_ = 0;
};

const std::array<const char*, 4> kIds = {"H2O", "PC100F", "PC123456", "X"};

class RecordLines : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::load_case(testsupport::small_case({}, {}));
    hostsim::clear_captured();
  }
  static const std::string& listing() { return hostsim::captured(hostsim::Channel::listing); }
};

TEST_F(RecordLines, BlendTableRecordsAreTheLayoutsBytes) {
  static const fmt::Layout layout = fmt::Layout::parse("1X 2A4 / (9X 6G12.5)");
  auto rs = std::make_unique<RunStorage>();
  rs->component_count = static_cast<Int>(kIds.size());
  rs->property_count = 4;
  rs->history_unit = 7;
  for (Int c = 1; c <= rs->component_count; ++c) {
    rs->component_ids[c - 1] = c;
    rs->component_names[c - 1] = CompId::from_field(kIds[c - 1]);
  }
  for (Int p = 1; p <= rs->property_count; ++p) {
    rs->property_ids[p - 1] = p;
    rs->property_names[p - 1] = "P" + std::to_string(p);
  }
  ASSERT_TRUE(rs->store.values.create());
  Values values(2112);
  // Property 4 is never stored: its records take the path of values a GET
  // gives (the missing mark); the others read their rows.
  std::vector<std::vector<Real>> put(3, std::vector<Real>(kSlots * kIds.size()));
  for (Int p = 1; p <= 3; ++p)
    for (Int s = 1; s <= kSlots; ++s)
      for (Int c = 1; c <= rs->component_count; ++c) {
        const Real v = values.next();
        put[p - 1][(c - 1) * kSlots + (s - 1)] = v;
        rs->store.values.put(store::Slot(s), store::Comp(c), store::Prop(p), v);
      }
  {
    const store::Pin pin(rs->store.values);
    EXPECT_FALSE(write_blend_tables(*rs, pin));  // property 4 was never stored
  }
  rs->store.values.release();
  std::size_t from = 0;
  for (Int p = 1; p <= rs->property_count; ++p) {
    for (Int c = 1; c <= rs->component_count; ++c) {
      const CompId& id = rs->component_names[c - 1];
      std::vector<fmt::Item> items = {id.half(0), id.half(1)};
      for (Int s = 1; s <= kSlots; ++s)
        items.emplace_back(p <= 3 ? put[p - 1][(c - 1) * kSlots + (s - 1)] : kMissingValue);
      std::string want;
      layout.write(items, want);
      const std::size_t at = listing().find(want, from);
      ASSERT_NE(at, std::string::npos)
          << "property " << p << ", component " << kIds[c - 1] << ": no record\n"
          << want;
      from = at + want.size();
    }
  }
}

TEST_F(RecordLines, ComponentLinesAreTheLayoutsBytes) {
  static const fmt::Layout layout = fmt::Layout::parse("2A4 4F12.4");
  Values values(77);
  std::string want;
  for (int n = 0; n < 4000; ++n) {
    const CompId id = CompId::from_field(kIds[n % kIds.size()]);
    const Real v = values.next(), s = values.next(), sum_v = values.next(), sum_vs = values.next();
    write_component_line(7, id, v, s, sum_v, sum_vs);
    layout.write({id.half(0), id.half(1), v, s, sum_v, sum_vs}, want);
  }
  EXPECT_EQ(listing(), want);
}

TEST(CurveLines, AreTheLayoutsBytes) {
  static const fmt::Layout layout = fmt::Layout::parse("1X A8 2X 2A4 2X I10 2G15.4");
  Values values(4711);
  std::mt19937_64 rng(5);
  for (int n = 0; n < 4000; ++n) {
    const std::string name = std::string("SULFURICITY").substr(0, 1 + n % 11);
    const CompId id = CompId::from_field(kIds[n % kIds.size()]);
    const Int word = static_cast<Int>(rng() % 20000000000ULL) - (n % 7 == 0 ? 10000000000LL : 0);
    const Real old_value = values.next(), new_value = values.next();
    std::string want;
    layout.write({name, id.half(0), id.half(1), word, old_value, new_value}, want);
    ASSERT_EQ(update::curve_line(name, id, word, old_value, new_value), want)
        << name << " " << word << " " << old_value << " " << new_value;
  }
}

}  // namespace
}  // namespace rtx::driver
