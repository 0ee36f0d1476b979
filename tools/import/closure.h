// The written assay and its closure: the property-table text for a slate,
// and that text read back by the module's own assay reader (through the
// case-data library, in a scratch copy of the case) and blended by the
// whole-crude summary, cut by cut and for the whole crude, against what
// the source gives.
#pragma once

#include <string>
#include <vector>

#include "api/blend.h"
#include "api/case_data.h"
#include "assay_data.h"
#include "characterize.h"

namespace hostsim::assayimport {

// The assay in the property-table form: VPCT, SPGR, MOLW and one table per
// target property, one line per pseudocomponent of the slate.
std::string assay_text(const Assay& assay, const std::string& crude_name, const Slate& slate,
                       const std::vector<TargetProperty>& targets, const Characterized& result);

struct ClosureRow {
  std::string sample;    // "whole crude" or the cut's name
  std::string quantity;  // "yield vol %", "SG", "API", or a property's name
  double record = kNone, imported = kNone;
  double tolerance = kNone;  // nothing: shown, not judged
  bool relative = false;     // tolerance as a fraction of the record's value
  bool pass = true;
  std::string note;
};

struct Closure {
  std::vector<ClosureRow> rows;
  bool passed = true;
  std::string honoured;  // which density the whole crude follows, when the source gives two
};

// Reads `text` back as the assay of a one-crude scratch case built from
// `host_json` (the case's host.json text) with the case's blending rules,
// and compares. Throws ImportError when the module's reader refuses it.
Closure closure_of(const Assay& assay, const Slate& slate,
                   const std::vector<TargetProperty>& targets, const Characterized& result,
                   const std::string& text, const std::string& host_json,
                   const std::vector<rtx::api::PropertyInfo>& rules);

// The closure as a table for the terminal, and as JSON.
std::string closure_table(const Closure& closure);
std::string closure_json(const Assay& assay, const std::string& crude_name, const Closure& closure,
                         const Characterized& result);

// The configuration lines of the case's blending rules (BLEND BASIS and
// BLEND INDEX lines for every property not blended linearly by mass).
std::string rule_lines(const std::vector<rtx::api::PropertyInfo>& rules);

}  // namespace hostsim::assayimport
