// What `assay-host report` gathers from a case folder after a run: how the
// run ended, the check's findings, the whole-crude summary the run wrote
// (blend_summary.json), the host before and after (host.json,
// host.after.json) and, for a run that did not complete, the messages of
// its logs.
#pragma once

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "run_summary.h"

namespace hostsim::report {

// One finding of the case check, as the page shows it.
struct PageFinding {
  std::string file;
  int line = 0;
  int column = 0;
  std::string severity;  // "error", "warning" or "note"
  std::string code, message, hint;
};

struct ReportInputs {
  std::string case_name;  // the folder's name
  std::string run_time;   // when host.after.json was written, UTC
  RunOutcome outcome = RunOutcome::unknown;
  std::vector<PageFinding> findings;  // errors first, then warnings, then notes
  std::string check_note;             // why there are no findings to show, if so
  // A completed run: blend_summary.json as read. Otherwise null.
  nlohmann::json summary;
  // The host's pseudocomponents, properties and curves before and after
  // the run, for the page's charts (see host_for_page).
  nlohmann::json host_before, host_after;
  // A run that did not complete: the error boxes of unit6.log (its last
  // lines when long) and the number of its lines left out before them.
  std::vector<std::string> run_messages;
  std::size_t messages_left_out = 0;
};

// Reads everything the page shows. On failure returns false with `error`
// naming the file and what is wrong (a folder without a run, a summary that
// is missing, stale or not of the expected form).
bool load_report_inputs(const std::filesystem::path& case_dir, ReportInputs& inputs,
                        std::string& error);

// The whole of a regular file of at most `max_bytes` (a pipe or a device
// is refused at once, not waited on); false with `why` ("not a regular
// file", "larger than N MiB (B bytes)", "cannot be read: ...").
bool read_bounded_file(const std::filesystem::path& path, std::uintmax_t max_bytes,
                       std::string& text, std::string& why);

// blend_summary.json's text as the page reads it: nested at most 16 deep,
// at most 100,000 lists and objects, 200,000 texts and keys and 8 M values
// (a summary at the limits holds some 5,500, 20,000 and 3.4 M), the parse
// ended at the first bound passed; then the keys the page reads, with
// their types. False with `why` naming the bound or the key.
bool parse_summary_text(std::string_view text, nlohmann::json& summary, std::string& why);

// The lines of the end of unit6.log as the page shows them: the last 400,
// each cut after 1,000 bytes (the bytes left out counted in it).
// `cut_at_start`: the text starts within the file, so its first line is
// partial and left out. `left_out` is the number of lines left out.
std::vector<std::string> message_lines(std::string_view tail, bool cut_at_start,
                                       std::size_t& left_out);

// The part of a host state the page draws: the property names, the
// pseudocomponents' ids, SG and MW, and the streams with curves:
//   {"properties": [..], "pseudo_ids": [..], "sg": [..], "mw": [..],
//    "streams": [{"name": "CRUDE", "curves": {"SULFUR": [..]}}]}
// A value JSON has no number for (NaN, infinity) is null.
nlohmann::json host_for_page(const CaseModel& model);

// A time as the page shows it: "2026-05-04 13:07 UTC".
std::string utc_minutes(std::chrono::system_clock::time_point when);

}  // namespace hostsim::report
