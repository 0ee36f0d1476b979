// assay-host run: one case folder through the module.
//
// The case's host.json is loaded and checked, and the module is loaded,
// before anything is written: a case that cannot be loaded leaves its folder
// as it was. Then the case folder becomes the working folder, the emulated
// host is built, the logs are streamed into the folder, rtx_assay is called
// `runs` times, and host.after.json and the summary are written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "case_model.h"
#include "hostsim.h"
#include "run_summary.h"

namespace rtx::api {
struct CaseData;
}

namespace hostsim {

// What a run did, for the steps a tool adds after it.
struct RunRecord {
  const std::string& folder;  // the case folder, absolute
  RunOutcome outcome;         // how the last call of the module ended
  const CaseModel& before;    // the host as the run loaded it (host.json)
  const CaseModel& after;     // the host as the run left it
  bool host_saved;            // host.after.json holds this run's host
  // What the calls read of the input files (RunRequest::record_inputs),
  // else null.
  const InputRecord* inputs;
  // The case as the before_calls step read it through the library API (the
  // check's read, with its own record of the files it took), else null.
  std::shared_ptr<const rtx::api::CaseData> read_before;
};

// A step a tool adds after the run (RunRequest::after_run), giving an exit
// status.
using AfterRun = std::function<int(const RunRecord& run, std::FILE* out, std::FILE* err)>;

struct RunRequest {
  std::string case_dir;
  std::int64_t runs = 1;
  std::string module_path;  // the shared library that exports rtx_assay
  bool quiet = false;       // print nothing on success (failures still go to the error stream)
  bool verbose = false;     // print a row per pseudocomponent (SG and MW before and after)
  // Steps a tool adds to the run (empty: none), each giving an exit status.
  // before_calls: once host.json and the module are loaded, before anything
  // is called or written; a status other than 0 ends the run with it. The
  // case it read, if it keeps it in `read`, goes to after_run
  // (RunRecord::read_before).
  // after_run: once the outputs are written, also after a failed run
  // (RunRecord tells what the run did). A status other than 0 becomes the
  // run's when the run had none.
  // beside_calls: the part of the step after the run that needs nothing
  // the calls make, done in a second thread while the module is called
  // (given the folder, the host as the run loaded it and the case
  // before_calls kept, else null); it gives the step that finishes it,
  // called in after_run's place. It works on no emulated host but its
  // thread's own (which has the run's planted faults). When no second
  // thread can be started it is done after the calls; what it throws is
  // thrown where after_run is called.
  std::function<int(const std::string& folder, std::FILE* out, std::FILE* err,
                    std::shared_ptr<const rtx::api::CaseData>& read)>
      before_calls;
  AfterRun after_run;
  std::function<AfterRun(const std::string& folder, const CaseModel& before,
                         std::shared_ptr<const rtx::api::CaseData> read)>
      beside_calls;
  // Keep a record of what the calls read of the input files
  // (hostsim::InputRecord), handed to after_run.
  bool record_inputs = false;
};

// Exit statuses of a run: how the (last) call of the module ended, unless
// an output of any call could not be written.
constexpr int kRunDone = 0;                  // completed, every output written
constexpr int kRunOutputFailed = 1;          // an output could not be written
constexpr int kRunNotStarted = 2;            // the case or the module could not be loaded
constexpr int kRunConfigurationFailure = 3;  // ended by the configuration failure box
constexpr int kRunBlendFailure = 4;          // ended by the blend failure box
constexpr int kRunNoConfiguration = 5;       // neither configuration file
constexpr int kRunUnexpectedFailure = 6;     // the module's unexpected-failure box, or no listing
constexpr int kRunNonFinite = 7;  // a result that is not a finite number: the host kept as it was

// The files a run writes into the case folder.
inline constexpr const char* kRunOutputs[] = {"newcrude.ebs", "update_blend.rpt", "host.after.json",
                                              "outcome.json", "listing.log",      "history.log",
                                              "unit6.log",    "stdout.log",       "unit95.log"};

// Why `folder` takes no new file (read-only, no permission: the system's
// reason), or empty when it takes one. Nothing is left in the folder.
std::string folder_takes_no_file(const std::string& folder);

// The environment variable that plants faults in the emulated host's file
// steps for tests (the list hostsim::plant_faults reads).
inline constexpr const char* kFaultsVariable = "ASSAY_HOST_FAULTS";

// Runs the case; the summary goes to `out`, each failure as one line to
// `err` (every output that could not be written has its own line).
int run_case_folder(const RunRequest& request, std::FILE* out, std::FILE* err);

}  // namespace hostsim
