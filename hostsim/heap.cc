#include "heap.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <new>
#include <string>

#include "host/host_api.h"
#include "messages.h"
#include "output_faults.h"
#include "plex.h"

namespace hostsim::detail {
namespace {
// Largest single request served: 2^28 words (2 GiB).
constexpr std::int64_t kMaxRequest = std::int64_t{1} << 28;
}  // namespace

Heap& heap() {
  static thread_local Heap h;
  return h;
}

void Heap::reset(std::int64_t start) {
  used_.clear();
  free_.clear();
  start_ = start;
  in_use_ = allocs_ = frees_ = refused_words_ = 0;
}

std::int64_t Heap::take_free_block(std::int64_t n) {
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->second < n) continue;
    std::int64_t position = it->first, size = it->second;
    free_.erase(it);
    if (size > n) free_.emplace(position + n, size - n);
    return position;
  }
  return 0;
}

void Heap::add_free_block(std::int64_t position, std::int64_t n) {
  auto next = free_.find(position + n);
  if (next != free_.end()) {
    n += next->second;
    free_.erase(next);
  }
  auto it = free_.lower_bound(position);
  if (it != free_.begin()) {
    auto prev = std::prev(it);
    if (prev->first + prev->second == position) {
      prev->second += n;
      return;
    }
  }
  free_.emplace(position, n);
}

std::int64_t Heap::alloc(StoreWords& store, std::int64_t n) {
  if (n < 1 || n > kMaxRequest) return 0;
  std::int64_t position = take_free_block(n);
  if (position == 0) {
    std::int64_t end = static_cast<std::int64_t>(store.size());
    if (end < start_) end = start_;
    // A free block at the very end of the store is extended, not skipped.
    if (!free_.empty()) {
      auto last = std::prev(free_.end());
      if (last->first + last->second == end) {
        position = last->first;
        free_.erase(last);
      }
    }
    if (position == 0) position = end;
    try {
      // A planted fault (heap:grow:ENOMEM) stands for memory that runs out.
      if (planted_error("heap", FileStep::grow) != 0) throw std::bad_alloc();
      // The new words are the taker's to set (see store_words.h).
      store.resize(static_cast<std::size_t>(position + n));
    } catch (const std::exception&) {  // bad_alloc or length_error
      if (position < end) add_free_block(position, end - position);
      refused_words_ = std::max(refused_words_, n);
      return 0;
    }
  }
  used_.emplace(position, n);
  in_use_ += n;
  return position;
}

bool Heap::release(std::int64_t position) {
  auto it = used_.find(position);
  if (it == used_.end()) return false;
  std::int64_t n = it->second;
  used_.erase(it);
  in_use_ -= n;
  add_free_block(position, n);
  return true;
}

}  // namespace hostsim::detail

extern "C" {

int64_t HOST_ALLOC(const int64_t* word_count) {
  using namespace hostsim::detail;
  heap().count_alloc_call();
  std::int64_t n = word_count == nullptr ? 0 : *word_count;
  std::int64_t position = heap().alloc(plex().store, n);
  if (position == 0) {
    host_message("HOST_ALLOC: a request for " + std::to_string(n) + " words cannot be met");
  }
  return position;
}

void HOST_FREE(const int64_t* position) {
  using namespace hostsim::detail;
  heap().count_free_call();
  std::int64_t p = position == nullptr ? 0 : *position;
  if (!heap().release(p)) {
    host_message("HOST_FREE: position " + std::to_string(p) +
                 " is not a block in use (never allocated or already freed); refused");
  }
}

}  // extern "C"
