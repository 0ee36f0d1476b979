// assay-host import RECORD|SHEET --case CASE [--name NAME] [--out FILE]
//   The assay of one public record or assay sheet for the case's slate (the
//   pseudocomponents' normal boiling points in host.json), its closure, and
//   the crude-list lines to add.
// assay-host new-case DIR --record A --record B ... [--flows F ...]
//   A complete case from records: the standard slate, host.json, the two
//   configuration files with blending rules, and one assay per record.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "api/blend.h"
#include "api/case_data.h"
#include "case_model.h"
#include "characterize.h"

namespace hostsim::assayimport {

constexpr int kImportDone = 0;
constexpr int kImportClosureFailed = 1;  // the closure table shows what fails; no assay written
constexpr int kImportBadInput = 2;       // an unreadable or refused source or case; nothing written

struct ImportRequest {
  std::string source, case_dir;
  std::string name;         // crude name; default: the record's, shortened to 20 characters
  std::string out;          // default: CASE/<name>.tbl
  std::string closure_out;  // default: the assay's path + ".closure.json"
  bool normalize = false;
};

struct NewCaseRequest {
  std::string dir;
  std::vector<std::string> records;
  std::vector<double> flows;  // one per record; default equal shares of 100
  bool normalize = false;
};

// The host of new-case: the slate's pseudocomponents (SG at Watson K 12,
// MW by Riazi-Daubert, their normal boiling points), the rules' properties,
// block MIXER with outlet stream CRUDE.
CaseModel standard_case_model(const Slate& slate, const std::vector<rtx::api::PropertyInfo>& rules);

int run_import(const ImportRequest& request, std::FILE* out, std::FILE* err);
int run_new_case(const NewCaseRequest& request, std::FILE* out, std::FILE* err);

// Adds both subcommands; the one that runs puts its exit status in `exit_status`.
void add_import_commands(CLI::App& app, int& exit_status);

}  // namespace hostsim::assayimport
