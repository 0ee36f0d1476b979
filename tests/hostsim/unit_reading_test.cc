// Reading files through units: the host remembers the reader of the unit
// read last, so closing, reopening and switching units must always reach
// the file connected now; and a line holding NUL is unreadable wherever it
// lies in the reader's buffer, also in a line longer than the buffer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/host_api.h"
#include "hostsim.h"
#include "test_support.h"
#include "unit_calls.h"

namespace {

using namespace std::string_literals;
using testsupport::write_file;

using unitcalls::close_unit;
using unitcalls::open_unit;

// The next line of the unit, "<eof>" or "<error>".
std::string next(int64_t unit) {
  std::vector<char> buf(200000);
  int64_t capacity = static_cast<int64_t>(buf.size()), length = -1, status = -7;
  HOST_READ_LINE(&unit, buf.data(), &capacity, &length, &status);
  if (status == HOST_READ_EOF) return "<eof>";
  if (status != HOST_READ_OK) return "<error>";
  return std::string(buf.data(), static_cast<std::size_t>(length));
}

class UnitReading : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::load_case(testsupport::small_case({}, {}));
    old_ = std::filesystem::current_path();
    dir_ = testsupport::make_temp_dir("hostsim-unit-reading");
    std::filesystem::current_path(dir_);
    write_file("a.txt", "a1\na2\na3\n");
    write_file("b.txt", "b1\nb2\n");
  }
  void TearDown() override {
    hostsim::load_case(testsupport::small_case({}, {}));
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path old_;
  std::string dir_;
};

TEST_F(UnitReading, SwitchingUnitsReadsEachFileInTurn) {
  ASSERT_EQ(open_unit(50, "a.txt", "STATUS=OLD,READONLY"), 0);
  ASSERT_EQ(open_unit(51, "b.txt", "STATUS=OLD,READONLY"), 0);
  const std::vector<std::string> got = {next(50), next(51), next(50), next(50),
                                        next(51), next(51), next(50), next(52)};
  const std::vector<std::string> want = {"a1", "b1", "a2", "a3", "b2", "<eof>", "<eof>", "<eof>"};
  EXPECT_EQ(got, want);
}

TEST_F(UnitReading, ClosedAndReopenedUnitsReachTheFileConnectedNow) {
  ASSERT_EQ(open_unit(50, "a.txt", "STATUS=OLD,READONLY"), 0);
  EXPECT_EQ(next(50), "a1");
  close_unit(50);
  EXPECT_EQ(next(50), "<eof>");
  ASSERT_EQ(open_unit(50, "b.txt", "STATUS=OLD,READONLY"), 0);
  EXPECT_EQ(next(50), "b1");
  // Opened again while still connected: the old file is closed first.
  ASSERT_EQ(open_unit(50, "a.txt", "STATUS=OLD,READONLY"), 0);
  EXPECT_EQ(next(50), "a1");
  // A unit connected for writing has nothing to read.
  close_unit(50);
  ASSERT_EQ(open_unit(50, "c.txt", "STATUS=NEW"), 0);
  EXPECT_EQ(next(50), "<eof>");
  close_unit(50);
  // Loading a case forgets every unit.
  ASSERT_EQ(open_unit(51, "b.txt", "STATUS=OLD,READONLY"), 0);
  EXPECT_EQ(next(51), "b1");
  hostsim::load_case(testsupport::small_case({}, {}));
  EXPECT_EQ(next(51), "<eof>");
}

TEST_F(UnitReading, NulMakesOnlyItsOwnLineUnreadable) {
  const std::string long_line(150000, 'x');  // longer than the reader's buffer
  std::string text = "one\n"s + "t\0o\n"s + "three\r\n" + long_line + "\n" + long_line + "\0y\n"s +
                     "six\n" + "\0"s;
  write_file("n.txt", text);
  ASSERT_EQ(open_unit(50, "n.txt", "STATUS=OLD,READONLY"), 0);
  std::vector<std::string> got;
  for (int i = 0; i < 8; ++i) got.push_back(next(50));
  const std::vector<std::string> want = {"one",     "<error>", "three",   long_line,
                                         "<error>", "six",     "<error>", "<eof>"};
  EXPECT_EQ(got, want);
}

}  // namespace
