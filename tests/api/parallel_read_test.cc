// A case's assay files read in several threads give what one thread gives:
// every value by its bits, the idle entries, the record of the files read
// and what the observer hears, in the same order; a reading thread that
// cannot have a store leaves its entries to the calling thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api/rtxassay.h"
#include "api_fixture.h"
#include "hostsim.h"
#include "test_support.h"

namespace {

using namespace rtx::api;

// Where the files' reads meet: a file's read begins only once a second
// thread has begun one too, or at the deadline. Reads made in one thread
// never meet: the first waits in vain.
class Meeting {
 public:
  void arrive() {
    std::unique_lock<std::mutex> hold(lock_);
    threads_.insert(std::this_thread::get_id());
    changed_.notify_all();
    changed_.wait_for(hold, std::chrono::seconds(20), [this] { return threads_.size() >= 2; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::set<std::thread::id> threads_;
};

// Every call of the readers, one line each, and the threads it came from.
class Heard : public ForkingObserver {
 public:
  // Forks that run out of memory at their tenth value, this many times in
  // all, in threads besides `caller`.
  struct Failures {
    std::atomic<int> left;
    std::thread::id caller;
  };
  explicit Heard(std::set<std::thread::id>* threads = nullptr, Meeting* meeting = nullptr,
                 Failures* failures = nullptr)
      : threads_(threads), meeting_(meeting), failures_(failures) {}
  const std::string& text() const { return text_; }

  std::unique_ptr<rtx::ReadObserver> fork_entry() override {
    return std::make_unique<Heard>(threads_, meeting_, failures_);
  }
  void join_entry(rtx::ReadObserver& fork) override { text_ += static_cast<Heard&>(fork).text_; }

  void config_setting(const rtx::ReadPlace& at, rtx::ConfigSetting s, rtx::Int index,
                      std::string_view value, std::string_view taken) override {
    line(at, "setting " + std::to_string(static_cast<int>(s)) + " " + std::to_string(index) + " " +
                 std::string(value) + "|" + std::string(taken));
  }
  void config_problem(const rtx::ReadPlace& at, rtx::ConfigProblem p,
                      std::string_view text) override {
    line(at, "problem " + std::to_string(static_cast<int>(p)) + " " + std::string(text));
  }
  void assay_not_found(std::string_view file, rtx::Int slot) override {
    line({file, slot, 0}, "not found");
  }
  void assay_begun(std::string_view file, rtx::Int slot) override {
    if (meeting_ != nullptr) meeting_->arrive();
    line({file, slot, 0}, "begun");
  }
  void assay_line_skipped(const rtx::ReadPlace& at, rtx::AssaySkip why,
                          std::string_view text) override {
    line(at, "skipped " + std::to_string(static_cast<int>(why)) + " " + std::string(text));
  }
  void assay_property_unknown(const rtx::ReadPlace& at, std::string_view name) override {
    line(at, "property " + std::string(name));
  }
  void assay_component_unknown(const rtx::ReadPlace& at, std::string_view field) override {
    line(at, "component " + std::string(field));
  }
  void assay_value_unread(const rtx::ReadPlace& at, std::string_view field) override {
    line(at, "unread " + std::string(field));
  }
  void assay_value(const rtx::ReadPlace& at, rtx::Int comp, rtx::Int prop, rtx::Real value,
                   std::string_view field) override {
    if (failures_ != nullptr && ++values_ == 10 &&
        std::this_thread::get_id() != failures_->caller && failures_->left.fetch_sub(1) > 0)
      throw std::bad_alloc();
    api_test::Fingerprint f;
    f.add(value);
    line(at, "value " + std::to_string(comp) + " " + std::to_string(prop) + " " + f.text() +
                 std::string(field));
  }

 private:
  void line(const rtx::ReadPlace& at, const std::string& what) {
    if (threads_ != nullptr) {
      const std::lock_guard<std::mutex> hold(lock_);
      threads_->insert(std::this_thread::get_id());
    }
    text_ += std::string(at.file) + ":" + std::to_string(at.line) + ":" +
             std::to_string(at.column) + " " + what + "\n";
  }

  std::set<std::thread::id>* threads_;
  Meeting* meeting_;
  Failures* failures_;
  int values_ = 0;
  std::string text_;
  static inline std::mutex lock_;
};

// A plain observer: it cannot be forked, so its read stays in one thread.
class Counted : public rtx::ReadObserver {
 public:
  void assay_begun(std::string_view, rtx::Int) override {
    threads.insert(std::this_thread::get_id());
  }
  std::set<std::thread::id> threads;
};

// What a read gave: its status, every value, the idle crudes, which
// properties each crude gives, the record of the files.
std::string everything(const Result<CaseData>& r) {
  if (!r.ok()) return "failed " + std::to_string(static_cast<int>(r.status())) + ": " + r.message();
  const CaseData& d = *r;
  std::string s = api_test::fingerprint(d);
  CaseData idle;
  idle.crudes = d.idle_crudes;
  s += "idle\n" + api_test::fingerprint(idle);
  for (const std::vector<CrudeData>* list : {&d.crudes, &d.idle_crudes})
    for (const CrudeData& c : *list) {
      s += std::to_string(c.entry) + " gives ";
      for (bool g : c.gives) s += g ? '1' : '0';
      s += "\n";
    }
  for (const InputFile& f : d.inputs.reads)
    s += "read " + f.name + " " + std::to_string(f.error) + " " + std::to_string(f.bytes) + " " +
         std::to_string(f.digest) + "\n";
  for (const auto& [name, exists] : d.inputs.exists)
    s += "exists " + name + " " + std::to_string(exists) + "\n";
  for (const std::string& name : d.inputs.changed) s += "changed " + name + "\n";
  return s;
}

class ParallelRead : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.path().empty());
    idle_ = testsupport::write_many_entries_case(dir_);
  }
  void TearDown() override {
    std::string error;
    hostsim::plant_faults("", error);
  }

  struct Read {
    std::string data, heard;
    std::set<std::thread::id> threads;
  };
  // With `meet`, the read's files are heard in two threads at least.
  Read read(int threads, bool values = true, bool meet = false) {
    Read out;
    Meeting meeting;
    Heard heard(&out.threads, meet ? &meeting : nullptr);
    EntryChoice choice{.idle_entries = idle_, .property_values = values};
    choice.reader_threads = threads;
    out.data = everything(read_case(dir_, choice, &heard));
    out.heard = heard.text();
    return out;
  }

  testsupport::TempDir root_{"parallel-read"};
  std::string dir_ = root_.path() + "/case";
  std::vector<int> idle_;
};

TEST_F(ParallelRead, EveryThreadCountGivesWhatOneThreadGives) {
  // Without faults; with an assay that cannot be opened, the fault
  // planted in the calling thread reaching the other threads' hosts.
  for (const char* faults : {"", "locked.tbl:open:EACCES"}) {
    std::string error;
    ASSERT_TRUE(hostsim::plant_faults(faults, error)) << error;
    for (bool values : {true, false}) {
      const Read one = read(1, values);
      ASSERT_EQ(one.data.find("failed"), std::string::npos) << one.data;
      EXPECT_EQ(one.threads.size(), 1u);
      // The case is what it says: idle entries, a missing file, findings.
      EXPECT_NE(one.data.find("\n7 4 Ghost GHOST.TBL 0\n"), std::string::npos) << one.data;
      EXPECT_NE(one.heard.find("GHOST.TBL:19:0 not found"), std::string::npos);
      EXPECT_NE(one.heard.find("component XX9"), std::string::npos);
      EXPECT_NE(one.data.find(std::string("read LOCKED.TBL ") + (*faults ? "13 " : "0 ")),
                std::string::npos)
          << one.data;
      for (int n : {2, 3, 8}) {
        const Read many = read(n, values, true);
        EXPECT_EQ(many.data, one.data) << n << " threads, faults '" << faults << "'";
        EXPECT_EQ(many.heard, one.heard) << n << " threads, faults '" << faults << "'";
        EXPECT_GT(many.threads.size(), 1u) << n << " threads";
      }
    }
  }
  // No observer: the threads' read all the same.
  EntryChoice choice{.idle_entries = idle_};
  choice.reader_threads = 1;
  const std::string one = everything(read_case(dir_, choice));
  choice.reader_threads = 8;
  EXPECT_EQ(everything(read_case(dir_, choice)), one);
}

TEST_F(ParallelRead, AnObserverThatCannotBeForkedHearsEveryFileInTheCallingThread) {
  Counted counted;
  EntryChoice choice;
  choice.reader_threads = 8;
  ASSERT_TRUE(read_case(dir_, choice, &counted).ok());
  EXPECT_EQ(counted.threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(ParallelRead, ThreadsWithoutAStoreLeaveTheirEntriesToTheCallingThread) {
  const Read one = read(1);
  std::string error;
  // The other threads' heaps cannot give a store: the calling thread
  // reads every entry, and the read is whole.
  ASSERT_TRUE(hostsim::plant_faults("reader-heap:grow:ENOMEM", error)) << error;
  const Read alone = read(8);
  EXPECT_EQ(alone.data, one.data);
  EXPECT_EQ(alone.heard, one.heard);
  EXPECT_EQ(alone.threads, std::set<std::thread::id>{std::this_thread::get_id()});
  // The calling thread's heap cannot either: out of memory, as in one
  // thread.
  ASSERT_TRUE(hostsim::plant_faults("heap:grow:ENOMEM", error)) << error;
  const Read none = read(8);
  EXPECT_EQ(none.data.rfind("failed " + std::to_string(static_cast<int>(Status::out_of_memory)), 0),
            0u)
      << none.data;
  EXPECT_EQ(read(1).data, none.data);
}

TEST_F(ParallelRead, AnEntryAThreadDoesNotFinishIsReadAgainInTheCallingThread) {
  // Reading threads run out of memory halfway through a file: the
  // calling thread reads those entries again, with fresh forks and
  // records, and the read is whole.
  const Read one = read(1);
  Heard::Failures failures{3, std::this_thread::get_id()};
  Read failed;
  Meeting meeting;
  Heard heard(&failed.threads, &meeting, &failures);
  EntryChoice choice{.idle_entries = idle_};
  choice.reader_threads = 8;
  failed.data = everything(read_case(dir_, choice, &heard));
  EXPECT_LT(failures.left, 3);
  EXPECT_EQ(failed.data, one.data);
  EXPECT_EQ(heard.text(), one.heard);
}

TEST_F(ParallelRead, TheEnvironmentSetsTheThreadsWhenTheChoiceDoesNot) {
  const char* was = std::getenv(kReaderThreadsVariable);
  const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
  ::setenv(kReaderThreadsVariable, "1", 1);
  EXPECT_EQ(read(0).threads.size(), 1u);
  ::setenv(kReaderThreadsVariable, "4", 1);
  EXPECT_GT(read(0, true, true).threads.size(), 1u);
  EXPECT_EQ(read(1).threads.size(), 1u);  // the choice first
  if (saved) {
    ::setenv(kReaderThreadsVariable, saved->c_str(), 1);
  } else {
    ::unsetenv(kReaderThreadsVariable);
  }
}

}  // namespace
