// RTX_CUSTPINF: a property registry by action words.
#pragma once

#include <optional>
#include <string_view>

#include "assay/property_store.h"
#include "common/fixed_text.h"
#include "common/limits.h"

namespace rtx {

// Actions "setup", "setprop", "setbasis", "PROPINDX", "PROPNAME",
// "BLDBASIS" (any case; the first eight characters count). NAME is read by
// "setprop", "setbasis", "PROPINDX" and written by "PROPNAME", "BLDBASIS"
// (and blanked by an unknown action). IERR is set to 0, then counts failures.
void RTX_CUSTPINF(store::Registry& registry, Int& INDEX, std::string_view ACTION, TextRef NAME,
                  Int& IERR);
// The same for callers whose name is input only (a literal).
void RTX_CUSTPINF(store::Registry& registry, Int& INDEX, std::string_view ACTION,
                  std::string_view NAME, Int& IERR);

// The registry's find of name; when no slot holds it, first writes the line
// of a failed "PROPINDX" on standard output.
std::optional<store::Prop> find_property(const store::Registry& registry, std::string_view name);

}  // namespace rtx
