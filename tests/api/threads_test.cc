// Two different cases read and blended at once in two threads give what
// they give one after the other: each thread reads on an emulated host of
// its own, and the reads truly overlap.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "api/rtxassay.h"
#include "api_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace rtx::api;

// A case's read and its blend at its configured flows and at other ones.
std::string read_and_blend(const fs::path& dir, rtx::ReadObserver* observer = nullptr) {
  Result<CaseData> r = read_case(dir, observer);
  if (!r.ok()) return "failed: " + r.message();
  const CaseData& d = *r;
  std::vector<double> doubled = configured_flows(d);
  for (double& f : doubled) f *= 2.0;
  return api_test::fingerprint(d) + api_test::fingerprint(summarize(d, configured_flows(d))) +
         api_test::fingerprint(summarize(d, doubled));
}

// A table-form and a sectioned-form case, with different hosts.
const std::array<fs::path, 2> kCases = {api_test::kThreeCrudes,
                                        api_test::kSourceDir / "examples/sectioned"};

std::array<std::string, 2> one_after_the_other() {
  std::array<std::string, 2> alone;
  for (std::size_t i = 0; i < kCases.size(); ++i) alone[i] = read_and_blend(kCases[i]);
  return alone;
}

// Where two reads meet: each read's first configuration line waits until
// the other read has reached its own, or until the deadline. Reads that
// went one at a time never meet: the first waits in vain.
class Meeting {
 public:
  // Whether the other read arrived before the deadline.
  bool arrive() {
    std::unique_lock<std::mutex> hold(lock_);
    ++arrived_;
    changed_.notify_all();
    return changed_.wait_for(hold, std::chrono::seconds(20), [this] { return arrived_ == 2; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int arrived_ = 0;
};

class MeetingObserver : public rtx::ReadObserver {
 public:
  explicit MeetingObserver(Meeting& meeting) : meeting_(meeting) {}
  void config_setting(const rtx::ReadPlace&, rtx::ConfigSetting, rtx::Int, std::string_view,
                      std::string_view) override {
    if (asked_) return;
    asked_ = true;
    met_ = meeting_.arrive();
  }
  bool met() const { return met_; }

 private:
  Meeting& meeting_;
  bool asked_ = false, met_ = false;
};

TEST(Threads, TwoReadsRunAtTheSameTimeAndGiveWhatTheyGiveAlone) {
  const std::array<std::string, 2> alone = one_after_the_other();
  for (const std::string& a : alone) ASSERT_EQ(a.find("failed"), std::string::npos) << a;
  ASSERT_NE(alone[0], alone[1]);

  // Both hosts are loaded while both reads are under way: each read goes
  // on with the other's host loaded in the other thread.
  Meeting meeting;
  std::array<MeetingObserver, 2> observers = {MeetingObserver(meeting), MeetingObserver(meeting)};
  std::array<std::string, 2> together;
  {
    std::array<std::jthread, 2> threads;
    for (std::size_t i = 0; i < kCases.size(); ++i)
      threads[i] = std::jthread([&, i] { together[i] = read_and_blend(kCases[i], &observers[i]); });
  }
  for (std::size_t i = 0; i < kCases.size(); ++i) {
    EXPECT_TRUE(observers[i].met()) << kCases[i] << ": the other read never began during this one";
    EXPECT_EQ(together[i], alone[i]) << kCases[i];
  }
}

TEST(Threads, ManyReadsAndBlendsAtOnceGiveWhatTheyGiveAlone) {
  const std::array<std::string, 2> alone = one_after_the_other();
  constexpr int kRounds = 20;
  std::array<std::vector<std::string>, 2> together;
  {
    std::array<std::jthread, 2> threads;
    for (std::size_t i = 0; i < kCases.size(); ++i)
      threads[i] = std::jthread([&, i] {
        for (int n = 0; n < kRounds; ++n) together[i].push_back(read_and_blend(kCases[i]));
      });
  }
  for (std::size_t i = 0; i < kCases.size(); ++i) {
    ASSERT_EQ(together[i].size(), static_cast<std::size_t>(kRounds));
    for (const std::string& got : together[i]) EXPECT_EQ(got, alone[i]) << kCases[i];
  }
}

}  // namespace
