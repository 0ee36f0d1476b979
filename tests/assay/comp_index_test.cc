// The component lookup: the hash index the readers use must answer exactly
// what the linear search of RTX_compindx answers.
#include "assay/comp_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assay/assay_readers.h"
#include "hostsim.h"
#include "test_support.h"

namespace rtx {
namespace {

// Both helpers put one question to one lookup and check that the miss count agrees with the
// answer: position 0 must come with one miss, a hit with none.
class CompIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::load_case(testsupport::small_case({}, {}));
    hostsim::clear_captured();
  }
  static Int linear(Int count, const CompId& name, const std::vector<CompId>& list) {
    Int nerr = 0;
    const Int pos = RTX_compindx(count, name, list, nerr);
    EXPECT_EQ(nerr, pos == 0 ? 1 : 0);
    return pos;
  }
  // Builds a new index for the call, so an answer can't depend on an earlier lookup.
  static Int indexed(Int count, const CompId& name, const std::vector<CompId>& list) {
    CompIndex index;
    index.build(count, list);
    Int nerr = 0;
    const Int pos = component_number(index, name, nerr);
    EXPECT_EQ(nerr, pos == 0 ? 1 : 0);
    return pos;
  }
};

TEST_F(CompIndexTest, FirstExactMatchOverAllSixteenBytes) {
  const std::vector<CompId> list = {CompId::from_field("A"), CompId::from_field("PC100F"),
                                    CompId::from_field("A"), CompId::from_field("pc100f"),
                                    CompId::from_field("B C")};
  // Still starts with A and a blank, so a comparison that stops at the first blank would wrongly
  // find entry 1.
  CompId odd = CompId::from_field("A");
  odd.bytes[5] = 'x';  // a byte of the first word's blank half
  struct Case {
    Int count;
    CompId name;
    Int pos;
  };
  // Count 3 hides entry 4, which count 5 finds; counts 0 and -1 mean an empty list; count 9 is
  // more than the five entries and must search just those.
  const Case cases[] = {
      {5, CompId::from_field("A"), 1},
      {5, CompId::from_field("pc100f"), 4},
      {3, CompId::from_field("pc100f"), 0},
      {5, CompId::from_field("PC100F"), 2},
      {5, CompId::from_field("B C"), 5},
      {5, CompId::from_field("BC"), 0},
      {5, odd, 0},
      {0, CompId::from_field("A"), 0},
      {-1, CompId::from_field("A"), 0},
      {9, CompId::from_field("B C"), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.text() + " in " + std::to_string(c.count));
    EXPECT_EQ(linear(c.count, c.name, list), c.pos);
    EXPECT_EQ(indexed(c.count, c.name, list), c.pos);
  }
  const std::string miss = "  >>> >>> >>> COMPONENT NOT FOUND in RTX_compindx\n";
  std::string misses;
  // Five of the cases expect position 0, and both lookups are asked each time, so the message must
  // appear ten times; a new missing case changes the 5.
  for (int i = 0; i < 2 * 5; ++i) misses += miss;
  EXPECT_EQ(hostsim::captured(hostsim::Channel::unit95), misses);
}

// A full list of similar names: every one is found at its own position.
TEST_F(CompIndexTest, FullListOfSimilarNames) {
  std::vector<CompId> list;
  for (int i = 0; i < kMaxComps; ++i) {
    std::string id = "PC" + std::to_string(100 + i) + "F";
    list.push_back(CompId::from_field(id));
  }
  CompIndex index;
  index.build(kMaxComps, list);
  // Positions count from 1 while the vector counts from 0, hence i + 1.
  for (int i = 0; i < kMaxComps; ++i) EXPECT_EQ(index.find(list[i]), i + 1);
  EXPECT_EQ(index.find(CompId::from_field("PC99F")), 0);
}

}  // namespace
}  // namespace rtx
