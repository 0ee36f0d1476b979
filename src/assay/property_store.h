// The property store, typed: the registry of the 100 property slots (name
// and blending basis of each) and the value block (one real per crude slot,
// component and property slot, held in the host's data store).
//
// The value block's layout: 51 crude slots (slot 51 the blend), each of 100
// property rows, each row 650 reals, component 1 first; a real is one
// 8-byte word of the host's store holding its bits. Row (s, p)'s first word
// is (p - 1) * 650 + (s - 1) * 65,000 from the block's first. A row is read
// as reals through Values; only this store turns words into reals.
//
// RTX_CUSTPINF and RTX_CUSTPVAL are the store's adapters for callers that
// speak in action words; the module itself calls this interface.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

#include "common/basis.h"
#include "common/cpu.h"
#include "common/fixed_text.h"
#include "common/limits.h"
#include "common/real_values.h"

namespace rtx::store {

// A crude slot 1..51 (51 holds the blend), a component 1..650 and a property
// slot 1..100. A handle outside its range reaches nothing.
struct Slot {
  Int n;
  constexpr explicit Slot(Int v) : n(v) {}
  constexpr bool valid() const { return n >= 1 && n <= kMaxBlend + 1; }
};
struct Comp {
  Int n;
  constexpr explicit Comp(Int v) : n(v) {}
  constexpr bool valid() const { return n >= 1 && n <= kMaxComps; }
};
struct Prop {
  Int n;
  constexpr explicit Prop(Int v) : n(v) {}
  constexpr bool valid() const { return n >= 1 && n <= kMaxProps; }
  friend constexpr bool operator==(Prop a, Prop b) { return a.n == b.n; }
};

inline constexpr Slot kBlendSlot{rtx::kBlendSlot};

// The components of one property in one crude slot lie side by side in the
// block, this many to a cache line: work that takes several components of
// a row at a time takes them in groups of this size.
inline constexpr Int kRowNeighbours = 64 / static_cast<Int>(sizeof(Int));

// A run of reals: a row of the block, or values gathered from rows.
using rtx::Values;

// How a property is averaged over the entries of a blend: basis code VOL,
// WGT, MOL or ONE (per entry flow); any other code blends to 0.
using rtx::Basis;

// ---- the registry ----

class Registry {
 public:
  Registry() { setup(); }
  // Slot 1 MOLW (MOL), 2 SPGR (VOL), 3 VPCT (ONE); every other slot the
  // filler name "12345678901234567890" with basis WGT.
  void setup();
  // The name left-trimmed and upper-cased into 20 characters; the basis
  // code likewise into 3. A property outside 1..100 changes nothing.
  void set_name(Prop p, std::string_view name);
  void set_basis(Prop p, std::string_view code);
  // The first slot whose name equals name left-trimmed and upper-cased
  // (trailing blanks aside); none when no slot holds it. Writes nothing.
  // Looked up in an index of the names, made again after a name changes.
  std::optional<Prop> find(std::string_view name) const;
  // Of a property in 1..100.
  const FixedText<20>& name(Prop p) const { return name_[index(p)]; }
  const FixedText<3>& basis_code(Prop p) const { return code_[index(p)]; }
  Basis basis(Prop p) const { return basis_[index(p)]; }

 private:
  static std::size_t index(Prop p) { return static_cast<std::size_t>(p.n - 1); }
  // The index: open addressing on a hash of the trimmed name; each entry
  // holds the first slot of its name (0: empty).
  static constexpr std::size_t kBuckets = 256;
  static std::size_t bucket_of(std::string_view trimmed);
  void index_names() const;

  FixedText<20> name_[kMaxProps];
  FixedText<3> code_[kMaxProps];
  Basis basis_[kMaxProps];
  mutable unsigned char bucket_[kBuckets] = {};
  mutable bool indexed_ = false;
};

// A standard property's slot (MOLW, SPGR or VPCT, which setup names), as
// the registry finds it by name; slot 0, which reaches nothing, when no
// slot holds the name.
inline Prop standard_property(const Registry& registry, std::string_view name) {
  return registry.find(name).value_or(Prop(0));
}

// ---- the value block ----

class Pin;

class ValueStore {
 public:
  ValueStore() = default;
  // Gives a block still held back to the host.
  ~ValueStore();
  ValueStore(const ValueStore&) = delete;
  ValueStore& operator=(const ValueStore&) = delete;

  // How a new block's words are set: all of them to the missing-value mark
  // at once, or a slot's at a time as fill_slot is asked (a store that
  // reads a few slots of the block, where filling the rest would cost most
  // of its time and all of its pages).
  enum class Fill { whole, by_slot };
  // Takes a new block from the host (giving back one held before) and fills
  // it with the missing-value mark; no property is stored. False, with no
  // block held, when the host cannot give one. With Fill::by_slot no word
  // is set: a slot is put to or read only after fill_slot.
  bool create(Fill fill = Fill::whole);
  // Sets every word of crude slot s to the missing-value mark; nothing
  // without a block or for a slot out of range.
  void fill_slot(Slot s);
  // Gives the held block back; afterwards no block is held.
  void release();
  bool held() const { return held_; }

  // Stores value; marks the property stored. Without a block, or with a
  // handle out of range, stores nothing.
  void put(Slot s, Comp c, Prop p, Real value);
  // The stored value; none when no block is held, a handle is out of range
  // or no put has stored the property since the block was taken. A
  // component of a stored property that no put reached gives the
  // missing-value mark.
  std::optional<Real> get(Slot s, Comp c, Prop p) const;
  // True when a get of the property would find values.
  bool stored(Prop p) const;

 private:
  friend class Pin;
  friend class Row;
  friend class RowWriter;
  static constexpr Int kPropStride = kMaxComps;
  static constexpr Int kSlotStride = kMaxComps * kMaxProps;
  static constexpr Int kWords = kSlotStride * (kMaxBlend + 1);  // 3,315,000

  static Int offset(Slot s, Comp c, Prop p) {
    return (c.n - 1) + kPropStride * (p.n - 1) + kSlotStride * (s.n - 1);
  }
  // Base and word count of the host's store: the pinned position while a
  // pin lives, else the host's answer now.
  Int* base(Int& count) const;
  void take_position();
  Int* word(Slot s, Comp c, Prop p) const;

  bool held_ = false;
  Int first_ = 0;  // position of the block's first word in the host's store
  bool stored_[kMaxProps] = {};
  // Changes with every create and release and whenever the last pin ends,
  // so a row taken before reaches nothing after it.
  Int generation_ = 0;
  int pins_ = 0;
  Int* pinned_base_ = nullptr;
  Int pinned_count_ = 0;
};

// One property's values in one crude slot, reached directly while a pin
// lives; once the block it was taken from is released or replaced, or no
// pin lives, it reaches nothing. A row is made by a pin and lives in the scope that
// asked for it: it cannot be copied, moved, assigned or made with new.
class Row {
 public:
  Row(const Row&) = delete;
  Row(Row&&) = delete;
  Row& operator=(const Row&) = delete;
  Row& operator=(Row&&) = delete;
  static void* operator new(std::size_t) = delete;
  static void* operator new[](std::size_t) = delete;

  // As ValueStore::get and ValueStore::put of (slot, c, prop).
  std::optional<Real> get(Comp c) const {
    if (!reaches() || !c.valid() || !store_.stored_[prop_index_]) return std::nullopt;
    return std::bit_cast<Real>(store_.pinned_base_[row_first_ + c.n - 1]);
  }
  void put(Comp c, Real value) const {
    if (!reaches() || !c.valid()) return;
    store_.pinned_base_[row_first_ + c.n - 1] = std::bit_cast<Int>(value);
    store_.stored_[prop_index_] = true;
  }
  // The row's values, component c at [c - 1] (kMaxComps of them): what get
  // reads, for loops that take a whole row. None where get gives none for
  // every component.
  Values values() const {
    if (!reaches() || !store_.stored_[prop_index_]) return {};
    return Values(store_.pinned_base_ + row_first_, kMaxComps, 0);
  }

 private:
  friend class Pin;
  Row(ValueStore& store, Slot s, Prop p);
  // The row lies in the block taken when it was made, and the pin it was
  // made under (or one nested in it) still lives.
  bool reaches() const { return generation_ == store_.generation_; }

  friend class RowWriter;
  ValueStore& store_;
  Int row_first_ = 0;  // position of the row's component 1
  std::size_t prop_index_ = 0;
  Int generation_ = -1;  // the store's generation when made; -1: no row
};

// The puts of a reading loop into one row: each stores what Row::put
// stores, with the row's reach found once, when the writer is made,
// instead of at every put (a put's store may alias the store's own words,
// so the compiler cannot keep them in registers). It is for a loop in
// which nothing creates or releases the block or ends the pin: made inside
// such a loop's scope, it lives no longer than the row. The general form,
// Row::put at every put, is what an RTX_GENERAL_PATHS build takes.
class RowWriter {
 public:
  explicit RowWriter(const Row& row) : row_(row) {
    if (!row.reaches()) return;
    words_ = row.store_.pinned_base_ + row.row_first_;
    stored_ = &row.store_.stored_[row.prop_index_];
  }
  void put(Comp c, Real value) const {
    if constexpr (!cpu::kFastPaths) return row_.put(c, value);
    if (words_ == nullptr || !c.valid()) return;
    words_[c.n - 1] = std::bit_cast<Int>(value);
    *stored_ = true;
  }

 private:
  const Row& row_;
  Int* words_ = nullptr;  // the row's component 1; none when it reaches nothing
  bool* stored_ = nullptr;
};

// While a pin lives, the value block is found through the position of the
// host's store taken when the first pin began, instead of asking the host
// for it on every access. Only the value block allocates from the host, and
// its create and release take the position afresh, so the position stays
// right for as long as a pin lives. Pins nest. A pin is a scope's own: it
// cannot be copied, moved or made with new.
class Pin {
 public:
  explicit Pin(ValueStore& values);
  ~Pin();
  Pin(const Pin&) = delete;
  Pin& operator=(const Pin&) = delete;
  static void* operator new(std::size_t) = delete;
  static void* operator new[](std::size_t) = delete;

  // The row of p in s; a row of handles out of range reaches nothing.
  Row row(Slot s, Prop p) const { return Row(values_, s, p); }

 private:
  ValueStore& values_;
};

// A case's property store: the registry and the value block. The module's
// context holds one; a tool that reads a case holds its own.
struct PropertyStore {
  Registry registry;
  ValueStore values;
};

}  // namespace rtx::store
