#include "report_inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <limits>
#include <memory>
#include <optional>

#include "blend_summary.h"
#include "host_json.h"
#include "report_findings.h"
#include "utf8_text.h"

namespace hostsim::report {
namespace {

namespace fs = std::filesystem;

// unit6.log can grow with every call of a run; the page shows its end:
// its last lines, each cut after a length, from its last bytes.
constexpr std::size_t kMaxMessageLines = 400;
constexpr std::size_t kMaxMessageLineBytes = 1000;
constexpr std::size_t kMaxMessageTailBytes = std::size_t{1} << 20;

// outcome.json, the runner's record of how the run ended, is one short
// object.
constexpr std::uintmax_t kMaxOutcomeRecordBytes = std::uintmax_t{1} << 20;

// blend_summary.json: a summary at the limits (50 crudes, 97 properties,
// 600 pseudocomponents) takes some 33 MB, nests 4 deep, holds some 5,500
// lists and objects, 3.4 M numbers and 20,000 texts and keys.
constexpr std::uintmax_t kMaxSummaryBytes = std::uintmax_t{64} << 20;
constexpr std::size_t kMaxSummaryDepth = 16;
constexpr std::size_t kMaxSummaryContainers = 100000;
constexpr std::size_t kMaxSummaryTexts = 200000;
constexpr std::size_t kMaxSummaryValues = 8000000;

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

// An open regular file (a pipe or a device is not waited on) of at most
// `max_bytes`, or -1 with `why`.
int open_bounded(const fs::path& path, std::uintmax_t max_bytes, std::uintmax_t& size,
                 std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::string("cannot be read: ") + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    why = std::string("cannot be read: ") + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
  } else if (static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
    why = "larger than " + std::to_string(max_bytes >> 20) + " MiB (" + std::to_string(st.st_size) +
          " bytes)";
  } else {
    size = static_cast<std::uintmax_t>(st.st_size);
    return fd;
  }
  ::close(fd);
  return -1;
}

// Reads from `fd` until its end into `text`, at most `max_bytes` (a file
// that grew is read up to that).
bool read_to_end(int fd, std::size_t max_bytes, std::string& text, std::string& why) {
  text.clear();
  char buf[1 << 16];
  while (text.size() < max_bytes) {
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, max_bytes - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::string("cannot be read: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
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
    // Each crude's own values per pseudocomponent, when the run wrote
    // them (run --crude-columns); else the report reads them from the case.
    if (c.contains("per_component") && !c["per_component"].is_object())
      return fail(at + ".per_component", "not an object");
  }
  if (!s["blend"].contains("per_component") || !s["blend"]["per_component"].is_object()) {
    return fail("blend.per_component", "missing or not an object");
  }
  return true;
}

bool load_summary(const fs::path& path, nlohmann::json& summary, std::string& error) {
  std::uintmax_t size = 0;
  std::string why, text;
  const int fd = open_bounded(path, kMaxSummaryBytes, size, why);
  const bool read =
      fd >= 0 && read_to_end(fd, static_cast<std::size_t>(kMaxSummaryBytes), text, why);
  if (fd >= 0) ::close(fd);
  if (!read) {
    error = path.string() + ": " + why;
    return false;
  }
  if (!parse_summary_text(text, summary, why)) {
    error = path.string() + ": " + why;
    return false;
  }
  return true;
}

nlohmann::json pseudo_values(const std::vector<bool>& pseudo, const std::vector<double>& values) {
  nlohmann::json out = nlohmann::json::array();
  for (std::size_t i = 0; i < pseudo.size(); ++i)
    if (pseudo[i]) out.push_back(number_or_null(i < values.size() ? values[i] : NAN));
  return out;
}

// Each crude's own values per pseudocomponent, as a summary written with
// them holds them (crudes[].per_component), from the case as the check
// read it now. The read must have taken what the run read (the summary's
// record of the files: names, bytes, digests), and hold the summary's
// crudes, pseudocomponents and properties; else false with `error`, so
// that a page never pairs two runs' data.
bool add_crude_columns(const fs::path& case_dir,
                       const std::shared_ptr<const rtx::api::CaseData>& read,
                       const std::string& check_note, nlohmann::json& s, std::string& error) {
  const std::string summary_path = (case_dir / "blend_summary.json").string();
  std::string why;
  const std::optional<InputRecord> record = casedata::summary_inputs(s, why);
  if (!record) {
    error = summary_path + ": " + why +
            ": it holds neither the crudes' values per pseudocomponent nor the record of the files "
            "the run read (run the case again)";
    return false;
  }
  if (read == nullptr) {
    error = "the crudes' values per pseudocomponent cannot be read from the case: " + check_note;
    return false;
  }
  const rtx::api::CaseData& data = *read;
  if (const std::string changed = casedata::changed_since_summary(*record, data.inputs);
      !changed.empty()) {
    error = (case_dir / changed).string() +
            ": changed since the run; the crudes' values per pseudocomponent now are not the ones "
            "blend_summary.json summarises (run the case again)";
    return false;
  }
  nlohmann::json& crudes = s["crudes"];
  nlohmann::json ids = nlohmann::json::array();
  for (std::size_t i = 0; i < data.comp_ids.size(); ++i)
    if (data.pseudo[i]) ids.push_back(valid_utf8(data.comp_ids[i]));
  bool same = crudes.size() == data.crudes.size() && ids == s["components"] &&
              s["properties"].size() == data.props.size();
  for (std::size_t p = 0; same && p < data.props.size(); ++p)
    same = s["properties"][p]["name"] == valid_utf8(data.props[p].name);
  for (std::size_t k = 0; same && k < data.crudes.size(); ++k)
    same = crudes[k].contains("entry") && crudes[k]["entry"] == data.crudes[k].entry;
  if (!same) {
    error = summary_path + ": its crudes, pseudocomponents or properties are not the ones " +
            case_dir.string() + " holds now (run the case again)";
    return false;
  }
  for (std::size_t k = 0; k < data.crudes.size(); ++k) {
    const rtx::api::CrudeData& c = data.crudes[k];
    nlohmann::json columns = nlohmann::json::object();
    columns["vpct"] = pseudo_values(data.pseudo, c.vpct);
    columns["sg"] = pseudo_values(data.pseudo, c.spgr);
    columns["mw"] = pseudo_values(data.pseudo, c.molw);
    for (std::size_t p = 0; p < data.props.size(); ++p)
      columns[valid_utf8(data.props[p].name)] = pseudo_values(data.pseudo, c.props[p]);
    crudes[k]["per_component"] = std::move(columns);
  }
  return true;
}

// How the run ended, from the runner's record beside host.after.json
// (written at `after_time`); false with `error` when there is none (a run
// of an older assay-host, or one whose host.after.json could not be
// written), it is an earlier run's, it is not of its form, or the outcome
// was unknown. Never told from the logs' texts.
bool recorded_outcome(const fs::path& case_dir, fs::file_time_type after_time, RunOutcome& outcome,
                      std::string& error) {
  const fs::path path = case_dir / kOutcomeRecordFile;
  const std::string cannot_tell = "; cannot tell how the run ended";
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    error = path.string() +
            ": missing; the run's outcome is not recorded (a run of an older assay-host, or one "
            "whose host.after.json could not be written): run the case again";
    return false;
  }
  if (fs::last_write_time(path, ec) < after_time) {
    error = path.string() + ": older than host.after.json; it is not this run's outcome";
    return false;
  }
  std::string text, why;
  if (!read_bounded_file(path, kMaxOutcomeRecordBytes, text, why)) {
    error = path.string() + ": " + why + cannot_tell;
    return false;
  }
  const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
  const std::optional<RunOutcome> named =
      record.is_object() && record.contains("outcome") && record["outcome"].is_string()
          ? outcome_named(record["outcome"].get_ref<const std::string&>())
          : std::nullopt;
  if (!named) {
    error = path.string() +
            ": not an outcome record ({\"outcome\": NAME}, NAME one of the "
            "outcomes)" +
            cannot_tell;
    return false;
  }
  if (*named == RunOutcome::unknown) {
    error = path.string() + ": the module told no outcome" + cannot_tell;
    return false;
  }
  outcome = *named;
  return true;
}

// The end of unit6.log: its last bytes, lines and the lines left out
// before them. A log that cannot be read shows nothing.
void read_messages(const fs::path& path, ReportInputs& in) {
  std::uintmax_t size = 0;
  std::string why, tail;
  const int fd = open_bounded(path, std::numeric_limits<std::uintmax_t>::max(), size, why);
  if (fd < 0) return;
  const bool from_start = size <= kMaxMessageTailBytes;
  const bool read =
      (from_start || ::lseek(fd, static_cast<off_t>(size - kMaxMessageTailBytes), SEEK_SET) >= 0) &&
      read_to_end(fd, kMaxMessageTailBytes, tail, why);
  ::close(fd);
  if (!read) return;
  in.run_messages = message_lines(tail, !from_start, in.messages_left_out);
}

}  // namespace

bool read_bounded_file(const fs::path& path, std::uintmax_t max_bytes, std::string& text,
                       std::string& why) {
  std::uintmax_t size = 0;
  const int fd = open_bounded(path, max_bytes, size, why);
  if (fd < 0) return false;
  const bool read = read_to_end(fd, static_cast<std::size_t>(max_bytes), text, why);
  ::close(fd);
  return read;
}

bool parse_summary_text(std::string_view text, nlohmann::json& summary, std::string& why) {
  // The parser tells every value as it is read; past a bound the parse
  // ends at once, before the document grows.
  struct Beyond {
    std::string what;
  };
  std::size_t containers = 0, texts = 0, values = 0;
  auto bound = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (event == Event::object_start || event == Event::array_start) {
      if (static_cast<std::size_t>(depth) >= kMaxSummaryDepth)
        throw Beyond{"nested more than " + std::to_string(kMaxSummaryDepth) + " deep"};
      if (++containers > kMaxSummaryContainers)
        throw Beyond{"more than " + std::to_string(kMaxSummaryContainers) + " lists and objects"};
    } else if (event == Event::key || (event == Event::value && parsed.is_string())) {
      if (++texts > kMaxSummaryTexts)
        throw Beyond{"more than " + std::to_string(kMaxSummaryTexts) + " texts and keys"};
    } else if (event == Event::value && ++values > kMaxSummaryValues) {
      throw Beyond{"more than " + std::to_string(kMaxSummaryValues) + " values"};
    }
    return true;
  };
  try {
    summary = nlohmann::json::parse(text, bound, false);
  } catch (const Beyond& b) {
    summary = nullptr;
    why = b.what;
    return false;
  }
  if (summary.is_discarded()) {
    why = "not valid JSON";
    return false;
  }
  return summary_has_expected_form(summary, why);
}

std::vector<std::string> message_lines(std::string_view tail, bool cut_at_start,
                                       std::size_t& left_out) {
  // A tail that does not start the file starts within a line: that line
  // is left out.
  left_out = 0;
  if (cut_at_start) {
    const std::size_t end = tail.find('\n');
    tail.remove_prefix(end == std::string_view::npos ? tail.size() : end + 1);
    left_out = 1;
  }
  std::deque<std::string> lines;
  std::size_t start = 0;
  while (start < tail.size()) {
    std::size_t end = tail.find('\n', start);
    if (end == std::string_view::npos) end = tail.size();
    const std::string_view line = tail.substr(start, end - start);
    std::string kept(line.substr(0, kMaxMessageLineBytes));
    if (line.size() > kMaxMessageLineBytes)
      kept += " [" + std::to_string(line.size() - kMaxMessageLineBytes) + " more bytes]";
    lines.push_back(std::move(kept));
    if (lines.size() > kMaxMessageLines) {
      lines.pop_front();
      ++left_out;
    }
    start = end + 1;
  }
  return {lines.begin(), lines.end()};
}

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
  if (!recorded_outcome(case_dir, after_time, in.outcome, error)) return false;
  in.host_before = host_for_page(before);
  in.host_after = host_for_page(after);
  std::shared_ptr<const rtx::api::CaseData> read;
  in.findings = case_findings(case_dir, in.check_note, &read);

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
    bool columns = true;
    for (const nlohmann::json& c : in.summary["crudes"])
      columns = columns && c.contains("per_component");
    if (!columns && !add_crude_columns(case_dir, read, in.check_note, in.summary, error))
      return false;
  } else {
    read_messages(case_dir / "unit6.log", in);
  }
  inputs = std::move(in);
  return true;
}

}  // namespace hostsim::report
