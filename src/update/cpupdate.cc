// The component parameter update: one pseudocomponent's SG, API, MW and
// molar volume into the liquid-density and critical-property parameter
// areas of the host.
#include <string>

#include "common/free_form.h"
#include "host/host.h"
#include "update/update.h"

namespace rtx {
namespace {

// Offsets of the three arrays of 650 in the liquid-density area.
constexpr Int kSgArray = 0;
constexpr Int kApiArray = kMaxComps;
constexpr Int kVlstdArray = 2 * kMaxComps;
// The parameter areas hold the molar volume in litres per kilomole.
constexpr Real kVlstdScale = 1000.0;

bool has_element(Int k) {
  return k >= 1 && k <= kMaxComps;
}

void write_old_new_line(Int k, Real sg, Real api, Real mw, Real vlstd_scaled) {
  const std::string line = FreeLine()
                               .text(" KOV: old,new ")
                               .num(k)
                               .real(host::liqdens(kSgArray + k))
                               .real(sg)
                               .real(host::liqdens(kApiArray + k))
                               .real(api)
                               .real(host::critprop(k))
                               .real(mw)
                               .real(host::liqdens(kVlstdArray + k))
                               .real(vlstd_scaled)
                               .str();
  host::write_line(host::kStdout, line);
}

}  // namespace

// A component number without an element in the areas (outside 1..650)
// changes nothing and writes nothing.
void RTX_CPUPDATE(Int K, Real kSg, Real API, Real MW, Real VLSTD, bool DEBUG_ON) {
  if (!has_element(K)) return;
  const Real vlstd_scaled = VLSTD * kVlstdScale;
  if (DEBUG_ON) write_old_new_line(K, kSg, API, MW, vlstd_scaled);
  host::set_liqdens(kSgArray + K, kSg);
  host::set_liqdens(kApiArray + K, API);
  host::set_critprop(K, MW);
  host::set_liqdens(kVlstdArray + K, vlstd_scaled);
}

}  // namespace rtx
