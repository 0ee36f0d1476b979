// Reading the two configuration files of a run.
#pragma once

#include <span>

#include "common/comp_id.h"
#include "common/fixed_text.h"
#include "common/limits.h"
#include "common/read_observer.h"
#include "config/blend_rules.h"
#include "config/crudlist.h"

namespace rtx {

// The thirty arguments of RTX_ASSAYINI, in their order, and where the
// blending rules go. Arrays are 0-based: entry n (numbered from 1) is
// [n - 1]. Built with designated initializers only, so that a change of the
// order fails to compile instead of binding one argument to its neighbour.
struct AssayIniArgs {
  const FixedText<60>& CFGFILE;
  const FixedText<60>& BLENDFILE;
  FixedText<20>& ASSAYFMT;
  FixedText<80>& BLEND_BLOCK;
  FixedText<80>& BLEND_STREAM;
  FixedText<8>& COMP_BASIS;
  Int MAX_CRUDS;
  Int MAX_BLEND;
  std::span<FixedText<40>> FLOWVAR;  // kMaxBlend entries
  std::span<FixedText<20>> CRNAME;   // kMaxCruds entries
  Int MAX_COMPS;
  Int NCOMP;
  std::span<const Int> COMP_ID;
  std::span<const CompId> COMPNAME;
  Int MAX_PROPS;
  Int NPROP;
  std::span<const Int> PROP_ID;
  std::span<const FixedText<20>> PROPNAME;
  std::span<Int> CRINDX;            // kMaxBlend entries
  std::span<Real> CRFLOW;           // kMaxBlend entries
  std::span<FixedText<40>> CRFILE;  // kMaxCruds entries
  Real& BLEND_FLOW;
  FixedText<20>& FLOW_UNITS;
  FixedText<80>& RUN_TITLE;
  FixedText<8>& PRNT;
  Int LUN_CFG;
  Int LUN_OUT;
  Int LUN_HIS;
  Int& INFO;
  Int& IERROR;
  // The crude list and the blend list the names go to.
  CrudeNameLists& name_lists;
  // Receives the BLEND BASIS and BLEND INDEX lines (cleared first); when
  // null, the lines are checked and their rules dropped.
  BlendRules* RULES = nullptr;
  // Hears what the reader skips or refuses; a run of the module passes none.
  ReadObserver* observer = nullptr;
};

void RTX_ASSAYINI(AssayIniArgs& a);

}  // namespace rtx
