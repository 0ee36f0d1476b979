// The heap inside PLEX_STORE: blocks taken from the end of the store (which
// grows as needed) or from blocks given back earlier.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "store_words.h"

namespace hostsim::detail {

class Heap {
 public:
  // Forgets every block; the heap then begins at store position `start`.
  void reset(std::int64_t start);
  // Position of the first of n words of `store`; 0 when the request cannot
  // be met.
  std::int64_t alloc(StoreWords& store, std::int64_t n);
  // Gives a block back; false (and nothing changes) when `position` is not
  // the start of a block in use.
  bool release(std::int64_t position);

  std::int64_t words_in_use() const { return in_use_; }
  std::int64_t alloc_calls() const { return allocs_; }
  std::int64_t free_calls() const { return frees_; }
  // Words of the largest request the store could not grow for (memory
  // ran out); 0 when none.
  std::int64_t refused_for_memory() const { return refused_words_; }
  void count_alloc_call() { ++allocs_; }
  void count_free_call() { ++frees_; }

 private:
  std::int64_t take_free_block(std::int64_t n);
  void add_free_block(std::int64_t position, std::int64_t n);

  std::map<std::int64_t, std::int64_t> used_;  // position -> words
  std::map<std::int64_t, std::int64_t> free_;  // position -> words, neighbours merged
  std::int64_t start_ = 1;
  std::int64_t in_use_ = 0, allocs_ = 0, frees_ = 0, refused_words_ = 0;
};

Heap& heap();

}  // namespace hostsim::detail
