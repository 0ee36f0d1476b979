// A run of reals held as 8-byte words: a row of the property store, or
// values laid out by a caller (a column of a case's data, values gathered
// from rows). Value j is read as a real, a pair from j on as two lanes;
// the words are never read as anything else. A default Values holds none.
#pragma once

#include <cstring>

#include "common/cpu.h"
#include "common/limits.h"

namespace rtx {

namespace store {
class Row;
}

class Values {
 public:
  Values() = default;
  Values(const Real* first, Int count) : Values(first, count, 0) {}

  explicit operator bool() const { return bytes_ != nullptr; }
  Int size() const { return count_; }
  Real operator[](Int j) const {
    Real v;
    std::memcpy(&v, bytes_ + kWord * j, sizeof v);
    return v;
  }
  cpu::RealPair pair(Int j) const {
    cpu::RealPair v;
    std::memcpy(&v, bytes_ + kWord * j, sizeof v);
    return v;
  }
  // Asks the processor for value j's word ahead of a read. A hint only.
  void prefetch(Int j) const { cpu::prefetch(bytes_ + kWord * j); }

 private:
  // The store's rows are words of the host's store, read here only.
  friend class store::Row;
  static constexpr Int kWord = 8;
  static_assert(sizeof(Real) == kWord && sizeof(Int) == kWord);
  template <typename Word>
  Values(const Word* first, Int count, int)
      : bytes_(reinterpret_cast<const unsigned char*>(first)), count_(count) {}

  const unsigned char* bytes_ = nullptr;
  Int count_ = 0;
};

}  // namespace rtx
