// Free-form lines and reading the first free-form item of a part of a line.
#include "common/free_form.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/free_form_reader.h"

namespace {

using rtx::FreeLine;
using rtx::ItemError;

// A line starts with one blank, text is appended exactly as given, and each number brings one
// blank of its own before it. So num(-42).num(7) gives two blanks, -42, one blank, 7.
TEST(FreeLine, LeadingBlankThenItems) {
  EXPECT_EQ(FreeLine().str(), "");
  EXPECT_EQ(FreeLine().text("Petro Props from Plex:").str(), " Petro Props from Plex:");
  EXPECT_EQ(FreeLine().text("    NPROP(QUARN) = ").num(0).str(), "     NPROP(QUARN) =  0");
  EXPECT_EQ(FreeLine().text("ab  ").text("cd").str(), " ab  cd");
  EXPECT_EQ(FreeLine().text(" x").str(), "  x");
  EXPECT_EQ(FreeLine().text("").str(), " ");
  EXPECT_EQ(FreeLine().num(-42).num(7).str(), "  -42 7");
  // The magnitude of this value does not fit in a positive int64, so negating it before writing
  // the digits would overflow.
  EXPECT_EQ(FreeLine().num(std::numeric_limits<std::int64_t>::min()).str(),
            "  -9223372036854775808");
  // Text gets no separating blank, so a caller who wants a gap after a number must put it in the
  // text.
  EXPECT_EQ(FreeLine().text("a").num(1).text("b").str(), " a 1b");
}

// A real has as few digits as still read back to the same double. Whole values gain ".0" so they
// don't look like integers, while the exponent form stays as it is, 1e+300. The sign of negative
// zero is kept.
TEST(FreeLine, RealsAreShortestRoundTripWithAPoint) {
  EXPECT_EQ(FreeLine().real(0.0).str(), "  0.0");
  EXPECT_EQ(FreeLine().real(-0.0).str(), "  -0.0");
  EXPECT_EQ(FreeLine().real(100.0).str(), "  100.0");
  EXPECT_EQ(FreeLine().real(0.1).str(), "  0.1");
  EXPECT_EQ(FreeLine().real(-9999.0).str(), "  -9999.0");
  EXPECT_EQ(FreeLine().real(1e300).str(), "  1e+300");
  EXPECT_EQ(FreeLine().real(1.0 / 3.0).str(), "  0.3333333333333333");
  EXPECT_EQ(FreeLine().real(std::numeric_limits<double>::infinity()).str(), "  inf");
  EXPECT_EQ(FreeLine().real(-std::numeric_limits<double>::infinity()).str(), "  -inf");
  EXPECT_EQ(FreeLine().real(std::numeric_limits<double>::quiet_NaN()).str(), "  nan");
  EXPECT_EQ(FreeLine().text("sumvol = ").real(2.5).str(), " sumvol =  2.5");
}

// Writer and reader must agree, from the smallest denormal, 5e-324, to the largest finite double.
// The comparison is exact on purpose, since a tolerance would hide a lost digit.
TEST(FreeLine, RealTextReadsBackToTheSameDouble) {
  for (double v : {0.1, 2.0 / 3.0, 1e-300, 5e-324, 1.7976931348623157e308, 123456789.125}) {
    std::string line = FreeLine().real(v).str();
    rtx::NumberRead r = rtx::read_number(line);
    ASSERT_EQ(r.err, ItemError::ok) << line;
    EXPECT_EQ(r.value, v) << line;
  }
}

// For cases with an error, value is only a filler and is never compared.
struct NumberCase {
  const char* part;
  ItemError err;
  double value;
};

// An item ends at a blank, tab, comma or slash, and everything before that must form one number:
// "12/34" gives 12, but "5x" fails. A separator with nothing before it means no_item. D works as
// an exponent letter like E, so 1.5D3 is 1500, but Q does not. Forms that C's strtod would take,
// such as inf, nan and 0x10, are refused.
TEST(ReadNumber, FormsAndEnds) {
  const NumberCase cases[] = {
      {"5", ItemError::ok, 5.0},
      {"  5.", ItemError::ok, 5.0},
      {".5", ItemError::ok, 0.5},
      {"-.5", ItemError::ok, -0.5},
      {"+2", ItemError::ok, 2.0},
      {"1.5D3", ItemError::ok, 1500.0},
      {"1.5d-3", ItemError::ok, 0.0015},
      {"2E2", ItemError::ok, 200.0},
      {"2e+2", ItemError::ok, 200.0},
      {"12,34", ItemError::ok, 12.0},
      {"12/34", ItemError::ok, 12.0},
      {"12 34", ItemError::ok, 12.0},
      {"\t\t7\tx", ItemError::ok, 7.0},
      {" 0.7 ", ItemError::ok, 0.7},
      {"", ItemError::no_item, 0.0},
      {"    ", ItemError::no_item, 0.0},
      {"\t", ItemError::no_item, 0.0},
      {" ,5", ItemError::no_item, 0.0},
      {"/5", ItemError::no_item, 0.0},
      {"abc", ItemError::not_a_number, 0.0},
      {"5x", ItemError::not_a_number, 0.0},
      {"1e", ItemError::not_a_number, 0.0},
      {"1e+", ItemError::not_a_number, 0.0},
      {".", ItemError::not_a_number, 0.0},
      {"-", ItemError::not_a_number, 0.0},
      {"1.2.3", ItemError::not_a_number, 0.0},
      {"1.5Q3", ItemError::not_a_number, 0.0},
      {"inf", ItemError::not_a_number, 0.0},
      {"nan", ItemError::not_a_number, 0.0},
      {"0x10", ItemError::not_a_number, 0.0},
      {"'5'", ItemError::not_a_number, 0.0},
      {"\"5\"", ItemError::not_a_number, 0.0},
      {"1e400", ItemError::out_of_range, 0.0},
      {"-1e400", ItemError::out_of_range, 0.0},
      {"1e-400", ItemError::out_of_range, 0.0},
      {"1D999", ItemError::out_of_range, 0.0},
  };
  for (const NumberCase& c : cases) {
    rtx::NumberRead r = rtx::read_number(c.part);
    // The brackets make leading and trailing blanks of the part visible in a failure message.
    EXPECT_EQ(r.err, c.err) << "[" << c.part << "]";
    if (c.err == ItemError::ok) {
      EXPECT_EQ(r.value, c.value) << "[" << c.part << "]";
    }
  }
}

// The reader does not search on for a later number when the first item is bad or empty.
TEST(ReadNumber, LooksAtTheFirstItemOnly) {
  EXPECT_EQ(rtx::read_number("abc 5").err, ItemError::not_a_number);
  EXPECT_EQ(rtx::read_number(", 5").err, ItemError::no_item);
}

// Denormals count as in range, unlike 1e-400, which is too small for any nonzero double. C's
// strtod may set ERANGE for both, so errno alone can't tell them apart.
TEST(ReadNumber, ExtremesAndDenormalsAreInRange) {
  rtx::NumberRead r = rtx::read_number("2.2250738585072014e-308");
  EXPECT_EQ(r.err, ItemError::ok);
  EXPECT_EQ(r.value, std::numeric_limits<double>::min());
  EXPECT_EQ(rtx::read_number("1.7976931348623157E308").err, ItemError::ok);
  EXPECT_EQ(rtx::read_number("1e-310").value, 1e-310);
  EXPECT_EQ(rtx::read_number("1e-310").err, ItemError::ok);
}

// The exponent stands after more than 300 characters, so a reader that cut the item short would
// lose it. The value is 0.15e-300 times 100.
TEST(ReadNumber, LongItemsAreReadWhole) {
  std::string digits = "0." + std::string(300, '0') + "15D2";
  rtx::NumberRead r = rtx::read_number(digits);
  EXPECT_EQ(r.err, ItemError::ok);
  EXPECT_EQ(r.value, 0.15e-298);
  EXPECT_EQ(rtx::read_number(std::string(400, '9')).err, ItemError::out_of_range);
  // The 300 digits alone are within range, so only the final x makes this fail.
  EXPECT_EQ(rtx::read_number(std::string(300, '1') + "x").err, ItemError::not_a_number);
}

// Unlike in NumberCase, text is compared for failed reads too, and must then be empty.
struct TextCase {
  const char* part;
  ItemError err;
  const char* text;
};

// A quote counts only as the item's first character, and the item then runs to the next quote of
// the same kind, keeping blanks, commas and slashes. A doubled quote is not an escape, so 'it''s'
// gives it. Without a closing quote the rest of the part is taken, trailing blanks included. An
// empty pair of quotes is a valid item, not no_item.
TEST(ReadText, QuotedAndPlainItems) {
  const TextCase cases[] = {
      {"ARAB", ItemError::ok, "ARAB"},
      {"  ARAB LIGHT", ItemError::ok, "ARAB"},
      {"ARAB,LIGHT", ItemError::ok, "ARAB"},
      {"ARAB/LIGHT", ItemError::ok, "ARAB"},
      {"\tARAB\tLIGHT", ItemError::ok, "ARAB"},
      {"'ARAB LIGHT' x", ItemError::ok, "ARAB LIGHT"},
      {"\"ARAB, LIGHT/2\"", ItemError::ok, "ARAB, LIGHT/2"},
      {"'it''s'", ItemError::ok, "it"},
      {"\"say 'hi'\"", ItemError::ok, "say 'hi'"},
      {"'unclosed text  ", ItemError::ok, "unclosed text  "},
      {"''", ItemError::ok, ""},
      {"x'y'", ItemError::ok, "x'y'"},
      {"", ItemError::no_item, ""},
      {"   ", ItemError::no_item, ""},
      {",ARAB", ItemError::no_item, ""},
      {" /ARAB", ItemError::no_item, ""},
  };
  for (const TextCase& c : cases) {
    rtx::TextRead r = rtx::read_text(c.part);
    EXPECT_EQ(r.err, c.err) << "[" << c.part << "]";
    EXPECT_EQ(r.text, c.text) << "[" << c.part << "]";
  }
}

// The item comes back without its quotes and without a check of its form, so a message can show
// 12x, which read_number would refuse.
TEST(FirstItem, AsWrittenForMessages) {
  EXPECT_EQ(rtx::first_item("  12x, 5"), "12x");
  EXPECT_EQ(rtx::first_item("'a b' c"), "a b");
  EXPECT_EQ(rtx::first_item("   "), "");
  EXPECT_EQ(rtx::first_item(",x"), "");
}

}  // namespace
