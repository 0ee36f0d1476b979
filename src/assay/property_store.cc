// The property store. The value block lives in the host's data store (taken
// from its heap), so every access goes through the current base of the
// store: the host may move the store when it grows it.
#include "assay/property_store.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "host/host.h"

namespace rtx::store {

namespace {

constexpr std::string_view kFillerName = "12345678901234567890";

// The name left-trimmed and upper-cased into N characters.
template <std::size_t N>
FixedText<N> normalised(std::string_view name) {
  FixedText<N> trimmed, result;
  host::ltrim(trimmed, name);
  host::upper(result, trimmed);
  return result;
}

Basis basis_of_code(const FixedText<3>& code) {
  if (code.view() == "VOL") return Basis::volume;
  if (code.view() == "WGT") return Basis::mass;
  if (code.view() == "MOL") return Basis::mole;
  if (code.view() == "ONE") return Basis::flow;
  return Basis::none;
}

}  // namespace

// ---- the registry ----

void Registry::setup() {
  indexed_ = false;
  for (Int s = 1; s <= kMaxProps; ++s) {
    name_[index(Prop(s))] = kFillerName;
    code_[index(Prop(s))] = "WGT";
    basis_[index(Prop(s))] = Basis::mass;
  }
  set_name(Prop(1), "MOLW");
  set_basis(Prop(1), "MOL");
  set_name(Prop(2), "SPGR");
  set_basis(Prop(2), "VOL");
  set_name(Prop(3), "VPCT");
  set_basis(Prop(3), "ONE");
}

void Registry::set_name(Prop p, std::string_view name) {
  if (!p.valid()) return;
  name_[index(p)] = normalised<20>(name);
  indexed_ = false;
}

void Registry::set_basis(Prop p, std::string_view code) {
  if (!p.valid()) return;
  code_[index(p)] = normalised<3>(code);
  basis_[index(p)] = basis_of_code(code_[index(p)]);
}

std::size_t Registry::bucket_of(std::string_view trimmed) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (const char c : trimmed) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h % kBuckets;
}

// Slots are entered in order and a name already entered is not entered
// again, so each entry holds the first slot of its name.
void Registry::index_names() const {
  std::fill(std::begin(bucket_), std::end(bucket_), 0);
  for (Int s = 1; s <= kMaxProps; ++s) {
    const std::string_view name = name_[index(Prop(s))].trimmed();
    std::size_t b = bucket_of(name);
    while (bucket_[b] != 0 && name_[bucket_[b] - 1].trimmed() != name) b = (b + 1) % kBuckets;
    if (bucket_[b] == 0) bucket_[b] = static_cast<unsigned char>(s);
  }
  indexed_ = true;
}

// Registered names are held left-trimmed and upper-cased already, so the
// candidate of each slot is its stored name.
std::optional<Prop> Registry::find(std::string_view name) const {
  const FixedText<20> key = normalised<20>(name);
  const std::string_view wanted = key.trimmed();
  if (!indexed_) index_names();
  for (std::size_t b = bucket_of(wanted); bucket_[b] != 0; b = (b + 1) % kBuckets) {
    if (name_[bucket_[b] - 1].trimmed() == wanted) return Prop(bucket_[b]);
  }
  return std::nullopt;
}

// ---- the value block ----

Int* ValueStore::base(Int& count) const {
  if (pins_ > 0) {
    count = pinned_count_;
    return pinned_base_;
  }
  return host::store_base(count);
}

void ValueStore::take_position() {
  if (pins_ > 0) pinned_base_ = host::store_base(pinned_count_);
}

Int* ValueStore::word(Slot s, Comp c, Prop p) const {
  if (!held_ || !s.valid() || !c.valid() || !p.valid()) return nullptr;
  Int count = 0;
  Int* b = base(count);
  const Int pos = first_ + offset(s, c, p);
  if (b == nullptr || pos > count) return nullptr;
  return b + pos;
}

ValueStore::~ValueStore() {
  if (held_) host::free_block(first_);
}

void ValueStore::release() {
  if (held_) host::free_block(first_);
  held_ = false;
  first_ = 0;
  std::fill(std::begin(stored_), std::end(stored_), false);
  ++generation_;
  take_position();
}

// A request the host cannot meet (or a position outside the store) leaves
// no block held.
bool ValueStore::create(Fill fill) {
  release();
  const Int first = host::alloc(kWords);
  take_position();
  if (first == 0) return false;
  Int count = 0;
  Int* b = host::store_base(count);
  if (b == nullptr || first < 1 || first + kWords - 1 > count) {
    host::free_block(first);
    take_position();
    return false;
  }
  if (fill == Fill::whole)
    std::fill(b + first, b + first + kWords, std::bit_cast<Int>(kMissingValue));
  first_ = first;
  held_ = true;
  return true;
}

void ValueStore::fill_slot(Slot s) {
  if (!held_ || !s.valid()) return;
  Int count = 0;
  Int* const b = base(count);
  const Int first = first_ + offset(s, Comp(1), Prop(1));
  if (b == nullptr || first + kSlotStride - 1 > count) return;
  std::fill(b + first, b + first + kSlotStride, std::bit_cast<Int>(kMissingValue));
}

void ValueStore::put(Slot s, Comp c, Prop p, Real value) {
  Int* w = word(s, c, p);
  if (w == nullptr) return;
  stored_[p.n - 1] = true;
  *w = std::bit_cast<Int>(value);
}

std::optional<Real> ValueStore::get(Slot s, Comp c, Prop p) const {
  if (!p.valid() || !stored_[p.n - 1]) return std::nullopt;
  const Int* w = word(s, c, p);
  if (w == nullptr) return std::nullopt;
  return std::bit_cast<Real>(*w);
}

bool ValueStore::stored(Prop p) const {
  return p.valid() && stored_[p.n - 1] &&
         word(Slot(kMaxBlend + 1), Comp(kMaxComps), Prop(kMaxProps)) != nullptr;
}

Row::Row(ValueStore& store, Slot s, Prop p) : store_(store) {
  if (store.pins_ == 0 || store.word(s, Comp(kMaxComps), p) == nullptr) return;
  row_first_ = store.first_ + ValueStore::offset(s, Comp(1), p);
  prop_index_ = static_cast<std::size_t>(p.n - 1);
  generation_ = store.generation_;
}

Pin::Pin(ValueStore& values) : values_(values) {
  ValueStore& v = values_;
  if (v.pins_++ == 0) v.pinned_base_ = host::store_base(v.pinned_count_);
}

Pin::~Pin() {
  ValueStore& v = values_;
  if (--v.pins_ == 0) {
    v.pinned_base_ = nullptr;
    ++v.generation_;
  }
}

}  // namespace rtx::store
