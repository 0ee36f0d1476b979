// Two different cases read and blended at once in two threads give what
// they give one after the other.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <thread>

#include "api/rtxassay.h"
#include "api_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace rtx::api;

// A case's read and its blend at its configured flows and at other ones.
std::string read_and_blend(const fs::path& dir) {
  Result<CaseData> r = read_case(dir);
  if (!r.ok()) return "failed: " + r.message();
  const CaseData& d = *r;
  std::vector<double> doubled = configured_flows(d);
  for (double& f : doubled) f *= 2.0;
  return api_test::fingerprint(d) + api_test::fingerprint(summarize(d, configured_flows(d))) +
         api_test::fingerprint(summarize(d, doubled));
}

TEST(Threads, TwoCasesAtOnceGiveWhatTheyGiveOneAfterTheOther) {
  // A table-form and a sectioned-form case, with different hosts.
  const std::array<fs::path, 2> cases = {api_test::kThreeCrudes,
                                         api_test::kSourceDir / "examples/sectioned"};
  std::array<std::string, 2> alone;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    alone[i] = read_and_blend(cases[i]);
    ASSERT_EQ(alone[i].find("failed"), std::string::npos) << alone[i];
  }
  ASSERT_NE(alone[0], alone[1]);

  constexpr int kRounds = 20;
  std::array<std::vector<std::string>, 2> together;
  {
    std::array<std::jthread, 2> threads;
    for (std::size_t i = 0; i < cases.size(); ++i)
      threads[i] = std::jthread([&, i] {
        for (int n = 0; n < kRounds; ++n) together[i].push_back(read_and_blend(cases[i]));
      });
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ASSERT_EQ(together[i].size(), static_cast<std::size_t>(kRounds));
    for (const std::string& got : together[i]) EXPECT_EQ(got, alone[i]) << cases[i];
  }
}

}  // namespace
