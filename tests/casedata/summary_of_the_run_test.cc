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

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "blend_summary.h"
#include "check_command.h"
#include "hostsim.h"
#include "runner.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

struct Replacement {
  std::string path, text;
  bool done = false;
};

void replace_once(void* context, std::string_view line) {
  auto* r = static_cast<Replacement*>(context);
  if (r->done || line.substr(0, 5) != " ====") return;
  r->done = true;
  write_file(r->path, r->text);
}

struct Outcome {
  int status = -1;
  std::string err;
};

// Where a file is replaced: not at all, once the runner has loaded
// host.json and before the check, between the check and the calls, or
// while the module runs (after it has read the case).
enum class When { never, before_check, after_check, during_run };

// `assay-host run` on `dir` with its summary, checking the case first when
// `check_first`; at `when`, `text` is written over `file` of the case.
Outcome run_with_summary(const std::string& dir, bool check_first, When when,
                         const std::string& file = "", const std::string& text = "") {
  hostsim::RunRequest request;
  request.case_dir = dir;
  request.module_path = RTX_MODULE_FILE;
  CLI::App app;
  hostsim::casedata::add_summary_step(app, request);
  hostsim::check::add_run_check(app, request);
  app.parse(std::vector<std::string>{check_first ? "--check" : "--no-check"});
  Replacement r{dir + "/" + file, text, when != When::during_run};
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

TEST_F(SummaryOfTheRun, AConfigurationReplacedDuringTheRunGivesNoSummary) {
  // Unchanged, the summary gives the flow the run blended.
  const Outcome plain = run_with_summary(dir, false, When::never);
  ASSERT_EQ(plain.status, hostsim::kRunDone) << plain.err;
  EXPECT_EQ(first_flow(), 50.0);

  // Replaced after the module read it: no summary, and none left from the
  // run before; the run's own outputs are there.
  const std::string listing = read_file(dir + "/listing.log");
  const Outcome mixed = run_with_summary(dir, false, When::during_run, "blendcfg.ini", replaced);
  expect_no_summary(mixed, dir + "/blendcfg.ini: changed while the run read it");
  EXPECT_EQ(read_file(dir + "/listing.log"), listing);  // the run blended flow 50 again
  EXPECT_EQ(read_file(dir + "/blendcfg.ini"), replaced);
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
