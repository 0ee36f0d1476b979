// Most numbers take a short path in read_number; whatever path a number
// takes, its value must be the correctly rounded double that a full
// conversion gives, bit for bit. read_number_padded, the assay readers'
// reading of a part followed by a blank, must give what read_number gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>

#include "common/free_form_reader.h"

namespace rtx {
namespace {

std::uint64_t bits_of(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The double a full conversion gives for text.
double converted(std::string text) {
  for (char& c : text)
    if (c == 'D' || c == 'd') c = 'e';
  double v = 0.0;
  const char* first = text.data();
  if (*first == '+') ++first;
  std::from_chars(first, text.data() + text.size(), v);
  return v;
}

void expect_exact(const std::string& text) {
  const NumberRead r = read_number(text);
  ASSERT_EQ(r.err, ItemError::ok) << text;
  EXPECT_EQ(bits_of(r.value), bits_of(converted(text))) << text;
}

TEST(ReadNumberExact, EdgesOfTheShortPath) {
  // Mantissas around 2^53, 22 decimals and more, powers of ten around 1e22,
  // exponent forms, signs and zeros.
  const char* texts[] = {"9007199254740991",
                         "9007199254740992",
                         "9007199254740993",
                         "900719925474099.3",
                         "0.9007199254740993",
                         "12345678901234567890",
                         "1.0000000000000000000000",
                         "0.0000000000000000000001",
                         "0.00000000000000000000001",
                         "4503599627370497.5",
                         "0.1",
                         "0.3",
                         "2.675",
                         "1.005",
                         "-7.25",
                         "+3.5",
                         "5.",
                         ".5",
                         "-.5",
                         "0000000000000000000000012.5",
                         "100",
                         "-0",
                         "0.0",
                         "1E22",
                         "1E23",
                         "9007199254740991E22",
                         "9007199254740991E-22",
                         "1.5D3",
                         "-2.5d-3",
                         "0.1234567E+02",
                         "7E-0",
                         "1e+000002",
                         "0e999999",
                         "123456789012.5E-30"};
  for (const char* t : texts) expect_exact(t);
}

TEST(ReadNumberExact, NegativeZeroKeepsItsSign) {
  for (const char* t : {"  -0.000", "-0E-5"}) {
    const NumberRead r = read_number(t);
    ASSERT_EQ(r.err, ItemError::ok) << t;
    EXPECT_TRUE(std::signbit(r.value)) << t;
  }
}

TEST(ReadNumberExact, GeneratedNumbersMatchAFullConversion) {
  std::mt19937_64 rng(12345);
  for (int n = 0; n < 200000; ++n) {
    const int digits = 1 + static_cast<int>(rng() % 19);
    const int decimals = static_cast<int>(rng() % (digits + 4));
    std::string body;
    for (int i = 0; i < digits; ++i) body += static_cast<char>('0' + rng() % 10);
    std::string text = rng() % 3 == 0 ? "-" : "";
    if (decimals >= digits) {
      text += "0." + std::string(static_cast<std::size_t>(decimals - digits), '0') + body;
    } else {
      text += body.substr(0, static_cast<std::size_t>(digits - decimals)) + "." +
              body.substr(static_cast<std::size_t>(digits - decimals));
    }
    if (rng() % 2 == 0) {
      const int exponent = static_cast<int>(rng() % 61) - 30;
      text += "EeDd"[rng() % 4];
      text += (exponent >= 0 && rng() % 2 == 0 ? "+" : "") + std::to_string(exponent);
    }
    expect_exact(text);
    if (HasFailure()) return;
  }
}

TEST(ReadNumberExact, ItemEndsAndBadForms) {
  for (const char* part : {"   12.345678  ", "12.345678,1", "12.345678/", "\t12.345678 x"}) {
    const NumberRead r = read_number(part);
    ASSERT_EQ(r.err, ItemError::ok) << part;
    EXPECT_EQ(bits_of(r.value), bits_of(12.345678)) << part;
  }
  for (const char* part :
       {"12.3.4", "1-2", "12a", "--1", "+", "-.", ".", "1E", "1E+", "1E5.", "1EE5", "1E5x", "E5"})
    EXPECT_EQ(read_number(part).err, ItemError::not_a_number) << part;
}

// Leading blanks are skipped in blocks of eight bytes: every run length,
// tabs among the blanks, and bytes that differ from a blank or a tab only
// in their high bit, must end the run exactly where a byte-wise scan ends it.
TEST(ReadNumberExact, BlankRunsOfEveryLength) {
  const std::string fills[] = {" ", "\t", " \t"};
  for (const std::string& fill : fills) {
    for (std::size_t n = 0; n <= 25; ++n) {
      std::string blanks;
      while (blanks.size() < n) blanks += fill;
      blanks.resize(n);
      const NumberRead r = read_number(blanks + "12.5   ");
      ASSERT_EQ(r.err, ItemError::ok) << n;
      EXPECT_EQ(r.value, 12.5) << n;
      EXPECT_EQ(read_number(blanks).err, ItemError::no_item) << n;
      EXPECT_EQ(read_text(blanks + "'ab c'").text, "ab c") << n;
      EXPECT_EQ(read_text(blanks + "\xA0x").text, "\xA0x") << n;
      EXPECT_EQ(read_text(blanks + "\x89y").text, "\x89y") << n;
      EXPECT_EQ(first_item(blanks + ",z").size(), 0u) << n;
    }
  }
}

// read_number_padded on part, placed as the assay readers place it: at the
// end of an 80-column line followed by one blank.
NumberRead read_padded(const std::string& part) {
  std::string line(80 - std::min<std::size_t>(part.size(), 80), 'x');
  line += part;
  line += ' ';
  return read_number_padded(std::string_view(line).substr(80 - part.size(), part.size()));
}

void expect_same_as_general(const std::string& part) {
  const NumberRead general = read_number(part);
  const NumberRead padded = read_padded(part);
  ASSERT_EQ(padded.err, general.err) << "[" << part << "]";
  EXPECT_EQ(bits_of(padded.value), bits_of(general.value)) << "[" << part << "]";
}

TEST(ReadNumberPadded, SameAsTheGeneralReading) {
  // The assay files' forms, the limits of the short path (15 digits, 22
  // decimals, 2^53), the forms it leaves to the general path, item ends,
  // blanks and signs.
  const char* parts[] = {"0.005686",
                         "      1.02088",
                         "798.0000",
                         "     108.9275 ",
                         "  -0.000",
                         "+3.5",
                         "5.",
                         ".5",
                         "-.5",
                         "100",
                         "123456789012345",
                         "1234567890123456",
                         "12345678901234567890",
                         "0.12345678901234",
                         "0.123456789012345",
                         "0.1234567890123456",
                         "9007199254740993",
                         "0.0000000000000000000001",
                         "0.00000000000000000000001",
                         "0000000000000000012.5",
                         "2.675",
                         "0.3",
                         "1.5D3",
                         "-2.5d-3",
                         "1E22",
                         "1E23",
                         "7e-0",
                         "12,34",
                         "12/34",
                         "12\t34",
                         "\t\t7",
                         "12.5   x",
                         "",
                         "   ",
                         "\t",
                         " ,5",
                         "/5",
                         ".",
                         "-",
                         "+",
                         "-.",
                         "+-1",
                         "1.2.3",
                         "12a",
                         "1e",
                         "1E5x",
                         "'5'",
                         "\"5",
                         "1e400",
                         "1e-400",
                         "\xA0\x35",  // a high byte, then 5
                         "5\xA0",
                         ":5",
                         "5:"};
  for (const char* p : parts) expect_same_as_general(p);
  expect_same_as_general(std::string(79, ' ') + "7");
  expect_same_as_general(std::string(80, ' '));
}

TEST(ReadNumberPadded, GeneratedFieldsSameAsTheGeneralReading) {
  std::mt19937_64 rng(20261222);
  const char* ends[] = {"", " ", ",", "/", "\t", " 12", "x", "E2", "d-1", "."};
  for (int n = 0; n < 200000; ++n) {
    std::string part(rng() % 14, ' ');
    const int sign = static_cast<int>(rng() % 4);
    if (sign == 1) part += '-';
    if (sign == 2) part += '+';
    const int digits = static_cast<int>(rng() % 18);
    const int point = static_cast<int>(rng() % (digits + 2)) - 1;  // -1: no point
    for (int i = 0; i < digits; ++i) {
      if (i == point) part += '.';
      part += static_cast<char>('0' + rng() % 10);
    }
    if (point == digits) part += '.';
    part += ends[rng() % std::size(ends)];
    expect_same_as_general(part);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace rtx
