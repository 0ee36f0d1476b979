// Reading the plex for the rest of the module: named parameters, the
// per-component gathers and the property list.
//
// Arrays are 0-based in C++: the entry of component (or name position) j,
// numbered from 1 as in the plex, is DEST[j - 1].
#pragma once

#include <span>
#include <string_view>

#include "common/comp_id.h"
#include "common/fixed_text.h"
#include "common/limits.h"

namespace rtx {

// "NCC", "NH", "NPROP", "NPCS", "NCLE", "LBPCRV" (leading blanks and case
// ignored); any other name gives 0.
Int RTX_PLEXPAR(std::string_view NAME);

// DEST[IDX[k] - 1] := the component's value (slot 306 / 400 of
// PLEX_OFFSETS1), for k = 0..N-1. IERR is neither read nor set.
void RTX_GETMW(Int N, std::span<const Int> IDX, std::span<Real> DEST, Int& IERR);
void RTX_GETSG(Int N, std::span<const Int> IDX, std::span<Real> DEST, Int& IERR);
// DEST[IDX[k] - 1] := the component identifier (slot 2 of PLEX_OFFSETS4).
void RTX_GETCID(Int N, std::span<const Int> IDX, std::span<CompId> DEST, Int& IERR);
// NAMES: "MOLW", "SPGR", "VPCT", then the host's petroleum property names.
void RTX_PROPLIST(Int N, std::span<const Int> IDX, std::span<FixedText<20>> NAMES, Int& IERR);

}  // namespace rtx
