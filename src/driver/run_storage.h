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
  Int component_count = 0;  // NCOMP: the plex's component count
  Int property_count = 0;   // NPROP: the plex's property count plus the three standard ones
  std::array<Int, kMaxComps> component_ids{};           // COMP_ID: 1..component_count
  std::array<CompId, kMaxComps> component_names;        // COMPNAME
  std::array<Int, kMaxProps> property_ids{};            // PROP_ID: 1..property_count
  std::array<FixedText<20>, kMaxProps> property_names;  // PROPNAME
  std::array<Real, kMaxComps> plex_sg{};           // SGPLEX: specific gravity as the plex gives it
  std::array<Real, kMaxComps> blend_sg{};          // SGNEW: specific gravity of the blend
  std::array<Real, kMaxComps> plex_mw{};           // MWPLEX: molecular weight as the plex gives it
  std::array<Real, kMaxComps> blend_mw{};          // MWNEW: molecular weight of the blend
  std::array<Real, kMaxComps> volume_fractions{};  // VOLFR: the blend's VPCT

  // Crude list and blend list of the configuration.
  std::array<FixedText<20>, kMaxCruds> crude_names;     // CRNAME
  std::array<FixedText<40>, kMaxCruds> crude_files;     // CRFILE: the assay file of each crude
  std::array<FixedText<40>, kMaxBlend> flow_variables;  // FLOWVAR
  std::array<Int, kMaxBlend> crude_index{};  // CRINDX: per blend entry, its crude (1-based)
  std::array<Real, kMaxBlend> crude_flow{};  // CRFLOW: per blend entry, its flow

  // Settings of the configuration.
  FixedText<20> assay_format;      // ASSAYFMT
  FixedText<80> blend_block;       // BLEND_BLOCK
  FixedText<80> blend_stream;      // BLEND_STREAM
  FixedText<8> composition_basis;  // COMP_BASIS
  Real blend_flow = 0.0;           // BLEND_FLOW
  FixedText<20> flow_units;        // FLOW_UNITS
  FixedText<80> run_title;         // RUN_TITLE
  FixedText<8> report_format;      // PRNT
  BlendRules blend_rules;          // RULES: the blending rules by property

  // Per property, the values of this run's blend that lay outside the
  // domain of the property's index and counted as missing.
  std::array<Int, kMaxProps> outside_domain{};

  // Report switches derived from the report format.
  bool debug = false;        // DEBUG_ON: a DEBUG report
  bool full_report = false;  // FULL: a FULL or DEBUG report

  // Units and file names.
  Int config_unit = 0;        // LUN_CFG: the unit the configuration files open on
  Int history_unit = 0;       // NH: the history listing's unit
  FixedText<60> config_file;  // CFGFILE
  FixedText<60> blend_file;   // BLENDFILE

  // Bookkeeping of the driver itself.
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
