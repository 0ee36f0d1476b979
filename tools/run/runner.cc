#include "runner.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "api/module_outcome.h"
#include "api/stage_timer.h"
#include "file_writer.h"
#include "host_json.h"
#include "hostsim.h"
#include "run_summary.h"

namespace hostsim {
namespace {

using EntryPoint = std::int64_t (*)();

// The outcome of a code of the module's outcome query; unknown for a code
// it does not know.
RunOutcome outcome_of_code(std::int64_t code) {
  switch (code) {
    case RTX_OUTCOME_COMPLETED:
      return RunOutcome::completed;
    case RTX_OUTCOME_CONFIGURATION_FAILURE:
      return RunOutcome::configuration_failure;
    case RTX_OUTCOME_BLEND_FAILURE:
      return RunOutcome::blend_failure;
    case RTX_OUTCOME_NO_CONFIGURATION:
      return RunOutcome::no_configuration;
    case RTX_OUTCOME_UNEXPECTED_FAILURE:
      return RunOutcome::unexpected_failure;
    case RTX_OUTCOME_BEYOND_LIMITS:
      return RunOutcome::beyond_limits;
    default:
      break;
  }
  return RunOutcome::unknown;
}

// The loaded module; unloaded when the run is over.
class Module {
 public:
  Module() = default;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  ~Module() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }

  // Loads the library with every symbol resolved now, so that a host service
  // the library needs and the host lacks is reported here rather than in
  // the middle of a run.
  bool load(const std::string& path, std::string& error) {
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char* why = ::dlerror();
      error = "cannot load the module: " + std::string(why != nullptr ? why : path);
      return false;
    }
    ::dlerror();
    void* sym = ::dlsym(handle_, "rtx_assay");
    if (sym == nullptr) {
      error = path + ": exports no rtx_assay";
      return false;
    }
    entry_ = reinterpret_cast<EntryPoint>(sym);
    // A module without the outcome query (a host needs only rtx_assay)
    // runs all the same; its outcome is unknown.
    outcome_ = reinterpret_cast<EntryPoint>(::dlsym(handle_, RTX_OUTCOME_SYMBOL));
    return true;
  }

  // One call; how it ended, as the module's outcome query tells it.
  RunOutcome call() const {
    entry_();
    return outcome_ != nullptr ? outcome_of_code(outcome_()) : RunOutcome::unknown;
  }

 private:
  void* handle_ = nullptr;
  EntryPoint entry_ = nullptr;
  EntryPoint outcome_ = nullptr;
};

// One line on the error stream, without any line end the text may hold.
void report(std::FILE* err, const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  std::fprintf(err, "assay-host: %s\n", line.c_str());
}

std::string absolute_path(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

}  // namespace

namespace {

// What a run that did not complete tells on the error stream: what failed
// and where to look.
std::string failure_hint(RunOutcome outcome, const std::string& shown, const std::string& what) {
  const std::string check = "; 'assay-host check " + shown + "' names file, line and column";
  switch (outcome) {
    case RunOutcome::completed:
      break;
    case RunOutcome::configuration_failure:
      return "configuration failure: the error boxes in " + shown + "/unit6.log give each line" +
             check;
    case RunOutcome::blend_failure:
      return "blend failure (an assay file missing or unreadable, or a property no assay "
             "gives): see " +
             shown + "/unit6.log and " + shown + "/history.log" + check;
    case RunOutcome::no_configuration:
      return "no configuration file (assaycfg.ini or blendcfg.ini) in " + shown +
             ": the run only listed the properties";
    case RunOutcome::beyond_limits:
      return "the case is beyond the module's limits: see " + shown + "/unit6.log";
    case RunOutcome::unexpected_failure:
      return "unexpected failure of the module: see " + shown + "/unit6.log";
    case RunOutcome::unknown:
      return "the module wrote no listing: see " + shown + "/unit6.log and " + shown +
             "/stdout.log";
    case RunOutcome::non_finite_result:
      return "the blend holds a value that is not a finite number (" + what + "): " + shown +
             "/host.after.json keeps the host as it was and no blend is taken; see " + shown +
             "/history.log" + check;
  }
  return {};
}

int exit_status_of(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::completed:
      return kRunDone;
    case RunOutcome::configuration_failure:
      return kRunConfigurationFailure;
    case RunOutcome::blend_failure:
      return kRunBlendFailure;
    case RunOutcome::no_configuration:
      return kRunNoConfiguration;
    case RunOutcome::beyond_limits:
      return kRunNotStarted;
    case RunOutcome::non_finite_result:
      return kRunNonFinite;
    case RunOutcome::unexpected_failure:
    case RunOutcome::unknown:
      break;
  }
  return kRunUnexpectedFailure;
}

// Writes the record of the run's outcome beside host.after.json. The
// record belongs with the host.after.json beside it: when this run's host
// was not saved, or the record cannot be written, an earlier run's record
// is removed instead. False when the folder is left without this run's
// record for a reason of its own (each reason on `err`).
bool record_outcome(const std::string& folder, RunOutcome outcome, bool host_saved,
                    std::FILE* err) {
  const std::string path = folder + "/" + kOutcomeRecordFile;
  bool written = false;
  if (host_saved) {
    detail::FileWriter w;
    int e = w.open(path);
    if (e == 0) {
      w.write(outcome_record(outcome));
      e = w.commit();
    }
    if (e != 0) report(err, path + ": cannot be written: " + std::strerror(e));
    written = e == 0;
  }
  if (written) return true;
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    report(err, path + ": cannot be removed: " + std::strerror(errno));
    return false;
  }
  return !host_saved;
}

// Loads what the run needs; false (with the reason) when it cannot run.
bool prepare(const RunRequest& request, const std::string& folder, CaseModel& before,
             Module& module, std::string& error) {
  if (request.runs < 1) {
    error = "--runs: must be at least 1";
    return false;
  }
  if (const char* faults = std::getenv(kFaultsVariable)) {
    if (!plant_faults(faults, error)) {
      error = std::string(kFaultsVariable) + ": " + error;
      return false;
    }
  }
  {
    const rtx::StageTimer timer(rtx::Stage::host_json_load);
    if (!load_host_json(request.case_dir + "/host.json", before, error)) return false;
  }
  if (!module.load(absolute_path(request.module_path), error)) return false;

  if (::chdir(folder.c_str()) != 0) {
    error = folder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// The request's beside_calls step in a second thread, from its start to
// the step after the run it gives: started before the calls, waited for
// after them (also when the run ends by an exception in between). Without
// a second thread it is done when its step is asked for.
class BesideCalls {
 public:
  BesideCalls(const RunRequest& request, const std::string& folder, const CaseModel& before,
              std::shared_ptr<const rtx::api::CaseData> read)
      : request_(request), folder_(folder), before_(before), read_(std::move(read)) {
    if (!request_.beside_calls) return;
    const char* faults = std::getenv(kFaultsVariable);
    try {
      // The thread's host has the faults the run's has (a read of the
      // case there meets what the run's read meets).
      thread_ = std::jthread([this, faults = std::string(faults != nullptr ? faults : "")] {
        std::string ignored;
        if (!faults.empty()) plant_faults(faults, ignored);
        prepare();
      });
    } catch (const std::exception&) {
      // No thread: prepared in step().
    }
  }

  // The step after the run: after_run, or what beside_calls gave.
  AfterRun step() {
    if (!request_.beside_calls) return request_.after_run;
    if (thread_.joinable()) {
      thread_.join();
    } else {
      prepare();
    }
    if (failed_) std::rethrow_exception(failed_);
    return std::move(step_);
  }

 private:
  void prepare() {
    try {
      step_ = request_.beside_calls(folder_, before_, read_);
    } catch (...) {
      failed_ = std::current_exception();
    }
  }

  const RunRequest& request_;
  const std::string& folder_;
  const CaseModel& before_;
  const std::shared_ptr<const rtx::api::CaseData> read_;
  AfterRun step_;
  std::exception_ptr failed_;
  std::jthread thread_;  // last: joined before the rest goes
};

// Calls the module, writes the logs and host.after.json, prints the summary;
// the exit status.
int call_module(const RunRequest& request, const std::string& folder, const CaseModel& before,
                const Module& module, std::shared_ptr<const rtx::api::CaseData> read_before,
                std::FILE* out, std::FILE* err) {
  // What the step after the run can make without the calls' outputs is
  // made meanwhile.
  BesideCalls beside(request, folder, before, read_before);
  load_case(before);
  stream_logs_to(folder);
  // The outcome is the module's own word on its last call, never read from
  // what the calls write.
  RunOutcome outcome = RunOutcome::unknown;
  InputRecord inputs;
  if (request.record_inputs) record_inputs(&inputs);
  for (std::int64_t i = 0; i < request.runs; ++i) outcome = module.call();
  record_inputs(nullptr);
  // The module sees a heap request that memory could not meet only as a
  // store that holds nothing (a blend failure, or worse, a blend of what
  // was stored): the run is an unexpected failure, named as out of memory.
  if (const std::int64_t words = alloc_refused_for_memory(); words > 0) {
    report(err, "out of memory: the host's heap could not give the module " +
                    std::to_string(words) + " words");
    outcome = RunOutcome::unexpected_failure;
  }
  {
    const rtx::StageTimer timer(rtx::Stage::logs);
    finish_logs();
  }
  bool output_failed = false;
  for (OutputFailure f : output_failures()) {
    // The module names its files relative to the case folder.
    if (f.path.empty() || f.path.front() != '/') f.path = folder + "/" + f.path;
    report(err, failure_text(f));
    output_failed = true;
  }
  CaseModel after = save_case();
  // A value that is not a finite number never reaches the host: the run
  // fails and the host stays as it was.
  const std::string non_finite = non_finite_written(before, after);
  if (!non_finite.empty()) {
    outcome = RunOutcome::non_finite_result;
    after = before;
  }
  std::string error;
  bool host_saved = true;
  if (const rtx::StageTimer timer(rtx::Stage::host_json_save);
      !save_host_json(folder + "/host.after.json", after, error)) {
    report(err, error);
    output_failed = true;
    host_saved = false;
  }
  if (!record_outcome(folder, outcome, host_saved, err)) output_failed = true;
  if (!request.quiet)
    std::fputs(summary_text(outcome, request.runs, before, after, request.verbose).c_str(), out);
  if (outcome != RunOutcome::completed)
    report(err, failure_hint(outcome, request.case_dir, non_finite));
  int status = output_failed ? kRunOutputFailed : exit_status_of(outcome);
  if (const AfterRun after_run = beside.step()) {
    // Quiet: the steps' tables go nowhere; their failures still go to err.
    std::FILE* const shown = request.quiet ? std::fopen("/dev/null", "w") : out;
    const RunRecord run{folder,
                        outcome,
                        before,
                        after,
                        host_saved,
                        request.record_inputs ? &inputs : nullptr,
                        std::move(read_before)};
    const int added = after_run(run, shown != nullptr ? shown : out, err);
    if (shown != nullptr && shown != out) std::fclose(shown);
    if (status == kRunDone) status = added;
  }
  std::fflush(out);
  return status;
}

}  // namespace

int run_case_folder(const RunRequest& request, std::FILE* out, std::FILE* err) {
  const std::string folder = absolute_path(request.case_dir);
  CaseModel before;
  Module module;
  std::string error;
  // Memory that runs out, wherever, is status 6.
  try {
    if (!prepare(request, folder, before, module, error)) {
      report(err, error);
      return error.ends_with(kHostJsonOutOfMemory) ? kRunUnexpectedFailure : kRunNotStarted;
    }
  } catch (const std::bad_alloc&) {
    report(err, request.case_dir + "/host.json: out of memory while loading the case");
    return kRunUnexpectedFailure;
  }
  // A folder that takes no output is found before anything is called.
  if (const std::string refused = folder_takes_no_file(folder); !refused.empty()) {
    report(err, folder + ": cannot be written: " + refused +
                    " (a run writes newcrude.ebs, update_blend.rpt, host.after.json and its logs "
                    "there)");
    report(err, "run: not started, nothing was called");
    return kRunOutputFailed;
  }
  try {
    std::shared_ptr<const rtx::api::CaseData> read_before;
    if (request.before_calls) {
      const int checked = request.before_calls(folder, out, err, read_before);
      if (checked != kRunDone) return checked;
    }
    return call_module(request, folder, before, module, std::move(read_before), out, err);
  } catch (const std::bad_alloc&) {
    report(err, "out of memory");
  } catch (const std::exception& e) {
    report(err, std::string("unexpected failure: ") + e.what());
  }
  return kRunUnexpectedFailure;
}

std::string folder_takes_no_file(const std::string& folder) {
  // A new file in the folder, as the host's writer makes one for each output.
  std::string probe = folder + "/.assay-host-probe-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

}  // namespace hostsim
