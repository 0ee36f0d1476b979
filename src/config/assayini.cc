// Reading the two configuration files of a run: defaults, the working name
// lists, both files on one unit, the debug listing of the name lists and
// the resolution of every blend entry to its crude.
#include "config/assayini.h"

#include <algorithm>

#include "common/free_form.h"
#include "config/config_boxes.h"
#include "config/crudlist.h"
#include "config/ini_reader.h"
#include "host/unit_guard.h"

namespace rtx {
namespace config {
namespace {

constexpr Int kErrorLimit = 100;

Int bounded(Int limit, std::initializer_list<std::size_t> sizes) {
  Int n = std::max<Int>(limit, 0);
  for (std::size_t s : sizes) n = std::min(n, static_cast<Int>(s));
  return n;
}

void set_defaults(AssayIniArgs& a) {
  a.assay_format = "HIS1";
  a.blend_block = " ";
  a.blend_stream = " ";
  a.comp_basis = "WTPCT";
  a.report_format = "FULL";
  a.run_title = " ";
  a.blend_flow = 100.0;
  a.flow_units = "KMOL/HR";
}

// Every blend entry points at crude 1 with no flow, and both name lists
// are refilled with the name buffer.
void reset_lists(IniReader& r) {
  for (Int n = 1; n <= r.max_blend; ++n) {
    r.a.crude_index[n - 1] = 1;
    r.a.crude_flow[n - 1] = 0.0;
    r.blend_names[n - 1] = std::string(20, 'X');
    put_list_name(r.a.name_lists, NameList::blend, n, r.name_buffer.view());
  }
  for (Int n = 1; n <= r.max_cruds; ++n) {
    r.crude_names[n - 1] = std::string(20, '=');
    put_list_name(r.a.name_lists, NameList::crude, n, r.name_buffer.view());
  }
}

enum class FileOutcome { done, stop };

// The keyword reader refused lines (too long, a control character) on its
// way to the line it delivered (or to the end of the file).
void tell_refused(const IniReader& r, const host::KeywordLine& kw, Int counted, Int errors) {
  const Int first = counted - r.file_first_line + 1;
  const Int last = r.line_counter - r.file_first_line - (kw.end ? 0 : 1);
  r.a.observer->config_lines_refused(r.place(0).file, first, last, r.errors - errors);
}

// Keyword lines until the end of the file or until the error count passes
// its limit; the line that ends the loop is not handled.
LineOutcome read_keyword_lines(IniReader& r) {
  host::KeywordLine kw;
  for (;;) {
    const Int counted = r.line_counter, errors = r.errors;
    host::keyword(r.a.cfg_unit, kw, r.line_counter, r.errors);
    if (r.errors > errors && r.a.observer != nullptr) tell_refused(r, kw, counted, errors);
    if (kw.end || r.errors > kErrorLimit) return LineOutcome::go_on;
    if (handle_keyword_line(r, kw) == LineOutcome::fatal) return LineOutcome::fatal;
  }
}

FileOutcome read_file(IniReader& r, const FixedText<60>& file) {
  const std::string_view name = file.trimmed();
  Int status = 0;  // of the host's inquiry, open and close
  if (!host::exists(r.a.cfg_unit, name, status)) return FileOutcome::done;
  host::ConnectedFile connected(r.a.cfg_unit, name, "STATUS=OLD", host::ConnectedFile::Kind::input);
  status = connected.status();
  if (status != 0) {
    r.errors += 1;
    r.report(open_failed_box(r.model(), status));
    return FileOutcome::stop;
  }
  r.file = &file;
  r.file_first_line = r.line_counter;
  const LineOutcome lines = read_keyword_lines(r);
  r.file = nullptr;
  status = connected.close("STATUS=KEEP");
  // After a fatal line the run has failed already; the file is closed all
  // the same, and its close status adds nothing.
  if (lines == LineOutcome::fatal) return FileOutcome::stop;
  if (status != 0) {
    r.errors += 1;
    r.report(close_failed_box(r.model()));
  }
  return FileOutcome::done;
}

// The debug listing shows each get's status word as the action word's
// routine gives it.
void list_names(CrudeNameLists& lists, std::string_view action, std::string_view label, Int count) {
  FixedText<20> name;
  for (Int n = 1; n <= count; ++n) {
    Int status = 0;
    RTX_CRUDLIST(lists, action, n, name, status);
    const std::string shown = "  >>" + name.str() + "<<";
    host::write_line(host::kStdout, FreeLine().text(label).num(status).num(n).text(shown).str());
  }
  host::write_line(host::kStdout, "");
}

void list_both(const IniReader& r) {
  list_names(r.a.name_lists, "GETBLND", " ASSAYINI: BLNDLIST = ", r.max_blend);
  list_names(r.a.name_lists, "GETLIST", " ASSAYINI: CRUDLIST = ", r.max_cruds);
}

// Each blend entry gets the number of the first crude whose stored name
// equals its own, or 0 when none does.
void resolve_blend_entries(IniReader& r) {
  for (Int m = 1; m <= r.max_cruds; ++m) {
    get_list_name(r.a.name_lists, NameList::crude, m, r.crude_names[m - 1]);
  }
  for (Int n = 1; n <= r.max_blend; ++n) {
    FixedText<20>& blend = r.blend_names[n - 1];
    get_list_name(r.a.name_lists, NameList::blend, n, blend);
    const Int lb = host::strlen(blend.view());
    Int& index = r.a.crude_index[n - 1];
    index = 0;
    for (Int m = 1; m <= r.max_cruds && index == 0; ++m) {
      const FixedText<20>& crude = r.crude_names[m - 1];
      if (host::strlen(crude.view()) == lb &&
          crude.first(static_cast<std::size_t>(lb)) == blend.first(static_cast<std::size_t>(lb)))
        index = m;
    }
  }
}

}  // namespace

IniReader::IniReader(AssayIniArgs& args)
    : a(args),
      max_cruds(bounded(args.max_cruds, {args.crude_name.size(), args.crude_file.size()})),
      max_blend(bounded(args.max_blend, {args.flow_variable.size(), args.crude_index.size(),
                                         args.crude_flow.size()})),
      model_name("ASSAYRTI"),
      name_buffer("xyxyxy"),
      blend_names(static_cast<std::size_t>(max_blend)),
      crude_names(static_cast<std::size_t>(max_cruds)),
      rules(args.rules != nullptr ? *args.rules : own_rules) {}

std::string IniReader::model() const {
  const std::size_t len = std::max<std::size_t>(model_name.len(), 1);
  return std::string(model_name.first(len));
}

void IniReader::report(const std::vector<std::string>& box) const {
  write_box(a.out_unit, box);
  write_box(a.history_unit, box);
}

}  // namespace config

ConfigStatus RTX_ASSAYINI(AssayIniArgs& a) {
  config::set_defaults(a);
  config::IniReader r(a);
  r.rules.clear();
  config::reset_lists(r);
  for (const FixedText<60>* file : {&a.cfg_file, &a.blend_file}) {
    if (config::read_file(r, *file) == config::FileOutcome::stop) return {r.errors, r.failed};
  }
  if (a.report_format.first(4) == "DEBU") config::list_both(r);
  config::resolve_blend_entries(r);
  return {r.errors, r.failed};
}

}  // namespace rtx
