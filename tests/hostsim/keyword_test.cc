// The keyword reader: what it delivers for each line of a configuration
// file, what it skips, and the errors it counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/host_api.h"
#include "hostsim.h"
#include "test_support.h"

namespace {

using namespace std::string_literals;

// Writes small configuration files, reads them back through HOST_KEYWORD and compares what comes
// back with columns counted by hand. read_all opens the file, calls the reader until it reports
// the end, and collects one Delivered per returned line. The line counter and the error count live
// in the fixture and are passed into each call, so they run on from one read_all to the next and a
// test can preset them. A skipped line shows only as a gap in the counter and, when it is bad, as
// an error and a message on unit 6.
struct Delivered {
  std::string words;  // the four 4-character words
  std::string line;   // 80 characters
  int64_t first, last, keyword_len, counter;
  std::string value() const {
    // Both positions are 1-based and inclusive, so 16 and 25 become substr(15, 10). An empty value
    // arrives as last = first - 1, for example 19 and 18.
    return last < first ? std::string() : line.substr(first - 1, last - first + 1);
  }
};

class KeywordReader : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::load_case(testsupport::small_case({}, {}));
    old_ = std::filesystem::current_path();
    dir_ = testsupport::make_temp_dir("hostsim-keyword");
    // read_all writes and opens cfg.ini by its relative name, so the working directory must be the
    // test's own.
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // Step out first: the directory about to be removed is still the working directory.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  // Reads every keyword line of a file holding `bytes`.
  std::vector<Delivered> read_all(const std::string& bytes) {
    testsupport::write_file("cfg.ini", bytes);
    int64_t unit = 50, status = -1;
    HOST_OPEN(&unit, " ", 1, "cfg.ini", 7, " ", 1, "STATUS=OLD", 10, &status);
    EXPECT_EQ(status, 0);
    std::vector<Delivered> out;
    // The bound stops a reader that never reports the end. It also limits a test file to 99
    // delivered lines, since the end takes a call of its own.
    for (int guard = 0; guard < 100; ++guard) {
      char words[16], line[80];
      // These start values expose a result the call leaves unset: an untouched end stays -1,
      // leaves the loop and fails the check for 1.
      int64_t nwords = 4, end = -1, first = -1, last = -1, u[4] = {9, 9, 9, 9}, kwlen = -1;
      HOST_KEYWORD(&unit, &nwords, words, &end, line, &first, &last, &u[0], &u[1], &u[2], &u[3],
                   &kwlen, &counter_, &ierror_);
      if (end != 0) {
        EXPECT_EQ(end, 1);
        break;
      }
      out.push_back({std::string(words, 16), std::string(line, 80), first, last, kwlen, counter_});
    }
    HOST_CLOSE(&unit, "STATUS=KEEP", 11, &status);
    return out;
  }
  int64_t counter_ = 0, ierror_ = 0;
  std::filesystem::path old_;
  std::string dir_;
};

std::string pad80(const std::string& s) {
  // Needs at most 80 characters; the subtraction is unsigned and would wrap for a longer string.
  return s + std::string(80 - s.size(), ' ');
}

TEST_F(KeywordReader, SplitsKeywordWordsAndValue) {
  struct Case {
    std::string input, words, value;
    int64_t first, last, keyword_len;
  };
  // In the first case '=' stands in column 14, so the keyword length is 13 and the value starts at
  // 16, after the blank. Each keyword word is cut or padded to four characters, and words after
  // the fourth are dropped. Only the first '=' splits the line; without one, the whole line is
  // keyword.
  const Case cases[] = {
      {"CRUDE NAME 7 = Arab Light  ", "CRUDNAME7       ", "Arab Light", 16, 25, 13},
      {"title=My run", "TITL            ", "My run", 7, 12, 5},
      {"  crude 12 in blend =  x = y", "CRUD12  IN  BLEN", "x = y", 24, 28, 20},
      {"A B C D E F = v", "A   B   C   D   ", "v", 15, 15, 12},
      {"TOTAL CRUDE FLOW =   ", "TOTACRUDFLOW    ", "", 19, 18, 17},
      {"MODEL TYPE", "MODETYPE        ", "", 11, 10, 10},
      {"=value", "                ", "value", 2, 6, 0},
      {"\tREPORT\tFORMAT\t=\tfull\t", "REPOFORM        ", "full", 18, 21, 15},
      {"r\xc3\xa9sum\xc3\xa9 = b", "R\xc3\xa9S            ", "b", 12, 12,
       9},  // bytes, ASCII letters only
  };
  std::string file;
  for (const Case& c : cases) file += c.input + "\n";
  std::vector<Delivered> got = read_all(file);
  ASSERT_EQ(got.size(), std::size(cases));
  for (std::size_t i = 0; i < got.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.input);
    EXPECT_EQ(got[i].words, c.words);
    EXPECT_EQ(got[i].value(), c.value);
    EXPECT_EQ(got[i].first, c.first);
    EXPECT_EQ(got[i].last, c.last);
    EXPECT_EQ(got[i].keyword_len, c.keyword_len);
    // A tab becomes exactly one blank, so the columns do not shift.
    std::string tabs_as_blanks = c.input;
    for (char& ch : tabs_as_blanks) ch = ch == '\t' ? ' ' : ch;
    EXPECT_EQ(got[i].line, pad80(tabs_as_blanks));
    EXPECT_EQ(got[i].counter, static_cast<int64_t>(i) + 1);
  }
  EXPECT_EQ(ierror_, 0);
  EXPECT_EQ(hostsim::captured(hostsim::Channel::unit6), "");
}

TEST_F(KeywordReader, SkipsCommentsAndCountsBadLines) {
  const std::string exactly80 = "TITLE = " + std::string(72, 'x');
  const std::string file = "! comment\n"s +                            // 1
                           "   # also a comment\n" +                   // 2
                           "\n" +                                      // 3
                           " \t \r\n" +                                // 4
                           "TITLE = " + std::string(73, 'y') + "\n" +  // 5: 81 characters
                           exactly80 + "\r\n" +                        // 6: 80 characters
                           "TITLE = a\x01"
                           "b\n" +              // 7: control character
                           "TITLE = a\x7f\n" +  // 8: DEL
                           "TITLE = a\0b\n"s +  // 9: NUL, unreadable
                           "! long comment " +
                           std::string(90, 'c') + "\n" +  // 10
                           "LAST = ok   \n";              // 11
  counter_ = 100;  // the counter goes on from where the caller left it
  ierror_ = 2;
  std::vector<Delivered> got = read_all(file);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].line, exactly80);
  EXPECT_EQ(got[0].counter, 106);
  EXPECT_EQ(got[1].value(), "ok");
  EXPECT_EQ(got[1].counter, 111);
  EXPECT_EQ(counter_, 111);
  EXPECT_EQ(ierror_, 2 + 4);
  EXPECT_EQ(hostsim::captured(hostsim::Channel::unit6),
            "  Keyword reader: line 105 is longer than 80 characters; it is skipped.\n"
            "  Keyword reader: line 107 holds a control character; it is skipped.\n"
            "  Keyword reader: line 108 holds a control character; it is skipped.\n"
            "  Keyword reader: line 109 holds a control character; it is skipped.\n");
}

TEST_F(KeywordReader, EndOfFileAndUnconnectedUnit) {
  EXPECT_TRUE(read_all("").empty());
  EXPECT_TRUE(read_all("! only comments\n\n").empty());
  EXPECT_EQ(counter_, 2);

  // Unit 77 is not opened here. end starts at 0, so the 1 expected below must come from the call.
  int64_t unit = 77, nwords = 4, end = 0, first = 0, last = 0, u = 0, kwlen = 5, counter = 0,
          ierror = 0;
  char words[16], line[80];
  HOST_KEYWORD(&unit, &nwords, words, &end, line, &first, &last, &u, &u, &u, &u, &kwlen, &counter,
               &ierror);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(ierror, 0);
}

}  // namespace
