// The value block of the property store: one real per crude slot (1..51),
// component (1..650) and property slot (1..100), held in the host's heap.
#pragma once

#include <bit>
#include <string_view>

#include "common/limits.h"

namespace rtx {

// ACTION by its first character: I(NI), P(UT), G(ET), F(IN), either case.
// STATUS is set to -1 by a GET of a property never stored (or while no block
// is held), never set otherwise.
void RTX_CUSTPVAL(std::string_view ACTION, Int SLOT, Int COMP, Int PROP, Real& VALUE, Int& STATUS);

// True when a GET of PROP would find its value: a block is held and some
// PUT has stored the property. Changes nothing and writes nothing.
bool value_stored(Int PROP);

// Asks the processor to bring the word of (SLOT, COMP, PROP) into its cache
// ahead of a GET. A hint only: it changes nothing and writes nothing.
void prefetch_value(Int SLOT, Int COMP, Int PROP);

// The words of property PROP in crude slot SLOT, component c at [c - 1]
// for c in 1..650, for code that reads a whole row of GETs: while a
// ValueStorePin lives, std::bit_cast<Real>(row[c - 1]) is what a GET of
// (SLOT, c, PROP) gives, until the next INI or FIN. nullptr when no pin
// lives, SLOT or PROP is out of range, or a GET of the property would fail
// (no block held, the property never stored, the row beyond the store).
const Int* value_row(Int SLOT, Int PROP);

// PUTs of one property into one crude slot, for a reader storing a table:
// while a ValueStorePin lives, put(c, v) writes the word directly and marks
// the property stored at its first write, as RTX_CUSTPVAL("PUT", SLOT, c,
// PROP, v) does; without a pin, or where a PUT would not reach the block,
// each put is that call. Lives within the pin it was made under.
class ValueRowWriter {
 public:
  ValueRowWriter(Int SLOT, Int PROP);
  // A writer of no row: its puts store nothing.
  ValueRowWriter() : ValueRowWriter(0, 0) {}
  void put(Int COMP, Real VALUE) {
    if (row_ != nullptr && COMP >= 1 && COMP <= MAX_COMPS) {
      row_[COMP - 1] = std::bit_cast<Int>(VALUE);
      if (!marked_) mark_stored();
      return;
    }
    put_by_call(COMP, VALUE);
  }

 private:
  void mark_stored();
  void put_by_call(Int COMP, Real VALUE);

  Int slot_, prop_;
  Int* row_ = nullptr;
  bool marked_ = false;
};

// While a pin lives, PUT, GET and the prefetch find the block through the
// position of the host's store taken when the first pin began, instead of
// asking the host for it on every call. The host moves its store only when
// HOST_ALLOC grows it, and in the module only INI allocates (INI and FIN
// take the position afresh), so a pin is for a stretch of work such as one
// assay reader call or one blend pass. Pins nest.
class ValueStorePin {
 public:
  ValueStorePin();
  ~ValueStorePin();
  ValueStorePin(const ValueStorePin&) = delete;
  ValueStorePin& operator=(const ValueStorePin&) = delete;
};

}  // namespace rtx
