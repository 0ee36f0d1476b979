// The keyword reader and the configuration reader on arbitrary bytes given
// as "assaycfg.ini".
#include <array>
#include <cstdint>

#include "common/comp_id.h"
#include "common/fixed_text.h"
#include "common/limits.h"
#include "config/assayini.h"
#include "fuzz_support.h"

using namespace rtx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::enter_work_dir();
  fuzzsupport::load_small_host();
  fuzzsupport::write_input("assaycfg.ini", data, size);

  static const FixedText<60> cfg("assaycfg.ini"), blend("blendcfg.ini");
  static FixedText<20> assayfmt, flow_units;
  static FixedText<80> block, stream, title;
  static FixedText<8> basis, prnt;
  static std::array<FixedText<40>, MAX_BLEND> flowvar;
  static std::array<FixedText<20>, MAX_CRUDS> crname;
  static std::array<FixedText<40>, MAX_CRUDS> crfile;
  static std::array<Int, MAX_BLEND> crindx;
  static std::array<Real, MAX_BLEND> crflow;
  static std::array<Int, MAX_COMPS> comp_id;
  static std::array<CompId, MAX_COMPS> compname;
  static std::array<Int, MAX_PROPS> prop_id;
  static std::array<FixedText<20>, MAX_PROPS> propname;
  Real blend_flow = 0.0;
  Int info = 10, ierror = 0;
  AssayIniArgs a{cfg,     blend,    assayfmt,  block,  stream,  basis,      MAX_CRUDS,  MAX_BLEND,
                 flowvar, crname,   MAX_COMPS, 5,      comp_id, compname,   MAX_PROPS,  5,
                 prop_id, propname, crindx,    crflow, crfile,  blend_flow, flow_units, title,
                 prnt,    50,       6,         7,      info,    ierror};
  RTX_ASSAYINI(a);
  for (Int n : crindx)
    if (n < 0 || n > MAX_CRUDS) __builtin_trap();
  return 0;
}
