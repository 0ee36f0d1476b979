// assay-host check: a case read as a run reads it (through the module's own
// readers, see tools/casedata), and every place where a run would drop,
// skip or misread the data, or where the data is implausible, as findings
// with a stable code, the file, the line and the column.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace rtx::api {
struct CaseData;
}

namespace hostsim::check {

enum class Severity { error, warning, note };

struct Finding {
  std::string file;  // path as the case folder was named, e.g. "examples/x/brent.tbl"
  int line = 0;      // from 1; 0 when the finding is about the whole file
  int column = 0;    // from 1; 0 when the whole line is meant
  Severity severity = Severity::error;
  std::string code;  // stable, e.g. "A002"; README lists every one
  std::string message;
  std::string hint;  // what to do; may be empty
};

struct CheckResult {
  std::vector<Finding> findings;  // in file order, then by line and column
  bool loaded = true;             // false: the case cannot be loaded (error says why)
  std::string error;
  // The case as the check read it through the library API, with the record
  // of the files that read took (CaseData::inputs), when asked for
  // (KeepRead::yes): a run that checks first makes its summary from it.
  // Null when not asked for or the case was not loaded.
  std::shared_ptr<const rtx::api::CaseData> data;
};

// Whether a check keeps its read of the case (CheckResult::data). The
// findings are the same either way; a check that keeps nothing also
// leaves out the record of the files read (the digests of their bytes).
enum class KeepRead { no, yes };

CheckResult check_case(const std::filesystem::path& case_dir);
CheckResult check_case(const std::filesystem::path& case_dir, KeepRead keep);

// "error", "warning", "note".
const char* severity_name(Severity s);

// The findings in the compiler convention, one a line
//   FILE:LINE:COLUMN: error: MESSAGE [CODE]
// (a hint on the next line, indented), then the tally line. Unless `all`,
// the line findings of one code in one file past the first kGroupShown are
// folded into one line that counts them and gives the first places.
std::string format_text(const CheckResult& result, bool all = false);
inline constexpr std::size_t kGroupShown = 3;
// The findings as a JSON array of objects with file, line, column,
// severity, code, message and hint.
std::string format_json(const CheckResult& result);
// Errors among the findings.
std::size_t error_count(const CheckResult& result);

}  // namespace hostsim::check
