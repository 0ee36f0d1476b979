/*
 * Carries one run request from case folder to summary: the model is read from host.json, the
 * module is loaded, the optional first hook may stop the run, and the module is then called the
 * requested number of times inside the case folder. Failures before the calls return at once;
 * later output failures are reported and remembered, so the summary still appears.
 */
#include "runner.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host_json.h"
#include "hostsim.h"
#include "run_summary.h"

namespace hostsim {
namespace {

using EntryPoint = std::int64_t (*)();

// The loaded module; unloaded when the run is over.
class Module {
 public:
  Module() = default;
  // Not copyable, since two owners would each close the same handle.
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
      // The handle stays set here; the destructor closes it.
      error = path + ": exports no rtx_assay";
      return false;
    }
    entry_ = reinterpret_cast<EntryPoint>(sym);
    return true;
  }

  // Needs a load that returned true, as the entry is null until then. The module's return value is
  // dropped; the outcome is read from the listing instead.
  void call() const { entry_(); }

 private:
  void* handle_ = nullptr;
  EntryPoint entry_ = nullptr;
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

int run_case_folder(const RunRequest& request, std::FILE* out, std::FILE* err) {
  if (request.runs < 1) {
    report(err, "--runs: must be at least 1");
    return kRunNotStarted;
  }
  // Made absolute before the chdir below, after which a relative path would resolve against the
  // case folder itself.
  const std::string folder = absolute_path(request.case_dir);
  CaseModel before;
  std::string error;
  if (!load_host_json(request.case_dir + "/host.json", before, error)) {
    report(err, error);
    return kRunNotStarted;
  }
  Module module;
  if (!module.load(absolute_path(request.module_path), error)) {
    report(err, error);
    return kRunNotStarted;
  }
  if (request.before_calls) {
    // A non-zero result becomes the return value and the module is never called.
    const int checked = request.before_calls(folder, out, err);
    if (checked != 0) return checked;
  }
  if (::chdir(folder.c_str()) != 0) {
    report(err, folder + ": " + std::strerror(errno));
    return kRunNotStarted;
  }

  load_case(before);
  stream_logs_to(folder);
  for (std::int64_t i = 0; i < request.runs; ++i) module.call();
  int status = kRunDone;
  // Comes before the listing's tail is read for the outcome.
  if (!finish_logs(&error)) {
    report(err, error);
    status = kRunOutputFailed;
  }
  CaseModel after = save_case();
  if (!save_host_json(folder + "/host.after.json", after, error)) {
    report(err, error);
    status = kRunOutputFailed;
  }
  // With 10 properties this passes 13, so a heading 16 lines from the end, itself counted, means
  // no configuration file.
  RunOutcome outcome = outcome_from_listing(folder + "/listing.log", before.properties.size() + 3);
  std::fputs(summary_text(outcome, request.runs, before, after).c_str(), out);
  if (request.after_run) {
    const int added = request.after_run(folder, outcome, after, out, err);
    // An earlier output failure outranks the hook's own status.
    if (status == kRunDone) status = added;
  }
  std::fflush(out);
  return status;
}

}  // namespace hostsim
