// The words of PLEX_STORE. At the module's limits the store holds a value
// block of 26.5 MB that the blend reads across 51 slots 520 kB apart: on
// 4 KiB pages nearly every one of those reads lands on a page of its own
// and costs a page walk. Large stores are therefore taken aligned to 2 MiB
// and the kernel is asked to back them with huge pages where it offers
// them; that is a request only, and without them nothing else changes.
//
// Words the store grows by without a value given (the heap's new blocks)
// are left as they come, not zeroed: whoever takes a block sets its words,
// as a block given back and taken again holds whatever it held. So the
// value block's pages are written once, by the module's fill, right after
// the kernel hands them out, instead of zeroed here first.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace hostsim::detail {

template <typename T>
struct LargePageAllocator {
  using value_type = T;
  static constexpr std::size_t kHugePage = std::size_t{2} << 20;

  LargePageAllocator() = default;
  template <typename U>
  LargePageAllocator(const LargePageAllocator<U>&) {}

  T* allocate(std::size_t n) {
    if (n > (SIZE_MAX - kHugePage) / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kHugePage) return std::allocator<T>().allocate(n);
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (p == nullptr) throw std::bad_alloc();
    ::madvise(p, rounded, MADV_HUGEPAGE);
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) {
    if (n * sizeof(T) < kHugePage) {
      std::allocator<T>().deallocate(p, n);
    } else {
      std::free(p);
    }
  }

  // A word made without a value is default-initialised: left as it is.
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <typename U>
  bool operator==(const LargePageAllocator<U>&) const {
    return true;
  }
};

using StoreWords = std::vector<std::int64_t, LargePageAllocator<std::int64_t>>;

}  // namespace hostsim::detail
