// What the optimiser and the sweep share: loading a case they can work on,
// the case's blendcfg.ini, crude names as the configuration compares them.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/rtxassay.h"

namespace hostsim::optimize {

// One line on the error stream: "assay-host: TEXT".
void report_failure(std::FILE* err, const std::string& text);

// What a run of the runner gave as its reason: its first line of its own
// ("assay-host: TEXT"), TEXT alone; "" when `output` has none.
std::string first_error_line(std::string_view output);

// The case as its crudes read, when it can be blended: the configuration
// read without errors, at least one active entry, every assay read.
// Otherwise one line on `err` and nullopt.
// The entries of `idle_entries` whose flow is 0 are read too
// (CaseData::idle_crudes).
std::optional<rtx::api::CaseData> load_blendable_case(const std::string& case_dir, std::FILE* err,
                                                      const std::vector<int>& idle_entries = {});

// The checks of load_blendable_case on a case read already.
bool is_blendable(const rtx::api::CaseData& data, const std::string& case_dir, std::FILE* err);

// Whether `assay-host check` finds no error in the case (what it calls an
// error, the optimiser does not blend); otherwise the errors and one line
// saying so go to `err`. A case check cannot load is left to the loader.
// `read` (may be null) receives the case as the check read it (null when
// it could not): the case as read_case gives it, active entries only.
bool blends_cleanly(const std::string& case_dir, std::FILE* err,
                    std::shared_ptr<const rtx::api::CaseData>* read = nullptr);

// The case's blendcfg.ini as it stands ("" when it has none); its name is
// found whatever its case, as a run finds it.
std::string read_case_blendcfg(const std::filesystem::path& case_dir);

// Writes a whole file through a temporary name in its folder, renamed into
// place when complete, so that a failed write leaves no half file; false
// with `error` naming the file and the system's reason.
bool write_whole_file(const std::filesystem::path& path, const std::string& bytes,
                      std::string& error);

// The shortest text that reads back to the same double ("inf", "nan" for
// those).
std::string shortest_number(double value);

// A crude name as the configuration compares names.
using rtx::normal_crude_name;

}  // namespace hostsim::optimize
