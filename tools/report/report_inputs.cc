#include "report_inputs.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "host_json.h"
#include "report_findings.h"

namespace hostsim::report {
namespace {

namespace fs = std::filesystem;

// unit6.log can grow with every call of a run; the page shows its end.
constexpr std::size_t kMaxMessageLines = 400;

// The three standard properties (MOLW, SPGR, VPCT) the listing names
// besides the host's own.
constexpr std::size_t kStandardProperties = 3;

nlohmann::json number_or_null(double v) {
  return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr);
}

nlohmann::json numbers(const std::vector<double>& values) {
  nlohmann::json out = nlohmann::json::array();
  for (double v : values) out.push_back(number_or_null(v));
  return out;
}

std::string utc_text(fs::file_time_type when) {
  return utc_minutes(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
      std::chrono::file_clock::to_sys(when)));
}

bool read_lines(const fs::path& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return true;
}

// The keys of blend_summary.json the page reads, with their types; the
// first one that is wrong is named as `path: what`.
bool summary_has_expected_form(const nlohmann::json& s, std::string& what) {
  auto fail = [&](const std::string& key, const char* problem) {
    what = key + ": " + problem;
    return false;
  };
  if (!s.is_object()) return fail("(top)", "not an object");
  for (const char* key : {"components", "properties", "crudes"}) {
    if (!s.contains(key) || !s[key].is_array()) return fail(key, "missing or not a list");
  }
  if (!s.contains("blend") || !s["blend"].is_object())
    return fail("blend", "missing or not an object");
  for (std::size_t i = 0; i < s["properties"].size(); ++i) {
    const auto& p = s["properties"][i];
    if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) {
      return fail("properties[" + std::to_string(i) + "].name", "missing or not a text");
    }
  }
  for (std::size_t i = 0; i < s["crudes"].size(); ++i) {
    const auto& c = s["crudes"][i];
    std::string at = "crudes[" + std::to_string(i) + "]";
    if (!c.is_object()) return fail(at, "not an object");
    if (!c.contains("name") || !c["name"].is_string())
      return fail(at + ".name", "missing or not a text");
    if (!c.contains("per_component") || !c["per_component"].is_object()) {
      return fail(at + ".per_component", "missing or not an object");
    }
  }
  if (!s["blend"].contains("per_component") || !s["blend"]["per_component"].is_object()) {
    return fail("blend.per_component", "missing or not an object");
  }
  return true;
}

bool load_summary(const fs::path& path, nlohmann::json& summary, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path.string() + ": cannot be read";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  summary = nlohmann::json::parse(text.str(), nullptr, false);
  if (summary.is_discarded()) {
    error = path.string() + ": not valid JSON";
    return false;
  }
  std::string what;
  if (!summary_has_expected_form(summary, what)) {
    error = path.string() + ": " + what;
    return false;
  }
  return true;
}

}  // namespace

std::string utc_minutes(std::chrono::system_clock::time_point when) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", &tm);
  return buf;
}

nlohmann::json host_for_page(const CaseModel& model) {
  nlohmann::json ids = nlohmann::json::array();
  std::vector<double> sg, mw;
  for (const Component& c : model.components) {
    if (!c.pseudo) continue;
    ids.push_back(c.id);
    sg.push_back(c.sg);
    mw.push_back(c.mw);
  }
  nlohmann::json streams = nlohmann::json::array();
  for (const Stream& s : model.streams) {
    if (!s.has_curves) continue;
    nlohmann::json curves = nlohmann::json::object();
    for (std::size_t p = 0; p < model.properties.size() && p < s.curves.size(); ++p) {
      curves[model.properties[p]] = numbers(s.curves[p]);
    }
    streams.push_back({{"name", s.name}, {"curves", curves}});
  }
  return {{"properties", model.properties},
          {"pseudo_ids", ids},
          {"sg", numbers(sg)},
          {"mw", numbers(mw)},
          {"streams", streams}};
}

bool load_report_inputs(const fs::path& case_dir, ReportInputs& inputs, std::string& error) {
  const fs::path before_path = case_dir / "host.json";
  const fs::path after_path = case_dir / "host.after.json";
  const fs::path summary_path = case_dir / "blend_summary.json";
  std::error_code ec;
  if (!fs::is_directory(case_dir, ec)) {
    error = case_dir.string() + ": " +
            (fs::exists(case_dir, ec) ? "not a folder" : "no such folder") +
            " (give the case folder a run was made in)";
    return false;
  }
  if (!fs::is_regular_file(after_path, ec)) {
    error = after_path.string() + ": missing; the folder holds no run (run `assay-host run " +
            case_dir.string() + "` first)";
    return false;
  }
  CaseModel before, after;
  if (!load_host_json(before_path.string(), before, error)) return false;
  if (!load_host_json(after_path.string(), after, error)) return false;

  ReportInputs in;
  in.case_name = fs::absolute(case_dir).lexically_normal().filename().string();
  if (in.case_name.empty()) in.case_name = fs::absolute(case_dir).parent_path().filename().string();
  const auto after_time = fs::last_write_time(after_path, ec);
  in.run_time = ec ? std::string("unknown") : utc_text(after_time);
  in.outcome = outcome_of_listing_file((case_dir / "listing.log").string(),
                                       before.properties.size() + kStandardProperties);
  if (in.outcome == RunOutcome::unknown) {
    error = (case_dir / "listing.log").string() +
            ": missing or unreadable; cannot tell how the run ended";
    return false;
  }
  in.host_before = host_for_page(before);
  in.host_after = host_for_page(after);
  in.findings = case_findings(case_dir, in.check_note);

  if (in.outcome == RunOutcome::completed) {
    // The summary must be this run's: a summary older than host.after.json
    // was left by an earlier run.
    if (!fs::is_regular_file(summary_path, ec)) {
      error = summary_path.string() + ": missing; the run wrote no whole-crude summary";
      return false;
    }
    if (fs::last_write_time(summary_path, ec) < after_time) {
      error = summary_path.string() + ": older than host.after.json; it is not this run's summary";
      return false;
    }
    if (!load_summary(summary_path, in.summary, error)) return false;
  } else {
    std::vector<std::string> lines;
    read_lines(case_dir / "unit6.log", lines);
    if (lines.size() > kMaxMessageLines) {
      in.messages_left_out = lines.size() - kMaxMessageLines;
      lines.erase(lines.begin(), lines.end() - kMaxMessageLines);
    }
    in.run_messages = std::move(lines);
  }
  inputs = std::move(in);
  return true;
}

}  // namespace hostsim::report
