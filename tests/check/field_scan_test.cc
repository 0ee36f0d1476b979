// The scan of a value's field that the check makes for every value read:
// its word-at-a-time path against its byte-at-a-time form on random
// fields, at every length and offset a word can straddle, and a table of
// the fields that matter.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "check_text.h"

namespace {

using hostsim::check::detail::FieldScan;
using hostsim::check::detail::scan_field;
using hostsim::check::detail::scan_field_general;

TEST(FieldScan, WordPathScansAsTheByteForm) {
  using namespace std::string_literals;
  using namespace std::string_view_literals;
  std::mt19937 random(4012027);
  // Blanks, tabs and commas among digits: the first byte that is not a
  // blank and the commas are what the two forms must agree on.
  const std::string alphabet = "      \t,,.0123456789E-\x80\xff"s + std::string("\0"sv);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (std::size_t length = 0; length <= 70; ++length) {
    for (int round = 0; round < 300; ++round) {
      std::string buffer(length + 8, 'q');
      const std::size_t offset = static_cast<std::size_t>(round) % 8;
      for (std::size_t i = 0; i < length; ++i) buffer[offset + i] = alphabet[pick(random)];
      const std::string_view field(buffer.data() + offset, length);
      const FieldScan fast = scan_field(field), general = scan_field_general(field);
      ASSERT_EQ(fast.lead, general.lead) << '[' << field << ']';
      ASSERT_EQ(fast.comma, general.comma) << '[' << field << ']';
    }
  }
}

TEST(FieldScan, LeadAndCommaAnywhere) {
  const struct {
    std::string_view field;
    std::size_t lead;
    bool comma;
  } cases[] = {
      {"    0,500", 4, true},          {"    0.500      1,5", 4, true},
      {"0.5\t1.5", 0, false},          {"          ", 0, false},
      {"   \t0,5", 3, true},           {"  12345678901234567890,5", 2, true},
      {"            0.25", 12, false},
  };
  for (const auto& c : cases) {
    const FieldScan s = scan_field(c.field);
    EXPECT_EQ(s.lead, c.lead) << c.field;
    EXPECT_EQ(s.comma, c.comma) << c.field;
    EXPECT_EQ(hostsim::check::detail::field_lead(c.field), c.lead) << c.field;
  }
}

}  // namespace
