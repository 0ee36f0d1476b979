// A hash index over the run's component names, built once per assay file, so
// that finding the component of a data line does not cost a pass over the
// whole list. It answers exactly what the linear search of RTX_compindx
// answers: the first position whose identifier equals the name in all 16
// bytes, or 0.
//
// Its cost does not depend on what the names are: the hash is keyed, and
// when the names of a build crowd the table (a run of more than
// kMaxCluster occupied slots, which names crafted against the key give),
// the table is built again under a fresh random key. Every lookup, hit or
// miss, then probes at most kMaxCluster slots.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/comp_id.h"
#include "common/cpu.h"
#include "common/limits.h"

namespace rtx {

class CompIndex {
 public:
  // Indexes the first `count` entries of list (fewer when the list is
  // shorter; none when count is 0 or less).
  void build(Int count, std::span<const CompId> list);

  // Position 1..count of the first entry equal to name, 0 when none. The
  // entry after the last one found is tried inline, before the table.
  Int find(const CompId& name) const {
    if constexpr (!cpu::kFastPaths) return find_in_order(name);
    if (next_ < list_.size() && first_[next_] && list_[next_] == name)
      return static_cast<Int>(++next_);
    return find_in_table(name);
  }

  static constexpr std::size_t kTableSize = 2048;  // a power of two above 2 * kMaxComps
  static constexpr std::size_t kMaxCluster = 32;   // longest run of occupied slots kept
  // The table slot of a name under a key (public for tests that craft
  // names crowding one slot under the first key, 0).
  static std::size_t slot_of(const CompId& name, std::uint64_t key);
  // The longest run of occupied slots of the table built last.
  std::size_t longest_cluster() const;

 private:
  // Fills the table under key_; false when a run of occupied slots is
  // longer than kMaxCluster.
  bool fill_table();

  Int hashed_find(const CompId& name) const;
  // The general form: the list searched from its start.
  Int find_in_order(const CompId& name) const {
    for (std::size_t i = 0; i < list_.size(); ++i)
      if (list_[i] == name) return static_cast<Int>(i + 1);
    return 0;
  }
  // find when the entry after the last one found is not the answer.
  Int find_in_table(const CompId& name) const;

  std::span<const CompId> list_;
  std::uint64_t key_ = 0;
  // Position (1-based) of the entry held in each table slot, 0 when free.
  std::array<std::int16_t, kTableSize> slot_{};
  // Per entry: it is the first with its identifier, so it is the answer
  // whenever its identifier is asked for.
  std::array<bool, kMaxComps> first_{};
  // Data lines name the components mostly in list order: the entry after
  // the last one found is tried before the table.
  mutable std::size_t next_ = 0;
};

// The line RTX_compindx writes to unit 95 when a name is not in the list.
void write_component_not_found();

// The component number of name, as RTX_compindx gives it: on a miss the
// not-found line goes to unit 95 and NERR is increased by 1.
inline Int component_number(const CompIndex& index, const CompId& name, Int& NERR) {
  const Int pos = index.find(name);
  if (pos == 0) {
    write_component_not_found();
    NERR += 1;
  }
  return pos;
}

}  // namespace rtx
