#include "case_copy.h"

#include <stdlib.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "blend_summary.h"
#include "keyword_line.h"
#include "text_util.h"
#include "tool_support.h"

namespace hostsim::optimize {
namespace {

namespace fs = std::filesystem;

// The entry number of a keyword word as the configuration reads it: an
// optional sign and digits; anything else is 0.
int entry_number(std::string_view word) {
  word = detail::trim_blanks(word);
  int value = 0;
  const char* first = word.data();
  if (!word.empty() && word[0] == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, word.data() + word.size(), value);
  return ec == std::errc() && ptr == word.data() + word.size() ? value : 0;
}

// The n-th blank-separated word of a keyword field, as written.
std::string_view raw_word(std::string_view field, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t w = 0;; ++w) {
    i = field.find_first_not_of(' ', i);
    if (i == std::string_view::npos) return {};
    std::size_t end = field.find(' ', i);
    if (end == std::string_view::npos) end = field.size();
    if (w == n) return field.substr(i, end - i);
    i = end;
  }
}

std::string flow_text(double flow) {
  std::string s = shortest_number(flow);
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

std::string flow_line(int entry, double flow) {
  return "CRUDE " + std::to_string(entry) + " FLOW RATE = " + flow_text(flow);
}

double number_or_nan(const nlohmann::json& j) {
  if (j.is_number()) return j.get<double>();
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (s == "inf") return std::numeric_limits<double>::infinity();
    if (s == "-inf") return -std::numeric_limits<double>::infinity();
  }
  return std::numeric_limits<double>::quiet_NaN();
}

// A small input is copied (when it is a regular file: a pipe is linked,
// for the run to refuse); any other is linked by its absolute name.
bool copy_input(const fs::path& from, const fs::path& to, bool small, std::string& error) {
  std::error_code ec;
  if (small && fs::is_regular_file(from, ec)) {
    fs::copy_file(from, to, ec);
  } else {
    fs::create_symlink(fs::absolute(from), to, ec);
  }
  if (ec) error = to.string() + ": " + ec.message();
  return !ec;
}

}  // namespace

bool is_run_output(const std::string& name) {
  static const char* const kOutputs[] = {
      "newcrude.ebs", "update_blend.rpt",   "host.after.json",  "outcome.json",
      "unit6.log",    "listing.log",        "history.log",      "stdout.log",
      "unit95.log",   "blend_summary.json", "blend_summary.csv"};
  for (const char* o : kOutputs) {
    if (detail::iequals_ascii(name, o)) return true;
  }
  return false;
}

// The entry number of a `CRUDE n FLOW RATE` line (a comment, any other
// line: nullopt).
std::optional<int> flow_line_entry(std::string text) {
  for (char& c : text) c = c == '\t' ? ' ' : c;
  if (is_keyword_comment(text)) return std::nullopt;
  const KeywordFields f = split_keyword_fields(text);
  if (keyword_word(f.keyword, 0) == "CRUD" && keyword_word(f.keyword, 2) == "FLOW" &&
      keyword_word(f.keyword, 3) == "RATE") {
    return entry_number(raw_word(f.keyword, 1));
  }
  return std::nullopt;
}

std::vector<int> flow_line_entries(const std::string& blendcfg) {
  std::vector<int> entries;
  std::size_t start = 0;
  while (start < blendcfg.size()) {
    std::size_t end = blendcfg.find('\n', start);
    if (end == std::string::npos) end = blendcfg.size();
    std::string_view line(blendcfg.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (const auto n = flow_line_entry(std::string(line)); n && *n > 0) entries.push_back(*n);
    start = end + 1;
  }
  return entries;
}

std::string blendcfg_with_flows(const std::string& original, const std::vector<int>& entries,
                                const std::vector<double>& flows) {
  std::vector<bool> written(entries.size(), false);
  std::string out;
  std::string eol = "\n";
  std::size_t start = 0;
  while (start < original.size()) {
    std::size_t end = original.find('\n', start);
    const bool has_lf = end != std::string::npos;
    if (!has_lf) end = original.size();
    std::string_view line(original.data() + start, end - start);
    const bool cr = !line.empty() && line.back() == '\r';
    if (cr) eol = "\r\n";
    std::string replaced;
    if (const auto n = flow_line_entry(std::string(cr ? line.substr(0, line.size() - 1) : line))) {
      for (std::size_t e = 0; e < entries.size(); ++e) {
        if (entries[e] == *n) {
          replaced = flow_line(*n, flows[e]);
          written[e] = true;
        }
      }
    }
    out += replaced.empty() ? std::string(line.substr(0, line.size() - (cr ? 1 : 0))) : replaced;
    if (has_lf) out += cr ? "\r\n" : "\n";
    start = end + 1;
  }
  if (!out.empty() && out.back() != '\n') out += eol;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    if (!written[e]) out += flow_line(entries[e], flows[e]) + eol;
  }
  return out;
}

std::string without_optimiser_comments(const std::string& blendcfg) {
  // The leading '!' lines up to the last that is the optimiser's own.
  std::size_t start = 0, cut = 0;
  while (start < blendcfg.size() && blendcfg[start] == '!') {
    std::size_t end = blendcfg.find('\n', start);
    end = end == std::string::npos ? blendcfg.size() : end + 1;
    if (blendcfg.compare(start, std::strlen(kFlowsFoundComment), kFlowsFoundComment) == 0)
      cut = end;
    start = end;
  }
  return blendcfg.substr(cut);
}

CaseCopy::~CaseCopy() {
  if (root_.empty()) return;
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

bool CaseCopy::make(const fs::path& case_dir, const std::string& blendcfg, std::string& error) {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) {
    error = "no temporary folder: " + ec.message();
    return false;
  }
  std::string pattern = (temp / "assay-host-case-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    error = pattern + ": cannot be made: " + std::strerror(errno);
    return false;
  }
  root_ = pattern;
  const fs::path dir = this->dir();
  if (!fs::create_directory(dir, ec)) {
    error = dir.string() + ": cannot be made: " + ec.message();
    return false;
  }
  for (const fs::directory_entry& e : fs::directory_iterator(case_dir, ec)) {
    const std::string name = e.path().filename().string();
    if (is_run_output(name) || detail::iequals_ascii(name, "blendcfg.ini") ||
        detail::iequals_ascii(name, "runner.log")) {
      continue;
    }
    const bool small = name == "host.json" || detail::iequals_ascii(name, "assaycfg.ini");
    if (!copy_input(e.path(), dir / name, small, error)) return false;
  }
  if (ec) {
    error = case_dir.string() + ": " + ec.message();
    return false;
  }
  if (!write_whole_file(dir / "blendcfg.ini", blendcfg, error)) return false;
  return true;
}

std::optional<RunSummary> read_run_rows(const fs::path& folder, std::string& error) {
  const std::optional<casedata::WholeCrudeRow> row =
      casedata::read_blend_row(folder.string(), error);
  if (!row) return std::nullopt;
  RunSummary s;
  s.sg = row->sg;
  s.api = row->api;
  s.mw = row->mw;
  s.properties = row->properties;
  return s;
}

std::optional<RunSummary> read_run_summary(const fs::path& folder, std::string& error) {
  const fs::path path = folder / "blend_summary.json";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "the run wrote no blend_summary.json";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  RunSummary s;
  s.json = text.str();
  try {
    const nlohmann::json j = nlohmann::json::parse(s.json);
    const nlohmann::json& b = j.at("blend");
    s.sg = number_or_nan(b.at("sg"));
    s.api = number_or_nan(b.at("api"));
    s.mw = number_or_nan(b.at("mw"));
    for (const auto& [name, v] : b.at("properties").items()) s.properties[name] = number_or_nan(v);
    for (const auto& c : j.at("components")) s.components.push_back(c.get<std::string>());
    for (const auto& [name, values] : b.at("per_component").items()) {
      std::vector<double>& row = s.per_component[name];
      for (const auto& v : values) row.push_back(number_or_nan(v));
    }
  } catch (const nlohmann::json::exception& e) {
    error = path.string() + ": " + e.what();
    return std::nullopt;
  }
  return s;
}

}  // namespace hostsim::optimize
