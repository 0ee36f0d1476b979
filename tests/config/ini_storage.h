// What a call of the configuration reader reads into, kept as a run keeps
// it, and the call's arguments over it: for the reader's tests and its fuzz
// target (no test framework here).
#pragma once

#include <array>
#include <span>

#include "config/assayini.h"

namespace rtx::testing_config {

inline constexpr Int kInfoBefore = 10;
inline constexpr Int kHistoryUnit = 7;

struct IniStorage {
  // stale: every field holds a recognisable value a read must replace or
  // leave alone; empty: blank texts and zeros.
  enum class Start { stale, empty };

  FixedText<60> cfgfile{"assaycfg.ini"};
  FixedText<60> blendfile{"blendcfg.ini"};
  FixedText<20> assayfmt;
  FixedText<80> block;
  FixedText<80> stream;
  FixedText<8> basis;
  std::array<FixedText<40>, kMaxBlend> flowvar;
  std::array<FixedText<20>, kMaxCruds> crname;
  std::array<Int, kMaxBlend> crindx{};
  std::array<Real, kMaxBlend> crflow{};
  std::array<FixedText<40>, kMaxCruds> crfile;
  Real blend_flow = 0.0;
  FixedText<20> units;
  FixedText<80> title;
  FixedText<8> prnt;
  Int lun_cfg = 0;
  Int info = kInfoBefore;
  Int ierror = 0;
  CrudeNameLists name_lists;

  explicit IniStorage(Start start = Start::stale) {
    if (start == Start::empty) return;
    assayfmt = units = FixedText<20>("stale");
    block = stream = title = FixedText<80>("stale");
    basis = prnt = FixedText<8>("stale");
    blend_flow = -7.0;
    ierror = -7;
    flowvar.fill(FixedText<40>("STALE FLOWVAR"));
    crname.fill(FixedText<20>("stale name"));
    crindx.fill(-7);
    crflow.fill(-7.0);
    crfile.fill(FixedText<40>("STALE.TBL"));
  }

  // What a call's status says, as a run keeps it.
  void take(const ConfigStatus& status) {
    ierror = status.errors;
    if (status.failed) info = -1;
  }

  // The call's arguments: the first `prop_count` properties named by
  // `prop_names` (none: only the three standard ones), the rules into
  // `rules` (none: checked and dropped).
  AssayIniArgs args(Int prop_count = 3, std::span<const FixedText<20>> prop_names = {},
                    BlendRules* rules = nullptr) {
    return AssayIniArgs{.cfg_file = cfgfile,
                        .blend_file = blendfile,
                        .assay_format = assayfmt,
                        .blend_block = block,
                        .blend_stream = stream,
                        .comp_basis = basis,
                        .max_cruds = kMaxCruds,
                        .max_blend = kMaxBlend,
                        .flow_variable = flowvar,
                        .crude_name = crname,
                        .prop_count = prop_count,
                        .prop_names = prop_names,
                        .crude_index = crindx,
                        .crude_flow = crflow,
                        .crude_file = crfile,
                        .blend_flow = blend_flow,
                        .flow_units = units,
                        .run_title = title,
                        .report_format = prnt,
                        .cfg_unit = lun_cfg,
                        .out_unit = 6,
                        .history_unit = kHistoryUnit,
                        .status_before = info < 0 ? RunStatus::failed : RunStatus::at_call,
                        .name_lists = name_lists,
                        .rules = rules};
  }
};

}  // namespace rtx::testing_config
