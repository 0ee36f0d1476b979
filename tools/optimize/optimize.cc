// assay-host optimize: the cheapest blend (or the most of one crude) that
// meets a SPEC, checked by a run of the module on a copy of the case.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include "api/rtxassay.h"
#include "blend_lp.h"
#include "blend_problem.h"
#include "case_copy.h"
#include "module_check.h"
#include "module_runs.h"
#include "optimize_command.h"
#include "optimum.h"
#include "spec.h"
#include "text_util.h"
#include "tool_support.h"

namespace hostsim::optimize {
namespace {

namespace fs = std::filesystem;
using rtx::api::CaseData;

// A limit is met by the run when it is within this much of max(1, |limit|).
constexpr double kRoundTripTolerance = 1e-6;

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

std::string spec_line_ref(const Spec& spec, int line) {
  return spec.file + ":" + std::to_string(line);
}

std::string limit_text(const Limit& l) {
  return limit_name(l) + " " + relation_text(l.relation) + " " + format("%.6g", l.value);
}

// A ratio's internal value in the limit's own units.
double user_value(const LimitTerm& term, const CaseData& data, double internal) {
  if (term.quantity == Quantity::api) return rtx::api::api_of_sg(internal);
  if (term.quantity == Quantity::property) {
    return rtx::api::from_index(data.props[term.property].index, internal);
  }
  return internal;
}

// How far a value is from meeting a limit (0 when it meets it).
double shortfall(Relation rel, double value, double limit) {
  switch (rel) {
    case Relation::at_most:
      return std::max(0.0, value - limit);
    case Relation::at_least:
      return std::max(0.0, limit - value);
    case Relation::equal:
      return std::abs(value - limit);
  }
  return 0.0;
}

}  // namespace

void report_conflict(const Spec& spec, const BlendProblem& p, const CaseData& data,
                     std::FILE* out) {
  const Conflict c = find_conflict(p.lp);
  std::fprintf(out, "infeasible: no blend of the case meets %s\n", spec.file.c_str());
  std::fprintf(out, "conflicting limits (%zu; with any one of them dropped the rest can be met):\n",
               c.bounds.size() + c.limits.size());
  for (std::size_t b : c.bounds) {
    const CrudeBound& cb = spec.bounds[p.bound_source[b]];
    std::fprintf(out, "  %s: %s = '%s' %.6g\n", spec_line_ref(spec, cb.pos.line).c_str(),
                 bound_text(cb.kind), cb.crude.c_str(), cb.value);
  }
  double worst = -1.0;
  std::string worst_text;
  for (std::size_t i : c.limits) {
    const LimitTerm& term = p.terms[i];
    const Limit& l = spec.limits[term.spec_index];
    std::string reach;
    const Range r = reachable_range(p.lp, p.lp.limits[i]);
    if (r.ok) {
      double lo = user_value(term, data, r.low), hi = user_value(term, data, r.high);
      if (lo > hi) std::swap(lo, hi);
      reach = format("; the crude bounds alone allow %.6g to %.6g", lo, hi);
      const double miss = l.value < lo ? lo - l.value : l.value > hi ? l.value - hi : 0.0;
      const double gap = (l.relation == Relation::at_most && l.value < lo) ||
                                 (l.relation == Relation::at_least && l.value > hi) ||
                                 (l.relation == Relation::equal && miss > 0.0)
                             ? miss / std::max(1.0, std::abs(l.value))
                             : 0.0;
      if (gap > worst && gap > 0.0) {
        worst = gap;
        worst_text = format(
            "%s (line %d) is furthest from reach: %.6g %s the nearest value "
            "the crude bounds allow",
            limit_text(l).c_str(), l.pos.line, miss, l.value < lo ? "below" : "above");
      }
    }
    if (!r.ok) reach = "; the crude bounds allow no blend in which it has a value";
    std::fprintf(out, "  %s: %s %s%s\n", spec_line_ref(spec, l.pos.line).c_str(),
                 l.component.empty() ? "LIMIT" : "CUT LIMIT", limit_text(l).c_str(), reach.c_str());
  }
  if (c.bounds.empty() && c.limits.empty()) {
    std::fprintf(out, "  (none found: the solver could not tell which)\n");
  }
  std::fprintf(out, "  with the total flow %.6g\n", p.lp.total_flow);
  if (!worst_text.empty()) std::fprintf(out, "%s\n", worst_text.c_str());
}

namespace {

// What relaxing a limit by one unit of its value is worth: the cost saved
// (lowest cost) or the crude's flow gained (most of a crude). For an
// equality, what raising it by one unit is worth.
double relax_worth(const BlendProblem& p, const LpSolution& s, std::size_t i, Relation rel) {
  const double per_user = s.bound_derivative[i] * p.terms[i].internal_per_user;
  const double direction = rel == Relation::at_least ? -1.0 : 1.0;
  const double gain = p.lp.maximize ? 1.0 : -1.0;
  const double worth = gain * per_user * direction;
  return worth == 0.0 ? 0.0 : worth;  // no -0
}

std::string bound_note(const Spec& spec, const BlendProblem& p, const LpSolution& s,
                       std::size_t k) {
  if (k < p.lp.excluded.size() && p.lp.excluded[k]) return "not used: its assay gives no volume";
  if (s.at_bound[k] == AtBound::none) return "";
  const bool upper = s.at_bound[k] == AtBound::upper;
  // The SPEC line that sets the bound the flow stands at.
  std::string line;
  double best = upper ? INFINITY : 0.0;
  for (std::size_t b = 0; b < p.lp.bounds.size(); ++b) {
    const FlowBound& fb = p.lp.bounds[b];
    if (fb.crude != k || fb.upper != upper) continue;
    if (upper ? fb.flow <= best : fb.flow >= best) {
      best = fb.flow;
      const CrudeBound& cb = spec.bounds[p.bound_source[b]];
      line = format("%s, line %d", bound_text(cb.kind), cb.pos.line);
    }
  }
  if (line.empty()) return upper ? "at its maximum" : "not used";
  return std::string(upper ? "at its maximum" : "at its minimum") + " (" + line + ")";
}

// A text for a comment line: control characters (a line end in a file
// name) as '?'.
std::string printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return text;
}

struct RoundTripRow {
  std::size_t limit = 0;
  double run_value = NAN;
  double lp_value = NAN;
  bool met = false;
};

// The blend's figures of a summary of the run's flows, as a run's summary
// holds them: whole crude, and per pseudocomponent.
RunSummary blend_of_run(const CaseData& data, const rtx::api::Summary& s) {
  RunSummary run;
  run.sg = s.blend.sg;
  run.api = s.blend.api;
  run.mw = s.blend.mw;
  for (std::size_t p = 0; p < data.props.size(); ++p)
    run.properties[data.props[p].name] = s.blend.props[p];
  auto pseudo = [&](const std::vector<double>& values) {
    std::vector<double> out;
    for (std::size_t i = 0; i < data.comp_ids.size(); ++i)
      if (data.pseudo[i]) out.push_back(i < values.size() ? values[i] : NAN);
    return out;
  };
  for (std::size_t i = 0; i < data.comp_ids.size(); ++i)
    if (data.pseudo[i]) run.components.push_back(data.comp_ids[i]);
  run.per_component["sg"] = pseudo(s.blend_sg);
  run.per_component["mw"] = pseudo(s.blend_mw);
  for (std::size_t p = 0; p < data.props.size(); ++p)
    run.per_component[data.props[p].name] = pseudo(s.blend_props[p]);
  return run;
}

// The limit's value in the run's summary.
double run_value(const LimitTerm& term, const RunSummary& run, const CaseData& data) {
  if (term.component) {
    const std::string& id = data.comp_ids[*term.component];
    const auto pos =
        std::find_if(run.components.begin(), run.components.end(),
                     [&](const std::string& c) { return detail::iequals_ascii(c, id); });
    if (pos == run.components.end()) return NAN;
    const std::size_t j = static_cast<std::size_t>(pos - run.components.begin());
    const std::string key = term.quantity == Quantity::property ? data.props[term.property].name
                            : term.quantity == Quantity::mw     ? "mw"
                                                                : "sg";
    const auto it = run.per_component.find(key);
    if (it == run.per_component.end() || j >= it->second.size()) return NAN;
    const double v = it->second[j];
    return term.quantity == Quantity::api ? rtx::api::api_of_sg(v) : v;
  }
  switch (term.quantity) {
    case Quantity::sg:
      return run.sg;
    case Quantity::api:
      return run.api;
    case Quantity::mw:
      return run.mw;
    case Quantity::property: {
      const auto it = run.properties.find(data.props[term.property].name);
      return it == run.properties.end() ? NAN : it->second;
    }
  }
  return NAN;
}

// The entries of flow 0 (the crudes an earlier optimisation left unused)
// become candidates beside the active ones, in entry order; false (with a
// line on `err`) when one's assay cannot be read.
bool take_idle_entries(const std::string& case_dir, CaseData& data, std::FILE* err) {
  for (const rtx::api::CrudeData& c : data.idle_crudes) {
    if (!c.read_ok) {
      report_failure(err, case_dir + ": the assay file '" + c.file + "' of blend entry " +
                              std::to_string(c.entry) + " (flow 0) cannot be read");
      return false;
    }
  }
  data.crudes.insert(data.crudes.end(), data.idle_crudes.begin(), data.idle_crudes.end());
  data.idle_crudes.clear();
  std::stable_sort(
      data.crudes.begin(), data.crudes.end(),
      [](const rtx::api::CrudeData& a, const rtx::api::CrudeData& b) { return a.entry < b.entry; });
  return true;
}

}  // namespace

bool round_trip_met(Relation relation, double value, double limit) {
  return std::isfinite(value) &&
         shortfall(relation, value, limit) <= kRoundTripTolerance * std::max(1.0, std::abs(limit));
}

namespace {

// The solver's answer: its status and, when optimal, the flows (a solver's
// tiny residue as no flow) and where each stands.
Optimum solved_optimum(const Spec& spec, const BlendProblem& p) {
  Optimum o;
  o.solution = solve_blend_lp(p.lp);
  const LpSolution& s = o.solution;
  if (s.status != LpStatus::optimal) return o;
  o.flows = s.flows;
  for (double& f : o.flows) {
    if (f < 1e-12 * p.lp.total_flow) f = 0.0;
  }
  for (std::size_t k = 0; k < o.flows.size(); ++k)
    o.bound_notes.push_back(bound_note(spec, p, s, k));
  return o;
}

// The library's blend of an optimal solution's flows, and each limit's
// value in it.
void blend_at_optimum(const Spec& spec, const BlendProblem& p, const CaseData& data, Optimum& o) {
  o.summary = rtx::api::summarize(data, o.flows);
  const LpSolution& s = o.solution;
  for (std::size_t i = 0; i < p.terms.size(); ++i) {
    const LimitTerm& term = p.terms[i];
    const Limit& l = spec.limits[term.spec_index];
    const double value = limit_value(term, o.summary);
    const bool binding =
        s.active[i] || std::abs(value - l.value) <= 1e-9 * std::max(1.0, std::abs(l.value));
    o.limits.push_back({term.spec_index, value, binding, relax_worth(p, s, i, l.relation)});
  }
}

}  // namespace

Optimum find_optimum(const Spec& spec, const BlendProblem& p, const CaseData& data) {
  Optimum o = solved_optimum(spec, p);
  if (o.solution.status == LpStatus::optimal) blend_at_optimum(spec, p, data, o);
  return o;
}

int optimize_case(const OptimizeRequest& request, std::FILE* out, std::FILE* err) {
  // Every name is made absolute first: nothing below may depend on the
  // working folder.
  std::error_code ec;
  const fs::path out_file =
      request.out_file.empty() ? fs::path() : fs::absolute(request.out_file, ec);
  const StopSignals signals;
  const SpecRead read = read_spec(request.spec_file);
  if (!read.spec) {
    for (const Diagnostic& d : read.diagnostics)
      std::fprintf(err, "%s\n", diagnostic_text(d).c_str());
    return kToolBadInput;
  }
  const Spec& spec = *read.spec;
  std::shared_ptr<const CaseData> checked;
  if (!blends_cleanly(request.case_dir, err, &checked)) return kToolBadInput;
  const std::string original = without_optimiser_comments(read_case_blendcfg(request.case_dir));
  // The check's read is the case, unless an entry of flow 0 is a candidate
  // too: the check reads the active entries only.
  const std::vector<int> candidates = flow_line_entries(original);
  const bool all_active =
      checked != nullptr && std::all_of(candidates.begin(), candidates.end(), [&](int entry) {
        return std::any_of(checked->crudes.begin(), checked->crudes.end(),
                           [&](const rtx::api::CrudeData& c) { return c.entry == entry; });
      });
  std::optional<CaseData> loaded;
  const CaseData* data = nullptr;
  if (all_active) {
    if (!is_blendable(*checked, request.case_dir, err)) return kToolBadInput;
    data = checked.get();
  } else {
    loaded = load_blendable_case(request.case_dir, err, candidates);
    if (!loaded) return kToolBadInput;
    if (!take_idle_entries(request.case_dir, *loaded, err)) return kToolBadInput;
    data = &*loaded;
  }
  ProblemBuild built = build_problem(spec, *data);
  if (!built.problem) {
    for (const Diagnostic& d : built.diagnostics)
      std::fprintf(err, "%s\n", diagnostic_text(d).c_str());
    return kToolBadInput;
  }
  const BlendProblem& p = *built.problem;
  Optimum optimum = solved_optimum(spec, p);
  const LpSolution& s = optimum.solution;
  if (s.status == LpStatus::infeasible) {
    report_conflict(spec, p, *data, out);
    return kToolFailed;
  }
  if (s.status != LpStatus::optimal) {
    report_failure(err, "the LP solver failed: " + s.message);
    return kToolFailed;
  }

  const std::vector<double>& flows = optimum.flows;
  std::vector<int> entries;
  for (const rtx::api::CrudeData& c : data->crudes) entries.push_back(c.entry);

  std::ostringstream rep;
  if (p.lp.maximize) {
    rep << format("optimal: the most of %s, flow %.10g\n", spec.objective_crude.c_str(),
                  s.objective);
  } else {
    rep << format("optimal: lowest cost %.10g\n", s.objective);
  }
  rep << format("  entry  %-20s %12s %9s  %s\n", "crude", "flow", "share", "bound");
  for (std::size_t k = 0; k < flows.size(); ++k) {
    std::string row =
        format("  %5d  %-20s %12.4f %9.5f  %s", data->crudes[k].entry, data->crudes[k].name.c_str(),
               flows[k], flows[k] / p.lp.total_flow, optimum.bound_notes[k].c_str());
    rep << detail::trim_trailing_blanks(row) << "\n";
  }
  rep << format("  total  %-20s %12.4f\n", "", p.lp.total_flow);
  // The library's blend at the optimum (the limits' values, and what the
  // round trip holds the module's run against) is worked out on a thread
  // while the round trip's run goes on; where no thread can be had, when
  // it is first needed.
  auto blend = [&] { blend_at_optimum(spec, p, *data, optimum); };
  std::future<void> blended;
  try {
    blended = std::async(std::launch::async, blend);
  } catch (const std::system_error&) {
    blended = std::async(std::launch::deferred, blend);
  }
  const auto blend_ready = [&blended] {
    if (blended.valid()) blended.get();
  };

  // The round trip: the module's own run on a copy of the case with these flows.
  const std::string blendcfg = blendcfg_with_flows(original, entries, flows);
  ModuleRunResult result;
  bool round_trip_ok = false;
  std::optional<RunSummary> run;
  ModuleCheck module;
  std::string error;
  const bool whole = run_steps(
      request.run, 1, 1,
      [&](std::size_t, std::string& why) -> std::unique_ptr<CaseCopy> {
        auto copy = std::make_unique<CaseCopy>();
        if (!copy->make(request.case_dir, blendcfg, why)) return nullptr;
        return copy;
      },
      [&](std::size_t, const ModuleRunResult& r, const CaseCopy* copy) {
        result = r;
        if (copy == nullptr) {
          error = r.output;
          result.output.clear();
        } else if (r.status == 0) {
          // The run's blend is the library's blend of these flows (the
          // optimum's own summary) once the module's own values in
          // host.after.json agree with it.
          blend_ready();
          module = check_module_values(*data, optimum.summary, copy->dir() / "host.after.json");
          if (module.read)
            run = blend_of_run(*data, optimum.summary);
          else
            error = module.error;
        }
        round_trip_ok = run.has_value() && module.read && module.disagreeing == 0;
      },
      {"--no-summary"});
  blend_ready();
  if (!whole) {
    report_failure(err, "stopped by a signal; the temporary copy is removed");
    return kToolStopped;
  }

  std::vector<RoundTripRow> rows;
  if (!p.terms.empty()) {
    rep << format("  line  %-28s %14s  %-7s  %s\n", "limit", "blend", "binding", "shadow price");
  }
  for (std::size_t i = 0; i < optimum.limits.size(); ++i) {
    const LimitAtOptimum& at = optimum.limits[i];
    const Limit& l = spec.limits[at.spec_limit];
    rep << format("  %4d  %-28s %14.6g  %-7s  %.6g\n", l.pos.line, limit_text(l).c_str(), at.value,
                  at.binding ? "yes" : "no", at.shadow_price);
    rows.push_back({i, NAN, at.value, false});
  }

  rep << format(
      "round trip: the module run on a copy of the case with these flows; each limit "
      "met within %g of max(1, |limit|)\n",
      kRoundTripTolerance);
  if (run) {
    rep << format("  line  %-28s %16s %16s  %s\n", "limit", "run", "optimiser", "met");
    for (RoundTripRow& r : rows) {
      const LimitTerm& term = p.terms[r.limit];
      const Limit& l = spec.limits[term.spec_index];
      r.run_value = run_value(term, *run, *data);
      r.met = round_trip_met(l.relation, r.run_value, l.value);
      round_trip_ok = round_trip_ok && r.met;
      rep << format("  %4d  %-28s %16.10g %16.10g  %s\n", l.pos.line, limit_text(l).c_str(),
                    r.run_value, r.lp_value, r.met ? "yes" : "NO");
    }
    if (!module.read) {
      rep << "  host.after.json: " << module.error << "\n";
    } else {
      rep << format(
          "  the module's blend in host.after.json: %zu values of the blend's pseudocomponents "
          "(SG, MW, the stream's curves), %zu differ from the optimiser's by more than 1e-06 of "
          "max(1, |value|)\n",
          module.compared, module.disagreeing);
      for (const std::string& d : module.disagree) rep << "    " << d << "\n";
    }
  } else {
    const std::string why =
        error.empty() ? format("the run ended with status %d", result.status) : error;
    rep << "  failed: " << why << "\n";
    if (!result.output.empty())
      rep << "  " << result.output.substr(0, result.output.find('\n')) << "\n";
  }
  rep << (round_trip_ok ? "round trip: passed\n" : "round trip: FAILED\n");

  const std::string report = rep.str();
  if (!round_trip_ok) {
    std::fputs(report.c_str(), out);
    return kToolFailed;
  }
  const std::string header = std::string(kFlowsFoundComment) + printable(spec.file) + "\n";
  if (!out_file.empty()) {
    if (!write_whole_file(out_file, header + blendcfg, error)) {
      std::fputs(report.c_str(), out);
      report_failure(err, error);
      return kToolFailed;
    }
    std::fputs(report.c_str(), out);
    std::fprintf(out, "written: %s\n", out_file.string().c_str());
    return kToolDone;
  }
  // Without --out the report goes out as comment lines above the file, so
  // that the whole output is a ready blendcfg.ini.
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) std::fprintf(out, "! %s\n", line.c_str());
  std::fputs(header.c_str(), out);
  std::fputs(blendcfg.c_str(), out);
  return kToolDone;
}

}  // namespace hostsim::optimize
