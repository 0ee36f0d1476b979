// The run storage: everything one blending run works on and what is kept
// from one run to the next (the property store, the crude name lists, the
// readers' state). The exported entry owns the module's one run storage for
// as long as the module is loaded; a tool that reads a case holds one of its
// own. Each run refills what it uses; entries beyond the run's counts keep
// whatever an earlier run left there and are never read.
//
// Arrays are 0-based: entry n (numbered from 1) is [n - 1].
#pragma once

#include <array>

#include "assay/assay_readers.h"
#include "assay/property_store.h"
#include "common/comp_id.h"
#include "common/fixed_text.h"
#include "common/limits.h"
#include "config/blend_rules.h"
#include "config/crudlist.h"
#include "driver/run_outcome.h"

namespace rtx::driver {

struct RunStorage {
  // Counts and lists taken from the plex.
  Int NCOMP = 0;
  Int NPROP = 0;
  std::array<Int, kMaxComps> COMP_ID{};
  std::array<CompId, kMaxComps> COMPNAME;
  std::array<Int, kMaxProps> PROP_ID{};
  std::array<FixedText<20>, kMaxProps> PROPNAME;
  std::array<Real, kMaxComps> SGPLEX{};
  std::array<Real, kMaxComps> SGNEW{};
  std::array<Real, kMaxComps> MWPLEX{};
  std::array<Real, kMaxComps> MWNEW{};
  std::array<Real, kMaxComps> VOLFR{};

  // Crude list and blend list of the configuration.
  std::array<FixedText<20>, kMaxCruds> CRNAME;
  std::array<FixedText<40>, kMaxCruds> CRFILE;
  std::array<FixedText<40>, kMaxBlend> FLOWVAR;
  std::array<Int, kMaxBlend> CRINDX{};
  std::array<Real, kMaxBlend> CRFLOW{};

  // Settings of the configuration.
  FixedText<20> ASSAYFMT;
  FixedText<80> BLEND_BLOCK;
  FixedText<80> BLEND_STREAM;
  FixedText<8> COMP_BASIS;
  Real BLEND_FLOW = 0.0;
  FixedText<20> FLOW_UNITS;
  FixedText<80> RUN_TITLE;
  FixedText<8> PRNT;
  BlendRules RULES;  // blending rules by property

  // Per property, the values of this run's blend that lay outside the
  // domain of the property's index and counted as missing.
  std::array<Int, kMaxProps> outside_domain{};

  // Report switches derived from PRNT.
  bool DEBUG_ON = false;
  bool FULL = false;

  // Units, status words and file names.
  Int LUN_CFG = 0;
  Int NH = 0;
  Int IERROR = 0;
  Int ISTAT = 0;
  FixedText<60> CFGFILE;
  FixedText<60> BLENDFILE;

  // Bookkeeping of the driver itself.
  bool reader_failed = false;                  // some assay reader of this run reported a failure
  Int last_info = 0;                           // INFO as the last run left it
  RunOutcome last_outcome = RunOutcome::none;  // how the last run ended

  // Kept from one run to the next.
  store::PropertyStore store;  // the registry and the value block
  CrudeNameLists name_lists;   // the crude list and the blend list in normal form
  AssayReaderState readers;    // what an assay reader leaves for the next
};

// The crude name and assay file of blend entry k (1-based). An entry whose
// crude index is outside the crude list has neither: both are blank.
const FixedText<20>& crude_name_of(const RunStorage& rs, Int k);
const FixedText<40>& crude_file_of(const RunStorage& rs, Int k);

}  // namespace rtx::driver
