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
  static std::array<FixedText<40>, kMaxBlend> flowvar;
  static std::array<FixedText<20>, kMaxCruds> crname;
  static std::array<FixedText<40>, kMaxCruds> crfile;
  static std::array<Int, kMaxBlend> crindx;
  static std::array<Real, kMaxBlend> crflow;
  static std::array<Int, kMaxComps> comp_id;
  static std::array<CompId, kMaxComps> compname;
  static std::array<Int, kMaxProps> prop_id;
  static std::array<FixedText<20>, kMaxProps> propname;
  // Two host properties after the three standard ones, so that blending
  // rule lines can name them.
  propname[3] = "SULFUR";
  propname[4] = "VISC";
  static BlendRules rules;
  static CrudeNameLists name_lists;
  Real blend_flow = 0.0;
  Int info = 10, ierror = 0;
  AssayIniArgs a{.CFGFILE = cfg,
                 .BLENDFILE = blend,
                 .ASSAYFMT = assayfmt,
                 .BLEND_BLOCK = block,
                 .BLEND_STREAM = stream,
                 .COMP_BASIS = basis,
                 .MAX_CRUDS = kMaxCruds,
                 .MAX_BLEND = kMaxBlend,
                 .FLOWVAR = flowvar,
                 .CRNAME = crname,
                 .MAX_COMPS = kMaxComps,
                 .NCOMP = 5,
                 .COMP_ID = comp_id,
                 .COMPNAME = compname,
                 .MAX_PROPS = kMaxProps,
                 .NPROP = 5,
                 .PROP_ID = prop_id,
                 .PROPNAME = propname,
                 .CRINDX = crindx,
                 .CRFLOW = crflow,
                 .CRFILE = crfile,
                 .BLEND_FLOW = blend_flow,
                 .FLOW_UNITS = flow_units,
                 .RUN_TITLE = title,
                 .PRNT = prnt,
                 .LUN_CFG = 50,
                 .LUN_OUT = 6,
                 .LUN_HIS = 7,
                 .INFO = info,
                 .IERROR = ierror,
                 .name_lists = name_lists,
                 .RULES = &rules};
  RTX_ASSAYINI(a);
  // Rules go to the host's properties only.
  for (std::size_t j = 0; j < rules.of.size(); ++j) {
    const bool host_property = j == 3 || j == 4;
    if (!host_property && (rules.of[j].basis || rules.of[j].index)) __builtin_trap();
  }
  for (Int n : crindx)
    if (n < 0 || n > kMaxCruds) __builtin_trap();
  return 0;
}
