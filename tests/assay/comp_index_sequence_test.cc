// One index answers a whole file's data lines. It tries the entry after the
// last one found first; over any sequence of names it must still give what
// the linear search of RTX_compindx gives, duplicates in the list included.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "assay/assay_readers.h"
#include "assay/comp_index.h"
#include "hostsim.h"
#include "test_support.h"

namespace rtx {
namespace {

class CompIndexSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::load_case(testsupport::small_case({}, {}));
    hostsim::clear_captured();
  }

  // Asks a single index for every name in turn and compares each answer.
  static void expect_linear_answers(Int count, const std::vector<CompId>& list,
                                    const std::vector<CompId>& names) {
    CompIndex index;
    index.build(count, list);
    for (std::size_t i = 0; i < names.size(); ++i) {
      Int nerr_linear = 0, nerr_index = 0;
      const Int want = RTX_compindx(count, names[i], list, nerr_linear);
      EXPECT_EQ(component_number(index, names[i], nerr_index), want)
          << "lookup " << i << " of " << names[i].text();
      EXPECT_EQ(nerr_index, nerr_linear);
    }
  }
};

CompId id(const char* s) {
  return CompId::from_field(s);
}

TEST_F(CompIndexSequence, DuplicatesAndTurnsInTheOrder) {
  // A and B appear twice: their first positions are the answers, even right
  // after the entry before a later copy was found.
  const std::vector<CompId> list = {id("A"), id("B"), id("A"), id("C"), id("B"), id("D")};
  const std::vector<CompId> names = {id("A"), id("B"), id("A"), id("C"), id("B"), id("D"), id("D"),
                                     id("C"), id("X"), id("A"), id("D"), id("B"), id("C"), id("a")};
  expect_linear_answers(6, list, names);
  // Entries past the count are not in the list, even as the next entry.
  expect_linear_answers(3, list, {id("A"), id("B"), id("A"), id("C"), id("D")});
}

TEST_F(CompIndexSequence, LongRunsInOrderWithGapsAndRepeats) {
  std::vector<CompId> list;
  for (int i = 0; i < 650; ++i)
    list.push_back(id(("PC" + std::to_string(100 + 3 * i) + "F").c_str()));
  list[400] = list[10];  // one duplicate deep in the list
  std::vector<CompId> names;
  for (int pass = 0; pass < 3; ++pass)
    for (const CompId& c : list) names.push_back(c);
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    const std::size_t at = rng() % list.size();
    names.push_back(list[at]);
    if (rng() % 4 == 0) names.push_back(list[at]);  // the same name twice
    if (rng() % 9 == 0) names.push_back(id("NOSUCH"));
  }
  expect_linear_answers(650, list, names);
}

TEST_F(CompIndexSequence, RebuildingStartsAfresh) {
  const std::vector<CompId> first = {id("A"), id("B"), id("C")};
  const std::vector<CompId> second = {id("C"), id("B"), id("A")};
  CompIndex index;
  Int nerr = 0;
  index.build(3, first);
  EXPECT_EQ(component_number(index, id("A"), nerr), 1);
  index.build(3, second);
  EXPECT_EQ(component_number(index, id("B"), nerr), 2);
  EXPECT_EQ(component_number(index, id("A"), nerr), 3);
  EXPECT_EQ(nerr, 0);
}

}  // namespace
}  // namespace rtx
