// The check's findings as text in the compiler convention and as JSON.
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "check.h"
#include "utf8_text.h"

namespace hostsim::check {
namespace {

std::string location(const Finding& f) {
  if (f.line <= 0) return f.file;
  return f.file + ":" + std::to_string(f.line) + ":" + std::to_string(f.column > 0 ? f.column : 1);
}

std::string count_of(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string format_text(const CheckResult& result, bool all) {
  // Line findings of one code in one file: how many, and those not shown.
  std::map<std::pair<std::string, std::string>, std::vector<const Finding*>> groups;
  for (const Finding& f : result.findings)
    if (f.line > 0) groups[{f.file, f.code}].push_back(&f);
  std::string out;
  std::size_t warnings = 0;
  for (const Finding& f : result.findings) {
    warnings += f.severity == Severity::warning ? 1 : 0;
    const std::vector<const Finding*>* group = nullptr;
    if (!all && f.line > 0) group = &groups[{f.file, f.code}];
    if (group != nullptr && group->size() > kGroupShown + 1) {
      const auto at = std::find(group->begin(), group->end(), &f) - group->begin();
      if (at >= static_cast<std::ptrdiff_t>(kGroupShown)) {
        if (at > static_cast<std::ptrdiff_t>(kGroupShown)) continue;
        // One line for the rest: their count and their first places.
        const std::size_t rest = group->size() - kGroupShown;
        std::string places;
        for (std::size_t k = kGroupShown; k < group->size() && k < kGroupShown + 5; ++k)
          places += (places.empty() ? "" : ", ") + std::to_string((*group)[k]->line) + ":" +
                    std::to_string(std::max((*group)[k]->column, 1));
        if (rest > 5) places += ", ...";
        out += f.file + ": " + severity_name(f.severity) + ": " + std::to_string(rest) +
               " more findings [" + f.code + "] like those above, at " + places +
               " (--all lists each)\n";
        continue;
      }
    }
    out +=
        location(f) + ": " + severity_name(f.severity) + ": " + f.message + " [" + f.code + "]\n";
    if (!f.hint.empty()) out += "    hint: " + f.hint + "\n";
  }
  const std::size_t errors = error_count(result);
  if (errors == 0 && warnings == 0) {
    out += "check: no problems found\n";
  } else {
    out += "check: " + count_of(errors, "error", "errors") + ", " +
           count_of(warnings, "warning", "warnings") + "\n";
  }
  return out;
}

std::string format_json(const CheckResult& result) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Finding& f : result.findings) {
    list.push_back({{"file", f.file},
                    {"line", f.line},
                    {"column", f.column},
                    {"severity", severity_name(f.severity)},
                    {"code", f.code},
                    {"message", f.message},
                    {"hint", f.hint}});
  }
  // Names in the findings are as the files give them, in any encoding.
  return valid_utf8_document(list).dump(2) + "\n";
}

}  // namespace hostsim::check
