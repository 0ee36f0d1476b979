// The summary is made from what the run read: a configuration replaced
// while the run goes on never gives a blend_summary.json that mixes the
// configuration the module blended with the one the folder holds after.
// A run that checks first makes its summary from the check's read, which
// must have read what the module read. The run goes in this process (the
// module loaded as the runner loads it), so that a file can be replaced at
// a known point: between the check and the calls, or when the module
// writes the rule under its listing's header, after it has read the
// configuration and the assays.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>
#include <vector>

#include "blend_summary.h"
#include "check_command.h"
#include "hostsim.h"
#include "runner.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

// A point one thread waits for until another passes it (a minute at
// most, so that a fault shows as a failure rather than a hang).
class Gate {
 public:
  void open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(opened_.wait_for(lock, std::chrono::minutes(1), [this] { return open_; }));
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Without a check the summary reads the case itself while the module
// runs: at any time, or once the file is replaced, or before it is.
enum class SummaryRead { any, after_replacement, before_replacement };

struct Replacement {
  std::string path, text;
  bool done = false;
  SummaryRead read = SummaryRead::any;
  Gate replaced, summary_read;
};

void replace_once(void* context, std::string_view line) {
  auto* r = static_cast<Replacement*>(context);
  if (r->done || line.substr(0, 5) != " ====") return;
  r->done = true;
  if (r->read == SummaryRead::before_replacement) r->summary_read.wait();
  write_file(r->path, r->text);
  r->replaced.open();
}

struct Outcome {
  int status = -1;
  std::string err;
};

// Sets `request` up as `assay-host run` with `options` (as typed) on `dir`
// does: the summary step and the check first. Filled in place: the steps
// it is given keep pointers into it.
void set_up_run(hostsim::RunRequest& request, const std::string& dir,
                const std::vector<std::string>& options) {
  request.case_dir = dir;
  request.module_path = RTX_MODULE_FILE;
  CLI::App app;
  hostsim::casedata::add_summary_step(app, request);
  hostsim::check::add_run_check(app, request);
  // CLI11 takes the arguments last first.
  app.parse(std::vector<std::string>(options.rbegin(), options.rend()));
}

// Where a file is replaced: not at all, once the runner has loaded
// host.json and before the check, between the check and the calls, or
// while the module runs (after it has read the case).
enum class When { never, before_check, after_check, during_run };

// `assay-host run` on `dir` with its summary, checking the case first when
// `check_first`; at `when`, `text` is written over `file` of the case.
Outcome run_with_summary(const std::string& dir, bool check_first, When when,
                         const std::string& file = "", const std::string& text = "",
                         SummaryRead read = SummaryRead::any) {
  hostsim::RunRequest request;
  set_up_run(request, dir, {check_first ? "--check" : "--no-check"});
  Replacement r;
  r.path = dir + "/" + file;
  r.text = text;
  r.done = when != When::during_run;
  r.read = read;
  if (read != SummaryRead::any) {
    request.beside_calls = [beside = request.beside_calls, &r](
                               const std::string& folder, const hostsim::CaseModel& before,
                               std::shared_ptr<const rtx::api::CaseData> checked) {
      if (r.read == SummaryRead::after_replacement) r.replaced.wait();
      hostsim::AfterRun step = beside(folder, before, std::move(checked));
      r.summary_read.open();
      return step;
    };
  }
  if (when == When::before_check || when == When::after_check) {
    request.before_calls = [check = request.before_calls, &r, when](
                               const std::string& folder, std::FILE* out, std::FILE* err,
                               std::shared_ptr<const rtx::api::CaseData>& read) {
      if (when == When::before_check) write_file(r.path, r.text);
      const int status = check(folder, out, err, read);
      if (when == When::after_check) write_file(r.path, r.text);
      return status;
    };
  }
  hostsim::watch_channel(hostsim::Channel::listing, {replace_once, &r});
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Outcome o;
  o.status = hostsim::run_case_folder(request, out, err);
  hostsim::watch_channel(hostsim::Channel::listing, {});
  std::fflush(err);
  std::rewind(err);
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, err)) o.err.append(buf, n);
  std::fclose(out);
  std::fclose(err);
  EXPECT_TRUE(r.done);
  return o;
}

class SummaryOfTheRun : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(fs::path(RTX_SOURCE_DIR) / "examples/three-crudes", dir, fs::copy_options::recursive);
    const std::string blendcfg = read_file(dir + "/blendcfg.ini");
    const std::string other_flow = "CRUDE 1 FLOW RATE = 10";
    const std::size_t at = blendcfg.find("CRUDE 1 FLOW RATE = 50");
    ASSERT_NE(at, std::string::npos);
    replaced = blendcfg;
    replaced.replace(at, other_flow.size(), other_flow);
  }
  // The first crude's flow in the summary, which the run blended at 50.
  double first_flow() const {
    const auto j = nlohmann::json::parse(read_file(dir + "/blend_summary.json"));
    return j["crudes"][0]["flow"].get<double>();
  }
  void expect_no_summary(const Outcome& o, const std::string& why) const {
    EXPECT_EQ(o.status, hostsim::kRunOutputFailed);
    EXPECT_NE(o.err.find(why), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(dir + "/blend_summary.json"));
    EXPECT_FALSE(fs::exists(dir + "/blend_summary.csv"));
  }
  const testsupport::TempDir temp{"summary-of-the-run"};
  const std::string dir = temp.path() + "/three-crudes";
  std::string replaced;  // blendcfg.ini with crude 1 at flow 10
};

// Without a check the summary reads the case while the module runs: a
// configuration replaced after the module read it and before the summary
// did gives no summary; replaced once both have read it, the summary is
// of what the run read.
TEST_F(SummaryOfTheRun, AConfigurationReplacedDuringTheRunGivesNoSummaryOfAnotherRead) {
  // Unchanged, the summary gives the flow the run blended.
  const Outcome plain = run_with_summary(dir, false, When::never);
  ASSERT_EQ(plain.status, hostsim::kRunDone) << plain.err;
  EXPECT_EQ(first_flow(), 50.0);

  // Replaced after the module read it: no summary, and none left from the
  // run before; the run's own outputs are there.
  const std::string listing = read_file(dir + "/listing.log");
  const std::string original = read_file(dir + "/blendcfg.ini");
  const Outcome mixed = run_with_summary(dir, false, When::during_run, "blendcfg.ini", replaced,
                                         SummaryRead::after_replacement);
  expect_no_summary(mixed, dir + "/blendcfg.ini: changed while the run read it");
  EXPECT_EQ(read_file(dir + "/listing.log"), listing);  // the run blended flow 50 again
  EXPECT_EQ(read_file(dir + "/blendcfg.ini"), replaced);

  write_file(dir + "/blendcfg.ini", original);
  const Outcome read_first = run_with_summary(dir, false, When::during_run, "blendcfg.ini",
                                              replaced, SummaryRead::before_replacement);
  ASSERT_EQ(read_first.status, hostsim::kRunDone) << read_first.err;
  EXPECT_EQ(first_flow(), 50.0);
  EXPECT_EQ(read_file(dir + "/listing.log"), listing);
  EXPECT_EQ(read_file(dir + "/blendcfg.ini"), replaced);

  // Whenever the summary reads it, it is the run's read or none.
  write_file(dir + "/blendcfg.ini", original);
  const Outcome any = run_with_summary(dir, false, When::during_run, "blendcfg.ini", replaced);
  if (any.status == hostsim::kRunDone)
    EXPECT_EQ(first_flow(), 50.0);
  else
    expect_no_summary(any, dir + "/blendcfg.ini: changed while the run read it");
}

// Checked first, the summary is the check's read: the folder is not read
// again, so a configuration replaced once the module has read it does not
// matter; one replaced between the check and the calls (the module blends
// what the check did not read), or a host.json that the check read
// otherwise than the run loaded it, gives no summary.
TEST_F(SummaryOfTheRun, CheckedFirstTheSummaryIsTheChecksReadOfWhatTheRunRead) {
  const Outcome during = run_with_summary(dir, true, When::during_run, "blendcfg.ini", replaced);
  ASSERT_EQ(during.status, hostsim::kRunDone) << during.err;
  EXPECT_EQ(first_flow(), 50.0);
  EXPECT_EQ(read_file(dir + "/blendcfg.ini"), replaced);

  const std::string script = read_file(dir + "/newcrude.ebs");
  write_file(dir + "/blendcfg.ini",
             read_file(RTX_SOURCE_DIR "/examples/three-crudes/blendcfg.ini"));
  const Outcome between = run_with_summary(dir, true, When::after_check, "blendcfg.ini", replaced);
  expect_no_summary(between, dir + "/blendcfg.ini: changed between the check and the run");
  EXPECT_NE(read_file(dir + "/newcrude.ebs"), script);  // the module blended flow 10

  // host.json with another SG of water once the runner has loaded it and
  // before the check reads it: the check's host is not the run's.
  const std::string host = read_file(dir + "/host.json");
  std::string other = host;
  const std::size_t at = other.find("\"sg\": 1.0,");
  ASSERT_NE(at, std::string::npos);
  other.replace(at, 11, "\"sg\": 0.99,");
  const Outcome other_host = run_with_summary(dir, true, When::before_check, "host.json", other);
  expect_no_summary(other_host, dir + "/host.json: changed between the check and the run");
}

}  // namespace

namespace {

// What a run in this process gave: its status, its two streams and the
// summary's files ("" for one that is not there).
struct InProcessRun {
  int status = -1;
  std::string out, err, json, csv;
};

std::string text_of(std::FILE* f) {
  std::string text;
  std::fflush(f);
  std::rewind(f);
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) text.append(buf, n);
  std::fclose(f);
  return text;
}

// How the summary step is made: beside the calls (the runner's second
// thread) or wholly after them, as blend_summary_after_run makes it.
enum class Made { beside_calls, after_calls };

// `assay-host run` with `options` on `dir` in this process.
InProcessRun run_in_process(const std::string& dir, const std::vector<std::string>& options,
                            Made made) {
  hostsim::RunRequest request;
  set_up_run(request, dir, options);
  if (made == Made::after_calls) {
    EXPECT_TRUE(request.record_inputs);  // the options ask for a summary
    request.beside_calls = nullptr;
    request.after_run = [&options](const hostsim::RunRecord& run, std::FILE* o, std::FILE* e) {
      auto has = [&](const char* option) {
        return std::find(options.begin(), options.end(), option) != options.end();
      };
      using namespace hostsim::casedata;
      return blend_summary_after_run(
          run, o, e, has("--summary-rows") ? SummaryFiles::rows : SummaryFiles::both,
          has("--crude-columns") ? CrudeColumns::written : CrudeColumns::left_out);
    };
  }
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  InProcessRun r;
  r.status = hostsim::run_case_folder(request, out, err);
  r.out = text_of(out);
  r.err = text_of(err);
  for (auto [file, text] :
       {std::pair{"/blend_summary.json", &r.json}, {"/blend_summary.csv", &r.csv}})
    if (fs::exists(dir + file)) *text = read_file(dir + file);
  return r;
}

// The summary made beside the module's calls is, byte for byte, the one
// made after them from what the run wrote: on cases checked first and
// not, with each crude's columns and with the rows alone, and on a case
// whose run writes other values per component than the library's blend
// gives (the pseudocomponent first in the host: the text is made again
// from the run's values).
TEST(SummaryBesideTheCalls, IsTheSummaryMadeAfterThem) {
  const struct {
    const char* source;
    std::vector<std::string> options;
  } cases[] = {
      {"examples/three-crudes", {}},
      {"examples/three-crudes", {"--no-check"}},
      {"examples/sectioned", {"--crude-columns"}},
      {"examples/two-crudes", {"--summary-rows"}},
      {"tests/cases/rules-blend", {"--no-check", "--crude-columns"}},
      {"tests/cases/host-pseudo-first", {"--no-check"}},
  };
  const testsupport::TempDir temp{"summary-beside-the-calls"};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.source) + (c.options.empty() ? "" : " " + c.options.front()));
    InProcessRun runs[2];
    for (const Made made : {Made::beside_calls, Made::after_calls}) {
      // The same folder name: the summary names its case by it.
      const std::string dir = temp.path() + "/" + std::to_string(int(made)) + "/case";
      fs::remove_all(dir);
      fs::create_directories(fs::path(dir).parent_path());
      fs::copy(fs::path(RTX_SOURCE_DIR) / c.source, dir, fs::copy_options::recursive);
      fs::remove_all(dir + "/expected");
      runs[int(made)] = run_in_process(dir, c.options, made);
      const std::string folder = fs::absolute(dir).lexically_normal().string();
      for (std::string* text : {&runs[int(made)].out, &runs[int(made)].err})
        for (std::size_t at; (at = text->find(folder)) != std::string::npos;)
          text->replace(at, folder.size(), "CASE");
    }
    const InProcessRun& beside = runs[0];
    const InProcessRun& after = runs[1];
    EXPECT_EQ(beside.status, hostsim::kRunDone) << beside.err;
    EXPECT_EQ(beside.status, after.status);
    EXPECT_EQ(beside.out, after.out);
    EXPECT_EQ(beside.err, after.err);
    EXPECT_EQ(beside.json, after.json);
    EXPECT_EQ(beside.csv, after.csv);
    EXPECT_FALSE(beside.csv.empty());
  }
}

// What the second thread throws ends the run where the step after the
// calls would have thrown it: status 6, named as the runner names it,
// after the run's own outputs and its table.
TEST(SummaryBesideTheCalls, WhatItThrowsEndsTheRunAsAfterTheCalls) {
  const testsupport::TempDir temp{"summary-beside-throws"};
  const std::string dir = temp.path() + "/three-crudes";
  fs::copy(fs::path(RTX_SOURCE_DIR) / "examples/three-crudes", dir, fs::copy_options::recursive);
  const struct {
    std::function<void()> fault;
    const char* err;
  } faults[] = {
      {[] { throw std::bad_alloc(); }, "assay-host: out of memory\n"},
      {[] { throw std::runtime_error("no thread's work"); },
       "assay-host: unexpected failure: no thread's work\n"},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.err);
    fs::remove(dir + "/host.after.json");
    hostsim::RunRequest request;
    request.case_dir = dir;
    request.module_path = RTX_MODULE_FILE;
    request.quiet = false;
    request.beside_calls = [&f](const std::string&, const hostsim::CaseModel&,
                                std::shared_ptr<const rtx::api::CaseData>) -> hostsim::AfterRun {
      f.fault();
      return {};
    };
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(hostsim::run_case_folder(request, out, err), hostsim::kRunUnexpectedFailure);
    EXPECT_EQ(text_of(err), f.err);
    EXPECT_EQ(text_of(out).rfind("outcome: completed\n", 0), 0u);
    EXPECT_TRUE(fs::exists(dir + "/host.after.json"));
  }
}

}  // namespace
