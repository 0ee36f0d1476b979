// The value block of the property store. The block lives in the host's data
// store (taken from its heap), so every access goes through the current base
// of PLEX_STORE: the host may move the store when it grows it.
#include "assay/custpval.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

#include "common/free_form.h"
#include "host/host.h"

namespace rtx {
namespace {

constexpr Int CRUDE_SLOTS = MAX_BLEND + 1;
constexpr Int PROP_STRIDE = MAX_COMPS;
constexpr Int SLOT_STRIDE = MAX_COMPS * MAX_PROPS;
constexpr Int BLOCK_WORDS = SLOT_STRIDE * CRUDE_SLOTS;  // 3,315,000

struct ValueBlock {
  bool held = false;
  Int words = BLOCK_WORDS;
  Int first = 0;  // position of the block's first word in PLEX_STORE
  std::array<bool, MAX_PROPS> stored{};
  // The store's position while some ValueStorePin lives.
  int pins = 0;
  Int* pinned_base = nullptr;
  Int pinned_count = 0;
};

ValueBlock& block() {
  static ValueBlock b;
  return b;
}

void clear_flags(ValueBlock& b) {
  b.stored.fill(false);
}

void take_store_position(ValueBlock& b) {
  b.pinned_base = host::store_base(b.pinned_count);
}

// Base and word count of the host's store: the pinned position while a pin
// lives, else the host's answer now.
Int* store_base(const ValueBlock& b, Int& count) {
  if (b.pins > 0) {
    count = b.pinned_count;
    return b.pinned_base;
  }
  return host::store_base(count);
}

// Gives the held block back to the host; afterwards no block is held.
// INI, FIN and the failed GET's message are kept out of line, so that PUT
// and GET, called millions of times a run, stay small calls.
[[gnu::noinline]] void release(ValueBlock& b) {
  if (b.held) host::free_block(b.first);
  b.held = false;
  b.first = 0;
  clear_flags(b);
  if (b.pins > 0) take_store_position(b);
}

// Takes a new block and fills it with the missing-value mark. A request the
// host cannot meet (or a position outside the store) leaves no block held.
[[gnu::noinline]] void create(ValueBlock& b) {
  release(b);
  const Int first = host::alloc(b.words);
  if (b.pins > 0) take_store_position(b);
  if (first == 0) return;
  Int count = 0;
  Int* base = host::store_base(count);
  if (base == nullptr || first < 1 || first + b.words - 1 > count) {
    host::free_block(first);
    if (b.pins > 0) take_store_position(b);
    return;
  }
  const Int mark = std::bit_cast<Int>(MISSING_VALUE);
  std::fill(base + first, base + first + b.words, mark);
  b.first = first;
  b.held = true;
}

// The word of (slot, comp, prop) in the current store, or nullptr when no
// block is held or the store no longer reaches it.
Int* word_of(const ValueBlock& b, Int slot, Int comp, Int prop) {
  if (!b.held) return nullptr;
  Int count = 0;
  Int* base = store_base(b, count);
  const Int pos = b.first + (comp - 1) + PROP_STRIDE * (prop - 1) + SLOT_STRIDE * (slot - 1);
  if (base == nullptr || pos > count) return nullptr;
  return base + pos;
}

void put(ValueBlock& b, Int slot, Int comp, Int prop, Real value) {
  Int* w = word_of(b, slot, comp, prop);
  if (w == nullptr) return;
  b.stored[static_cast<std::size_t>(prop - 1)] = true;
  *w = std::bit_cast<Int>(value);
}

// Each text is one item of a free-form line, leading blanks included.
[[gnu::noinline]] void write_not_stored_block(Int prop) {
  static const std::string rule = FreeLine().text(" " + std::string(77, '=')).str();
  host::write_line(host::STDOUT, rule);
  host::write_line(
      host::STDOUT,
      FreeLine().text(" RTX_CUSTPVAL:  Attempting to retrieve a custom assay property").str());
  host::write_line(host::STDOUT,
                   FreeLine().text("                which has not been initialized.").str());
  host::write_line(host::STDOUT, FreeLine().text("                PROPIDX = ").num(prop).str());
  host::write_line(host::STDOUT, rule);
}

void get(const ValueBlock& b, Int slot, Int comp, Int prop, Real& value, Int& status) {
  const Int* w =
      b.stored[static_cast<std::size_t>(prop - 1)] ? word_of(b, slot, comp, prop) : nullptr;
  if (w == nullptr) {
    status = -1;
    write_not_stored_block(prop);
    return;
  }
  value = std::bit_cast<Real>(*w);
}

}  // namespace

ValueStorePin::ValueStorePin() {
  ValueBlock& b = block();
  if (b.pins++ == 0) take_store_position(b);
}

ValueStorePin::~ValueStorePin() {
  ValueBlock& b = block();
  if (--b.pins == 0) b.pinned_base = nullptr;
}

bool value_stored(Int PROP) {
  if (PROP < 1 || PROP > MAX_PROPS) return false;
  const ValueBlock& b = block();
  return b.stored[static_cast<std::size_t>(PROP - 1)] &&
         word_of(b, CRUDE_SLOTS, MAX_COMPS, MAX_PROPS) != nullptr;
}

const Int* value_row(Int SLOT, Int PROP) {
  if (SLOT < 1 || SLOT > CRUDE_SLOTS || PROP < 1 || PROP > MAX_PROPS) return nullptr;
  const ValueBlock& b = block();
  if (b.pins == 0 || !b.stored[static_cast<std::size_t>(PROP - 1)]) return nullptr;
  if (word_of(b, SLOT, MAX_COMPS, PROP) == nullptr) return nullptr;
  return word_of(b, SLOT, 1, PROP);
}

ValueRowWriter::ValueRowWriter(Int SLOT, Int PROP) : slot_(SLOT), prop_(PROP) {
  if (SLOT < 1 || SLOT > CRUDE_SLOTS || PROP < 1 || PROP > MAX_PROPS) return;
  const ValueBlock& b = block();
  if (b.pins == 0 || word_of(b, SLOT, MAX_COMPS, PROP) == nullptr) return;
  row_ = word_of(b, SLOT, 1, PROP);
}

void ValueRowWriter::mark_stored() {
  block().stored[static_cast<std::size_t>(prop_ - 1)] = true;
  marked_ = true;
}

void ValueRowWriter::put_by_call(Int COMP, Real VALUE) {
  Int unused = 0;
  RTX_CUSTPVAL("put", slot_, COMP, prop_, VALUE, unused);
}

void prefetch_value(Int SLOT, Int COMP, Int PROP) {
  if (SLOT < 1 || SLOT > CRUDE_SLOTS || PROP < 1 || PROP > MAX_PROPS) return;
  if (COMP < 1 || COMP > MAX_COMPS) return;
  if (const Int* w = word_of(block(), SLOT, COMP, PROP)) __builtin_prefetch(w);
}

void RTX_CUSTPVAL(std::string_view ACTION, Int SLOT, Int COMP, Int PROP, Real& VALUE, Int& STATUS) {
  if (SLOT < 1 || SLOT > CRUDE_SLOTS) return;
  if (PROP < 1 || PROP > MAX_PROPS) return;
  if (COMP < 1 || COMP > MAX_COMPS) {
    VALUE = MISSING_VALUE;
    return;
  }
  if (ACTION.empty()) return;
  ValueBlock& b = block();
  switch (ACTION[0]) {
    case 'P':
    case 'p':
      put(b, SLOT, COMP, PROP, VALUE);
      break;
    case 'G':
    case 'g':
      get(b, SLOT, COMP, PROP, VALUE, STATUS);
      break;
    case 'I':
    case 'i':
      create(b);
      break;
    case 'F':
    case 'f':
      release(b);
      break;
    default:
      break;
  }
}

}  // namespace rtx
