// The heap in PLEX_STORE: blocks handed out, given back, reused; refused
// frees reported instead of corrupting the heap.
#include <gtest/gtest.h>

#include <bit>

#include "host/host_api.h"
#include "hostsim.h"
#include "test_support.h"

namespace {

// The tests take and release blocks of words in the store and check positions, counters and
// messages. A block is known by the position of its first word, and 0 means that a request was
// refused. An allocation can enlarge the store, so the base and count are fetched again after it.
// The fixture loads a small case first, which gives each test an unused heap and case data that
// blocks must not overlap.
int64_t alloc(int64_t n) {
  return HOST_ALLOC(&n);
}
void release(int64_t p) {
  HOST_FREE(&p);
}

int64_t* store(int64_t& count) {
  int64_t* base = nullptr;
  PLEX_STORE(&base, &count);
  return base;
}

class Heap : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::load_case(testsupport::small_case({"SULFUR"}, {{"PC1", true, 0.7, 100.0}}));
  }
};

TEST_F(Heap, BlocksLieInsideTheStoreAndDoNotOverlapTheCase) {
  int64_t sg_pos = 0;
  {
    int64_t* off = nullptr;
    int64_t n = 0;
    PLEX_OFFSETS1(&off, &n);
    sg_pos = off[400];
  }
  int64_t before = 0;
  store(before);
  int64_t a = alloc(3315000);
  ASSERT_GT(a, before) << "the block is taken after everything the case laid out";
  int64_t count = 0;
  int64_t* base = store(count);
  // The block's last word is a + 3315000 - 1, and an index equal to count is still inside the
  // store.
  ASSERT_GE(count, a + 3315000 - 1);
  // Every word of the block is overwritten, so an overlap with the case would destroy the 0.7
  // checked next.
  for (int64_t i = 0; i < 3315000; ++i) base[a + i] = std::bit_cast<int64_t>(-9999.0);
  EXPECT_EQ(std::bit_cast<double>(store(count)[sg_pos + 1]), 0.7) << "the case's values survive";

  int64_t b = alloc(10);
  EXPECT_GE(b, a + 3315000);
  EXPECT_EQ(hostsim::heap_words_in_use(), 3315010);
  release(a);
  EXPECT_EQ(hostsim::heap_words_in_use(), 10);
  int64_t again_count = 0;
  store(again_count);
  EXPECT_EQ(alloc(3315000), a) << "a freed block is reused";
  int64_t after_count = 0;
  store(after_count);
  EXPECT_EQ(after_count, again_count) << "reuse does not grow the store";
  EXPECT_EQ(hostsim::alloc_calls(), 3);
  EXPECT_EQ(hostsim::free_calls(), 1);
  EXPECT_EQ(hostsim::host_messages(), "");
}

TEST_F(Heap, FreedNeighboursMergeAndSplit) {
  // The third block stays in use behind the other two. Neither freed block of 100 could hold 150
  // alone, so getting position a back shows that they were joined into 200, of which 50 remain at
  // a + 150.
  int64_t a = alloc(100), b = alloc(100), c = alloc(100);
  release(a);
  release(b);
  EXPECT_EQ(alloc(150), a) << "two freed neighbours serve a larger block";
  EXPECT_EQ(alloc(50), a + 150) << "the rest of the merged block is used next";
  release(c);
  EXPECT_EQ(hostsim::heap_words_in_use(), 200);
}

TEST_F(Heap, RefusedRequestsAndFrees) {
  EXPECT_EQ(alloc(0), 0);
  EXPECT_EQ(alloc(-4), 0);
  EXPECT_EQ(alloc(int64_t{1} << 40), 0);
  int64_t a = alloc(8);
  release(a);
  release(a);      // twice
  release(a + 1);  // never the start of a block
  release(12345);  // never allocated
  EXPECT_EQ(hostsim::heap_words_in_use(), 0);
  // Refused frees count as calls too: one good and three refused make 4. The messages come from
  // three refused requests and three refused frees, so msgs[3] is the first about a free.
  EXPECT_EQ(hostsim::free_calls(), 4);
  std::vector<std::string> msgs = testsupport::split_lines(hostsim::host_messages());
  ASSERT_EQ(msgs.size(), 6u);
  EXPECT_NE(msgs[3].find("HOST_FREE"), std::string::npos);
  EXPECT_EQ(alloc(8), a) << "the heap is intact after refused frees";
}

TEST_F(Heap, LoadCaseStartsAFreshHeap) {
  alloc(1000);
  hostsim::load_case(testsupport::small_case({}, {}));
  EXPECT_EQ(hostsim::heap_words_in_use(), 0);
  EXPECT_EQ(hostsim::alloc_calls(), 0);
  EXPECT_EQ(hostsim::host_messages(), "");
}

}  // namespace
