/*
 * Hashes the 16 identifier bytes into an open-addressed table of 1-based list positions, with
 * linear probing on collisions. The index views the caller's list without copying it, so build
 * must be repeated when the entries change. Lookups that reach the table also move the cursor that
 * the inline find tries first.
 */
#include "assay/comp_index.h"

#include <cstring>

#include "common/free_form.h"
#include "host/host.h"

namespace rtx {

namespace {
constexpr Int kUnit95 = 95;
}

std::size_t CompIndex::hash_of(const CompId& name) {
  std::uint64_t w0 = 0, w1 = 0;
  std::memcpy(&w0, name.bytes, 8);
  std::memcpy(&w1, name.bytes + 8, 8);
  std::uint64_t h = w0 * 0x9E3779B97F4A7C15ULL;
  h ^= (w1 + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
  h ^= h >> 29;
  return static_cast<std::size_t>(h);
}

void CompIndex::build(Int count, std::span<const CompId> list) {
  slot_.fill(0);
  std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  if (n > list.size()) n = list.size();
  if (n > static_cast<std::size_t>(kMaxComps)) n = static_cast<std::size_t>(kMaxComps);
  list_ = list.first(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t s = hash_of(list_[i]) & (kTableSize - 1);
    while (slot_[s] != 0) {
      // An identifier that appears twice keeps its first position.
      if (list_[static_cast<std::size_t>(slot_[s] - 1)] == list_[i]) break;
      s = (s + 1) & (kTableSize - 1);
    }
    if (slot_[s] == 0) slot_[s] = static_cast<std::int16_t>(i + 1);
  }
  first_.fill(false);
  // Needs the finished table: with equal names at positions 2 and 5, entry 5 finds 2 and stays
  // false, so find's shortcut cannot return the later duplicate.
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
  std::size_t s = hash_of(name) & (kTableSize - 1);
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
