// The check's findings are the same whether the case's assay files are read
// in one thread or in several (its listener forked for each file and
// joined in entry order): the same texts and JSON, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "api/rtxassay.h"
#include "check.h"
#include "test_support.h"

namespace {

using namespace hostsim::check;

// The findings of a check whose read takes `threads` threads, as text (all
// of them) and JSON, with the read it keeps.
std::string checked(const std::string& dir, const char* threads) {
  ::setenv(rtx::api::kReaderThreadsVariable, threads, 1);
  std::string out;
  for (KeepRead keep : {KeepRead::no, KeepRead::yes}) {
    const CheckResult r = check_case(dir, keep);
    out += format_text(r, true) + format_json(r);
    if (r.data) out += std::to_string(r.data->inputs.reads.size()) + " reads\n";
  }
  return out;
}

TEST(CheckThreads, FindingsAreTheSameInOneThreadAndInMany) {
  const testsupport::TempDir root("check-threads");
  ASSERT_FALSE(root.path().empty());
  const std::string dir = root.path() + "/case";
  testsupport::write_many_entries_case(dir);
  const char* was = std::getenv(rtx::api::kReaderThreadsVariable);
  const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
  const std::string one = checked(dir, "1");
  // The case gives findings of the assays, the missing one and the one
  // read by several entries among them.
  for (const char* code : {"[A001]", "[A002]", "[A003]", "[A004]", "[A005]", "[A006]", "[A016]"})
    EXPECT_NE(one.find(code), std::string::npos) << code << "\n" << one;
  EXPECT_NE(one.find("GHOST.TBL' of crude 'Ghost' (blend entry 19) does not exist"),
            std::string::npos)
      << one;
  for (const char* n : {"2", "8"}) EXPECT_EQ(checked(dir, n), one) << n << " threads";
  if (saved) {
    ::setenv(rtx::api::kReaderThreadsVariable, saved->c_str(), 1);
  } else {
    ::unsetenv(rtx::api::kReaderThreadsVariable);
  }
}

}  // namespace
