// The keyword reader and the configuration reader on arbitrary bytes given
// as "assaycfg.ini".
#include <array>
#include <cstdint>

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
  static std::array<FixedText<20>, kMaxProps> propname;
  // Two host properties after the three standard ones, so that blending
  // rule lines can name them.
  propname[3] = "SULFUR";
  propname[4] = "VISC";
  static BlendRules rules;
  static CrudeNameLists name_lists;
  Real blend_flow = 0.0;
  AssayIniArgs a{.cfg_file = cfg,
                 .blend_file = blend,
                 .assay_format = assayfmt,
                 .blend_block = block,
                 .blend_stream = stream,
                 .comp_basis = basis,
                 .max_cruds = kMaxCruds,
                 .max_blend = kMaxBlend,
                 .flow_variable = flowvar,
                 .crude_name = crname,
                 .prop_count = 5,
                 .prop_names = propname,
                 .crude_index = crindx,
                 .crude_flow = crflow,
                 .crude_file = crfile,
                 .blend_flow = blend_flow,
                 .flow_units = flow_units,
                 .run_title = title,
                 .report_format = prnt,
                 .cfg_unit = 50,
                 .out_unit = 6,
                 .history_unit = 7,
                 .status_before = rtx::RunStatus::at_call,
                 .name_lists = name_lists,
                 .rules = &rules};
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
