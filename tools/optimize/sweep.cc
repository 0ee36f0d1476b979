// assay-host sweep: the blend at N shares of one crude, the others in
// their configured ratio, each run by the module on a case copy of its own,
// several at a time; one CSV row of the blend's whole-crude figures each,
// once the module's blend of the step agrees with the library's.
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>

#include "api/rtxassay.h"
#include "case_copy.h"
#include "module_check.h"
#include "module_runs.h"
#include "nearest.h"
#include "optimize_command.h"
#include "text_util.h"
#include "tool_support.h"

namespace hostsim::optimize {
namespace {

namespace fs = std::filesystem;

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string q = "\"";
  for (char c : text) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

// A number as the shortest text that reads back to it; empty for NaN.
std::string csv_number(double v) {
  return std::isnan(v) ? std::string() : shortest_number(v);
}

// The share of step i of n from `from` to `to`, as the shortest decimal of
// at most 15 digits near it: the share a row names is the share that ran
// (0.1, not 0.09999999999999998).
double step_share(double from, double to, int i, int n) {
  if (n == 1) return from;
  const double exact = (from * (n - 1 - i) + to * i) / (n - 1);
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", exact);
  return std::strtod(text, nullptr);
}

// One line on a terminal that says how far the sweep has come.
class Progress {
 public:
  Progress(std::FILE* err, bool shown, std::size_t steps)
      : err_(err), shown_(shown), steps_(steps), start_(Clock::now()) {}
  void step_done() {
    ++done_;
    draw();
  }
  // Clears the line, so that other text can go to the terminal.
  void clear() {
    if (shown_ && drawn_) std::fputs("\r\033[K", err_);
    drawn_ = false;
  }
  void draw() {
    if (!shown_) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    std::string left;
    if (done_ > 0 && done_ < steps_) {
      const double rest =
          seconds / static_cast<double>(done_) * static_cast<double>(steps_ - done_);
      left = ", about " + std::to_string(static_cast<long long>(std::ceil(rest))) + " s left";
    }
    std::fprintf(err_, "\r\033[Ksweep: %zu of %zu steps done%s", done_, steps_, left.c_str());
    std::fflush(err_);
    drawn_ = true;
  }

 private:
  using Clock = std::chrono::steady_clock;
  std::FILE* err_;
  bool shown_;
  std::size_t steps_, done_ = 0;
  Clock::time_point start_;
  bool drawn_ = false;
};

// A temporary folder for files taken out of case copies; removed with
// them when this goes. Without one (none could be made) nothing is taken.
class HeldFiles {
 public:
  HeldFiles() {
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec) return;
    std::string pattern = (temp / "assay-host-sweep-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) root_ = pattern;
  }
  ~HeldFiles() {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }
  HeldFiles(const HeldFiles&) = delete;
  HeldFiles& operator=(const HeldFiles&) = delete;
  // Moves `file` here as `name`; its new path, or empty when it stays.
  fs::path take(const fs::path& file, const std::string& name) const {
    if (root_.empty()) return {};
    std::error_code ec;
    fs::rename(file, root_ / name, ec);
    return ec ? fs::path() : root_ / name;
  }

 private:
  fs::path root_;
};

}  // namespace

int sweep_case(const SweepRequest& request, std::FILE* out, std::FILE* err) {
  std::error_code ec;
  const fs::path csv_file =
      request.csv_file.empty() ? fs::path() : fs::absolute(request.csv_file, ec);
  if (request.steps < 1) {
    report_failure(err, "--steps: must be at least 1");
    return kToolBadInput;
  }
  for (double share : {request.from, request.to}) {
    if (!(share >= 0.0 && share <= 1.0)) {
      report_failure(err, "--from, --to: a share is a fraction from 0 to 1");
      return kToolBadInput;
    }
  }
  if (request.steps == 1 && request.from != request.to) {
    report_failure(err,
                   "--steps 1 runs one share, but --from and --to differ; give --steps 2 or "
                   "more, or the same share to both");
    return kToolBadInput;
  }
  const StopSignals signals;
  // Checked once here; the steps' runs do not check again. The check's
  // read is the one read of the case.
  std::shared_ptr<const rtx::api::CaseData> loaded;
  if (!blends_cleanly(request.case_dir, err, &loaded)) return kToolBadInput;
  if (loaded == nullptr) {
    std::optional<rtx::api::CaseData> read = load_blendable_case(request.case_dir, err);
    if (!read) return kToolBadInput;
    loaded = std::make_shared<const rtx::api::CaseData>(std::move(*read));
  } else if (!is_blendable(*loaded, request.case_dir, err)) {
    return kToolBadInput;
  }
  const rtx::api::CaseData& data = *loaded;
  // The crude, by the configuration's comparison of names.
  std::size_t chosen = data.crudes.size();
  double others = 0.0, total = 0.0;
  for (std::size_t k = 0; k < data.crudes.size(); ++k) {
    total += data.crudes[k].flow;
    if (normal_crude_name(data.crudes[k].name) == normal_crude_name(request.crude)) {
      chosen = k;
    } else {
      others += data.crudes[k].flow;
    }
  }
  if (chosen == data.crudes.size()) {
    std::vector<std::string> names;
    std::string listed;
    for (const auto& c : data.crudes) {
      names.push_back(c.name);
      listed += (listed.empty() ? "" : ", ") + c.name;
    }
    const auto near = check::nearest_name(request.crude, names);
    report_failure(
        err, "--crude: '" + request.crude + "' is not a crude of the blend" +
                 (near ? "; did you mean '" + *near + "'?" : " (its crudes: " + listed + ")"));
    return kToolBadInput;
  }
  if (others <= 0.0 && std::min(request.from, request.to) < 1.0) {
    report_failure(err, "--crude: the blend holds no other crude to make up the rest");
    return kToolBadInput;
  }

  std::vector<int> entries;
  for (const auto& c : data.crudes) entries.push_back(c.entry);
  const std::string original = read_case_blendcfg(request.case_dir);
  const std::size_t steps = static_cast<std::size_t>(request.steps);
  auto share_of = [&](std::size_t i) {
    return step_share(request.from, request.to, static_cast<int>(i), request.steps);
  };
  auto flows_of = [&](std::size_t i) {
    const double share = share_of(i);
    std::vector<double> flows(data.crudes.size());
    for (std::size_t k = 0; k < flows.size(); ++k) {
      flows[k] = k == chosen ? share * total : (1.0 - share) * total * data.crudes[k].flow / others;
    }
    return flows;
  };

  std::ostringstream header;
  header << "step,share";
  for (const auto& c : data.crudes) header << "," << csv_field("flow " + c.name);
  header << ",sg,api,mw";
  for (const auto& prop : data.props) header << "," << csv_field(prop.name);
  header << "\n";
  // Rows go out in step order as soon as every earlier step is done: on
  // standard output as they come, into --csv FILE once all are there.
  const bool streaming = csv_file.empty();
  std::string csv = header.str();
  if (streaming) std::fputs(csv.c_str(), out);
  std::vector<std::optional<std::string>> rows(steps);
  std::vector<bool> finished(steps, false);
  std::size_t next_out = 0;
  Progress progress(err, request.progress, steps);
  progress.draw();
  int status = kToolDone;
  // Each step's row is the library's blend of its flows, worked out on a
  // thread of its own while the step's run goes on, so that the runs follow
  // each other without waiting for it; at most one for each run. Where no
  // thread can be had (too little memory for its stack), the step's finish
  // works it out itself.
  std::vector<std::future<rtx::api::Summary>> predicted(steps);
  auto prepare = [&](std::size_t i, std::string& error) -> std::unique_ptr<CaseCopy> {
    auto copy = std::make_unique<CaseCopy>();
    if (!copy->make(request.case_dir, blendcfg_with_flows(original, entries, flows_of(i)), error))
      return nullptr;
    auto blend = [&data, flows = flows_of(i)] { return rtx::api::summarize(data, flows); };
    try {
      predicted[i] = std::async(std::launch::async, blend);
    } catch (const std::system_error&) {
      predicted[i] = std::async(std::launch::deferred, blend);
    }
    return copy;
  };
  // The step's whole-crude row is the library's blend of its flows, from
  // the one read of the case; it is given only once the module's own blend
  // in the run's host.after.json agrees with it. Empty with the reason
  // when not. Touches nothing shared: it may run on a thread of its own.
  struct Verdict {
    std::optional<rtx::api::WholeCrude> run;
    std::string error;
  };
  auto judge = [&data](rtx::api::Summary blend, const fs::path& host_after) {
    Verdict v;
    const ModuleCheck module = check_module_values(data, blend, host_after);
    if (!module.read) {
      v.error = module.error;
    } else if (module.disagreeing > 0) {
      v.error =
          "the module's blend differs from the library's: " + module.disagree.front() +
          (module.disagreeing > 1 ? " (and " + std::to_string(module.disagreeing - 1) + " more)"
                                  : std::string());
    } else {
      v.run = std::move(blend.blend);
    }
    return v;
  };
  // The step's row or its failure, then every row whose earlier steps are
  // all done, in step order; one step at a time.
  std::mutex concluding;
  auto conclude = [&](std::size_t i, const ModuleRunResult& result, bool copied, const Verdict& v) {
    const std::lock_guard<std::mutex> lock(concluding);
    progress.clear();
    if (!v.run) {
      // A run that failed gives its status and its own first error line.
      std::string why = v.error.substr(0, v.error.find('\n'));
      if (copied && result.status != 0) {
        const std::string reason = first_error_line(result.output);
        why = "the run ended with status " + std::to_string(result.status) +
              (reason.empty() ? "" : ": " + reason);
      }
      report_failure(err, "step " + std::to_string(i + 1) + " (share " + csv_number(share_of(i)) +
                              "): " + why);
      status = kToolFailed;
    } else {
      std::ostringstream row;
      row << i + 1 << "," << csv_number(share_of(i));
      for (double f : flows_of(i)) row << "," << csv_number(f);
      row << "," << csv_number(v.run->sg) << "," << csv_number(v.run->api) << ","
          << csv_number(v.run->mw);
      for (const double x : v.run->props) row << "," << csv_number(x);
      row << "\n";
      rows[i] = row.str();
    }
    finished[i] = true;
    for (; next_out < steps && finished[next_out]; ++next_out) {
      if (!rows[next_out]) continue;
      if (streaming) {
        std::fputs(rows[next_out]->c_str(), out);
        std::fflush(out);
      } else {
        csv += *rows[next_out];
      }
      rows[next_out].reset();
    }
    progress.step_done();
  };
  // A finished run's host.after.json is taken out of its copy into a folder
  // of the sweep's own, so that the copy goes at once and the next run
  // starts while this one is checked on a thread; where the file cannot be
  // taken or no thread had, it is checked in the copy, as the run ends.
  HeldFiles held;
  std::vector<std::future<void>> checking;
  auto finish = [&](std::size_t i, const ModuleRunResult& result, const CaseCopy* copy) {
    std::future<rtx::api::Summary> library = std::move(predicted[i]);
    if (copy == nullptr || result.status != 0 || !library.valid()) {
      conclude(i, result, copy != nullptr, Verdict{std::nullopt, result.output});
      return;
    }
    const fs::path in_copy = copy->dir() / "host.after.json";
    const fs::path taken = held.take(in_copy, "step-" + std::to_string(i + 1) + ".host.after.json");
    if (!taken.empty()) {
      auto library_blend = std::make_shared<std::future<rtx::api::Summary>>(std::move(library));
      auto check = [&, i, result, library_blend, taken] {
        const Verdict v = judge(library_blend->get(), taken);
        std::error_code ignored;
        fs::remove(taken, ignored);
        conclude(i, result, true, v);
      };
      try {
        checking.push_back(std::async(std::launch::async, check));
      } catch (const std::system_error&) {
        check();
      }
      return;
    }
    conclude(i, result, true, judge(library.get(), in_copy));
  };
  // A step's run calls the module only: no check (the case was checked
  // once, above) and no summary (the row is the library's blend, held
  // against what the module wrote).
  const bool whole = run_steps(request.run, steps, request.jobs, prepare, finish, {"--no-summary"});
  for (std::future<void>& c : checking) c.get();
  progress.clear();
  if (!whole) {
    report_failure(err, "stopped by a signal; the temporary copies are removed");
    return kToolStopped;
  }
  if (status != kToolDone) return status;
  if (streaming) return kToolDone;
  std::string error;
  if (!write_whole_file(csv_file, csv, error)) {
    report_failure(err, error);
    return kToolFailed;
  }
  std::fprintf(out, "written: %s (%zu rows)\n", csv_file.string().c_str(), steps);
  return kToolDone;
}

}  // namespace hostsim::optimize
