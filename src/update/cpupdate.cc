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
constexpr Int SG_ARRAY = 0;
constexpr Int API_ARRAY = MAX_COMPS;
constexpr Int VLSTD_ARRAY = 2 * MAX_COMPS;
// The parameter areas hold the molar volume in litres per kilomole.
constexpr Real VLSTD_SCALE = 1000.0;

bool has_element(Int k) {
  return k >= 1 && k <= MAX_COMPS;
}

void write_old_new_line(Int k, Real sg, Real api, Real mw, Real vlstd_scaled) {
  const std::string line = FreeLine()
                               .text(" KOV: old,new ")
                               .num(k)
                               .real(host::liqdens(SG_ARRAY + k))
                               .real(sg)
                               .real(host::liqdens(API_ARRAY + k))
                               .real(api)
                               .real(host::critprop(k))
                               .real(mw)
                               .real(host::liqdens(VLSTD_ARRAY + k))
                               .real(vlstd_scaled)
                               .str();
  host::write_line(host::STDOUT, line);
}

}  // namespace

// A component number without an element in the areas (outside 1..650)
// changes nothing and writes nothing.
void RTX_CPUPDATE(Int K, Real SG, Real API, Real MW, Real VLSTD, bool DEBUG_ON) {
  if (!has_element(K)) return;
  const Real vlstd_scaled = VLSTD * VLSTD_SCALE;
  if (DEBUG_ON) write_old_new_line(K, SG, API, MW, vlstd_scaled);
  host::set_liqdens(SG_ARRAY + K, SG);
  host::set_liqdens(API_ARRAY + K, API);
  host::set_critprop(K, MW);
  host::set_liqdens(VLSTD_ARRAY + K, vlstd_scaled);
}

}  // namespace rtx
