// assay-host run as a user runs it: the built runner in a child process on
// temporary case folders. A case that cannot be loaded is refused with one
// line and leaves its folder untouched; a case that runs leaves every log,
// host.after.json and the summary; its exit status follows the module's
// outcome query. The outcome detection on a history listing after the fact
// (for the report) is checked in-process on listings made for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "api/module_outcome.h"
#include "run_summary.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

using Result = testsupport::HostRun;
using testsupport::run_host;

// Every file of a folder with its bytes.
std::map<std::string, std::string> folder_contents(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    files[e.path().filename().string()] = read_file(e.path().string());
  }
  return files;
}

std::string module_path() {
  return (fs::path(RTX_ASSAY_HOST).parent_path() / "librtxassay.so").string();
}

const char* const kHost = R"({
  "history_unit": 7,
  "properties": ["SULFUR"],
  "components": [
    {"id": "H2O",    "pseudo": false, "sg": 1.0, "mw": 18.015, "api": 10.0,  "vlstd": 0.018},
    {"id": "PC135F", "pseudo": true,  "sg": 0.7, "mw": 100.0,  "api": 70.64, "vlstd": 0.1432}
  ],
  "blocks":  [{"name": "MIXER", "outlets": ["CRUDE"]}],
  "streams": [{"name": "CRUDE", "curves": {"SULFUR": [0.1]}}, {"name": "FEED"}]
})";

const char* const kAssay =
    "**** PROPERTY (VPCT)\n  ** COMP PC135F    10.0\n\n"
    "**** PROPERTY (SPGR)\n  ** COMP PC135F    0.8\n\n"
    "**** PROPERTY (MOLW)\n  ** COMP PC135F    200.0\n\n"
    "**** PROPERTY (SULFUR)\n  ** COMP PC135F    5.0\n";

const char* const kBlend =
    "CRUDE NAME 1 = ARAB\nCRUDE FILE 1 = arab.tbl\nASSAY BLEND BLOCK = MIXER\n"
    "CRUDE 1 IN BLEND = ARAB\nCRUDE 1 FLOW RATE = 1\n";

const std::vector<std::string> kOutputs = {"unit6.log",   "listing.log", "history.log",
                                           "stdout.log",  "unit95.log",  "host.after.json",
                                           "outcome.json"};

class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::make_temp_dir("runner-case");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }

  void put(const std::string& name, const std::string& bytes) {
    write_file(dir_ + "/" + name, bytes);
  }

  // Runs a case that must be refused: non-zero exit, `line` alone on the
  // error stream, nothing on the output, the folder as it was.
  void expect_refused(const std::vector<std::string>& args, const std::string& line,
                      const std::vector<std::string>& env = {}) {
    auto before = folder_contents(dir_);
    Result r = run_host(args, env);
    EXPECT_NE(r.rc, 0);
    EXPECT_EQ(r.err, line + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(folder_contents(dir_), before);
  }

  std::string dir_;
};

TEST_F(Runner, InvalidHostJsonIsRefusedWithOneLineAndNothingWritten) {
  put("assaycfg.ini", kBlend);
  put("arab.tbl", kAssay);
  put("host.json", R"({"properties": [], "components": [
    {"id": "PC1234567", "pseudo": true, "sg": 0.7, "mw": 99}]})");
  expect_refused({"run", dir_},
                 "assay-host: " + dir_ + "/host.json: components[0].id: more than 8 characters");
  put("host.json", R"({"properties": [], "components": [], "history_unit": 95})");
  expect_refused({"run", dir_}, "assay-host: " + dir_ +
                                    "/host.json: history_unit: must be an integer from 1 to 99, "
                                    "not 6 or 95");
}

TEST_F(Runner, MissingHostJsonIsRefused) {
  put("assaycfg.ini", kBlend);
  expect_refused({"run", dir_},
                 "assay-host: " + dir_ + "/host.json: cannot be read: No such file or directory");
}

TEST_F(Runner, ModuleThatCannotBeLoadedIsRefusedBeforeAnythingIsWritten) {
  put("host.json", kHost);
  auto before = folder_contents(dir_);
  for (const auto& [args, env] :
       std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>{
           {{"run", dir_, "--module", dir_ + "/none.so"}, {}},
           {{"run", dir_}, {"RTX_MODULE=" + dir_ + "/none.so"}},
           {{"run", dir_, "--module", dir_ + "/host.json"}, {}}}) {
    Result r = run_host(args, env);
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.err.rfind("assay-host: cannot load the module: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(folder_contents(dir_), before);
  }
}

TEST_F(Runner, RunCountBelowOneIsRefused) {
  put("host.json", kHost);
  auto before = folder_contents(dir_);
  Result r = run_host({"run", dir_, "--runs", "0"});
  EXPECT_NE(r.rc, 0);
  EXPECT_FALSE(r.err.empty());
  EXPECT_EQ(folder_contents(dir_), before);
}

TEST_F(Runner, CaseWithoutConfigurationWritesEveryLogAndTheHostAfterTheRun) {
  put("host.json", kHost);
  Result r = run_host({"run", dir_, "--no-check", "--verbose"});
  EXPECT_EQ(r.rc, 5) << r.err;
  EXPECT_EQ(r.err, "assay-host: no configuration file (assaycfg.ini or blendcfg.ini) in " + dir_ +
                       ": the run only listed the properties\n");
  EXPECT_EQ(r.out,
            "outcome: no configuration file\n"
            "runs: 1\n"
            "pseudocomponents: 1\n"
            "  id          sg before     sg after    mw before     mw after\n"
            "  PC135F        0.70000      0.70000     100.0000     100.0000\n");
  auto files = folder_contents(dir_);
  for (const std::string& f : kOutputs) EXPECT_TRUE(files.count(f)) << f;
  EXPECT_EQ(files["host.json"], kHost);
  EXPECT_EQ(files["unit6.log"], "");
  EXPECT_EQ(files["listing.log"].rfind(" Petro Props from Plex:\n", 0), 0u);
  EXPECT_EQ(files["outcome.json"], "{\"outcome\": \"no_configuration\"}\n");
  // Only the inputs and the outputs: no temporary file is left behind.
  EXPECT_EQ(files.size(), kOutputs.size() + 1);
}

TEST_F(Runner, ModuleNamedByTheEnvironmentOrTheOptionIsUsed) {
  put("host.json", kHost);
  Result by_env = run_host({"run", dir_, "--no-check"}, {"RTX_MODULE=" + module_path()});
  EXPECT_EQ(by_env.rc, 5) << by_env.err;  // no configuration file
  // The option wins over the environment.
  Result by_option = run_host({"run", dir_, "--no-check", "--module", module_path()},
                              {"RTX_MODULE=" + dir_ + "/none.so"});
  EXPECT_EQ(by_option.rc, 5) << by_option.err;
  EXPECT_EQ(by_option.out, by_env.out);
}

// The exit status tells every outcome, so that a batch script can tell a
// failed run from a good one; the summary's first line says the same.
TEST_F(Runner, ExitStatusTellsEveryOutcome) {
  const std::string gone =
      "CRUDE NAME 1 = ARAB\nCRUDE FILE 1 = gone.tbl\nCRUDE 1 IN BLEND = ARAB\n"
      "CRUDE 1 FLOW RATE = 1\n";
  const std::string kBlendFailed =
      "assay-host: blend failure (an assay file missing or unreadable, or a property no assay "
      "gives): see DIR/unit6.log and DIR/history.log; 'assay-host check DIR' names file, line "
      "and column\n";
  struct Case {
    std::string name;
    std::string config;                // assaycfg.ini; none when empty
    std::vector<std::string> extra;    // further arguments
    std::vector<std::string> folders;  // made where outputs go
    int rc;
    std::string outcome;  // the summary's first line; none when the case is refused
    std::string err;      // the error stream, DIR standing for the case folder
  };
  const std::vector<Case> cases = {
      {"completed", kBlend, {}, {}, 0, "outcome: completed", ""},
      {"completed, two runs", kBlend, {"--runs", "2"}, {}, 0, "outcome: completed", ""},
      {"script cannot be written",
       kBlend,
       {},
       {"newcrude.ebs"},
       1,
       "outcome: completed",
       "assay-host: DIR/newcrude.ebs: cannot open: Is a directory\n"},
      {"script of one of two runs cannot be written",
       kBlend,
       {"--runs", "2"},
       {"newcrude.ebs"},
       1,
       "outcome: completed",
       "assay-host: DIR/newcrude.ebs: cannot open: Is a directory\n"},
      {"module cannot be loaded",
       kBlend,
       {"--module", "/nonexistent/module.so"},
       {},
       2,
       "",
       "assay-host: cannot load the module: /nonexistent/module.so: cannot open shared object "
       "file: No such file or directory\n"},
      {"configuration failure",
       "NO SUCH KEYWORD = 1\n",
       {},
       {},
       3,
       "outcome: configuration failure",
       "assay-host: configuration failure: the error boxes in DIR/unit6.log give each line; "
       "'assay-host check DIR' names file, line and column\n"},
      {"blend failure", gone, {}, {}, 4, "outcome: blend failure", kBlendFailed},
      {"blend failure, two runs",
       gone,
       {"--runs", "2"},
       {},
       4,
       "outcome: blend failure",
       kBlendFailed},
      {"no configuration file",
       "",
       {},
       {},
       5,
       "outcome: no configuration file",
       "assay-host: no configuration file (assaycfg.ini or blendcfg.ini) in DIR: the run only "
       "listed the properties\n"},
      {"unexpected failure",
       kBlend,
       {"--module", RTX_UNEXPECTED_FAILURE_MODULE},
       {},
       6,
       "outcome: unexpected failure",
       "assay-host: unexpected failure of the module: see DIR/unit6.log\n"},
      {"beyond the module's limits",
       kBlend,
       {"--module", RTX_COMPONENT_LIMIT_MODULE},
       {},
       2,
       "outcome: case beyond the module's limits",
       "assay-host: the case is beyond the module's limits: see DIR/unit6.log\n"},
      {"a result that is not a finite number",
       std::string(kBlend) + "CRUDE 1 FLOW RATE = 1e307\n",
       {},
       {},
       7,
       "outcome: non-finite result",
       "assay-host: the blend holds a value that is not a finite number (MW of component "
       "PC135F): DIR/host.after.json keeps the host as it was and no blend is taken; see "
       "DIR/history.log; 'assay-host check DIR' names file, line and column\n"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    put("host.json", kHost);
    put("arab.tbl", kAssay);
    if (!c.config.empty()) put("assaycfg.ini", c.config);
    for (const std::string& f : c.folders) fs::create_directory(dir_ + "/" + f);
    // The module's outcomes: the check that run makes first is left out.
    std::vector<std::string> args = {"run", dir_, "--no-check"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Result r = run_host(args);
    std::string err = c.err;
    for (std::size_t at; (at = err.find("DIR")) != std::string::npos;) err.replace(at, 3, dir_);
    EXPECT_EQ(r.rc, c.rc) << c.name << ": " << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.outcome) << c.name;
    EXPECT_EQ(r.err, err) << c.name;
  }
  // A case that cannot be loaded is status 2 too (the refusals above).
}

// run checks the case first: errors stop it before any call (the folder as
// it was), warnings are printed and it goes on; --quiet prints nothing on
// success, and the compact default leaves out the pseudocomponent rows.
TEST_F(Runner, ChecksFirstAndPrintsCompactlyByDefault) {
  put("host.json", kHost);
  put("arab.tbl", kAssay);
  std::string negative = std::string(kBlend) + "ASSAY BLEND COMP = WTFR\n";
  negative.replace(negative.find("RATE = 1"), 8, "RATE = -5");
  put("assaycfg.ini", negative);
  auto before = folder_contents(dir_);
  Result r = run_host({"run", dir_});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.out.find("error: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("run: not started, the check found errors\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("outcome:"), std::string::npos) << r.out;
  EXPECT_EQ(r.err,
            "assay-host: run: not started, nothing was called: the check found 2 errors "
            "(listed on standard output; 'assay-host check' prints them alone, "
            "'--no-check' runs anyway)\n");
  EXPECT_EQ(folder_contents(dir_), before) << "nothing called, nothing written";

  // Warnings only (no MOLW table): printed, and the run goes on.
  put("assaycfg.ini", std::string(kBlend) + "ASSAY BLEND COMP = WTFR\n");
  put("arab.tbl",
      "**** PROPERTY (VPCT)\n  ** COMP PC135F    100.0\n\n"
      "**** PROPERTY (SPGR)\n  ** COMP PC135F    0.8\n\n"
      "**** PROPERTY (SULFUR)\n  ** COMP PC135F    5.0\n");
  r = run_host({"run", dir_, "--no-summary"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("warning: crude 'ARAB' gives no MOLW table"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("check: 0 errors, 1 warning\noutcome: completed\nruns: 1\n"
                       "pseudocomponents: 1\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("sg before"), std::string::npos) << "rows only with --verbose";
  r = run_host({"run", dir_, "--quiet"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  r = run_host({"run", dir_, "--quiet", "--verbose"});
  EXPECT_EQ(r.rc, 2);
}

// A folder that takes no file is found before anything is called, with
// or without the check.
TEST_F(Runner, ReadOnlyFolderIsFoundBeforeAnyCall) {
  put("host.json", kHost);
  put("arab.tbl", kAssay);
  put("assaycfg.ini", std::string(kBlend) + "ASSAY BLEND COMP = WTFR\n");
  auto before = folder_contents(dir_);
  // Root writes into a folder of any mode; an immutable folder takes no
  // file from anyone.
  if (std::system(("chattr +i '" + dir_ + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "this file system cannot make a folder immutable";
  const Result r = run_host({"run", dir_, "--no-check"});
  const Result checked = run_host({"check", dir_});
  EXPECT_EQ(std::system(("chattr -i '" + dir_ + "'").c_str()), 0);
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "assay-host: " + dir_ +
                       ": cannot be written: Operation not permitted (a run writes newcrude.ebs, "
                       "update_blend.rpt, host.after.json and its logs there)\n"
                       "assay-host: run: not started, nothing was called\n");
  EXPECT_EQ(checked.rc, 1);
  EXPECT_NE(checked.out.find(dir_ + ": error: the case folder takes no new file"),
            std::string::npos)
      << checked.out;
  EXPECT_EQ(folder_contents(dir_), before);
}

// The exit status and the outcome record come from the module's outcome
// query, not from the box titles the call writes: a stand-in module writes
// a box of its own words and answers each outcome in turn.
TEST_F(Runner, ExitStatusAndRecordFollowTheOutcomeQueryWhateverTheBoxSays) {
  struct Case {
    int code;
    int rc;
    std::string outcome;
    std::string record;
  };
  const std::vector<Case> cases = {
      {RTX_OUTCOME_COMPLETED, 0, "outcome: completed", "completed"},
      {RTX_OUTCOME_CONFIGURATION_FAILURE, 3, "outcome: configuration failure",
       "configuration_failure"},
      {RTX_OUTCOME_BLEND_FAILURE, 4, "outcome: blend failure", "blend_failure"},
      {RTX_OUTCOME_NO_CONFIGURATION, 5, "outcome: no configuration file", "no_configuration"},
      {RTX_OUTCOME_UNEXPECTED_FAILURE, 6, "outcome: unexpected failure", "unexpected_failure"},
      {RTX_OUTCOME_BEYOND_LIMITS, 2, "outcome: case beyond the module's limits", "beyond_limits"},
      {RTX_OUTCOME_NONE, 6, "outcome: unknown (no listing)", "unknown"},
  };
  put("host.json", kHost);
  for (const Case& c : cases) {
    Result r = run_host(
        {"run", dir_, "--no-check", "--no-summary", "--module", RTX_UNEXPECTED_FAILURE_MODULE},
        {"RTX_STAND_IN_OUTCOME=" + std::to_string(c.code)});
    EXPECT_EQ(r.rc, c.rc) << c.code << ": " << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.outcome) << c.code;
    EXPECT_NE(testsupport::read_file(dir_ + "/listing.log").find("a reworded box"),
              std::string::npos);
    EXPECT_EQ(read_file(dir_ + "/outcome.json"), "{\"outcome\": \"" + c.record + "\"}\n");
  }
}

// The outcome record belongs with the host.after.json beside it: a run
// that could not write either leaves no record, never an earlier run's.
TEST_F(Runner, OutcomeRecordIsThisRunsOrNone) {
  put("host.json", kHost);
  put("arab.tbl", kAssay);
  put("assaycfg.ini", kBlend);
  const struct {
    const char* fault;
    const char* named;  // the file named on the error stream
  } rows[] = {{"host.after.json:rename:EROFS", "/host.after.json: cannot be written"},
              {"outcome.json:write:ENOSPC", "/outcome.json: cannot be written"}};
  for (const auto& row : rows) {
    ASSERT_EQ(run_host({"run", dir_, "--no-check", "--no-summary"}).rc, 0);
    ASSERT_EQ(read_file(dir_ + "/outcome.json"), "{\"outcome\": \"completed\"}\n");
    const Result r = run_host({"run", dir_, "--no-check", "--no-summary"},
                              {std::string("ASSAY_HOST_FAULTS=") + row.fault});
    EXPECT_EQ(r.rc, 1) << row.fault;
    EXPECT_NE(r.err.find(dir_ + row.named), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ + "/outcome.json")) << row.fault;
  }
}

TEST_F(Runner, CompletedBlendShowsTheNewValuesAndSavesThem) {
  put("host.json", kHost);
  put("arab.tbl", kAssay);
  put("assaycfg.ini", kBlend);
  Result r = run_host({"run", dir_, "--runs", "2", "--no-check", "--verbose"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out,
            "outcome: completed\n"
            "runs: 2\n"
            "pseudocomponents: 1\n"
            "  id          sg before     sg after    mw before     mw after\n"
            "  PC135F        0.70000      0.80000     100.0000     200.0000\n"
            "whole crude:\n"
            "  crude                  vol %  mass %   mol %"
            "       sg     api       mw      SULFUR\n"
            "  ARAB                  100.00  100.00  100.00"
            "  0.80000   45.37   200.00      5.0000\n"
            "  BLEND                 100.00  100.00  100.00"
            "  0.80000   45.37   200.00      5.0000\n");
  std::string after = read_file(dir_ + "/host.after.json");
  EXPECT_NE(after.find(R"({"id": "PC135F", "pseudo": true, "sg": 0.8, "mw": 200.0,)"),
            std::string::npos)
      << after;
  std::string listing = read_file(dir_ + "/listing.log");
  std::size_t first = listing.find(" Petro Props from Plex:\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(listing.find(" Petro Props from Plex:\n", first + 1), std::string::npos)
      << "two runs, two property listings";
}

// The shipped examples stay runnable: each completes its blend on a copy.
// An example case is a folder holding host.json (examples/python holds
// scripts).
TEST_F(Runner, ExamplesCompleteTheirBlend) {
  int seen = 0;
  for (const auto& e : fs::directory_iterator(std::string(RTX_SOURCE_DIR) + "/examples")) {
    if (!fs::exists(e.path() / "host.json")) continue;
    ++seen;
    std::string copy = dir_ + "/" + e.path().filename().string();
    fs::copy(e.path(), copy, fs::copy_options::recursive);
    Result r = run_host({"run", copy});
    EXPECT_EQ(r.rc, 0) << copy << ": " << r.err;
    EXPECT_EQ(r.out.rfind("outcome: completed\n", 0), 0u) << copy << ":\n" << r.out;
    EXPECT_TRUE(fs::exists(copy + "/newcrude.ebs")) << copy;
  }
  EXPECT_GT(seen, 0);
}

}  // namespace

TEST(SummaryText, NotANumberIsWrittenWithoutASign) {
  hostsim::CaseModel before;
  hostsim::Component c;
  c.id = "PC135F";
  c.pseudo = true;
  c.sg = 0.7;
  c.mw = 100.0;
  before.components.push_back(c);
  hostsim::CaseModel after = before;
  after.components[0].sg = -std::numeric_limits<double>::quiet_NaN();
  after.components[0].mw = std::numeric_limits<double>::infinity();
  const std::string text = hostsim::summary_text(hostsim::RunOutcome::completed, 1, before, after);
  EXPECT_NE(text.find("  PC135F        0.70000          nan     100.0000          inf\n"),
            std::string::npos)
      << text;
}
