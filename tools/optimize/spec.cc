#include "spec.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "api/free_form.h"
#include "keyword_line.h"
#include "line_reader.h"
#include "tool_support.h"

namespace hostsim::optimize {
namespace {

// One item of a value field: its text (without quotes) and where it stands.
struct Item {
  std::string_view text;
  std::size_t begin = 0;  // offset in the value of its first character (a quote included)
  std::size_t end = 0;    // offset just after it (its closing quote included)
  bool found = false;
};

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The item of `value` that starts at or after `from`; one comma between
// items is a separator, as in the configuration's lists.
Item next_item(std::string_view value, std::size_t from) {
  std::size_t i = from;
  while (i < value.size() && is_blank(value[i])) ++i;
  if (i < value.size() && value[i] == ',' && from > 0) {
    ++i;
    while (i < value.size() && is_blank(value[i])) ++i;
  }
  Item item;
  if (i >= value.size()) return item;
  const rtx::TextRead read = rtx::read_text(value.substr(i));
  if (read.err != rtx::ItemError::ok) {
    // A comma or slash where an item should start: an item of its own, so
    // that the message can show it.
    item = {value.substr(i, 1), i, i + 1, true};
    return item;
  }
  const std::size_t text_begin = static_cast<std::size_t>(read.text.data() - value.data());
  std::size_t end = text_begin + read.text.size();
  const bool quoted = value[i] == '\'' || value[i] == '"';
  if (quoted && end < value.size()) ++end;  // the closing quote
  item = {read.text, i, end, true};
  return item;
}

enum class Keyword {
  total_flow,
  objective,
  crude_price,
  crude_bound,
  limit,
  cut_limit,
  unknown,
};

struct KeywordMatch {
  Keyword keyword = Keyword::unknown;
  BoundKind bound = BoundKind::min_flow;
};

bool is_min(const std::string& w) {
  return w == "MIN" || w == "MINI";
}
bool is_max(const std::string& w) {
  return w == "MAX" || w == "MAXI";
}

KeywordMatch match_keyword(std::string_view field) {
  std::string w[5];
  for (std::size_t i = 0; i < 5; ++i) w[i] = keyword_word(field, i);
  KeywordMatch m;
  auto words_are = [&](std::initializer_list<const char*> expected) {
    std::size_t i = 0;
    for (const char* e : expected) {
      if (w[i++] != e) return false;
    }
    return w[i].empty();
  };
  if (words_are({"TOTA", "FLOW"})) {
    m.keyword = Keyword::total_flow;
  } else if (words_are({"OBJE"})) {
    m.keyword = Keyword::objective;
  } else if (words_are({"CRUD", "PRIC"})) {
    m.keyword = Keyword::crude_price;
  } else if (w[0] == "CRUD" && (is_min(w[1]) || is_max(w[1])) &&
             (w[2] == "FLOW" || w[2] == "SHAR") && w[3].empty()) {
    m.keyword = Keyword::crude_bound;
    const bool share = w[2] == "SHAR";
    m.bound = is_min(w[1]) ? (share ? BoundKind::min_share : BoundKind::min_flow)
                           : (share ? BoundKind::max_share : BoundKind::max_flow);
  } else if (words_are({"LIMI"})) {
    m.keyword = Keyword::limit;
  } else if (words_are({"CUT", "LIMI"})) {
    m.keyword = Keyword::cut_limit;
  }
  return m;
}

// A flood of bad lines gives this many diagnostics, then one that says the
// rest of the file is not read.
constexpr std::size_t kMostDiagnostics = 50;

class SpecParser {
 public:
  explicit SpecParser(const std::string& file) : file_(file) { spec_.file = file; }

  // One line: its first kKeptBytes (`raw`) and its whole length. False
  // once the parser has given as many diagnostics as it gives.
  bool line(int number, std::string_view raw, std::size_t whole);
  // A finding about a whole line; false once there are as many as the parser gives.
  bool error_at_line(int number, const std::string& code, const std::string& message) {
    diagnostics_.push_back({file_, number, 1, code, message});
    return diagnostics_.size() < kMostDiagnostics;
  }
  SpecRead finish();

 private:
  void error(std::size_t column, const std::string& code, const std::string& message) {
    diagnostics_.push_back({file_, line_, static_cast<int>(column), code, message});
  }
  // Column (1-based) of offset `at` of the value field.
  std::size_t col(std::size_t at) const { return value_column_ + at; }

  // Reads a number item; false (with a finding) when it is not one.
  bool number(const Item& item, const char* what, double& out);
  // True when nothing follows offset `from` of the value; a finding otherwise.
  bool nothing_after(std::size_t from);
  bool first_time(SourcePos& seen, const char* what);

  void total_flow();
  void objective();
  void crude_price();
  void crude_bound(BoundKind kind);
  void limit(bool cut);

  std::string file_;
  std::string line_text_;  // the line being read, without its comment
  Spec spec_;
  std::vector<Diagnostic> diagnostics_;
  int line_ = 0;
  std::string_view value_;
  std::size_t value_column_ = 0;
  std::size_t keyword_column_ = 1;
};

bool SpecParser::number(const Item& item, const char* what, double& out) {
  if (!item.found) {
    error(col(value_.size()), "spec-missing-value", std::string("expected ") + what);
    return false;
  }
  const rtx::NumberRead n = rtx::read_number(value_.substr(item.begin, item.end - item.begin));
  if (n.err == rtx::ItemError::ok && !(value_[item.begin] == '\'' || value_[item.begin] == '"')) {
    out = n.value;
    return true;
  }
  std::string message = "'" + std::string(item.text) + "' is not a number (expected " + what + ")";
  if (n.err == rtx::ItemError::out_of_range) {
    message = "'" + std::string(item.text) + "' is out of range (expected " + what + ")";
  }
  // A comma decimal reads as two items: say so.
  if (item.end < value_.size() && value_[item.end] == ',') {
    message += "; a comma is not a decimal point";
  }
  error(col(item.begin),
        n.err == rtx::ItemError::out_of_range ? "spec-out-of-range" : "spec-not-a-number", message);
  return false;
}

bool SpecParser::nothing_after(std::size_t from) {
  std::size_t i = from;
  while (i < value_.size() && is_blank(value_[i])) ++i;
  if (i >= value_.size()) return true;
  if (value_[i] == ',' && i > 0 && std::isdigit(static_cast<unsigned char>(value_[i - 1])) &&
      i + 1 < value_.size() && std::isdigit(static_cast<unsigned char>(value_[i + 1]))) {
    error(col(i), "spec-extra-text",
          "unexpected ',' after the value; a comma is not a decimal point");
    return false;
  }
  error(col(i), "spec-extra-text",
        "unexpected '" + std::string(value_.substr(i)) + "' after the value");
  return false;
}

bool SpecParser::first_time(SourcePos& seen, const char* what) {
  if (seen.line == 0) {
    seen = {line_, static_cast<int>(value_column_)};
    return true;
  }
  error(keyword_column_, "spec-duplicate",
        std::string(what) + " is given twice (first on line " + std::to_string(seen.line) + ")");
  return false;
}

void SpecParser::total_flow() {
  Item item = next_item(value_, 0);
  double v = 0.0;
  if (!number(item, "the total flow", v) || !nothing_after(item.end)) return;
  if (!(v > 0.0)) {
    error(col(item.begin), "spec-bad-flow", "the total flow must be above 0");
    return;
  }
  if (first_time(spec_.total_pos, "TOTAL FLOW")) spec_.total_flow = v;
}

void SpecParser::objective() {
  Item kind = next_item(value_, 0);
  std::string word = kind.found ? keyword_word(kind.text, 0) : "";
  if (word == "COST" || word == "LOWE" || word == "MINI") {
    // COST, LOWEST COST, MINIMUM COST
    Item rest = next_item(value_, kind.end);
    if (word != "COST") {
      if (!rest.found || keyword_word(rest.text, 0) != "COST") {
        error(col(kind.begin), "spec-bad-objective",
              "expected COST or MOST followed by a crude name");
        return;
      }
      rest = next_item(value_, rest.end);
    }
    if (rest.found) {
      nothing_after(rest.begin);
      return;
    }
    if (first_time(spec_.objective_pos, "OBJECTIVE")) spec_.objective = ObjectiveKind::lowest_cost;
    return;
  }
  if (word == "MOST" || word == "MAXI") {
    Item crude = next_item(value_, kind.end);
    if (!crude.found || crude.text.empty()) {
      error(col(value_.size()), "spec-missing-value", "expected the crude to blend the most of");
      return;
    }
    if (!nothing_after(crude.end)) return;
    if (first_time(spec_.objective_pos, "OBJECTIVE")) {
      spec_.objective = ObjectiveKind::most_of_crude;
      spec_.objective_crude = std::string(crude.text);
      spec_.objective_pos = {line_, static_cast<int>(col(crude.begin))};
    }
    return;
  }
  error(col(kind.found ? kind.begin : 0), "spec-bad-objective",
        "expected COST or MOST followed by a crude name");
}

void SpecParser::crude_price() {
  Item crude = next_item(value_, 0);
  if (!crude.found || crude.text.empty()) {
    error(col(0), "spec-missing-value", "expected a crude name and its price");
    return;
  }
  Item item = next_item(value_, crude.end);
  double v = 0.0;
  if (!number(item, "the crude's price", v) || !nothing_after(item.end)) return;
  if (v < 0.0) {
    error(col(item.begin), "spec-bad-price", "a price must not be below 0");
    return;
  }
  spec_.prices.push_back({std::string(crude.text), v, {line_, static_cast<int>(col(crude.begin))}});
}

void SpecParser::crude_bound(BoundKind kind) {
  Item crude = next_item(value_, 0);
  const bool share = kind == BoundKind::min_share || kind == BoundKind::max_share;
  if (!crude.found || crude.text.empty()) {
    error(col(0), "spec-missing-value",
          share ? "expected a crude name and its share" : "expected a crude name and its flow");
    return;
  }
  Item item = next_item(value_, crude.end);
  double v = 0.0;
  if (!number(item, share ? "a share (0 to 1)" : "a flow", v) || !nothing_after(item.end)) return;
  if (share && (v < 0.0 || v > 1.0)) {
    std::string message = "a share is a fraction from 0 to 1";
    // Just above 1 is the whole blend written loosely; from 2 up a percent.
    if (v > 1.0 && v < 1.001) {
      message += " (for the whole blend write 1)";
    } else if (v >= 2.0 && v <= 100.0) {
      message += " (for " + std::string(item.text) + "% write " + shortest_number(v / 100.0) + ")";
    }
    error(col(item.begin), "spec-bad-share", message);
    return;
  }
  if (!share && v < 0.0) {
    error(col(item.begin), "spec-bad-flow", "a flow must not be below 0");
    return;
  }
  spec_.bounds.push_back(
      {std::string(crude.text), kind, v, {line_, static_cast<int>(col(crude.begin))}});
}

// Where the relation of a limit stands: its offset and length in the value.
struct RelationAt {
  std::size_t at = std::string_view::npos;
  std::size_t len = 0;
  Relation relation = Relation::equal;
};

RelationAt find_relation(std::string_view v) {
  RelationAt r;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const char c = v[i];
    if (c == '<' || c == '>' || c == '=') {
      r.at = i;
      const bool two = i + 1 < v.size() && v[i + 1] == '=' && c != '=';
      r.len = two ? 2 : 1;
      r.relation = c == '<' ? Relation::at_most : c == '>' ? Relation::at_least : Relation::equal;
      return r;
    }
  }
  return r;
}

void SpecParser::limit(bool cut) {
  const char* form = cut ? "expected a component id, a property, <=, >= or =, and a value "
                           "(PC650F SULFUR <= 2.5)"
                         : "expected a quantity, <=, >= or =, and a value (SULFUR <= 1.2)";
  const RelationAt rel = find_relation(value_);
  if (rel.at == std::string_view::npos) {
    error(col(0), "spec-bad-limit", form);
    return;
  }
  if (rel.len == 1 && value_[rel.at] != '=') {
    error(col(rel.at), "spec-bad-relation",
          std::string("'") + value_[rel.at] + "' is not a relation; write " + value_[rel.at] + "=");
    return;
  }
  if (rel.at + rel.len < value_.size() &&
      (value_[rel.at + rel.len] == '<' || value_[rel.at + rel.len] == '>' ||
       value_[rel.at + rel.len] == '=')) {
    error(col(rel.at), "spec-bad-relation", "expected <=, >= or =");
    return;
  }
  const std::string_view left = value_.substr(0, rel.at);
  Limit limit;
  limit.relation = rel.relation;
  limit.text = std::string(value_);
  Item first = next_item(left, 0);
  if (!first.found) {
    error(col(0), "spec-bad-limit", form);
    return;
  }
  Item second = next_item(left, first.end);
  if (cut) {
    if (!second.found) {
      error(col(first.begin), "spec-bad-limit", form);
      return;
    }
    limit.component = std::string(first.text);
    limit.quantity = std::string(second.text);
    limit.quantity_pos = {line_, static_cast<int>(col(first.begin))};
    second = next_item(left, second.end);
  } else {
    limit.quantity = std::string(first.text);
    limit.quantity_pos = {line_, static_cast<int>(col(first.begin))};
  }
  if (second.found) {
    error(col(second.begin), "spec-bad-limit",
          "unexpected '" + std::string(second.text) + "' before the relation; " + form);
    return;
  }
  const std::size_t after = rel.at + rel.len;
  Item item = next_item(value_, after);
  double v = 0.0;
  if (!number(item, "the limit's value", v) || !nothing_after(item.end)) return;
  limit.value = v;
  limit.pos = {line_, static_cast<int>(col(item.begin))};
  spec_.limits.push_back(limit);
}

// Where a trailing '! comment' starts: the first '!' outside quotes (npos
// for none).
std::size_t comment_start(std::string_view text) {
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '!') {
      return i;
    }
  }
  return std::string_view::npos;
}

bool SpecParser::line(int number, std::string_view raw, std::size_t whole) {
  line_ = number;
  std::string text(raw);
  for (char& c : text) c = c == '\t' ? ' ' : c;
  if (is_keyword_comment(text)) return true;
  // A trailing comment, as in the configuration files; it may be of any length.
  const std::size_t bang = comment_start(text);
  if (bang != std::string::npos) {
    text.erase(bang);
    while (!text.empty() && text.back() == ' ') text.pop_back();
  } else if (whole > raw.size()) {
    error(1, "spec-line-too-long",
          "the line is " + std::to_string(whole) + " bytes long; a line holds at most " +
              std::to_string(raw.size()) + " before a '!' comment");
    return diagnostics_.size() < kMostDiagnostics;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char u = static_cast<unsigned char>(text[i]);
    if (u < 32 || u == 127) {
      error(i + 1, "spec-control-character", "the line holds a control character");
      return diagnostics_.size() < kMostDiagnostics;
    }
  }
  line_text_ = std::move(text);
  const std::string& t = line_text_;
  const KeywordFields f = split_keyword_fields(t);
  keyword_column_ = t.find_first_not_of(' ') + 1;
  value_ = f.value;
  value_column_ = f.value_column;
  const KeywordMatch m = match_keyword(f.keyword);
  if (m.keyword == Keyword::unknown) {
    std::string shown(f.keyword);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    shown.erase(0, shown.find_first_not_of(' '));
    error(keyword_column_, "spec-unknown-keyword",
          "unknown keyword '" + shown +
              "'; expected TOTAL FLOW, OBJECTIVE, CRUDE PRICE, CRUDE MIN|MAX FLOW|SHARE, LIMIT "
              "or CUT LIMIT");
    return diagnostics_.size() < kMostDiagnostics;
  }
  if (f.keyword.size() == t.size()) {
    error(t.size() + 1, "spec-missing-value", "expected '=' and a value");
    return diagnostics_.size() < kMostDiagnostics;
  }
  switch (m.keyword) {
    case Keyword::total_flow:
      total_flow();
      break;
    case Keyword::objective:
      objective();
      break;
    case Keyword::crude_price:
      crude_price();
      break;
    case Keyword::crude_bound:
      crude_bound(m.bound);
      break;
    case Keyword::limit:
      limit(false);
      break;
    case Keyword::cut_limit:
      limit(true);
      break;
    case Keyword::unknown:
      break;
  }
  return diagnostics_.size() < kMostDiagnostics;
}

SpecRead SpecParser::finish() {
  SpecRead r;
  r.diagnostics = std::move(diagnostics_);
  if (r.diagnostics.empty()) r.spec = std::move(spec_);
  return r;
}

}  // namespace

std::string diagnostic_text(const Diagnostic& d) {
  std::string where = d.file + ":";
  if (d.line > 0) where += std::to_string(d.line) + ":" + std::to_string(d.column) + ":";
  return where + " error: " + d.message + " [" + d.code + "]";
}

const char* relation_text(Relation r) {
  switch (r) {
    case Relation::at_most:
      return "<=";
    case Relation::at_least:
      return ">=";
    case Relation::equal:
      return "=";
  }
  return "?";
}

const char* bound_text(BoundKind k) {
  switch (k) {
    case BoundKind::min_flow:
      return "CRUDE MIN FLOW";
    case BoundKind::max_flow:
      return "CRUDE MAX FLOW";
    case BoundKind::min_share:
      return "CRUDE MIN SHARE";
    case BoundKind::max_share:
      return "CRUDE MAX SHARE";
  }
  return "?";
}

namespace {

void too_many(SpecParser& parser, int number) {
  parser.error_at_line(number, "spec-too-many-errors",
                       "too many errors; the rest of the file is not read");
}

}  // namespace

SpecRead parse_spec(std::string_view text, const std::string& file) {
  SpecParser parser(file);
  // A UTF-8 byte order mark at the start is no text, as the file's line
  // reader takes it: only the first, so that text and file read alike.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const std::size_t whole = !line.empty() && line.back() == '\r' ? line.size() - 1 : line.size();
    const std::string_view kept = line.substr(0, std::min(whole, detail::kKeptBytes));
    if (!parser.line(++number, whole > kept.size() ? kept : line.substr(0, whole), whole)) {
      too_many(parser, number);
      break;
    }
    start = end + 1;
  }
  return parser.finish();
}

SpecRead read_spec(const std::filesystem::path& path) {
  std::error_code ec;
  auto unreadable = [&](const std::string& why) {
    SpecRead r;
    r.diagnostics.push_back({path.string(), 0, 0, "spec-unreadable", why});
    return r;
  };
  if (!std::filesystem::is_regular_file(path, ec)) return unreadable("not a readable file");
  // Line by line, through the module's own line reader: a line's first
  // kKeptBytes are held, never more, whatever its length.
  detail::LineReader reader;
  if (const int e = reader.open(path.string())) {
    return unreadable(std::string("cannot be read: ") + std::strerror(e));
  }
  SpecParser parser(path.string());
  int number = 0;
  for (;;) {
    std::string_view line;
    const detail::LineStatus status = reader.next(line);
    if (status == detail::LineStatus::eof) break;
    if (status == detail::LineStatus::failed) {
      return unreadable(std::string("cannot be read: ") + std::strerror(reader.read_error()));
    }
    ++number;
    bool more = true;
    if (status == detail::LineStatus::error) {
      more = parser.error_at_line(number, "spec-control-character", "the line holds a NUL byte");
    } else {
      more = parser.line(number, line, reader.length());
    }
    if (!more) {
      too_many(parser, number);
      break;
    }
  }
  return parser.finish();
}

}  // namespace hostsim::optimize
