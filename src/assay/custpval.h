// RTX_CUSTPVAL: a value block of the property store by action words.
#pragma once

#include <optional>
#include <string_view>

#include "assay/property_store.h"
#include "common/limits.h"

namespace rtx {

// ACTION by its first character: I(NI), P(UT), G(ET), F(IN), either case.
// SLOT is checked first, then PROP (either out of range: nothing happens),
// then COMP (out of range: VALUE becomes the missing-value mark). STATUS is
// set to -1 by a GET of a property never stored (or while no block is
// held), after the not-initialised block on standard output; never set
// otherwise.
void RTX_CUSTPVAL(store::ValueStore& values, std::string_view ACTION, Int SLOT, Int COMP, Int PROP,
                  Real& VALUE, Int& STATUS);

// The typed store's get, failing as a GET does: when it gives nothing,
// writes the not-initialised block on standard output first.
std::optional<Real> get_or_report(const store::ValueStore& values, store::Slot s, store::Comp c,
                                  store::Prop p);

}  // namespace rtx
