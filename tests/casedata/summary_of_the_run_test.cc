// The summary is made from what the run read: a configuration replaced
// while the run goes on never gives a blend_summary.json that mixes the
// configuration the module blended with the one the folder holds after.
// The run goes in this process (the module loaded as the runner loads it),
// so that the file can be replaced at a known point: when the module writes
// the rule under its listing's header, after it has read the configuration
// and the assays.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "blend_summary.h"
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

// `assay-host run` on `dir` with its summary; `replacement` (may be empty)
// is written over blendcfg.ini during the run.
Outcome run_with_summary(const std::string& dir, const std::string& replacement) {
  hostsim::RunRequest request;
  request.case_dir = dir;
  request.module_path = RTX_MODULE_FILE;
  CLI::App app;
  hostsim::casedata::add_summary_step(app, request);
  app.parse(std::vector<std::string>{});
  Replacement r{dir + "/blendcfg.ini", replacement, replacement.empty()};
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

TEST(SummaryOfTheRun, AConfigurationReplacedDuringTheRunGivesNoSummary) {
  const testsupport::TempDir temp("summary-of-the-run");
  const std::string dir = temp.path() + "/three-crudes";
  fs::copy(fs::path(RTX_SOURCE_DIR) / "examples/three-crudes", dir, fs::copy_options::recursive);
  std::string blendcfg = read_file(dir + "/blendcfg.ini");
  const std::string other_flow = "CRUDE 1 FLOW RATE = 10";
  const std::size_t at = blendcfg.find("CRUDE 1 FLOW RATE = 50");
  ASSERT_NE(at, std::string::npos);
  std::string replaced = blendcfg;
  replaced.replace(at, other_flow.size(), other_flow);

  // Unchanged, the summary gives the flow the run blended.
  const Outcome plain = run_with_summary(dir, "");
  ASSERT_EQ(plain.status, hostsim::kRunDone) << plain.err;
  const auto j = nlohmann::json::parse(read_file(dir + "/blend_summary.json"));
  EXPECT_EQ(j["crudes"][0]["flow"].get<double>(), 50.0);

  // Replaced after the module read it: no summary, and none left from the
  // run before; the run's own outputs are there.
  const std::string listing = read_file(dir + "/listing.log");
  const Outcome mixed = run_with_summary(dir, replaced);
  EXPECT_EQ(mixed.status, hostsim::kRunOutputFailed);
  EXPECT_NE(mixed.err.find(dir + "/blendcfg.ini: changed while the run read it"), std::string::npos)
      << mixed.err;
  EXPECT_FALSE(fs::exists(dir + "/blend_summary.json"));
  EXPECT_FALSE(fs::exists(dir + "/blend_summary.csv"));
  EXPECT_EQ(read_file(dir + "/listing.log"), listing);  // the run blended flow 50 again
  EXPECT_EQ(read_file(dir + "/blendcfg.ini"), replaced);
}

}  // namespace
