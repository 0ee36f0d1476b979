// Writing the blend back into the host and writing the new-crude script.
#pragma once

#include <span>

#include "assay/property_store.h"
#include "common/comp_id.h"
#include "common/fixed_text.h"
#include "common/limits.h"

namespace rtx {

// Arrays are 0-based: component k is [k - 1].
void RTX_PPUPDATE(store::PropertyStore& STORE, Int SLOT, Int NCOMP, Int NPROP,
                  std::span<const CompId> COMPNAME, std::span<const FixedText<20>> PROPNAME,
                  const FixedText<80>& BLEND_BLOCK, const FixedText<80>& BLEND_STREAM,
                  bool DEBUG_ON, bool FULL);

void RTX_CPUPDATE(Int K, Real kSg, Real API, Real MW, Real VLSTD, bool DEBUG_ON);

void RTX_MKSCRIPT(Int NCOMP, Real BLEND_FLOW, const FixedText<20>& FLOW_UNITS,
                  std::span<const CompId> COMPNAME, const FixedText<80>& BLEND_BLOCK,
                  const FixedText<80>& BLEND_STREAM, const FixedText<8>& COMP_BASIS,
                  std::span<const Real> VOLFR, std::span<const Real> SGNEW,
                  std::span<const Real> MWNEW, Int& ISTAT);

}  // namespace rtx
