// The blank count's word-at-a-time path against its byte-at-a-time form,
// on random texts of blanks, tabs and other bytes at every length and
// starting offset a word can straddle.
#include "common/blank_run.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace {

using rtx::text::Blanks;

template <Blanks kBlanks>
void compare_on_random_texts() {
  std::mt19937 random(20270104);
  // Mostly blanks, so that runs cross several words; tabs, the bytes whose
  // high bit is set and NUL are where a word test can go wrong.
  using namespace std::string_view_literals;
  const std::string alphabet =
      std::string(12, ' ') + std::string("\t\t\x80\xa0\xff\x00x\x09\x21\x1f"sv);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (std::size_t length = 0; length <= 40; ++length) {
    for (int round = 0; round < 200; ++round) {
      std::string buffer(length + 8, 'z');
      const std::size_t offset = static_cast<std::size_t>(round) % 8;
      for (std::size_t i = 0; i < length; ++i) buffer[offset + i] = alphabet[pick(random)];
      // A blank prefix of random length, so that every place of the first
      // byte that is not blank is met.
      const std::size_t lead = length == 0 ? 0 : static_cast<std::size_t>(round) % (length + 1);
      for (std::size_t i = 0; i < lead; ++i) buffer[offset + i] = round % 3 == 0 ? '\t' : ' ';
      const std::string_view text(buffer.data() + offset, length);
      ASSERT_EQ(rtx::text::leading_blanks_fast<kBlanks>(text),
                rtx::text::leading_blanks_general<kBlanks>(text))
          << "length " << length << ", offset " << offset;
    }
  }
}

TEST(BlankRun, WordPathCountsAsTheByteForm) {
  compare_on_random_texts<Blanks::blank>();
  compare_on_random_texts<Blanks::blank_or_tab>();
}

TEST(BlankRun, TabsCountOnlyWhenAsked) {
  const struct {
    std::string_view text;
    std::size_t blanks, blanks_or_tabs;
  } cases[] = {
      {"", 0, 0},
      {"        ", 8, 8},
      {"          x", 10, 10},
      {" \t x", 1, 3},
      {"\t\t\t\t\t\t\t\t\t ", 0, 10},
      {"               \t", 15, 16},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rtx::text::leading_blanks<Blanks::blank>(c.text), c.blanks) << c.text;
    EXPECT_EQ(rtx::text::leading_blanks<Blanks::blank_or_tab>(c.text), c.blanks_or_tabs) << c.text;
  }
}

}  // namespace
