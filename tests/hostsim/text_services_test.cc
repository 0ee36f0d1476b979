// The host's text utilities.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "host/host_api.h"

namespace {

std::string ltrim(const std::string& text, int64_t width) {
  std::string out(static_cast<std::size_t>(width), '?');
  HOST_LTRIM(out.data(), width, text.data(), static_cast<int64_t>(text.size()));
  return out;
}

std::string upper(const std::string& text, int64_t width) {
  std::string out(static_cast<std::size_t>(width), '?');
  HOST_UPPER(out.data(), width, text.data(), static_cast<int64_t>(text.size()));
  return out;
}

TEST(TextServices, TrimAndUpperPadOrCut) {
  EXPECT_EQ(ltrim("   ab c ", 7), "ab c   ");
  EXPECT_EQ(ltrim("  abcdefghij", 4), "abcd");
  EXPECT_EQ(ltrim("    ", 3), "   ");
  EXPECT_EQ(upper(" aZ\xe9q", 7), " AZ\xe9Q  ") << "ASCII letters only";
  EXPECT_EQ(upper("abcdef", 3), "ABC");
  std::string same = "  xy  ";
  HOST_LTRIM(same.data(), 6, same.data(), 6);
  EXPECT_EQ(same, "xy    ") << "result and text may be the same storage";
}

TEST(TextServices, Lengths) {
  EXPECT_EQ(HOST_STRLEN("ab c  ", 6), 4);
  EXPECT_EQ(HOST_STRLEN("     ", 5), 0);
  EXPECT_EQ(HOST_STRLEN("", 0), 0);
  EXPECT_EQ(HOST_STRLEN("a\t", 2), 2) << "only blanks are trailing blanks";
  EXPECT_EQ(HOST_STRLENB("  x ", 4), 3);
  EXPECT_EQ(HOST_INT("OUT", 3), 6);
}

// HOST_STRLEN looks at eight bytes at a time from the end: against the
// byte-by-byte count over a seeded table of texts of every length up to 40
// built of blanks and a few other bytes (tab, NUL, a byte of 128 or more).
TEST(TextServices, LengthMatchesACountByteByByte) {
  std::mt19937 rng(16);
  const char kBytes[] = {' ', ' ', ' ', 'x', '\t', '\0', '\xa0'};
  for (int i = 0; i < 20000; ++i) {
    std::string text(rng() % 41, ' ');
    const int density = static_cast<int>(rng() % 4);  // from all blanks to few blanks
    for (char& c : text)
      if (static_cast<int>(rng() % 4) < density) c = kBytes[rng() % sizeof kBytes];
    std::size_t want = text.size();
    while (want > 0 && text[want - 1] == ' ') --want;
    ASSERT_EQ(HOST_STRLEN(text.data(), static_cast<int64_t>(text.size())),
              static_cast<int64_t>(want))
        << "\"" << text << "\"";
  }
}

TEST(TextServices, AtoiTakesSignAndDigitsOnly) {
  const std::pair<const char*, int64_t> cases[] = {
      {"7   ", 7},  {"  12", 12},
      {" -3 ", -3}, {"+40 ", 40},
      {"0007", 7},  {"X1  ", 0},
      {"1X  ", 0},  {"1 2 ", 0},
      {"    ", 0},  {"-   ", 0},
      {"+-1 ", 0},  {"1.0 ", 0},
      {"\t1  ", 0}, {"99999999999999999999", 0},
  };
  for (const auto& [word, value] : cases) {
    EXPECT_EQ(HOST_ATOI(word, static_cast<int64_t>(std::string(word).size())), value) << word;
  }
}

}  // namespace
