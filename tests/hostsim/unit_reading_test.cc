// Reading files through units: the host remembers the reader of the unit
// read last, so closing, reopening and switching units must always reach
// the file connected now; and a line holding NUL is unreadable wherever it
// lies in the reader's buffer, also in a line longer than the buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host_api.h"
#include "hostsim.h"
#include "line_reader.h"
#include "test_support.h"
#include "unit_calls.h"

namespace {

using namespace std::string_literals;
using testsupport::write_file;

using unitcalls::close_unit;
using unitcalls::open_unit;

// The next line of the unit, "<eof>", "<error>" or "<failed>"; a line
// longer than the bytes a read hands out as those bytes and "...<length>".
std::string next(int64_t unit) {
  std::vector<char> buf(200000, '?');
  int64_t capacity = static_cast<int64_t>(buf.size()), length = -1, status = -7;
  HOST_READ_LINE(&unit, buf.data(), &capacity, &length, &status);
  if (status == HOST_READ_EOF) return "<eof>";
  if (status == HOST_READ_FAILED) return "<failed>";
  if (status != HOST_READ_OK) return "<error>";
  const std::size_t n = static_cast<std::size_t>(length);
  if (n <= hostsim::detail::kKeptBytes) return std::string(buf.data(), n);
  EXPECT_EQ(buf[hostsim::detail::kKeptBytes], '?') << "more than the kept bytes copied";
  return std::string(buf.data(), hostsim::detail::kKeptBytes) + "...<" + std::to_string(n) + ">";
}

// How next() shows a line of n bytes of c.
std::string shown(std::size_t n, char c) {
  if (n <= hostsim::detail::kKeptBytes) return std::string(n, c);
  return std::string(hostsim::detail::kKeptBytes, c) + "...<" + std::to_string(n) + ">";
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
  const std::vector<std::string> want = {"one",     "<error>", "three",   shown(150000, 'x'),
                                         "<error>", "six",     "<error>", "<eof>"};
  EXPECT_EQ(got, want);
}

// A line keeps only its first bytes, within the buffer or across refills;
// its whole length is told, a line-ending CR not counted.
TEST_F(UnitReading, LongLinesKeepTheirFirstBytesAndTellTheirLength) {
  const std::size_t kept = hostsim::detail::kKeptBytes;
  const std::vector<std::size_t> sizes = {kept, kept + 1, 5000, 70000, 3000000};
  std::string text;
  for (std::size_t n : sizes) text += std::string(n, 'a') + "\r\n";
  text += std::string(kept, 'b') + "\r";  // last line, no LF
  write_file("long.txt", text);
  ASSERT_EQ(open_unit(50, "long.txt", "STATUS=OLD,READONLY"), 0);
  for (std::size_t n : sizes) EXPECT_EQ(next(50), shown(n, 'a'));
  EXPECT_EQ(next(50), shown(kept, 'b'));
  EXPECT_EQ(next(50), "<eof>");
}

// Lines of every length from 0 to 150, some ending in CR, over several
// refills of the reader's buffer: each line ends at its own LF wherever the
// LF lies in the buffer, also lines that span a refill.
TEST_F(UnitReading, LinesOfEveryLengthEndAtTheirOwnLf) {
  std::vector<std::string> lines;
  std::string text;
  for (std::size_t i = 0; text.size() < 300000; ++i) {
    std::string line(i % 151, static_cast<char>('a' + i % 26));
    if (!line.empty()) line[0] = static_cast<char>('0' + i % 10);
    lines.push_back(line);
    text += line + (i % 7 == 3 ? "\r\n" : "\n");
  }
  write_file("every.txt", text);
  ASSERT_EQ(open_unit(50, "every.txt", "STATUS=OLD,READONLY"), 0);
  for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(next(50), lines[i]) << "line " << i + 1;
  EXPECT_EQ(next(50), "<eof>");
}

// Short CRLF lines only, of 0 to 12 bytes, over several refills: wherever a
// refill falls in a line (before its CR, between CR and LF, after both), the
// line comes out without its CR, and nothing is written after it.
TEST_F(UnitReading, CrlfLinesSpanningARefillLoseTheirCr) {
  std::vector<std::string> lines;
  std::string text;
  for (std::size_t i = 0; text.size() < 300000; ++i) {
    lines.push_back(std::string(i % 13, static_cast<char>('a' + i % 26)));
    text += lines.back() + "\r\n";
  }
  write_file("crlf.txt", text);
  ASSERT_EQ(open_unit(50, "crlf.txt", "STATUS=OLD,READONLY"), 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int64_t unit = 50, capacity = 40, length = -1, status = -7;
    std::string buf(40, '?');
    HOST_READ_LINE(&unit, buf.data(), &capacity, &length, &status);
    ASSERT_EQ(status, HOST_READ_OK) << "line " << i + 1;
    ASSERT_EQ(buf, lines[i] + std::string(40 - lines[i].size(), '?')) << "line " << i + 1;
    ASSERT_EQ(length, static_cast<int64_t>(lines[i].size())) << "line " << i + 1;
  }
  EXPECT_EQ(next(50), "<eof>");
}

// Every line length against every capacity around the copy's move sizes:
// the read hands out the line's first min(length, capacity) bytes, writes
// nothing after them, and tells the whole length. The file is longer than
// one buffer, and its last buffer shorter than the one before, whose LFs
// still lie past the new end.
TEST_F(UnitReading, EachLineIsCopiedUpToTheCapacityAndNoFurther) {
  const std::vector<int64_t> capacities = {-5, 0,  1,   2,   3,   4,   5,   7,   8,
                                           9,  15, 16,  17,  31,  32,  33,  63,  64,
                                           65, 80, 127, 128, 129, 255, 256, 257, 400};
  std::vector<std::string> lines;
  std::string text;
  for (std::size_t i = 0; text.size() < 70000; ++i) {
    std::string line;
    for (std::size_t k = 0; k < i % 300; ++k) line.push_back(static_cast<char>('A' + (i + k) % 26));
    lines.push_back(line);
    text += line + (i % 5 == 2 ? "\r\n" : "\n");
  }
  write_file("cap.txt", text);
  ASSERT_EQ(open_unit(50, "cap.txt", "STATUS=OLD,READONLY"), 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int64_t unit = 50, capacity = capacities[i % capacities.size()], length = -1, status = -7;
    std::vector<char> buf(500, '?');
    HOST_READ_LINE(&unit, buf.data(), &capacity, &length, &status);
    ASSERT_EQ(status, HOST_READ_OK) << "line " << i + 1;
    ASSERT_EQ(length, static_cast<int64_t>(lines[i].size())) << "line " << i + 1;
    const std::size_t n = std::min({lines[i].size(), hostsim::detail::kKeptBytes,
                                    static_cast<std::size_t>(std::max<int64_t>(capacity, 0))});
    std::string want = lines[i].substr(0, n) + std::string(buf.size() - n, '?');
    ASSERT_EQ(std::string(buf.data(), buf.size()), want)
        << "line " << i + 1 << ", capacity " << capacity;
  }
  EXPECT_EQ(next(50), "<eof>");
  EXPECT_EQ(next(50), "<eof>");
}

// The last refill is shorter than the one before, whose bytes still lie
// in the buffer after the new end with an LF in every fourth byte: the
// file ends at its own end, however the new end falls in a 64-byte block.
TEST_F(UnitReading, AShortLastBufferEndsAtItsOwnEnd) {
  auto short_line = [](int64_t unit) {
    char buf[8];
    int64_t capacity = sizeof buf, length = -1, status = -7;
    HOST_READ_LINE(&unit, buf, &capacity, &length, &status);
    return status == HOST_READ_OK && length >= 0 && length <= capacity
               ? std::string(buf, static_cast<std::size_t>(length))
               : "<not>";
  };
  for (std::size_t tail : {1, 2, 37, 63, 64, 65, 100, 127}) {
    std::string text;
    for (int i = 0; i < 16384; ++i) text += "aaa\n";  // one buffer's worth
    text += std::string(tail - 1, 'b') + "\n";
    write_file("short.txt", text);
    ASSERT_EQ(open_unit(50, "short.txt", "STATUS=OLD,READONLY"), 0);
    for (int i = 0; i < 16384; ++i) ASSERT_EQ(short_line(50), "aaa");
    EXPECT_EQ(next(50), std::string(tail - 1, 'b')) << tail;
    EXPECT_EQ(next(50), "<eof>") << tail;
    close_unit(50);
  }
}

// A file that cannot be read on (the kernel refuses the read) fails the
// read, unlike a line holding NUL, and goes on failing.
TEST_F(UnitReading, ReadErrorOfTheFileFailsEveryLaterRead) {
  std::filesystem::create_symlink("/proc/self/mem", "mem.txt");
  ASSERT_EQ(open_unit(50, "mem.txt", "STATUS=OLD,READONLY"), 0);
  EXPECT_EQ(next(50), "<failed>");
  EXPECT_EQ(next(50), "<failed>");
  close_unit(50);
}

}  // namespace
