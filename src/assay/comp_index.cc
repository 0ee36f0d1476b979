#include "assay/comp_index.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <random>

#include "common/free_form.h"
#include "host/host.h"

namespace rtx {

namespace {

constexpr Int kUnit95 = 95;

// The finaliser of splitmix64: every input bit reaches every output bit.
std::uint64_t mix(std::uint64_t h) {
  h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
  h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
  return h ^ (h >> 31);
}

// A fresh key from the system's random source, for a table that names
// crafted against the current key crowd.
std::uint64_t fresh_key() {
  try {
    std::random_device source;
    return (static_cast<std::uint64_t>(source()) << 32) ^ source();
  } catch (const std::exception&) {
    // No random source: the clock still gives a key no one can aim at.
    return mix(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  }
}

}  // namespace

std::size_t CompIndex::slot_of(const CompId& name, std::uint64_t key) {
  std::uint64_t w0 = 0, w1 = 0;
  std::memcpy(&w0, name.bytes, 8);
  std::memcpy(&w1, name.bytes + 8, 8);
  return static_cast<std::size_t>(mix(mix(w0 ^ key) ^ w1)) & (kTableSize - 1);
}

bool CompIndex::fill_table() {
  slot_.fill(0);
  for (std::size_t i = 0; i < list_.size(); ++i) {
    std::size_t s = slot_of(list_[i], key_);
    for (std::size_t probes = 0; slot_[s] != 0; ++probes) {
      // An identifier that appears twice keeps its first position.
      if (list_[static_cast<std::size_t>(slot_[s] - 1)] == list_[i]) break;
      // A run this long already: give up at once, not after a crowded fill.
      if (probes == kMaxCluster) return false;
      s = (s + 1) & (kTableSize - 1);
    }
    if (slot_[s] == 0) slot_[s] = static_cast<std::int16_t>(i + 1);
  }
  return longest_cluster() <= kMaxCluster;
}

std::size_t CompIndex::longest_cluster() const {
  // Runs may wrap around the end of the table: start after a free slot.
  std::size_t start = 0;
  while (start < kTableSize && slot_[start] != 0) ++start;
  if (start == kTableSize) return kTableSize;
  std::size_t longest = 0, run = 0;
  for (std::size_t k = 1; k <= kTableSize; ++k) {
    run = slot_[(start + k) & (kTableSize - 1)] != 0 ? run + 1 : 0;
    if (run > longest) longest = run;
  }
  return longest;
}

void CompIndex::build(Int count, std::span<const CompId> list) {
  std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  if (n > list.size()) n = list.size();
  if (n > static_cast<std::size_t>(kMaxComps)) n = static_cast<std::size_t>(kMaxComps);
  list_ = list.first(n);
  // Ordinary names fill the table well under the first key; names that
  // crowd it get other keys (a random key gives 650 names a run longer
  // than 32 slots about once in 200,000 builds, measured; the longest run
  // is mostly 7 to 12).
  // Such a build draws a key of its own, so that no key outlives the index.
  key_ = 0;
  for (int attempt = 0; !fill_table() && attempt < 9; ++attempt) key_ = fresh_key();
  first_.fill(false);
  for (std::size_t i = 0; i < n; ++i) first_[i] = hashed_find(list_[i]) == static_cast<Int>(i + 1);
  next_ = 0;
}

Int CompIndex::find_in_table(const CompId& name) const {
  const Int pos = hashed_find(name);
  // A 1-based position is also the 0-based index of the following entry: a hit at 3 makes
  // list_[3], the fourth, the next guess.
  if (pos != 0) next_ = static_cast<std::size_t>(pos);
  return pos;
}

Int CompIndex::hashed_find(const CompId& name) const {
  std::size_t s = slot_of(name, key_);
  while (slot_[s] != 0) {
    if (list_[static_cast<std::size_t>(slot_[s] - 1)] == name) return slot_[s];
    s = (s + 1) & (kTableSize - 1);
  }
  return 0;
}

void write_component_not_found() {
  static const std::string line =
      FreeLine().text(" >>> >>> >>> COMPONENT NOT FOUND in RTX_compindx").str();
  host::write_line(kUnit95, line);
}

}  // namespace rtx
