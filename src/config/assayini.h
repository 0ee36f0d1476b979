// Reading the two configuration files of a run.
#pragma once

#include <span>

#include "common/comp_id.h"
#include "common/fixed_text.h"
#include "common/limits.h"
#include "common/read_observer.h"
#include "common/run_status.h"
#include "config/blend_rules.h"
#include "config/crudlist.h"

namespace rtx {

// What the configuration reader reads the two files into, and where the
// blending rules go. Arrays are 0-based: entry n (numbered from 1) is
// [n - 1]. Built with designated initializers only, so that a change of the
// order fails to compile instead of binding one argument to its neighbour.
struct AssayIniArgs {
  const FixedText<60>& cfg_file;
  const FixedText<60>& blend_file;
  FixedText<20>& assay_format;
  FixedText<80>& blend_block;
  FixedText<80>& blend_stream;
  FixedText<8>& comp_basis;
  Int max_cruds;
  Int max_blend;
  std::span<FixedText<40>> flow_variable;  // kMaxBlend entries
  std::span<FixedText<20>> crude_name;     // kMaxCruds entries
  Int prop_count;
  std::span<const FixedText<20>> prop_names;
  std::span<Int> crude_index;           // kMaxBlend entries
  std::span<Real> crude_flow;           // kMaxBlend entries
  std::span<FixedText<40>> crude_file;  // kMaxCruds entries
  Real& blend_flow;
  FixedText<20>& flow_units;
  FixedText<80>& run_title;
  FixedText<8>& report_format;
  Int cfg_unit;
  Int out_unit;
  Int history_unit;
  RunStatus status_before;  // the run's status as the call comes; the boxes show it
  // The crude list and the blend list the names go to.
  CrudeNameLists& name_lists;
  // Receives the BLEND BASIS and BLEND INDEX lines (cleared first); when
  // null, the lines are checked and their rules dropped.
  BlendRules* rules = nullptr;
  // Hears what the reader skips or refuses; a run of the module passes none.
  ReadObserver* observer = nullptr;
};

// How a call of the configuration reader ended: the errors it counted
// (lines the keyword reader refused, files that would not open or close,
// rule lines refused), and whether a line made it fail (a name too long,
// an index out of range): either ends the run with the configuration box.
struct ConfigStatus {
  Int errors = 0;
  bool failed = false;

  bool ends_run() const { return errors > 0 || failed; }
};

ConfigStatus RTX_ASSAYINI(AssayIniArgs& a);

}  // namespace rtx
