// The two assay file readers and the component lookup they share.
#pragma once

#include <span>
#include <string_view>

#include "assay/property_store.h"
#include "common/comp_id.h"
#include "common/fixed_text.h"
#include "common/limits.h"
#include "common/read_observer.h"

namespace rtx {

// What a reader leaves for the next call: the table reader's current
// property, which a header whose name the registry does not hold leaves as
// it was (the debug line shows it), across files and runs.
struct AssayReaderState {
  Int table_property = 0;
};

// What both readers take. Built with designated initializers only, so
// that a change of the order fails to compile instead of binding one
// argument to its neighbour.
struct AssayReadArgs {
  const FixedText<40>& file;           // the assay file as configured
  Int slot;                            // blend entry number = crude slot
  std::span<const CompId> components;  // the run's components: c is [c - 1]
  const FixedText<8>& report_format;   // "DEBUG" adds the lookup lines
  Int out_unit;                        // unit 6
  Int history_unit;                    // unit NH
  // The store the values go to (its registry names the properties) and the
  // readers' state between calls.
  store::PropertyStore& store;
  AssayReaderState& state;
  // Hears what the reader skips, drops or misreads; a run of the module
  // passes none.
  ReadObserver* observer = nullptr;
};

// How a reader call ended: the file read (whatever it held), or failed (it
// does not exist, cannot be opened or cannot be read to its end; the
// not-found block is on both units).
enum class AssayStatus { read, failed };

AssayStatus RTX_ASSAYSEC(AssayReadArgs& a);  // sectioned form ("PRJ")
AssayStatus RTX_ASSAYTBL(AssayReadArgs& a);  // property-table form

// Position 1..count of the first entry of list equal to name (all 16
// bytes), or 0 after writing the not-found line to unit 95 and adding 1 to
// NERR.
Int RTX_compindx(Int count, const CompId& name, std::span<const CompId> list, Int& NERR);

}  // namespace rtx
