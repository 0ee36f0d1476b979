// The findings of `assay-host check`. The case is read by the case-data
// library, which runs the module's own readers with a listener; the
// listener here turns what the readers report (a line passed over, a name
// not found, a value not read) into findings with their places, and the
// rules at the end look at what the readers stored.
#include "check.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <system_error>
#include <tuple>

#include "api/rtxassay.h"
#include "host_json.h"
#include "nearest.h"
#include "runner.h"

namespace hostsim::check {
namespace {

namespace fs = std::filesystem;
using rtx::AssaySkip;
using rtx::ConfigProblem;
using rtx::ConfigSetting;
using rtx::Int;
using rtx::ReadPlace;
using rtx::api::CaseData;
using rtx::api::CrudeData;

// Property slots of the standard properties; the host's follow from 4.
constexpr Int kMolwSlot = 1, kSpgrSlot = 2, kVpctSlot = 3;
// Volume percents of a crude that sum this far from 100 are reported.
constexpr double kVpctSumTolerance = 0.5;
// Plausible specific gravity of a pseudocomponent.
constexpr double kLeastSg = 0.5, kMostSg = 1.3;
// Flows above this overflow the blend's sums (flow x percent x SG, over 650
// components and 50 entries) or come near enough to lose every digit.
constexpr double kLargestFlow = 1e200;
// Values at or above this mark missing data in the sectioned form.
constexpr double kMissingMark = static_cast<double>(1.0E35f);

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

// A crude name as the crude list compares names: left-trimmed, upper-cased,
// runs of blanks as one.
std::string normal_name(std::string_view s) {
  std::string out;
  for (char c : trim(s)) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string tabs_as_blanks(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), '\t', ' ');
  return out;
}

// The text up to its first blank or tab.
std::string_view first_word(std::string_view s) {
  std::size_t end = 0;
  while (end < s.size() && s[end] != ' ' && s[end] != '\t') ++end;
  return s.substr(0, end);
}

// Whether a text holds a comma, eight bytes at a time: it runs for every
// value the readers store.
bool holds_comma(std::string_view s) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  constexpr std::uint64_t kCommas = kOnes * static_cast<unsigned char>(',');
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, s.data() + i, 8);
    const std::uint64_t x = w ^ kCommas;  // a zero byte where a comma was
    if (((x - kOnes) & ~x & kHighs) != 0) return true;
  }
  for (; i < s.size(); ++i)
    if (s[i] == ',') return true;
  return false;
}

// The first word of a text, words ending at blanks and tabs. It runs for
// every value read, so it is a plain scan.
std::string first_token(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t first = 0;
  while (first < s.size() && blank(s[first])) ++first;
  std::size_t end = first;
  while (end < s.size() && !blank(s[end])) ++end;
  return std::string(s.substr(first, end - first));
}

std::string number_text(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// A digit, a comma and a digit: a decimal comma, which ends the number.
bool comma_decimal(const std::string& t) {
  for (std::size_t i = 1; i + 1 < t.size(); ++i)
    if (t[i] == ',' && std::isdigit(static_cast<unsigned char>(t[i - 1])) &&
        std::isdigit(static_cast<unsigned char>(t[i + 1])))
      return true;
  return false;
}

// The lines of a file, without their LF.
std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return lines;
  std::string line;
  for (int c; (c = std::fgetc(f)) != EOF;) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  std::fclose(f);
  return lines;
}

std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A crude in a message: its name, or its blend entry when it has none.
std::string crude_label(const CrudeData& c) {
  return c.name.empty() ? "of blend entry " + std::to_string(c.entry) + " (no name)"
                        : "'" + c.name + "'";
}

// "did you mean 'X'?" when a name is near.
std::string suggestion(std::string_view name, const std::vector<std::string>& candidates) {
  const std::optional<std::string> near = nearest_name(name, candidates);
  return near ? "did you mean '" + *near + "'?" : std::string();
}

struct Place {
  std::string file;
  int line = 0;
  int column = 0;
};

// The files of a case folder by name without regard to case, as the
// emulated host finds them.
class CaseFiles {
 public:
  // Lookups go through the absolute folder, as the readers change the
  // working folder while they run; paths are shown as `dir` names them.
  explicit CaseFiles(const fs::path& dir) : dir_(dir), absolute_(fs::absolute(dir)) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(absolute_, ec))
      names_.push_back(e.path().filename());
  }
  // The path of `name` in the folder as the user would open it: each part
  // as it is on disk when one entry matches it without regard to case.
  std::string path(std::string_view name) const {
    fs::path shown = dir_, at = absolute_;
    std::string rest(name);
    for (std::size_t slash; !rest.empty();
         rest = slash == std::string::npos ? "" : rest.substr(slash + 1)) {
      slash = rest.find('/');
      const std::string part = on_disk(at, rest.substr(0, slash));
      shown /= part;
      at /= part;
    }
    return shown.string();
  }
  // The same path for opening.
  std::string absolute(const std::string& shown) const {
    const fs::path rel = fs::path(shown).lexically_relative(dir_);
    return (absolute_ / rel).string();
  }
  const std::vector<std::string>& names() const { return names_; }

 private:
  static std::string on_disk(const fs::path& folder, const std::string& part) {
    std::error_code ec;
    if (fs::exists(folder / part, ec)) return part;
    std::string found;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      const std::string n = e.path().filename().string();
      if (upper(n) != upper(part)) continue;
      if (!found.empty()) return part;  // two match: neither is the file
      found = n;
    }
    return found.empty() ? part : found;
  }

  fs::path dir_, absolute_;
  std::vector<std::string> names_;
};

// The place in host.json of a quoted name in the list that follows `key`.
Place host_json_place(const std::string& path, const std::string& text, const std::string& key,
                      const std::string& name) {
  std::size_t at = text.find("\"" + key + "\"");
  at = at == std::string::npos ? std::string::npos : text.find("\"" + name + "\"", at);
  if (at == std::string::npos) return {path, 0, 0};
  const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
  const std::size_t lf = text.rfind('\n', at);
  const int column = static_cast<int>(lf == std::string::npos ? at + 1 : at - lf);
  return {path, line, column};
}

// What a keyword line may say, for suggestions: "n" stands for an entry
// number.
const std::vector<std::string>& keyword_phrases() {
  static const std::vector<std::string> phrases = {"TITLE",
                                                   "ASSAY DATA FORMAT",
                                                   "ASSAY BLEND BLOCK",
                                                   "ASSAY BLEND STREAM",
                                                   "ASSAY BLEND COMP",
                                                   "REPORT FORMAT",
                                                   "TOTAL CRUDE FLOW",
                                                   "TOTAL CRUDE FLOW UNITS",
                                                   "MODEL TYPE",
                                                   "STREAM COMP",
                                                   "CRUDE NAME n",
                                                   "CRUDE FILE n",
                                                   "CRUDE n IN BLEND",
                                                   "CRUDE n FLOW RATE",
                                                   "FLOW VARIABLE n",
                                                   "CUSTOM PROPERTY"};
  return phrases;
}

// The nearest keyword phrase to a keyword field, with its entry number put
// back: "CRUDE 2 FLOWRATE" -> "CRUDE 2 FLOW RATE".
std::string keyword_suggestion(std::string_view field) {
  std::string pattern, number;
  for (const std::string& word : [&] {
         std::vector<std::string> words;
         std::string w;
         for (char c : upper(field) + " ") {
           if (c == ' ' || c == '\t') {
             if (!w.empty()) words.push_back(w);
             w.clear();
           } else {
             w += c;
           }
         }
         return words;
       }()) {
    const bool digits = std::all_of(word.begin(), word.end(), [](char c) {
      return std::isdigit(static_cast<unsigned char>(c));
    });
    if (!pattern.empty()) pattern += ' ';
    if (digits && number.empty()) {
      number = word;
      pattern += 'n';
    } else {
      pattern += word;
    }
  }
  const std::optional<std::string> near = nearest_name(pattern, keyword_phrases());
  if (!near) return {};
  std::string phrase = *near;
  const std::size_t n = phrase.find(" n");
  if (n != std::string::npos && !number.empty()) phrase.replace(n + 1, 1, number);
  return "did you mean '" + phrase + "'?";
}

// ---- what the readers report -----------------------------------------------

class Listener : public rtx::ReadObserver {
 public:
  struct Setting {
    Place at;
    std::string value, taken;
  };
  // Where the kept value of a (property, component) stands in its file.
  struct ValueAt {
    int line = 0, column = 0;
  };
  // One assay file as the reader went through it.
  struct AssayFile {
    std::string path;  // as shown
    // Per property slot and component (1-based), the kept value's place;
    // line 0: none.
    std::vector<ValueAt> values;
    std::size_t ncomp = 0;
    ValueAt* value(Int prop, Int comp) {
      const std::size_t at =
          static_cast<std::size_t>(prop) * (ncomp + 1) + static_cast<std::size_t>(comp);
      return prop >= 1 && comp >= 1 && static_cast<std::size_t>(comp) <= ncomp && at < values.size()
                 ? &values[at]
                 : nullptr;
    }
    const ValueAt* value(Int prop, Int comp) const {
      return const_cast<AssayFile*>(this)->value(prop, comp);
    }
    bool any_line = false;
    std::map<std::string, Place> unknown_properties;  // name as written -> header
  };

  Listener(const CaseFiles& files, const CaseModel& host, std::vector<Finding>& findings)
      : files_(files), findings_(findings) {
    for (const Component& c : host.components) comp_ids_.push_back(c.id);
    prop_names_ = {"MOLW", "SPGR", "VPCT"};
    for (const std::string& p : host.properties) prop_names_.push_back(upper(p));
  }

  std::map<std::pair<ConfigSetting, Int>, Setting> settings;  // the last line of each
  std::vector<std::pair<Int, Setting>> crude_names;           // every CRUDE NAME line
  // Every CRUDE n IN BLEND and CRUDE n FLOW RATE line, in file order.
  std::vector<std::tuple<ConfigSetting, Int, Setting>> entry_lines;
  std::map<std::string, AssayFile> assays;  // by file as configured
  std::set<std::string> missing_assays;     // as configured

  const Setting* setting(ConfigSetting s, Int index = 0) const {
    auto it = settings.find({s, index});
    return it == settings.end() ? nullptr : &it->second;
  }

  // Ends a pending finding about lost lines.
  void finish() { flush(); }

  // ---- configuration ----
  void config_setting(const ReadPlace& at, ConfigSetting s, Int index, std::string_view value,
                      std::string_view taken) override {
    Setting set{place(at), std::string(value), std::string(taken)};
    if (s == ConfigSetting::crude_name) crude_names.emplace_back(index, set);
    if (s == ConfigSetting::crude_in_blend || s == ConfigSetting::crude_flow_rate)
      entry_lines.emplace_back(s, index, set);
    if (s == ConfigSetting::assay_format) sectioned_ = upper(trim(taken)) == "PRJ";
    settings[{s, index}] = std::move(set);
  }

  void config_problem(const ReadPlace& at, ConfigProblem problem, std::string_view text) override {
    const Place p = place(at);
    const std::string t(text);
    switch (problem) {
      case ConfigProblem::unknown_keywords:
        add(p, Severity::error, "C001",
            "keyword line '" + t + "' matches no keyword: the configuration fails",
            keyword_suggestion(t));
        break;
      case ConfigProblem::crude_index_range:
        add(p, Severity::error, "C002",
            "crude-list entry '" + t + "' is outside 1.." + std::to_string(rtx::kMaxCruds) +
                ": the line is not taken",
            "number the crude list from 1");
        break;
      case ConfigProblem::blend_index_range:
        add(p, Severity::error, "C003",
            "blend entry " + t + " is outside 1.." + std::to_string(rtx::kMaxBlend) +
                ": the configuration fails",
            "number the blend entries from 1 to " + std::to_string(rtx::kMaxBlend));
        break;
      case ConfigProblem::not_a_number:
        add(p, Severity::error, "C004", "flow '" + t + "' is not a number: the configuration fails",
            t.find(',') != std::string::npos ? "write the number with a decimal point, not a comma"
                                             : "write a number, e.g. 25.0");
        break;
      case ConfigProblem::name_too_long:
        add(p, Severity::error, "C005",
            "crude name '" + t + "' has " + std::to_string(t.size()) +
                " characters, more than 20: the configuration stops here",
            "shorten the name to 20 characters");
        break;
      case ConfigProblem::name_refused:
        add(p, Severity::error, "C015", "the name list refused crude name '" + t + "'",
            "shorten the name to 20 characters");
        break;
      case ConfigProblem::rule_words:
      case ConfigProblem::rule_property:
      case ConfigProblem::rule_basis:
      case ConfigProblem::rule_index:
      case ConfigProblem::rule_twice:
        blending_rule_problem(p, problem, t);
        break;
    }
  }

  // A BLEND BASIS or BLEND INDEX line the reader refused (C021).
  void blending_rule_problem(const Place& p, ConfigProblem problem, const std::string& t) {
    const char* fails = ": the configuration fails";
    switch (problem) {
      case ConfigProblem::rule_property: {
        const std::vector<std::string> host_props(prop_names_.begin() + 3, prop_names_.end());
        std::optional<std::string> near = nearest_name(upper(t), host_props);
        // A name written out in full ('VISCOSITY') or cut short ('SULF')
        // is nearest to the property it begins or that begins it.
        for (const std::string& name : host_props) {
          const std::string word = upper(t);
          if (near || name.empty() || word.empty()) break;
          if (word.starts_with(name) || name.starts_with(word)) near = name;
        }
        add(p, Severity::error, "C021",
            "blending rule for '" + t + "', which is not a host petroleum property" + fails,
            near ? "write '" + *near + "'" : "name a property of host.json");
        break;
      }
      case ConfigProblem::rule_basis:
        add(p, Severity::error, "C021",
            "blend basis '" + t + "' is not MASS, VOLUME or MOLE" + fails,
            "write MASS, VOLUME or MOLE");
        break;
      case ConfigProblem::rule_index: {
        const std::optional<std::string> near =
            nearest_name(upper(t), {"LINEAR", "REFUTAS", "POUR", "FLASH", "RVP"});
        add(p, Severity::error, "C021", "blending index '" + t + "' is not known" + fails,
            near ? "write '" + *near + "'" : "write LINEAR, REFUTAS, POUR, FLASH or RVP");
        break;
      }
      case ConfigProblem::rule_twice:
        add(p, Severity::error, "C021",
            "property '" + t + "' is given this kind of rule a second time" + fails,
            "keep one BLEND BASIS and one BLEND INDEX line for each property");
        break;
      default:
        add(p, Severity::error, "C021",
            "blending rule '" + t + "' is not a property name and one word" + fails,
            "write e.g. 'BLEND INDEX = VISC REFUTAS'");
        break;
    }
  }

  // The keyword reader refuses a line longer than 80 characters or holding
  // a control character other than a tab; which lines of the range those
  // are is read from the file.
  void config_lines_refused(std::string_view file, Int first, Int last, Int count) override {
    const std::string path = files_.path(file);
    std::vector<std::string> lines = file_lines(files_.absolute(path));
    std::size_t found = 0;
    for (Int n = first; n <= last && n >= 1 && static_cast<std::size_t>(n) <= lines.size(); ++n) {
      std::string line = lines[static_cast<std::size_t>(n - 1)];
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string why;
      std::size_t column = 0;
      for (std::size_t i = 0; i < line.size() && why.empty(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if ((c < 32 && c != '\t') || c == 127) {
          why = c == 0 ? "holds a NUL byte" : "holds a control character";
          column = i + 1;
        }
      }
      if (why.empty() && line.size() > 80) {
        why = "is " + std::to_string(line.size()) + " characters long, more than 80";
        column = 81;
      }
      if (why.empty()) continue;
      ++found;
      add({path, static_cast<int>(n), static_cast<int>(column)}, Severity::error, "C006",
          "line " + why + ": the keyword reader skips it and the configuration fails",
          "keep configuration lines within 80 characters of printable text");
    }
    if (found == 0 && count > 0)
      add({path, static_cast<int>(first), 0}, Severity::error, "C006",
          plural(static_cast<std::size_t>(count), "line", "lines") + " from line " +
              std::to_string(first) + " on cannot be read: the configuration fails",
          "keep configuration lines within 80 characters of printable text");
  }

  // ---- assay files ----
  void assay_not_found(std::string_view file, Int /*slot*/) override {
    missing_assays.insert(std::string(file));
  }

  // A file read again for a second blend entry tells nothing new.
  void assay_begun(std::string_view file, Int /*slot*/) override {
    flush();
    quiet_ = false;
    repeat_ = !read_files_.insert(std::string(file)).second;
  }

  void assay_line_skipped(const ReadPlace& at, AssaySkip why, std::string_view text) override {
    if (repeat_) return;
    AssayFile& f = file_of(at);
    f.any_line = true;
    const Place p = place(at);
    if (why == AssaySkip::unreadable) {
      flush();
      add(p, Severity::error, "A016",
          "line holds a NUL byte and cannot be read (inside a table it ends the table)",
          "remove the NUL byte (a binary or damaged file?)");
      return;
    }
    const std::string t = trim_right_copy(text);
    if (why == AssaySkip::ended) {
      flush();
      if (t.empty()) return;  // the blank line that ends a table or block
      if (!sectioned_ && t.rfind("**** PROPERTY (", 0) == 0) {
        pending_ = Pending{{p.file, p.line, p.column, Severity::error, "A018",
                            "table header directly after the last line of a table: the reader "
                            "takes it as the end of that table and skips this table",
                            "put a blank line before the header"},
                           0,
                           "data lines"};
        return;
      }
      if (looks_like_data(t)) {
        pending_ = Pending{misaligned(p, t, "the table ends here"), 0, "following data lines"};
        if (sectioned_) {
          pending_->finding.message = misaligned_sectioned(t) + ": the block ends here";
          pending_->finding.hint = "start the id in column 2";
        }
      }
      return;
    }
    // Passed over while looking for a header or a title.
    // The loss of a line off its columns runs on over blank and other
    // lines until the reader takes a line again.
    const bool data = looks_like_data(t) || looks_like_header(t);
    if (!data) {
      quiet_ = false;
      return;
    }
    if (pending_ && !looks_like_header(t)) {
      ++pending_->lost;
      return;
    }
    flush();
    if (quiet_) return;  // the data lines of a table already reported
    if (looks_like_header(t)) {
      pending_ = Pending{{p.file, p.line, p.column, Severity::error, "A001",
                          sectioned_ ? "header line is not at its columns ('COMPONENT' must start "
                                       "in column 2): the header and its block are skipped"
                                     : "table header does not match '**** PROPERTY (' in columns "
                                       "1-15: the header and its table are skipped",
                          sectioned_ ? "start 'COMPONENT' in column 2"
                                     : "write the header as '**** PROPERTY (NAME)' from column 1"},
                         0,
                         "data lines"};
      return;
    }
    pending_ =
        Pending{misaligned(p, t, "the reader is not in a table here"), 0, "following data lines"};
    if (sectioned_) {
      Finding& f = pending_->finding;
      f.column = static_cast<int>(t.find_first_not_of(' ')) + 1;
      const bool aligned =
          t.size() > 1 && t[0] == ' ' && t[1] != ' ' && t.find('\t') == std::string::npos;
      f.message = aligned ? "data line outside any block the reader reads (a section given twice, "
                            "or its header or title not found): it is not read"
                          : misaligned_sectioned(t) + ": the reader is not in a block here";
      f.hint = aligned ? "give each section once, in order, with its title and header"
                       : "start the id in column 2";
    }
  }

  void assay_property_unknown(const ReadPlace& at, std::string_view name) override {
    if (repeat_) return;
    flush();
    quiet_ = true;
    AssayFile& f = file_of(at);
    f.any_line = true;
    const Place p = place(at);
    const std::string n(name);
    f.unknown_properties.emplace(upper(trim(n)), p);
    if (trim(n).empty()) {
      add(p, Severity::warning, "A003",
          "property header without a closing ')': its table is not read",
          "write the header as '**** PROPERTY (NAME)'");
      return;
    }
    add(p, Severity::warning, "A003",
        "property '" + trim(n) + "' is not a property of the host: its values are not read",
        suggestion(trim(n), prop_names_));
  }

  void assay_component_unknown(const ReadPlace& at, std::string_view field) override {
    if (repeat_) return;
    flush();
    AssayFile& f = file_of(at);
    f.any_line = true;
    const Place p = place(at);
    const std::string raw(field);
    const std::string id = trim(raw);
    if (raw.find('\t') != std::string::npos) {
      add(p, Severity::error, "A001",
          "component field '" + tabs_as_blanks(raw) +
              "' holds a tab: the reader counts columns, a tab is one; the line's values are "
              "dropped",
          "replace each tab with blanks so the columns line up");
      return;
    }
    const std::size_t second = raw.find_first_not_of(' ', raw.find(' '));
    if (!sectioned_ && !raw.empty() && raw[0] != ' ' && second != std::string::npos &&
        std::find(comp_ids_.begin(), comp_ids_.end(), first_token(raw)) != comp_ids_.end()) {
      // The id is in place; the value begins inside the id's field.
      add({p.file, p.line, p.column + static_cast<int>(second)}, Severity::error, "A001",
          "the value after component id '" + first_token(raw) + "' starts in column " +
              std::to_string(p.column + static_cast<int>(second)) +
              ", inside the id's field (columns 11-18): the line's values are dropped",
          "the value must start at column 19: put " +
              std::to_string(19 - p.column - static_cast<int>(first_token(raw).size())) +
              " or more blanks after the id");
      return;
    }
    if (std::find(comp_ids_.begin(), comp_ids_.end(), first_token(raw)) != comp_ids_.end()) {
      add(p, Severity::error, "A001",
          "component id '" + first_token(raw) + "' is not at its columns (" +
              (sectioned_ ? "2-9" : "11-18") + "): the line's values are dropped",
          "move the id to start in column " + std::string(sectioned_ ? "2" : "11"));
      return;
    }
    add(p, Severity::error, "A002",
        "component '" + id + "' is not a component of the host: the line's values are dropped",
        suggestion(id, comp_ids_));
  }

  void assay_value_unread(const ReadPlace& at, std::string_view field) override {
    if (repeat_) return;
    flush();
    file_of(at).any_line = true;
    Place p = place(at);
    p.column += static_cast<int>(leading_blanks(field));
    const std::string t = first_token(field);
    add(p, Severity::error, "A004", "value '" + t + "' is not a number: nothing is stored for it",
        comma_decimal(t) ? "write the number with a decimal point, not a comma"
                         : "write a number, e.g. 0.500");
  }

  // Runs for every value the readers store: no text is copied unless the
  // value gives a finding.
  void assay_value(const ReadPlace& at, Int comp, Int prop, double value,
                   std::string_view field) override {
    if (repeat_) return;
    if (pending_) flush();
    quiet_ = false;
    AssayFile& f = file_of(at);
    f.any_line = true;
    if (comp == 0 || prop == 0) return;
    const std::size_t lead = leading_blanks(field);
    const bool comma = holds_comma(field);
    const std::string_view t = comma ? first_word(field.substr(lead)) : std::string_view();
    const int line = static_cast<int>(at.line);
    const int column = static_cast<int>(at.column) + static_cast<int>(lead);
    if (comma && comma_decimal(std::string(t))) {
      add({place(at).file, line, column}, Severity::error, "A005",
          "value '" + std::string(t) + "' is read as " + number_text(value) +
              ": a comma ends a number",
          "write the number with a decimal point: " + dotted(std::string(t)));
    }
    if (sectioned_ && value >= kMissingMark) return;  // missing data, not stored
    ValueAt* kept = f.value(prop, comp);
    if (kept == nullptr) return;
    if (kept->line != 0) {
      add({place(at).file, line, column}, Severity::warning, "A006",
          "component " + comp_ids_[static_cast<std::size_t>(comp - 1)] + " is given twice for " +
              prop_names_[static_cast<std::size_t>(prop - 1)] +
              (kept->line == line ? " (also in column " + std::to_string(kept->column) + ")"
                                  : " (also on line " + std::to_string(kept->line) + ")") +
              ": the run keeps this value, " + number_text(value),
          "remove one of the two lines");
    }
    *kept = ValueAt{line, column};
  }

 private:
  struct Pending {
    Finding finding;
    std::size_t lost = 0;
    const char* what = "";
  };

  // Both run for every value the readers read: the file's path is looked
  // up once per file name.
  Place place(const ReadPlace& at) {
    if (last_path_ == nullptr || last_name_ != at.file) {
      auto it = paths_.find(at.file);
      if (it == paths_.end()) it = paths_.emplace(std::string(at.file), files_.path(at.file)).first;
      last_name_ = it->first;
      last_path_ = &it->second;
    }
    return {*last_path_, static_cast<int>(at.line), static_cast<int>(at.column)};
  }

  AssayFile& file_of(const ReadPlace& at) {
    // The reader names its file by one view while it reads it.
    if (current_ != nullptr && at.file.data() == current_view_.data() &&
        at.file.size() == current_view_.size())
      return *current_;
    current_view_ = at.file;
    if (current_ == nullptr || current_name_ != at.file) {
      current_name_ = std::string(at.file);
      current_ = &assays[current_name_];
      if (current_->path.empty()) {
        current_->path = place(at).file;
        current_->ncomp = comp_ids_.size();
        current_->values.assign((prop_names_.size() + 1) * (comp_ids_.size() + 1), ValueAt{});
      }
    }
    return *current_;
  }

  static std::size_t leading_blanks(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && s[n] == ' ') ++n;
    return n == s.size() ? 0 : n;
  }

  static std::string trim_right_copy(std::string_view s) {
    const std::size_t last = s.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
  }

  static std::string dotted(std::string t) {
    std::replace(t.begin(), t.end(), ',', '.');
    return t;
  }

  bool looks_like_data(const std::string& t) const {
    const std::string blanks = trim(tabs_as_blanks(t));
    if (!sectioned_) return blanks.rfind("** COMP", 0) == 0 || blanks.rfind("**COMP", 0) == 0;
    return std::find(comp_ids_.begin(), comp_ids_.end(), first_token(t)) != comp_ids_.end();
  }

  bool looks_like_header(const std::string& t) const {
    const std::string blanks = trim(tabs_as_blanks(t));
    if (!sectioned_)
      return blanks.rfind("*", 0) == 0 && blanks.find("PROPERTY") != std::string::npos;
    return blanks.rfind("COMPONENT", 0) == 0 && t.rfind(" COMPONENT", 0) != 0;
  }

  Finding misaligned(const Place& p, const std::string& t, const std::string& consequence) const {
    const std::size_t tab = t.find('\t');
    Place at = p;
    if (tab != std::string::npos) {
      at.column = static_cast<int>(tab) + 1;
      return {at.file,
              at.line,
              at.column,
              Severity::error,
              "A001",
              "data line holds a tab: the reader counts columns and a tab is one, so the line "
              "fails the column rules; " +
                  consequence,
              "replace each tab with blanks so the columns line up"};
    }
    at.column = static_cast<int>(t.find_first_not_of(' ')) + 1;
    return {at.file,
            at.line,
            at.column,
            Severity::error,
            "A001",
            "data line is off its columns ('  ** COMP ' in columns 1-10, the id in 11-18, the "
            "value from 19): " +
                consequence,
            "start '** COMP' in column 3"};
  }

  std::string misaligned_sectioned(const std::string& t) const {
    if (t.find('\t') != std::string::npos)
      return "data line holds a tab: the reader counts columns and a tab is one, so the line "
             "fails the column rules";
    return "data line is off its columns (the id in columns 2-9, nothing in column 1)";
  }

  void flush() {
    if (!pending_) return;
    Finding f = pending_->finding;
    if (pending_->lost > 0)
      f.message += "; " +
                   plural(pending_->lost, "following data line is", "following data lines are") +
                   " lost with it";
    findings_.push_back(std::move(f));
    pending_.reset();
    quiet_ = false;
  }

  void add(const Place& p, Severity s, const char* code, std::string message, std::string hint) {
    findings_.push_back({p.file, p.line, p.column, s, code, std::move(message), std::move(hint)});
  }

  const CaseFiles& files_;
  std::vector<Finding>& findings_;
  std::vector<std::string> comp_ids_, prop_names_;
  std::map<std::string, std::string, std::less<>> paths_;  // file as named -> as shown
  std::string_view last_name_;                             // in paths_
  const std::string* last_path_ = nullptr;
  AssayFile* current_ = nullptr;  // the file of the last call
  std::string current_name_;
  std::string_view current_view_;  // as that call named it
  bool sectioned_ = false;
  bool repeat_ = false;  // the file is read for a second entry
  std::set<std::string> read_files_;
  bool quiet_ = false;  // inside a table whose property is unknown (already reported)
  std::optional<Pending> pending_;
};

// ---- the rules over what was read ------------------------------------------

class Rules {
 public:
  Rules(const fs::path& dir, const CaseFiles& files, const CaseModel& host, const CaseData& data,
        const Listener& heard, std::vector<Finding>& findings)
      : dir_(dir), files_(files), host_(host), data_(data), heard_(heard), findings_(findings) {
    host_path_ = (dir / "host.json").string();
    host_text_ = read_text(host_path_);
  }

  void run() {
    outputs();
    host_order();
    if (!data_.config_found) {
      add({dir_.string(), 0, 0}, Severity::warning, "C017",
          "no configuration file (assaycfg.ini or blendcfg.ini): a run only lists the "
          "properties",
          "write the crude list and the blend into assaycfg.ini and blendcfg.ini");
      return;
    }
    byte_order_marks();
    crude_list();
    flows();
    blend_entries();
    script_settings();
    blending_rules();
    for (const CrudeData& c : data_.crudes)
      if (c.read_ok) crude_values(c);
    across_crudes();
  }

 private:
  static std::string read_text(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return {};
    std::string text;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
  }

  Place config_file_place() const {
    for (const char* name : {"blendcfg.ini", "assaycfg.ini"}) {
      const std::string p = files_.path(name);
      std::error_code ec;
      if (fs::is_regular_file(files_.absolute(p), ec)) return {p, 0, 0};
    }
    return {files_.path("assaycfg.ini"), 0, 0};
  }

  void add(const Place& p, Severity s, const char* code, std::string message, std::string hint) {
    findings_.push_back({p.file, p.line, p.column, s, code, std::move(message), std::move(hint)});
  }

  // What the run writes must find room in the folder.
  void outputs() {
    if (const std::string why = folder_takes_no_file(fs::absolute(dir_).string()); !why.empty()) {
      add({dir_.string(), 0, 0}, Severity::error, "C022",
          "the case folder takes no new file (" + why + "): a run could write none of its outputs",
          "make the folder writable, or run a copy of the case");
      return;
    }
    for (const char* name : kRunOutputs) {
      std::error_code ec;
      if (!fs::is_directory(dir_ / name, ec)) continue;
      add({(dir_ / name).string(), 0, 0}, Severity::error, "C022",
          std::string(name) + " is a folder: a run cannot write its " + name,
          "move the folder out of the case");
    }
  }

  // The update writes the blend into the components after the conventional
  // ones, counted from the end of the conventional count.
  void host_order() {
    std::size_t conventional = 0;
    for (const Component& c : host_.components) conventional += c.pseudo ? 0 : 1;
    for (std::size_t i = conventional; i < host_.components.size(); ++i) {
      if (host_.components[i].pseudo) continue;
      const Component& c = host_.components[i];
      add(host_json_place(host_path_, host_text_, "components", c.id), Severity::error, "H001",
          "conventional component '" + c.id +
              "' comes after a pseudocomponent: the update writes the blended pseudocomponent "
              "values into components " +
              std::to_string(conventional + 1) + ".." + std::to_string(host_.components.size()) +
              ", over '" + c.id + "'",
          "list every conventional component before the pseudocomponents");
      return;
    }
  }

  Int crude_index(const std::string& name) const {
    for (const auto& [index, set] : heard_.crude_names)
      if (normal_name(set.taken) == normal_name(name)) return index;
    return 0;
  }

  void crude_list() {
    std::map<std::string, std::pair<Int, const Listener::Setting*>> first;
    std::set<Int> seen_index;
    // The last line of each entry is the entry's name.
    std::map<Int, const Listener::Setting*> last;
    for (const auto& [index, set] : heard_.crude_names) last[index] = &set;
    for (const auto& [index, set] : last) {
      const std::string key = normal_name(set->taken);
      if (key.empty()) continue;
      auto [it, fresh] = first.emplace(key, std::make_pair(index, set));
      if (fresh) continue;
      const Listener::Setting* file = heard_.setting(ConfigSetting::crude_file, it->second.first);
      add(set->at, Severity::warning, "C009",
          "crude '" + set->taken + "' is listed twice (entries " +
              std::to_string(it->second.first) + " and " + std::to_string(index) +
              "): a blend entry naming it takes entry " + std::to_string(it->second.first) +
              (file ? " (file " + file->taken + ")" : ""),
          "give each crude of the list a name of its own");
    }
  }

  // A flow with a decimal comma is read up to the comma.
  void flows() {
    for (const auto& [key, set] : heard_.settings) {
      if (key.first != ConfigSetting::crude_flow_rate && key.first != ConfigSetting::total_flow)
        continue;
      const std::string t = first_token(set.value);
      if (!comma_decimal(t)) continue;
      const std::string read = t.substr(0, t.find(','));
      std::string dotted = t;
      std::replace(dotted.begin(), dotted.end(), ',', '.');
      std::string plain = t;
      std::erase(plain, ',');
      add(set.at, Severity::error, "C018",
          "flow '" + t + "' is read as " + number_text(std::strtod(read.c_str(), nullptr)) +
              ": a comma ends a number",
          thousands_separated(t) ? "write the number without separators: " + plain +
                                       " (if the comma is a decimal one, a point in its place)"
                                 : "write the number with a decimal point: " + dotted);
    }
    for (const auto& [key, set] : heard_.settings) {
      if (key.first == ConfigSetting::crude_flow_rate) flow_value(key.second, set);
    }
    entries_given_twice();
  }

  // 4,000 and 12,500,000: groups of three digits after the first comma.
  static bool thousands_separated(const std::string& t) {
    auto digit = [&](std::size_t k) { return std::isdigit(static_cast<unsigned char>(t[k])); };
    const std::size_t comma = t.find(',');
    if (comma == std::string::npos || comma == 0 || comma > 3) return false;
    for (std::size_t k = 0; k < comma; ++k)
      if (!digit(k)) return false;
    for (std::size_t at = comma; at < t.size(); at += 4) {
      if (t[at] != ',' || at + 4 > t.size()) return false;
      for (std::size_t k = at + 1; k < at + 4; ++k)
        if (!digit(k)) return false;
    }
    return true;
  }

  // A flow the reader takes but that the user did not mean: below 0 (the
  // entry leaves the blend), more after the number (read up to it), or so
  // large that the blend's sums overflow.
  void flow_value(Int entry, const Listener::Setting& set) {
    const std::string t = first_token(set.value);
    char* end = nullptr;
    const double flow = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || comma_decimal(t)) return;  // C004 or C018
    const std::string k = std::to_string(entry);
    if (flow < 0.0) {
      add(set.at, Severity::error, "C023",
          "flow " + number_text(flow) + " of blend entry " + k +
              " is below 0: the entry leaves the blend without a word",
          "give the entry a flow above 0 (0 leaves it out)");
    }
    const std::string value = trim(set.value);
    const std::string rest = trim(value.substr(std::min(value.size(), t.size())));
    if (!rest.empty() && rest.front() != '!') {
      const bool digits = std::isdigit(static_cast<unsigned char>(rest.front()));
      std::string joined = t + rest;
      std::erase(joined, ' ');
      add({set.at.file, set.at.line, set.at.column + static_cast<int>(t.size()) + 1},
          Severity::error, "C024",
          "flow '" + value + "' is read as " + number_text(flow) + ": the reader takes '" + t +
              "' and passes over '" + rest + "'",
          digits ? "write the number without blanks: " + joined
                 : "write the number alone (a flow has no unit here: only the ratio of the "
                   "entries' flows counts)");
    }
    if (std::fabs(flow) > kLargestFlow) {
      add(set.at, Severity::error, "C026",
          "flow " + number_text(flow) + " of blend entry " + k + " is above " +
              number_text(kLargestFlow) +
              ": the blend's sums (flow times volume percent, SG and their totals) overflow",
          "give flows of a usual size, e.g. shares of 100: only their ratio counts");
    }
  }

  // A CRUDE n IN BLEND or CRUDE n FLOW RATE line of an entry that an
  // earlier line set already: the later line replaces the earlier.
  void entries_given_twice() {
    std::map<std::pair<ConfigSetting, Int>, const Listener::Setting*> first;
    for (const auto& [what, entry, set] : heard_.entry_lines) {
      const auto [it, fresh] = first.emplace(std::make_pair(what, entry), &set);
      if (fresh) continue;
      const Listener::Setting& was = *it->second;
      const std::string k = std::to_string(entry);
      const std::string where = was.at.file == set.at.file
                                    ? "line " + std::to_string(was.at.line)
                                    : was.at.file + ":" + std::to_string(was.at.line);
      if (what == ConfigSetting::crude_in_blend) {
        add(set.at, Severity::error, "C025",
            "blend entry " + k + " is named a second time (first on " + where + "): '" + set.taken +
                "' replaces '" + was.taken + "', which leaves the blend",
            "give each crude of the blend its own entry number");
      } else {
        add(set.at, Severity::error, "C025",
            "blend entry " + k + " is given a flow a second time (first on " + where +
                "): the run takes " + trim(set.value) + ", not " + trim(was.value),
            "give each crude of the blend its own entry number");
      }
      it->second = &set;
    }
  }

  std::vector<std::string> crude_list_names() const {
    std::vector<std::string> names;
    for (const auto& [index, set] : heard_.crude_names) names.push_back(set.taken);
    return names;
  }

  void blend_entries() {
    if (data_.crudes.empty()) {
      add(config_file_place(), Severity::error, "C016",
          "no blend entry has a flow above 0: nothing is blended",
          "give the blend entries flows, e.g. CRUDE 1 FLOW RATE = 50");
      return;
    }
    for (const CrudeData& c : data_.crudes) {
      const Int k = c.entry;
      const Listener::Setting* named = heard_.setting(ConfigSetting::crude_in_blend, k);
      if (named == nullptr) {
        const Listener::Setting* flow = heard_.setting(ConfigSetting::crude_flow_rate, k);
        const Place at = flow ? flow->at : config_file_place();
        const std::string line = "CRUDE " + std::to_string(k) + " IN BLEND";
        if (c.read_ok) {
          // Both lists start with the same filler name, so an entry without
          // a name takes the first crude-list entry without one.
          add(at, Severity::warning, "C019",
              "blend entry " + std::to_string(k) + " has no " + line +
                  " line: it takes crude-list entry " + std::to_string(c.list_entry) +
                  ", which has no CRUDE NAME line either",
              "name the entry's crude: " + line + " = name");
        } else {
          add(at, Severity::error, "C007",
              "blend entry " + std::to_string(k) + " has a flow but no " + line +
                  " line: the blend fails",
              "name the entry's crude: " + line + " = name");
        }
        continue;
      }
      if (c.list_entry == 0) {
        std::string hint = "add the crude to the crude list (CRUDE NAME n, CRUDE FILE n)";
        if (const std::optional<std::string> near =
                nearest_name(normal_name(named->taken), crude_list_names())) {
          hint = "did you mean '" + *near + "' (crude " + std::to_string(crude_index(*near)) +
                 " of the list)?";
        }
        add(named->at, Severity::error, "C007",
            "blend entry " + std::to_string(k) + " names crude '" + named->taken +
                "', which is not in the crude list: the blend fails",
            hint);
        continue;
      }
      if (heard_.missing_assays.count(c.file) == 0 && c.read_ok) continue;
      const Int index = c.list_entry;
      const Listener::Setting* file = heard_.setting(ConfigSetting::crude_file, index);
      if (file == nullptr || c.file.empty()) {
        const Listener::Setting* name = heard_.setting(ConfigSetting::crude_name, index);
        add(name ? name->at : config_file_place(), Severity::error, "C008",
            "crude " + crude_label(c) + " (blend entry " + std::to_string(k) +
                ") has no assay file: the blend fails",
            "add CRUDE FILE " + std::to_string(index) + " = file");
        continue;
      }
      add(file->at, Severity::error, "C008",
          "assay file '" + c.file + "' of crude " + crude_label(c) + " (blend entry " +
              std::to_string(k) +
              ") does not exist, is not a file or cannot be read: the blend fails",
          unreadable_file_hint(c.file));
    }
  }

  // What is wrong with the folder's entry of an assay file the run cannot
  // read, when there is one of that name (case aside); else the nearest
  // name. A file is never its own suggestion.
  std::string unreadable_file_hint(const std::string& file) const {
    std::vector<std::string> same;
    for (const std::string& n : files_.names()) {
      if (n == file) {
        same = {n};  // the name as the run asks for it is the one it takes
        break;
      }
      if (upper(n) == upper(file)) same.push_back(n);
    }
    if (same.empty()) return suggestion(file, files_.names());
    std::sort(same.begin(), same.end());
    const std::string name = "'" + same[0] + "'";
    if (same.size() > 1)
      return name + " and '" + same[1] + "' differ only in case, so neither is taken: keep one";
    const std::string path = files_.absolute(files_.path(same[0]));
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (fs::is_symlink(fs::symlink_status(path, ec)) && !fs::exists(st))
      return name + " is a symbolic link to nothing";
    if (fs::is_directory(st)) return name + " is a folder, not a file";
    if (!fs::is_regular_file(st)) return name + " is not a regular file";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return name + " cannot be opened: " + std::strerror(errno);
    std::fclose(f);
    return name + " could not be read";
  }

  void script_settings() {
    const Listener::Setting* basis_line = heard_.setting(ConfigSetting::comp_basis);
    const std::string basis = upper(data_.comp_basis).substr(0, 4);
    const bool writes = basis == "NONE" || basis == "WTFR" || basis == "VOLF" || basis == "MOLF";
    if (!writes) {
      const std::string what = basis_line ? "composition basis '" + data_.comp_basis + "'"
                                          : "no ASSAY BLEND COMP line: the default basis WTPCT";
      add(basis_line ? basis_line->at : config_file_place(), Severity::error, "C012",
          what + " writes no script lines: an empty newcrude.ebs replaces the previous one",
          "write ASSAY BLEND COMP = WTFR, VOLF, MOLF or NONE");
    } else {
      const std::size_t block = data_.blend_block.size(), stream = data_.blend_stream.size();
      std::string missing;
      if (basis == "NONE" && (block == 0 || stream == 0))
        missing = "both ASSAY BLEND BLOCK and ASSAY BLEND STREAM";
      if ((basis == "WTFR" || basis == "VOLF") && block == 0 && stream == 0)
        missing = "ASSAY BLEND BLOCK or ASSAY BLEND STREAM";
      if (basis == "MOLF" && block <= 1 && stream <= 1)
        missing = "ASSAY BLEND BLOCK or ASSAY BLEND STREAM (longer than one character)";
      if (!missing.empty())
        add(basis_line ? basis_line->at : config_file_place(), Severity::error, "C013",
            "composition basis " + basis + " needs " + missing +
                ": an empty newcrude.ebs replaces the previous one",
            "name the block or stream the script sets");
    }
    flow_units(basis == "NONE");
    update_target();
  }

  void flow_units(bool flows_written) {
    const Listener::Setting* line = heard_.setting(ConfigSetting::flow_units);
    // The script takes the flow only with units written exactly so.
    if (line == nullptr || line->taken == "KMOL/HR") return;
    const bool cut =
        line->value.find('/') != std::string::npos && line->taken.find('/') == std::string::npos;
    const std::string message = cut ? "flow units '" + line->value + "' are read as '" +
                                          line->taken + "': an unquoted slash ends the value"
                                    : "flow units '" + line->taken + "' are not exactly KMOL/HR";
    if (flows_written) {
      add(line->at, Severity::error, "C010", message + ": the script sets every flow to 0",
          "write TOTAL CRUDE FLOW UNITS = 'KMOL/HR'");
    } else {
      add(line->at, Severity::warning, "C011",
          message + ": a script of basis NONE would set every flow to 0",
          "write TOTAL CRUDE FLOW UNITS = 'KMOL/HR'");
    }
  }

  void update_target() {
    auto names_of = [](const auto& list) {
      std::vector<std::string> names;
      for (const auto& item : list) names.push_back(item.name);
      return names;
    };
    auto has = [](const std::vector<std::string>& names, const std::string& n) {
      return std::any_of(names.begin(), names.end(),
                         [&](const std::string& x) { return upper(x) == upper(n); });
    };
    if (!data_.blend_stream.empty()) {
      const std::vector<std::string> streams = names_of(host_.streams);
      if (!has(streams, data_.blend_stream)) {
        const Listener::Setting* line = heard_.setting(ConfigSetting::blend_stream);
        add(line ? line->at : config_file_place(), Severity::warning, "C014",
            "stream '" + data_.blend_stream + "' is not in the host: no curves are updated",
            suggestion(data_.blend_stream, streams));
      }
    } else if (!data_.blend_block.empty()) {
      const std::vector<std::string> blocks = names_of(host_.blocks);
      if (!has(blocks, data_.blend_block)) {
        const Listener::Setting* line = heard_.setting(ConfigSetting::blend_block);
        add(line ? line->at : config_file_place(), Severity::warning, "C014",
            "block '" + data_.blend_block + "' is not in the host: no curves are updated",
            suggestion(data_.blend_block, blocks));
      }
    }
  }

  // The place of a stored value, or the file when the reader left none.
  Place value_place(const CrudeData& c, Int prop, std::size_t i) const {
    auto f = heard_.assays.find(c.file);
    if (f != heard_.assays.end()) {
      const Listener::ValueAt* v = f->second.value(prop, static_cast<Int>(i + 1));
      if (v != nullptr && v->line != 0) return {f->second.path, v->line, v->column};
    }
    return {files_.path(c.file), 0, 0};
  }

  Place file_place(const CrudeData& c) const { return {files_.path(c.file), 0, 0}; }

  void crude_values(const CrudeData& c) {
    double sum = 0.0;
    for (std::size_t i = 0; i < c.vpct.size(); ++i) {
      const double v = c.vpct[i];
      if (std::isnan(v)) continue;
      sum += v;
      if (v < 0.0 || v > 100.0)
        add(value_place(c, kVpctSlot, i), Severity::error, "A007",
            "volume percent " + number_text(v) + " of " + data_.comp_ids[i] + " is outside 0..100",
            "give the component's share of the crude's volume in percent");
    }
    if (!(sum > 0.0) && !(sum < 0.0)) {
      add(file_place(c), Severity::error, "A009",
          "crude " + crude_label(c) + " gives no volume: it contributes nothing to the blend",
          no_volume_hint(c));
    } else if (std::fabs(sum - 1.0) <= kVpctSumTolerance / 100.0) {
      add(first_value_place(c, kVpctSlot), Severity::error, "A019",
          "volume percents of crude " + crude_label(c) + " sum to " + number_text(sum) +
              ": fractions, not percents, so the crude weighs a hundredth of its flow beside "
              "crudes given in percent",
          "give the volume percents (each fraction times 100)");
    } else if (std::fabs(sum - 100.0) > kVpctSumTolerance) {
      add(first_value_place(c, kVpctSlot), Severity::warning, "A008",
          "volume percents of crude " + crude_label(c) + " sum to " + number_text(sum) +
              ", not 100: each component is weighed by flow times its percent as given",
          "check the VPCT table for a missing or mistyped line");
    }
    for (std::size_t i = 0; i < c.spgr.size(); ++i) {
      const double s = c.spgr[i];
      if (std::isnan(s)) continue;
      // A pseudocomponent's SG lies in kLeastSg..kMostSg, ends included; a
      // conventional component's is above 0 and at most kMostSg.
      const bool pseudo = data_.pseudo[i];
      if (pseudo ? s >= kLeastSg && s <= kMostSg : s > 0.0 && s <= kMostSg) continue;
      std::string hint = "SPGR is the specific gravity (water = 1)";
      if (s > 5.0 && s < 100.0)
        hint = "this looks like an API gravity; as a specific gravity it is " +
               number_text(rtx::api::sg_of_api(s));
      const std::string where =
          pseudo     ? "outside " + number_text(kLeastSg) + ".." + number_text(kMostSg)
          : s <= 0.0 ? std::string("not above 0")
                     : "above " + number_text(kMostSg);
      add(value_place(c, kSpgrSlot, i), Severity::error, "A010",
          "SG " + number_text(s) + " of " + data_.comp_ids[i] + " is " + where, hint);
    }
    for (std::size_t i = 0; i < c.molw.size(); ++i) {
      if (!(c.molw[i] <= 0.0)) continue;
      add(value_place(c, kMolwSlot, i), Severity::error, "A011",
          "MW " + number_text(c.molw[i]) + " of " + data_.comp_ids[i] + " is not above 0",
          "give the molecular weight in g/mol");
    }
    physical_missing(c, c.spgr, "SPGR", "SG", "A013");
    physical_missing(c, c.molw, "MOLW", "MW", "A014");
  }

  // Why a crude gives no volume, as far as the file tells: the other form
  // of assay file than the configuration names, or its VPCT table.
  std::string no_volume_hint(const CrudeData& c) const {
    const std::string text = read_text(files_.absolute(files_.path(c.file)));
    const bool sectioned = upper(trim(data_.assay_format)) == "PRJ";
    const bool has_sections = text.find("PSEUDOCOMPONENT BREAKDOWN") != std::string::npos;
    const bool has_tables = text.find("**** PROPERTY (") != std::string::npos;
    if (!sectioned && has_sections && !has_tables)
      return "the file is in the sectioned form: add 'ASSAY DATA FORMAT = PRJ' to the "
             "configuration";
    if (sectioned && has_tables && !has_sections)
      return "the file is in the property-table form, but the configuration says "
             "'ASSAY DATA FORMAT = PRJ': remove that line";
    if (sectioned)
      return "check the PSEUDOCOMPONENT BREAKDOWN section (its title, header and columns)";
    return "check the VPCT table (its header and the columns of its lines)";
  }

  // A UTF-8 byte order mark opening a file: the readers take it as no
  // text, so it changes nothing; named because other tools may not.
  void byte_order_marks() {
    auto marked = [&](const std::string& shown) {
      std::FILE* f = std::fopen(files_.absolute(shown).c_str(), "rb");
      if (f == nullptr) return false;
      unsigned char head[3] = {0, 0, 0};
      const std::size_t n = std::fread(head, 1, 3, f);
      std::fclose(f);
      return n == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
    };
    for (const char* name : {"assaycfg.ini", "blendcfg.ini"}) {
      const std::string shown = files_.path(name);
      if (marked(shown))
        add({shown, 1, 1}, Severity::note, "C027",
            "file begins with a UTF-8 byte order mark: the keyword reader takes it as no text", "");
    }
    std::set<std::string> seen;
    for (const CrudeData& c : data_.crudes) {
      if (c.file.empty() || !seen.insert(c.file).second) continue;
      const std::string shown = files_.path(c.file);
      if (marked(shown))
        add({shown, 1, 1}, Severity::note, "A020",
            "file begins with a UTF-8 byte order mark: the assay reader takes it as no text", "");
    }
  }

  Place first_value_place(const CrudeData& c, Int prop) const {
    auto f = heard_.assays.find(c.file);
    Place best = file_place(c);
    if (f == heard_.assays.end()) return best;
    for (std::size_t i = 1; i <= f->second.ncomp; ++i) {
      const Listener::ValueAt* at = f->second.value(prop, static_cast<Int>(i));
      if (at != nullptr && at->line != 0 && (best.line == 0 || at->line < best.line))
        best = {f->second.path, at->line, at->column};
    }
    return best;
  }

  void physical_missing(const CrudeData& c, const std::vector<double>& values, const char* table,
                        const char* host_name, const char* code) {
    std::size_t missing = 0, given = 0;
    std::string example;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!std::isnan(values[i])) ++given;
      if (!(c.vpct[i] > 0.0) || !std::isnan(values[i])) continue;
      if (missing++ == 0) example = data_.comp_ids[i];
    }
    if (missing == 0) return;
    const std::string what =
        given == 0 ? "crude " + crude_label(c) + " gives no " + table + " table"
                   : "crude " + crude_label(c) + " gives no " + table + " for " +
                         plural(missing, "component", "components") + " it gives volume (" +
                         example + (missing > 1 ? ", ..." : "") + ")";
    add(file_place(c), Severity::warning, code,
        what + ": the host's " + host_name + " is used for " +
            (given == 0 ? "every component" : "each of them"),
        std::string("add the ") + table + " values to the assay");
  }

  // Properties whose names suggest a blending index (refinery practice:
  // viscosity by Refutas on mass, pour point, flash point and vapour
  // pressure by their indices on volume) but that the run blends linearly.
  void blending_rules() {
    for (const std::size_t p : rtx::api::linear_but_suggested(data_)) {
      const rtx::api::PropertyInfo& info = data_.props[p];
      const rtx::BlendIndex index =
          rtx::api::suggested_index(info.name).value_or(rtx::BlendIndex::linear);
      const std::string index_word(rtx::index_name(index));
      std::string hint = "add 'BLEND INDEX = " + info.name + " " + index_word + "'";
      if (index != rtx::BlendIndex::refutas && info.basis != rtx::api::Basis::volume)
        hint += " and 'BLEND BASIS = " + info.name + " VOLUME'";
      add(host_json_place(host_path_, host_text_, "properties", info.name), Severity::note, "C020",
          "host property '" + info.name + "' is blended linearly by " +
              rtx::api::basis_name(info.basis) + "; its name suggests the " + index_word + " index",
          hint + " to the configuration");
    }
  }

  struct Share {
    double volume_share = 0.0, mass_share = 0.0;
  };
  // Each crude's share of the blend's volume and mass at the configured
  // flows, as the whole-crude summary forms them (a missing volume percent
  // is 0, a missing SG the host's); the rest of the summary is not needed.
  std::vector<Share> shares() const {
    std::vector<Share> out(data_.crudes.size());
    double volume = 0.0, mass = 0.0;
    for (std::size_t k = 0; k < data_.crudes.size(); ++k) {
      const CrudeData& c = data_.crudes[k];
      for (std::size_t i = 0; i < data_.comp_ids.size(); ++i) {
        const double v = c.flow * (std::isnan(c.vpct[i]) ? 0.0 : c.vpct[i]) / 100.0;
        out[k].volume_share += v;
        out[k].mass_share += v * (std::isnan(c.spgr[i]) ? data_.host_sg[i] : c.spgr[i]);
      }
      volume += out[k].volume_share;
      mass += out[k].mass_share;
    }
    for (Share& s : out) {
      s.volume_share /= volume;
      s.mass_share /= mass;
    }
    return out;
  }

  void across_crudes() {
    struct {
      std::vector<Share> crudes;
    } s{shares()};
    for (std::size_t p = 0; p < data_.props.size(); ++p) {
      std::vector<std::size_t> lacking;
      std::size_t giving = 0;
      for (std::size_t k = 0; k < data_.crudes.size(); ++k) {
        const CrudeData& c = data_.crudes[k];
        if (!c.read_ok) continue;
        const bool gives = std::any_of(c.props[p].begin(), c.props[p].end(),
                                       [](double v) { return !std::isnan(v); });
        if (!gives && !(s.crudes[k].volume_share > 0.0)) continue;  // it adds nothing (A009)
        if (gives) {
          ++giving;
        } else {
          lacking.push_back(k);
        }
      }
      const std::string& name = data_.props[p].name;
      if (giving == 0) {
        if (lacking.empty()) continue;
        add(host_json_place(host_path_, host_text_, "properties", name), Severity::error, "A017",
            "no crude of the blend gives host property '" + name + "': the blend fails",
            "add a (" + name + ") table to the assays");
        continue;
      }
      for (std::size_t k : lacking) {
        const CrudeData& c = data_.crudes[k];
        std::string hint = "add a (" + name + ") table to the assay";
        auto f = heard_.assays.find(c.file);
        if (f != heard_.assays.end()) {
          std::vector<std::string> unknown;
          for (const auto& [u, at] : f->second.unknown_properties) unknown.push_back(u);
          if (const std::optional<std::string> near = nearest_name(name, unknown))
            hint = "its table is spelt '" + *near + "' (line " +
                   std::to_string(f->second.unknown_properties.at(*near).line) + "); write (" +
                   name + ")";
        }
        char share[32];
        std::snprintf(share, sizeof share, "%.1f%%", 100.0 * s.crudes[k].mass_share);
        add(file_place(c), Severity::error, "A012",
            "crude " + crude_label(c) + " gives no " + name +
                ": the blend counts it as 0 while its " + share +
                " of the blend's mass stays in the average",
            hint);
      }
    }
    for (std::size_t i = 0; i < data_.comp_ids.size(); ++i) {
      if (!data_.pseudo[i]) continue;
      const bool volume = std::any_of(data_.crudes.begin(), data_.crudes.end(),
                                      [&](const CrudeData& c) { return c.vpct[i] > 0.0; });
      if (volume) continue;
      add(host_json_place(host_path_, host_text_, "components", data_.comp_ids[i]),
          Severity::warning, "A015",
          "pseudocomponent " + data_.comp_ids[i] +
              " gets volume from no crude of the blend: its curves keep their old values",
          "check the crudes' VPCT tables, or leave the component out of the host");
    }
  }

  fs::path dir_;
  const CaseFiles& files_;
  const CaseModel& host_;
  const CaseData& data_;
  const Listener& heard_;
  std::vector<Finding>& findings_;
  std::string host_path_, host_text_;
};

// Files in the order a run reads them (configuration, assays, host), then
// by line and column.
void sort_findings(std::vector<Finding>& findings) {
  std::map<std::string, std::size_t> order;
  for (const Finding& f : findings) order.emplace(f.file, order.size());
  auto rank = [&](const Finding& f) {
    const std::string name = fs::path(f.file).filename().string();
    const int group = upper(name) == "HOST.JSON" ? 2 : (upper(name).ends_with(".INI") ? 0 : 1);
    return std::make_tuple(group, order[f.file], f.line, f.column);
  };
  std::stable_sort(findings.begin(), findings.end(),
                   [&](const Finding& a, const Finding& b) { return rank(a) < rank(b); });
}

}  // namespace

CheckResult check_case(const fs::path& case_dir) {
  CheckResult result;
  CaseModel host;
  if (!load_host_json((case_dir / "host.json").string(), host, result.error)) {
    result.loaded = false;
    return result;
  }
  const CaseFiles files(case_dir);
  Listener heard(files, host, result.findings);
  rtx::api::Result<rtx::api::CaseData> read = rtx::api::read_case(case_dir, &heard);
  heard.finish();
  // Findings of a case read without memory would be false: the command
  // ends as out of memory.
  if (read.status() == rtx::api::Status::out_of_memory) throw std::bad_alloc();
  if (!read) {
    result.loaded = false;
    result.error = read.message();
    return result;
  }
  Rules(case_dir, files, host, *read, heard, result.findings).run();
  sort_findings(result.findings);
  result.data = std::make_shared<const rtx::api::CaseData>(std::move(read).value());
  return result;
}

const char* severity_name(Severity s) {
  switch (s) {
    case Severity::error:
      return "error";
    case Severity::warning:
      return "warning";
    case Severity::note:
      break;
  }
  return "note";
}

std::size_t error_count(const CheckResult& result) {
  return static_cast<std::size_t>(
      std::count_if(result.findings.begin(), result.findings.end(),
                    [](const Finding& f) { return f.severity == Severity::error; }));
}

}  // namespace hostsim::check
