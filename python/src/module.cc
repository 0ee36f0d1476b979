// rtxassay._rtxassay: the compiled half of the Python package. It hands
// Python the case data, blends, runs and checks of the tools' libraries as
// plain values (numbers, texts, numpy arrays, dicts) and holds nothing
// itself; the package (python/rtxassay) turns them into its classes and
// DataFrames. Every C++ exception becomes a Python one here, so no input
// ends the interpreter.
#include <dlfcn.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/rtxassay.h"
#include "blend_summary.h"
#include "case_copy.h"
#include "check.h"
#include "import_command.h"
#include "optimum.h"
#include "runner.h"
#include "spec.h"
#include "tool_support.h"

namespace py = pybind11;

namespace {

namespace api = rtx::api;

// A run makes the case folder the process's working folder (against which
// a read resolves a relative folder) and calls the module, whose entry is
// one per process. Runs, reads, checks and the rest go one at a time; blends
// touch neither and run in parallel.
std::mutex& host_mutex() {
  static std::mutex m;
  return m;
}

py::array_t<double> array_of(const std::vector<double>& v) {
  return py::array_t<double>(static_cast<py::ssize_t>(v.size()), v.data());
}

py::array_t<double> matrix_of(const std::vector<std::vector<double>>& rows, std::size_t columns) {
  py::array_t<double> a({static_cast<py::ssize_t>(rows.size()), static_cast<py::ssize_t>(columns)});
  auto view = a.mutable_unchecked<2>();
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < columns; ++c)
      view(static_cast<py::ssize_t>(r), static_cast<py::ssize_t>(c)) =
          c < rows[r].size() ? rows[r][c] : NAN;
  return a;
}

// A text of the files or the tools as a Python str: UTF-8, any other byte
// kept as a lone surrogate (as Python names files), so that no name fails
// to convert.
py::str text(const std::string& s) {
  PyObject* o =
      PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "surrogateescape");
  if (o == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(o);
}

py::list texts(const std::vector<std::string>& v) {
  py::list l;
  for (const std::string& s : v) l.append(text(s));
  return l;
}

// Raised for a case that cannot be read; the text names the file, as the
// command line's message does.
PyObject* case_error_type = nullptr;

[[noreturn]] void raise_case_error(const std::string& message) {
  PyErr_SetObject(case_error_type, text(message).ptr());
  throw py::error_already_set();
}

// A case as the module's readers read it; immutable once loaded, so any
// number of threads may blend it at once.
class Case {
 public:
  explicit Case(api::CaseData data) : data_(std::move(data)) {}

  const api::CaseData& data() const { return data_; }

  py::dict crude(std::size_t k) const {
    const api::CrudeData& c = data_.crudes.at(k);
    py::dict d;
    d["entry"] = c.entry;
    d["list_entry"] = c.list_entry;
    d["name"] = text(c.name);
    d["file"] = text(c.file);
    d["flow"] = c.flow;
    d["read_ok"] = c.read_ok;
    d["vpct"] = array_of(c.vpct);
    d["sg"] = array_of(c.spgr);
    d["mw"] = array_of(c.molw);
    d["properties"] = matrix_of(c.props, data_.comp_ids.size());
    return d;
  }

  py::dict settings() const {
    py::dict d;
    d["total_flow"] = data_.total_flow;
    d["flow_units"] = text(data_.flow_units);
    d["config_found"] = data_.config_found;
    d["config_ok"] = data_.config_ok;
    d["assay_format"] = text(data_.assay_format);
    d["blend_block"] = text(data_.blend_block);
    d["blend_stream"] = text(data_.blend_stream);
    d["comp_basis"] = text(data_.comp_basis);
    d["report_format"] = text(data_.report_format);
    return d;
  }

  py::list properties() const {
    py::list l;
    for (const api::PropertyInfo& p : data_.props)
      l.append(py::make_tuple(text(p.name), api::basis_name(p.basis), p.index));
    return l;
  }

  // The blend of the given flows (one per crude) under the case's rules,
  // or under `rules` (one (basis, index) pair per property) where given.
  py::dict blend(
      const std::vector<double>& flows,
      const std::optional<std::vector<std::pair<std::string, std::string>>>& rules) const {
    if (flows.size() != data_.crudes.size())
      throw py::value_error("flows: " + std::to_string(flows.size()) + " given for " +
                            std::to_string(data_.crudes.size()) + " crudes");
    const api::CaseData* data = &data_;
    std::optional<api::CaseData> ruled;
    if (rules) {
      if (rules->size() != data_.props.size())
        throw py::value_error("rules: " + std::to_string(rules->size()) + " given for " +
                              std::to_string(data_.props.size()) + " properties");
      ruled = data_;
      for (std::size_t p = 0; p < rules->size(); ++p) {
        ruled->props[p].basis = basis_of_name((*rules)[p].first);
        ruled->props[p].index = api::index_text(api::index_of_text((*rules)[p].second));
      }
      data = &*ruled;
    }
    api::Summary s;
    {
      py::gil_scoped_release unlocked;
      s = api::summarize(*data, flows);
    }
    py::dict d;
    py::list crudes;
    for (const api::WholeCrude& w : s.crudes) crudes.append(whole(w));
    d["crudes"] = crudes;
    d["blend"] = whole(s.blend);
    d["vpct"] = array_of(s.blend_vpct);
    d["sg"] = array_of(s.blend_sg);
    d["mw"] = array_of(s.blend_mw);
    d["properties"] = matrix_of(s.blend_props, data_.comp_ids.size());
    return d;
  }

  static api::Basis basis_of_name(const std::string& name) {
    if (name == "volume") return api::Basis::volume;
    if (name == "mass") return api::Basis::mass;
    if (name == "mole") return api::Basis::mole;
    throw py::value_error("basis: '" + name + "' is none of volume, mass, mole");
  }

 private:
  static py::dict whole(const api::WholeCrude& w) {
    py::dict d;
    d["name"] = text(w.name);
    d["volume_share"] = w.volume_share;
    d["mass_share"] = w.mass_share;
    d["mole_share"] = w.mole_share;
    d["sg"] = w.sg;
    d["api"] = w.api;
    d["mw"] = w.mw;
    d["properties"] = w.props;
    return d;
  }

  api::CaseData data_;
};

using CrudeValues = std::tuple<std::string, double, std::vector<double>, std::vector<double>,
                               std::vector<double>, std::vector<std::vector<double>>>;

// A case built from values: the host's components, its properties with
// their rules, and each crude's values per component, as the readers would
// have stored them (NaN: none). Checked against the module's limits and for
// shape, so that no blend of it reads outside a list.
std::unique_ptr<Case> case_of_values(
    const std::vector<std::string>& ids, const std::vector<bool>& pseudo,
    const std::vector<double>& sg, const std::vector<double>& mw,
    const std::vector<std::tuple<std::string, std::string, std::string>>& properties,
    const std::vector<CrudeValues>& crudes) {
  const std::size_t n = ids.size();
  if (n == 0 || n > static_cast<std::size_t>(api::kMaxComponents))
    throw py::value_error("components: " + std::to_string(n) + "; the module takes 1 to " +
                          std::to_string(api::kMaxComponents));
  if (pseudo.size() != n || sg.size() != n || mw.size() != n)
    throw py::value_error("components: pseudo, sg and mw need one value per component");
  if (properties.size() > static_cast<std::size_t>(api::kMaxProperties))
    throw py::value_error("properties: " + std::to_string(properties.size()) +
                          "; the module takes at most " + std::to_string(api::kMaxProperties));
  if (crudes.empty() || crudes.size() > static_cast<std::size_t>(api::kMaxEntries))
    throw py::value_error("crudes: " + std::to_string(crudes.size()) + "; a blend takes 1 to " +
                          std::to_string(api::kMaxEntries));
  api::CaseData data;
  data.comp_ids = ids;
  data.pseudo = pseudo;
  data.host_sg = sg;
  data.host_mw = mw;
  for (std::size_t i = 0; i < n; ++i) {
    api::Component c;
    c.id = ids[i];
    c.pseudo = pseudo[i];
    c.sg = sg[i];
    c.mw = mw[i];
    data.host.components.push_back(c);
  }
  for (const auto& [name, basis, index] : properties) {
    data.host.properties.push_back(name);
    data.props.push_back(
        {name, Case::basis_of_name(basis), api::index_text(api::index_of_text(index))});
  }
  double total = 0.0;
  for (const auto& [name, flow, vpct, csg, cmw, props] : crudes) {
    if (vpct.size() != n || csg.size() != n || cmw.size() != n || props.size() != properties.size())
      throw py::value_error("crude " + name + ": needs one value per component of vpct, sg, mw " +
                            "and of each property");
    for (const std::vector<double>& row : props)
      if (row.size() != n)
        throw py::value_error("crude " + name + ": needs one value per component of each property");
    api::CrudeData c;
    c.entry = c.list_entry = static_cast<int>(data.crudes.size()) + 1;
    c.name = name;
    c.flow = flow;
    c.read_ok = true;
    c.vpct = vpct;
    c.spgr = csg;
    c.molw = cmw;
    c.props = props;
    total += flow;
    data.crudes.push_back(std::move(c));
  }
  data.total_flow = total;
  data.config_found = data.config_ok = true;
  return std::make_unique<Case>(std::move(data));
}

std::unique_ptr<Case> load_case(const std::string& folder) {
  std::optional<api::Result<api::CaseData>> r;
  {
    py::gil_scoped_release unlocked;
    const std::lock_guard lock(host_mutex());
    r.emplace(api::read_case(folder));
  }
  if (!*r) raise_case_error(r->message());
  return std::make_unique<Case>(std::move(*r).value());
}

// A memory stream that a run writes its output into.
class CapturedText {
 public:
  CapturedText() : file_(::open_memstream(&buffer_, &size_)) {
    if (file_ == nullptr) throw std::bad_alloc();
  }
  ~CapturedText() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(buffer_);
  }
  CapturedText(const CapturedText&) = delete;
  CapturedText& operator=(const CapturedText&) = delete;
  std::FILE* file() const { return file_; }
  std::string contents() {
    std::fflush(file_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// The folder this extension was loaded from: the module runs load sits
// beside it.
std::string own_folder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&own_folder), &info) == 0 || info.dli_fname == nullptr)
    return ".";
  return std::filesystem::path(info.dli_fname).parent_path().string();
}

// The host services this extension carries, made visible to the module it
// loads: Python loads extensions with local symbols only.
void export_host_services() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<const void*>(&own_folder), &info) != 0 && info.dli_fname != nullptr)
    ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
}

py::dict run_case(const std::string& folder, std::int64_t runs, bool summary,
                  const std::string& module) {
  hostsim::RunRequest request;
  request.case_dir = folder;
  request.runs = runs;
  request.module_path = module.empty() ? own_folder() + "/librtxassay.so" : module;
  // The outcome as the runner tells it, then the summary as `assay-host
  // run` writes it.
  std::optional<hostsim::RunOutcome> outcome;
  request.record_inputs = summary;  // the summary is of what the run read
  request.after_run = [&outcome, summary](const hostsim::RunRecord& run, std::FILE* o,
                                          std::FILE* e) {
    outcome = run.outcome;
    return summary ? hostsim::casedata::blend_summary_after_run(run, o, e)
                   : hostsim::casedata::remove_blend_summary(run.folder, e);
  };
  CapturedText out, err;
  int status = 0;
  {
    py::gil_scoped_release unlocked;
    const std::lock_guard lock(host_mutex());
    // The run works in the case folder; the interpreter's working folder
    // is given back.
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    status = hostsim::run_case_folder(request, out.file(), err.file());
    if (!ec) std::filesystem::current_path(cwd, ec);
  }
  py::dict d;
  d["status"] = status;
  d["outcome"] = outcome ? py::object(py::str(hostsim::outcome_name(*outcome))) : py::none();
  d["stdout"] = text(out.contents());
  d["stderr"] = text(err.contents());
  return d;
}

py::dict check_case(const std::string& folder) {
  hostsim::check::CheckResult r;
  {
    py::gil_scoped_release unlocked;
    const std::lock_guard lock(host_mutex());
    r = hostsim::check::check_case(folder);
  }
  py::dict d;
  d["loaded"] = r.loaded;
  d["error"] = text(r.error);
  py::list findings;
  for (const hostsim::check::Finding& f : r.findings) {
    // The finding's line as the command line prints it.
    hostsim::check::CheckResult one;
    one.findings.push_back(f);
    std::string line = hostsim::check::format_text(one);
    line.resize(line.find('\n'));
    findings.append(py::make_tuple(text(f.file), f.line, f.column,
                                   hostsim::check::severity_name(f.severity), text(f.code),
                                   text(f.message), text(f.hint), text(line)));
  }
  d["findings"] = findings;
  d["text"] = text(hostsim::check::format_text(r));
  return d;
}

namespace opt = hostsim::optimize;

py::list diagnostics_of(const std::vector<opt::Diagnostic>& diagnostics) {
  py::list l;
  for (const opt::Diagnostic& d : diagnostics)
    l.append(py::make_tuple(text(d.file), d.line, d.column, text(d.code), text(d.message),
                            text(opt::diagnostic_text(d))));
  return l;
}

// assay-host optimize's answer on a case folder and a SPEC (a file, or a
// text named `spec_name`), as values: the diagnostics of a SPEC that
// cannot be used; the error of a case that cannot be blended; the conflict
// report of an infeasible one; or the optimum.
py::dict optimize_case(const std::string& folder, const std::string& spec, bool spec_is_text,
                       const std::string& spec_name) {
  py::dict d;
  CapturedText err, conflict;
  opt::SpecRead read;
  std::optional<api::CaseData> data;
  std::optional<opt::ProblemBuild> built;
  std::optional<opt::Optimum> optimum;
  std::string blendcfg;
  {
    py::gil_scoped_release unlocked;
    const std::lock_guard lock(host_mutex());
    read = spec_is_text ? opt::parse_spec(spec, spec_name) : opt::read_spec(spec);
    if (read.spec && opt::blends_cleanly(folder, err.file()))
      data = opt::load_blendable_case(folder, err.file());
    if (data) built = opt::build_problem(*read.spec, *data);
    if (built && built->problem) {
      optimum = opt::find_optimum(*read.spec, *built->problem, *data);
      if (optimum->solution.status == opt::LpStatus::infeasible)
        opt::report_conflict(*read.spec, *built->problem, *data, conflict.file());
      if (optimum->solution.status == opt::LpStatus::optimal) {
        std::vector<int> entries;
        for (const api::CrudeData& c : data->crudes) entries.push_back(c.entry);
        blendcfg =
            "! Flows found by assay-host optimize for " + read.spec->file + "\n" +
            opt::blendcfg_with_flows(opt::read_case_blendcfg(folder), entries, optimum->flows);
      }
    }
  }
  d["diagnostics"] = diagnostics_of(built ? built->diagnostics : read.diagnostics);
  d["error"] = text(err.contents());
  if (!optimum) return d;
  const opt::LpSolution& s = optimum->solution;
  d["status"] = s.status == opt::LpStatus::optimal      ? "optimal"
                : s.status == opt::LpStatus::infeasible ? "infeasible"
                                                        : "failed";
  d["message"] = text(s.message);
  d["conflict"] = text(conflict.contents());
  d["objective"] = s.objective;
  d["maximize"] = built->problem->lp.maximize;
  d["total_flow"] = built->problem->lp.total_flow;
  d["flows"] = optimum->flows;
  d["bound_notes"] = texts(optimum->bound_notes);
  py::list limits;
  for (const opt::LimitAtOptimum& at : optimum->limits) {
    const opt::Limit& l = read.spec->limits[at.spec_limit];
    limits.append(py::make_tuple(l.pos.line, text(opt::limit_name(l)),
                                 opt::relation_text(l.relation), l.value, at.value, at.binding,
                                 at.shadow_price));
  }
  d["limits"] = limits;
  d["blendcfg"] = text(blendcfg);
  return d;
}

// assay-host import and new-case as the command line runs them, the
// interpreter free meanwhile: run(out, err) gives the exit status; the
// status and what it printed.
template <typename Run>
py::dict run_tool(Run run) {
  CapturedText out, err;
  int status = 0;
  {
    py::gil_scoped_release unlocked;
    const std::lock_guard lock(host_mutex());
    status = run(out.file(), err.file());
  }
  py::dict d;
  d["status"] = status;
  d["stdout"] = text(out.contents());
  d["stderr"] = text(err.contents());
  return d;
}

py::dict import_source(const std::string& source, const std::string& folder,
                       const std::string& name, const std::string& out_file, bool normalize) {
  hostsim::assayimport::ImportRequest request;
  request.source = source;
  request.case_dir = folder;
  request.name = name;
  request.out = out_file;
  request.normalize = normalize;
  return run_tool([&request](std::FILE* out, std::FILE* err) {
    return hostsim::assayimport::run_import(request, out, err);
  });
}

py::dict new_case(const std::string& folder, const std::vector<std::string>& records,
                  const std::vector<double>& flows, bool normalize) {
  hostsim::assayimport::NewCaseRequest request;
  request.dir = folder;
  request.records = records;
  request.flows = flows;
  request.normalize = normalize;
  return run_tool([&request](std::FILE* out, std::FILE* err) {
    return hostsim::assayimport::run_new_case(request, out, err);
  });
}

}  // namespace

PYBIND11_MODULE(_rtxassay, m) {
  m.doc() = "The compiled half of rtxassay; use the package rtxassay.";
  export_host_services();
  static py::exception<void> case_error(m, "CaseError", PyExc_ValueError);
  case_error_type = case_error.ptr();

  py::class_<Case>(m, "Case")
      .def_property_readonly("component_ids",
                             [](const Case& c) { return texts(c.data().comp_ids); })
      .def_property_readonly("pseudo", [](const Case& c) { return c.data().pseudo; })
      .def_property_readonly("host_sg", [](const Case& c) { return array_of(c.data().host_sg); })
      .def_property_readonly("host_mw", [](const Case& c) { return array_of(c.data().host_mw); })
      .def_property_readonly("properties", &Case::properties)
      .def_property_readonly("crude_count", [](const Case& c) { return c.data().crudes.size(); })
      .def("crude", &Case::crude, py::arg("k"))
      .def("settings", &Case::settings)
      .def("blend", &Case::blend, py::arg("flows"), py::arg("rules") = py::none());

  m.def("load_case", &load_case, py::arg("folder"));
  m.def("case_of_values", &case_of_values, py::arg("ids"), py::arg("pseudo"), py::arg("sg"),
        py::arg("mw"), py::arg("properties"), py::arg("crudes"));
  m.def("run_case", &run_case, py::arg("folder"), py::arg("runs") = 1, py::arg("summary") = true,
        py::arg("module") = "");
  m.def("check_case", &check_case, py::arg("folder"));
  m.def(
      "normal_crude_name", [](const std::string& name) { return rtx::normal_crude_name(name); },
      py::arg("name"));
  m.def("import_source", &import_source, py::arg("source"), py::arg("folder"), py::arg("name"),
        py::arg("out"), py::arg("normalize"));
  m.def("new_case", &new_case, py::arg("folder"), py::arg("records"), py::arg("flows"),
        py::arg("normalize"));
  m.def("optimize_case", &optimize_case, py::arg("folder"), py::arg("spec"),
        py::arg("spec_is_text"), py::arg("spec_name"));
}
