// `assay-host check` and `assay-host run --check` as a user runs them: the
// built runner in a child process on copies of the three-crude example.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::run_host;
using testsupport::write_file;

// Gives each test its own copy of the example, since the tests edit and delete case files and
// `run` writes into the folder. The case sits one level below the temporary root, so removing the
// root clears it whatever a test left there.
class CheckCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testsupport::make_temp_dir("check-command");
    dir_ = root_ + "/case";
    fs::copy(fs::path(RTX_SOURCE_DIR) / "examples/three-crudes", dir_, fs::copy_options::recursive);
    // Viscosity and pour point by their indices, so that the check has no
    // note on their linear blend either.
    write_file(
        dir_ + "/blendcfg.ini",
        read_file(dir_ + "/blendcfg.ini") +
            "BLEND INDEX = VISC REFUTAS\nBLEND BASIS = POUR VOLUME\nBLEND INDEX = POUR POUR\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Replaces the first `from` of a case file by `to`.
  void edit(const std::string& file, const std::string& from, const std::string& to) {
    // The edited text goes back over the same file, so several edits of one file add up. If `from`
    // is absent, the ASSERT fails the test but returns from this helper alone; the calling test
    // goes on with the file unchanged.
    std::string text = read_file(dir_ + "/" + file);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    write_file(dir_ + "/" + file, text.replace(at, from.size(), to));
  }

  // Maps file name to full text for the files directly in the case folder. Comparing two such maps
  // shows a file that was added, removed or changed in content.
  std::map<std::string, std::string> contents() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir_))
      files[e.path().filename().string()] = read_file(e.path().string());
    return files;
  }

  std::string root_, dir_;
};

TEST_F(CheckCommand, CleanCaseExitsZeroAndWritesNothing) {
  // Taken after SetUp has extended blendcfg.ini, so a difference later can come only from the
  // command.
  const auto before = contents();
  const testsupport::HostRun r = run_host({"check", dir_});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, "check: no problems found\n");
  EXPECT_EQ(contents(), before);
}

TEST_F(CheckCommand, ErrorsExitOneInTextAndJson) {
  // 'CRUDE 2 IN BLEND = ' takes 19 characters, which puts the misspelt name in column 20, the
  // column both output formats must report.
  edit("blendcfg.ini", "CRUDE 2 IN BLEND = BRENT", "CRUDE 2 IN BLEND = BRNET");
  const testsupport::HostRun text = run_host({"check", dir_});
  EXPECT_EQ(text.rc, 1);
  EXPECT_EQ(text.out, dir_ +
                          "/blendcfg.ini:8:20: error: blend entry 2 names crude 'BRNET', which "
                          "is not in the crude list: the blend fails [C007]\n"
                          "    hint: did you mean 'Brent' (crude 2 of the list)?\n"
                          "check: 1 error, 0 warnings\n");
  const testsupport::HostRun js = run_host({"check", dir_, "--format", "json"});
  EXPECT_EQ(js.rc, 1);
  const nlohmann::json list = nlohmann::json::parse(js.out);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["file"], dir_ + "/blendcfg.ini");
  EXPECT_EQ(list[0]["line"], 8);
  EXPECT_EQ(list[0]["column"], 20);
  EXPECT_EQ(list[0]["severity"], "error");
  EXPECT_EQ(list[0]["code"], "C007");
  EXPECT_EQ(list[0]["hint"], "did you mean 'Brent' (crude 2 of the list)?");
}

// The exit code follows errors alone: a block the host does not have is a warning, so the command
// still returns 0 although its output is not empty of findings.
TEST_F(CheckCommand, WarningsAloneExitZero) {
  edit("blendcfg.ini", "ASSAY BLEND BLOCK = MIXER", "ASSAY BLEND BLOCK = MIXR");
  const testsupport::HostRun r = run_host({"check", dir_});
  EXPECT_EQ(r.rc, 0);
  EXPECT_NE(r.out.find("warning: block 'MIXR' is not in the host"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("check: 0 errors, 1 warning\n"), std::string::npos) << r.out;
}

// Exit code 2 keeps a case that cannot be checked apart from one that has errors, which gives 1.
// The message goes to the error stream and standard output stays empty.
TEST_F(CheckCommand, CaseThatCannotBeLoadedExitsTwo) {
  fs::remove(dir_ + "/host.json");
  const testsupport::HostRun r = run_host({"check", dir_});
  EXPECT_EQ(r.rc, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "assay-host: " + dir_ + "/host.json: cannot be read: No such file or directory\n");
  EXPECT_EQ(run_host({"check", dir_, "--format", "xml"}).rc, 2);
}

TEST_F(CheckCommand, RunWithCheckCallsNothingOnErrors) {
  edit("maya.tbl", "  ** COMP PC310F", "  ** COMP PC31OF");
  edit("maya.tbl", "**** PROPERTY (SULFUR)", "**** PROPERTY (SULPHUR)");
  // The snapshot must follow both edits, or the comparison at the end would report the test's own
  // changes.
  const auto before = contents();
  const testsupport::HostRun r = run_host({"run", "--check", dir_});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.out.find("/maya.tbl: error: crude 'Maya' gives no SULFUR: the blend counts it as 0"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("/maya.tbl:132:16: warning: property 'SULPHUR' is not a property of the "
                       "host: its values are not read [A003]"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("error: component 'PC31OF' is not a component of the host"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nrun: not started, the check found errors\n"), std::string::npos);
  EXPECT_EQ(r.out.find("outcome:"), std::string::npos);
  EXPECT_EQ(contents(), before);  // nothing written
}

// The warnings are shown once, and the run goes on.
TEST_F(CheckCommand, RunWithCheckShowsWarningsOnceAndRuns) {
  edit("blendcfg.ini", "ASSAY BLEND BLOCK = MIXER", "ASSAY BLEND BLOCK = MIXR");
  const testsupport::HostRun r = run_host({"run", "--check", dir_});
  EXPECT_EQ(r.rc, 0) << r.err;
  const std::string summary = "check: 0 errors, 1 warning\n";
  // The first hit proves that the summary is shown; the second search starts one character later
  // and must find nothing, so the run does not print the check's output again.
  const std::size_t at = r.out.find(summary);
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(summary, at + 1), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("outcome: completed\n"), std::string::npos) << r.out;
}

TEST_F(CheckCommand, RunWithCheckOnACleanCaseRuns) {
  const testsupport::HostRun r = run_host({"run", "--check", dir_});
  EXPECT_EQ(r.rc, 0) << r.err;
  // rfind with position 0 can match only at the start, so this says that the output begins with
  // the outcome: a clean check prints nothing ahead of the run, unlike the `check` command with
  // its 'no problems found'.
  EXPECT_EQ(r.out.rfind("outcome: completed\n", 0), 0u) << r.out;
  EXPECT_TRUE(fs::exists(dir_ + "/newcrude.ebs"));
}

}  // namespace
