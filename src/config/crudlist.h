// The crude list and the blend list of a run, kept in normal form.
#pragma once

#include <string_view>

#include "common/fixed_text.h"
#include "common/limits.h"

namespace rtx {

// ACTION: "PUTLIST", "GETLIST", "PUTBLND", "GETBLND" (any case). NAME is read
// by the puts and written by the gets. IERR: 0, or 10/20/30/40/110.
void RTX_CRUDLIST(std::string_view ACTION, Int INDX, TextRef NAME, Int& IERR);

// DEST := SRC left-trimmed, upper-cased, runs of blanks reduced to one.
void RTX_NORMNAME(std::string_view SRC, TextRef DEST);

}  // namespace rtx
