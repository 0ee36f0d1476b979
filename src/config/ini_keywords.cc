// One keyword line of a configuration file: the row of the keyword table
// that its four keyword words select, and that row's effect.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/free_form_reader.h"
#include "common/name_table.h"
#include "config/config_boxes.h"
#include "config/crudlist.h"
#include "config/ini_reader.h"

namespace rtx::config {
namespace {

constexpr Int kNameLimit = 20;

enum class Row {
  model_type,
  title,
  assay_format,
  blend_block,
  blend_stream,
  comp_basis,
  report_format,
  stream_components,
  custom_property,
  crude_name,
  crude_file,
  flow_variable,
  crude_in_blend,
  crude_flow_rate,
  total_flow,
  flow_units,
  blend_basis,
  blend_index,
  unknown,
};

// A pattern word: empty matches any word (and stands for an index n);
// otherwise the four characters must be equal, "    " matching a blank word.
struct RowPattern {
  std::array<std::string_view, 4> words;
  Row row;
};

constexpr std::string_view kAny = "";
constexpr std::string_view kBlank = "    ";

constexpr std::array<RowPattern, 18> kKeywordTable = {{
    {{"MODE", "TYPE", kBlank, kAny}, Row::model_type},
    {{"TITL", kBlank, kBlank, kAny}, Row::title},
    {{"ASSA", "DATA", "FORM", kAny}, Row::assay_format},
    {{"ASSA", "BLEN", "BLOC", kAny}, Row::blend_block},
    {{"ASSA", "BLEN", "STRE", kAny}, Row::blend_stream},
    {{"ASSA", "BLEN", "COMP", kAny}, Row::comp_basis},
    {{"REPO", "FORM", kBlank, kAny}, Row::report_format},
    {{"STRE", "COMP", kBlank, kAny}, Row::stream_components},
    {{"CUST", "PROP", kAny, kAny}, Row::custom_property},
    {{"CRUD", "NAME", kAny, kAny}, Row::crude_name},
    {{"CRUD", "FILE", kAny, kAny}, Row::crude_file},
    {{"FLOW", "VARI", kAny, kAny}, Row::flow_variable},
    {{"CRUD", kAny, "IN  ", "BLEN"}, Row::crude_in_blend},
    {{"CRUD", kAny, "FLOW", "RATE"}, Row::crude_flow_rate},
    {{"TOTA", "CRUD", "FLOW", kBlank}, Row::total_flow},
    {{"TOTA", "CRUD", "FLOW", "UNIT"}, Row::flow_units},
    {{"BLEN", "BASI", kBlank, kBlank}, Row::blend_basis},
    {{"BLEN", "INDE", kBlank, kBlank}, Row::blend_index},
}};

Row row_of(const host::KeywordLine& kw) {
  for (const RowPattern& p : kKeywordTable) {
    bool match = true;
    for (int i = 0; i < 4 && match; ++i) match = p.words[i].empty() || p.words[i] == kw.word(i);
    if (match) return p.row;
  }
  return Row::unknown;
}

// Value treatments.
FixedText<80> trimmed(std::string_view value) {
  FixedText<80> t;
  host::ltrim(t, value);
  return t;
}

FixedText<80> upper(std::string_view value) {
  const FixedText<80> t = trimmed(value);
  FixedText<80> u;
  host::upper(u, t.view());
  return u;
}

bool in_range(Int n, Int max) {
  return n >= 1 && n <= max;
}

// The listener, when there is one, hears each line's setting (the value as
// the line holds it and what the setting took) or what went wrong with it.
void tell_setting(const IniReader& r, const host::KeywordLine& kw, ConfigSetting setting, Int index,
                  std::string_view taken) {
  if (r.a.observer == nullptr) return;
  r.a.observer->config_setting(r.place(kw.value_first), setting, index, kw.value(), taken);
}

void tell_problem(const IniReader& r, Int column, ConfigProblem problem, std::string_view text) {
  if (r.a.observer != nullptr) r.a.observer->config_problem(r.place(column), problem, text);
}

// Box B7 to LUN_HIS: the run fails and the call returns.
LineOutcome fail_run(IniReader& r) {
  write_box(r.a.history_unit, status_box(r.model(), r.info()));
  r.failed = true;
  return LineOutcome::fatal;
}

LineOutcome long_name(IniReader& r, const host::KeywordLine& kw, std::string_view name, Int entry) {
  tell_problem(r, kw.value_first, ConfigProblem::name_too_long, name);
  const Int len = static_cast<Int>(name.size());
  write_box(r.a.history_unit, long_name_box(r.model(), name, entry, len, kNameLimit));
  return fail_run(r);
}

// The first 60 characters of a name value, without trailing blanks.
std::string_view name_part(const FixedText<80>& value, FixedText<60>& name) {
  name = value.first(60);
  return name.first(static_cast<std::size_t>(host::strlen(name.view())));
}

LineOutcome put_name(IniReader& r, const host::KeywordLine& kw, ConfigSetting setting,
                     NameList list, Int n, FixedText<20>& working) {
  if (put_list_name(r.a.name_lists, list, n, working.view()) == ListStatus::done) {
    tell_setting(r, kw, setting, n, working.trimmed());
    return LineOutcome::go_on;
  }
  tell_problem(r, kw.value_first, ConfigProblem::name_refused, working.trimmed());
  return fail_run(r);
}

LineOutcome crude_name(IniReader& r, const host::KeywordLine& kw) {
  const Int n = host::atoi(kw.word(2));
  if (!in_range(n, r.max_cruds)) {
    tell_problem(r, 1, ConfigProblem::crude_index_range, trim_right(kw.word(2)));
    r.report(crude_name_index_box(r.model(), kw.word(2)));
    return LineOutcome::go_on;
  }
  FixedText<60> buffer;
  const std::string_view name = name_part(trimmed(kw.value()), buffer);
  if (static_cast<Int>(name.size()) > kNameLimit) return long_name(r, kw, name, n);
  FixedText<20>& working = r.crude_names[n - 1];
  working = name;
  r.a.crude_name[n - 1] = working;
  return put_name(r, kw, ConfigSetting::crude_name, NameList::crude, n, working);
}

void crude_file(IniReader& r, const host::KeywordLine& kw) {
  const Int n = host::atoi(kw.word(2));
  if (!in_range(n, r.max_cruds)) {
    tell_problem(r, 1, ConfigProblem::crude_index_range, trim_right(kw.word(2)));
    r.report(crude_file_index_box(r.model(), r.file->view(), r.a.max_cruds));
    return;
  }
  r.a.crude_file[n - 1] = upper(kw.value()).view();
  tell_setting(r, kw, ConfigSetting::crude_file, n, r.a.crude_file[n - 1].trimmed());
}

// Rows with a blend-entry index: box B5, and the call has failed, when it
// is out of range.
bool blend_entry_ok(IniReader& r, Int n) {
  if (in_range(n, r.max_blend)) return true;
  tell_problem(r, 1, ConfigProblem::blend_index_range, std::to_string(n));
  r.report(blend_index_box(r.model(), n, r.a.max_blend));
  r.failed = true;
  return false;
}

void flow_variable(IniReader& r, const host::KeywordLine& kw) {
  const Int n = host::atoi(kw.word(2));
  if (!blend_entry_ok(r, n)) return;
  r.a.flow_variable[n - 1] = upper(kw.value()).view();
  tell_setting(r, kw, ConfigSetting::flow_variable, n, r.a.flow_variable[n - 1].trimmed());
}

LineOutcome crude_in_blend(IniReader& r, const host::KeywordLine& kw) {
  const Int n = host::atoi(kw.word(1));
  if (!blend_entry_ok(r, n)) return LineOutcome::go_on;
  FixedText<60> buffer;
  const std::string_view name = name_part(upper(kw.value()), buffer);
  if (static_cast<Int>(name.size()) > kNameLimit) return long_name(r, kw, name, n);
  FixedText<20>& working = r.blend_names[n - 1];
  working = name;
  return put_name(r, kw, ConfigSetting::crude_in_blend, NameList::blend, n, working);
}

// A number read free-form from the value; a value that holds no finite
// number is an error, and the setting keeps what it held.
void read_number_into(IniReader& r, const host::KeywordLine& kw, ConfigSetting which, Int index,
                      Real& setting) {
  const NumberRead got = read_number(kw.value());
  if (got.err == ItemError::ok) {
    setting = got.value;
    tell_setting(r, kw, which, index, kw.value());
    return;
  }
  tell_problem(r, kw.value_first, ConfigProblem::not_a_number, kw.value());
  r.errors += 1;
  r.report(invalid_number_box(r.model(), r.line_in_file(), kw.value()));
}

void crude_flow_rate(IniReader& r, const host::KeywordLine& kw) {
  const Int n = host::atoi(kw.word(1));
  if (blend_entry_ok(r, n))
    read_number_into(r, kw, ConfigSetting::crude_flow_rate, n, r.a.crude_flow[n - 1]);
}

// A text read free-form from the value; a value without an item leaves the
// setting as it was.
void flow_units(IniReader& r, const host::KeywordLine& kw) {
  const TextRead got = read_text(kw.value());
  if (got.err == ItemError::ok) r.a.flow_units = got.text;
  tell_setting(r, kw, ConfigSetting::flow_units, 0, r.a.flow_units.trimmed());
}

// The keyword field as the box shows it: the start of the line up to the
// keyword-field length, without trailing blanks.
std::string_view keyword_field(const host::KeywordLine& kw) {
  Int k = kw.keyword_len;
  if (k < 0) k = 0;
  const std::string_view start = kw.line.first(static_cast<std::size_t>(k));
  return start.substr(0, static_cast<std::size_t>(host::strlen(start)));
}

void unknown_keywords(IniReader& r, const host::KeywordLine& kw) {
  tell_problem(r, 1, ConfigProblem::unknown_keywords, keyword_field(kw));
  r.errors += 1;
  r.report(keyword_box(r.model(), r.line_in_file(), keyword_field(kw)));
}

// ---- blending rules: BLEND BASIS = property basis, BLEND INDEX = property index

// The blank-separated words of a value.
std::vector<std::string_view> words_of(std::string_view value) {
  std::vector<std::string_view> words;
  std::size_t k = 0;
  while (k < value.size()) {
    if (value[k] == ' ') {
      ++k;
      continue;
    }
    const std::size_t end = std::min(value.find(' ', k), value.size());
    words.push_back(value.substr(k, end - k));
    k = end;
  }
  return words;
}

// The number of the host property named name (case ignored), or 0. Only
// the host's petroleum properties take rules, from number 4 on.
Int host_property_named(const IniReader& r, std::string_view name) {
  const Int last = std::min<Int>(r.a.prop_count, static_cast<Int>(r.a.prop_names.size()));
  for (Int j = 4; j <= last; ++j) {
    if (equal_ignoring_case(r.a.prop_names[static_cast<std::size_t>(j - 1)].trimmed(), name))
      return j;
  }
  return 0;
}

ConfigProblem config_problem_of(RuleProblem problem) {
  switch (problem) {
    case RuleProblem::word_count:
      return ConfigProblem::rule_words;
    case RuleProblem::unknown_property:
      return ConfigProblem::rule_property;
    case RuleProblem::unknown_basis:
      return ConfigProblem::rule_basis;
    case RuleProblem::unknown_index:
      return ConfigProblem::rule_index;
    case RuleProblem::given_twice:
      break;
  }
  return ConfigProblem::rule_twice;
}

// text is the value or a word of it; the listener hears its column.
void rule_error(IniReader& r, const host::KeywordLine& kw, RuleKeyword keyword, RuleProblem problem,
                std::string_view text) {
  r.errors += 1;
  r.report(blend_rule_box(r.model(), r.line_in_file(), keyword, problem, text));
  const std::string_view value = kw.value();
  const Int offset = text.data() >= value.data() && text.data() <= value.data() + value.size()
                         ? static_cast<Int>(text.data() - value.data())
                         : 0;
  tell_problem(r, kw.value_first + offset, config_problem_of(problem), text);
}

// A rule line's value without a trailing '! comment' and the blanks before
// it. The rule keywords are this system's own, so no older file gives a '!'
// in them another meaning.
std::string_view rule_value(const host::KeywordLine& kw) {
  std::string_view value = kw.value();
  value = value.substr(0, value.find('!'));
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  return value;
}

template <typename Choice>
void set_rule(IniReader& r, RuleKeyword keyword, const host::KeywordLine& kw,
              std::optional<Choice> (*named)(std::string_view), std::string_view (*name)(Choice),
              RuleProblem unknown, std::optional<Choice> PropertyRule::*slot) {
  const std::string_view value = rule_value(kw);
  const std::vector<std::string_view> words = words_of(value);
  if (words.size() != 2) return rule_error(r, kw, keyword, RuleProblem::word_count, value);
  const Int j = host_property_named(r, words[0]);
  if (j == 0) return rule_error(r, kw, keyword, RuleProblem::unknown_property, words[0]);
  const std::optional<Choice> choice = named(words[1]);
  if (!choice) return rule_error(r, kw, keyword, unknown, words[1]);
  std::optional<Choice>& rule = r.rules.of[static_cast<std::size_t>(j - 1)].*slot;
  if (rule) return rule_error(r, kw, keyword, RuleProblem::given_twice, words[0]);
  rule = choice;
  tell_setting(
      r, kw,
      keyword == RuleKeyword::basis ? ConfigSetting::blend_basis : ConfigSetting::blend_index, j,
      name(*choice));
}

void blend_basis(IniReader& r, const host::KeywordLine& kw) {
  set_rule(r, RuleKeyword::basis, kw, basis_named, basis_name, RuleProblem::unknown_basis,
           &PropertyRule::basis);
}

void blend_index(IniReader& r, const host::KeywordLine& kw) {
  set_rule(r, RuleKeyword::index, kw, index_named, index_name, RuleProblem::unknown_index,
           &PropertyRule::index);
}

}  // namespace

LineOutcome handle_keyword_line(IniReader& r, const host::KeywordLine& kw) {
  AssayIniArgs& a = r.a;
  switch (row_of(kw)) {
    case Row::model_type:
    case Row::stream_components:
    case Row::custom_property:
      tell_setting(r, kw, ConfigSetting::accepted_unused, 0, {});
      break;
    case Row::title:
      a.run_title = kw.value();
      tell_setting(r, kw, ConfigSetting::title, 0, a.run_title.trimmed());
      break;
    case Row::assay_format:
      a.assay_format = upper(kw.value()).view();
      tell_setting(r, kw, ConfigSetting::assay_format, 0, a.assay_format.trimmed());
      break;
    case Row::blend_block:
      a.blend_block = upper(kw.value()).view();
      tell_setting(r, kw, ConfigSetting::blend_block, 0, a.blend_block.trimmed());
      break;
    case Row::blend_stream:
      a.blend_stream = upper(kw.value()).view();
      tell_setting(r, kw, ConfigSetting::blend_stream, 0, a.blend_stream.trimmed());
      break;
    case Row::comp_basis:
      a.comp_basis = upper(kw.value()).view();
      tell_setting(r, kw, ConfigSetting::comp_basis, 0, a.comp_basis.trimmed());
      break;
    case Row::report_format:
      a.report_format = upper(kw.value()).view();
      tell_setting(r, kw, ConfigSetting::report_format, 0, a.report_format.trimmed());
      break;
    case Row::crude_name:
      return crude_name(r, kw);
    case Row::crude_file:
      crude_file(r, kw);
      break;
    case Row::flow_variable:
      flow_variable(r, kw);
      break;
    case Row::crude_in_blend:
      return crude_in_blend(r, kw);
    case Row::crude_flow_rate:
      crude_flow_rate(r, kw);
      break;
    case Row::total_flow:
      read_number_into(r, kw, ConfigSetting::total_flow, 0, a.blend_flow);
      break;
    case Row::flow_units:
      flow_units(r, kw);
      break;
    case Row::blend_basis:
      blend_basis(r, kw);
      break;
    case Row::blend_index:
      blend_index(r, kw);
      break;
    case Row::unknown:
      unknown_keywords(r, kw);
      break;
  }
  return LineOutcome::go_on;
}

}  // namespace rtx::config
