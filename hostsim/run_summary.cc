#include "run_summary.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

namespace hostsim {
namespace {

// The tail read: a listing's last run ends with at most a failure box or
// the property listing (at most 103 short lines), far less than this.
constexpr long kTailBytes = 64 * 1024;

constexpr std::string_view kListingHead = "Petro Props from Plex:";
constexpr std::string_view kConfigBox = "Error returned from RTX_ASSAYINI";
constexpr std::string_view kBlendBox = "RTX_ASSAYRTI: Error blending assays.";

// The complete lines of the last kTailBytes of a file; false when it cannot
// be read.
bool tail_lines(const std::string& path, std::vector<std::string>& lines) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bool from_start = true;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long size = std::ftell(f);
    from_start = size <= kTailBytes;
    std::fseek(f, from_start ? 0 : size - kTailBytes, SEEK_SET);
  }
  std::string text(static_cast<std::size_t>(kTailBytes), '\0');
  text.resize(std::fread(text.data(), 1, text.size(), f));
  bool ok = std::ferror(f) == 0;
  std::fclose(f);
  std::size_t start = 0;
  if (!from_start) {
    std::size_t lf = text.find('\n');  // the first line may be cut: drop it
    start = lf == std::string::npos ? text.size() : lf + 1;
  }
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    if (lf == std::string::npos) lf = text.size();
    lines.emplace_back(text, start, lf - start);
    start = lf + 1;
  }
  return ok;
}

// A line as its text without the leading blanks of a free-form line.
bool line_is(std::string_view line, std::string_view text) {
  std::size_t i = line.find_first_not_of(' ');
  return i != std::string_view::npos && line.substr(i) == text;
}

std::string fixed(double v, int decimals) {
  char buf[64];
  if (std::isnan(v)) {
    // printf would show the sign bit of a NaN ("-nan"); the case files and
    // host.after.json write it as "nan".
    std::snprintf(buf, sizeof buf, "%13s", "nan");
  } else if (std::isfinite(v) && std::fabs(v) >= 1e7) {
    std::snprintf(buf, sizeof buf, "%13.5e", v);
  } else {
    std::snprintf(buf, sizeof buf, "%13.*f", decimals, v);
  }
  return buf;
}

}  // namespace

RunOutcome outcome_from_listing(const std::string& path, std::size_t nprop) {
  std::vector<std::string> lines;
  if (!tail_lines(path, lines) || lines.empty()) return RunOutcome::unknown;
  std::size_t first = 0;  // first line of the last run within the tail
  for (std::size_t i = lines.size(); i-- > 0;) {
    if (line_is(lines[i], kListingHead)) {
      first = i;
      if (lines.size() - i == 3 + nprop) return RunOutcome::no_configuration;
      break;
    }
  }
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (line_is(lines[i], kConfigBox)) return RunOutcome::configuration_failure;
    if (line_is(lines[i], kBlendBox)) return RunOutcome::blend_failure;
  }
  return RunOutcome::completed;
}

const char* outcome_text(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::completed:
      return "completed";
    case RunOutcome::configuration_failure:
      return "configuration failure";
    case RunOutcome::blend_failure:
      return "blend failure";
    case RunOutcome::no_configuration:
      return "no configuration file";
    case RunOutcome::unknown:
      break;
  }
  return "unknown (no listing)";
}

std::string summary_text(RunOutcome outcome, std::int64_t runs, const CaseModel& before,
                         const CaseModel& after) {
  std::string out = std::string("outcome: ") + outcome_text(outcome) + "\n";
  out += "runs: " + std::to_string(runs) + "\n";
  out += "pseudocomponents: " + std::to_string(pseudo_count(before)) + "\n";
  char head[80];
  std::snprintf(head, sizeof head, "  %-8s%13s%13s%13s%13s\n", "id", "sg before", "sg after",
                "mw before", "mw after");
  out += head;
  for (std::size_t k = 0; k < before.components.size(); ++k) {
    const Component& b = before.components[k];
    if (!b.pseudo) continue;
    const Component& a = k < after.components.size() ? after.components[k] : b;
    char id[16];
    std::snprintf(id, sizeof id, "  %-8s", b.id.c_str());
    out += id + fixed(b.sg, 5) + fixed(a.sg, 5) + fixed(b.mw, 4) + fixed(a.mw, 4) + "\n";
  }
  return out;
}

}  // namespace hostsim
