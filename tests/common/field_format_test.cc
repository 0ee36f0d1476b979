// The field writer: single descriptors, layouts, and the table of texts
// gfortran wrote for the tricky values. Every expected text below is what
// gfortran writes for the same descriptor or format.
#include "common/field_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/field_digits.h"
#include "field_descriptor.h"
#include "test_support.h"

namespace {

using rtx::fmt::Item;
using rtx::fmt::Layout;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string I(std::int64_t v, int w) {
  std::string s;
  rtx::fmt::put_I(s, v, w);
  return s;
}
std::string F(double v, int w, int d) {
  std::string s;
  rtx::fmt::put_F(s, v, w, d);
  return s;
}
std::string G(double v, int w, int d) {
  std::string s;
  rtx::fmt::put_G(s, v, w, d);
  return s;
}
std::string A(std::string_view v, int w) {
  std::string s;
  rtx::fmt::put_A(s, v, w);
  return s;
}
std::string write(std::string_view layout, std::initializer_list<Item> items) {
  std::string s;
  Layout::parse_text(layout).write(items, s);
  return s;
}

TEST(FieldI, RightJustifiedOrAsterisks) {
  EXPECT_EQ(I(0, 3), "  0");
  EXPECT_EQ(I(-99, 3), "-99");
  EXPECT_EQ(I(-100, 3), "***");
  EXPECT_EQ(I(1000, 3), "***");
  EXPECT_EQ(I(999, 3), "999");
  EXPECT_EQ(I(0, 1), "0");
  EXPECT_EQ(I(12345678, 8), "12345678");
  EXPECT_EQ(I(-1234567, 8), "-1234567");
  EXPECT_EQ(I(-12345678, 8), "********");
  EXPECT_EQ(I(std::numeric_limits<std::int64_t>::min(), 20), "-9223372036854775808");
  EXPECT_EQ(I(std::numeric_limits<std::int64_t>::min(), 3), "***");
  EXPECT_EQ(I(5, 0), "");
}

TEST(FieldF, RoundsTheExactBinaryValueTiesToEven) {
  EXPECT_EQ(F(0.125, 8, 2), "    0.12");
  EXPECT_EQ(F(0.375, 8, 2), "    0.38");
  EXPECT_EQ(F(0.005, 8, 2), "    0.01");  // the double lies above 0.005
  EXPECT_EQ(F(0.015, 8, 2), "    0.01");  // and this one below 0.015
  EXPECT_EQ(F(2.675, 8, 2), "    2.67");
  EXPECT_EQ(F(0.5, 3, 0), " 0.");
  EXPECT_EQ(F(1.5, 3, 0), " 2.");
  EXPECT_EQ(F(2.5, 3, 0), " 2.");
  EXPECT_EQ(F(-2.5, 3, 0), "-2.");
  EXPECT_EQ(F(0.6, 8, 0), "      1.");
  EXPECT_EQ(F(123456.5, 12, 5), "123456.50000");
  EXPECT_EQ(F(99.99999, 12, 5), "    99.99999");
  EXPECT_EQ(F(0.1432, 12, 7), "   0.1432000");
}

TEST(FieldF, SignOfZeroAndOfValuesRoundingToZero) {
  EXPECT_EQ(F(-0.0, 8, 2), "   -0.00");
  EXPECT_EQ(F(-0.001, 8, 2), "   -0.00");
  EXPECT_EQ(F(-0.000004, 12, 5), "    -0.00000");
  EXPECT_EQ(F(-0.4, 8, 0), "     -0.");
  EXPECT_EQ(F(0.0, 10, 5), "   0.00000");
}

TEST(FieldF, LeadingZeroGoesWhenTheFieldIsOneShort) {
  EXPECT_EQ(F(0.5, 4, 2), "0.50");
  EXPECT_EQ(F(0.5, 3, 2), ".50");
  EXPECT_EQ(F(-0.5, 4, 2), "-.50");
  EXPECT_EQ(F(0.0, 3, 1), "0.0");
  EXPECT_EQ(F(0.0, 2, 1), ".0");
  EXPECT_EQ(F(-0.0, 2, 1), "**");
  EXPECT_EQ(F(0.0, 2, 0), "0.");
  EXPECT_EQ(F(0.0, 1, 0), "*");  // "." alone is no number
  EXPECT_EQ(F(0.4, 2, 0), "0.");
  EXPECT_EQ(F(-0.4, 2, 0), "**");
}

TEST(FieldF, TooWideValuesInfinitiesAndNaN) {
  EXPECT_EQ(F(1e10, 8, 2), "********");
  EXPECT_EQ(F(1e300, 8, 2), "********");
  EXPECT_EQ(F(1234567.5, 12, 5), "************");
  EXPECT_EQ(F(std::numeric_limits<double>::max(), 10, 5), "**********");
  EXPECT_EQ(F(kInf, 8, 2), "Infinity");
  EXPECT_EQ(F(kInf, 7, 2), "    Inf");
  EXPECT_EQ(F(kInf, 3, 0), "Inf");
  EXPECT_EQ(F(kInf, 2, 0), "**");
  EXPECT_EQ(F(-kInf, 9, 2), "-Infinity");
  EXPECT_EQ(F(-kInf, 8, 2), "    -Inf");
  EXPECT_EQ(F(-kInf, 4, 0), "-Inf");
  EXPECT_EQ(F(-kInf, 3, 0), "***");
  EXPECT_EQ(F(kNaN, 8, 2), "     NaN");
  EXPECT_EQ(F(-kNaN, 3, 0), "NaN");
  EXPECT_EQ(F(kNaN, 2, 0), "**");
}

TEST(FieldG, FixedFormWithFourTrailingBlanks) {
  EXPECT_EQ(G(0.25, 15, 5), "    0.25000    ");
  EXPECT_EQ(G(0.125, 12, 5), " 0.12500    ");
  EXPECT_EQ(G(2.5, 12, 5), "  2.5000    ");
  EXPECT_EQ(G(1.03125, 12, 5), "  1.0312    ");
  EXPECT_EQ(G(99999.49, 12, 5), "  99999.    ");
  EXPECT_EQ(G(-12345.5, 12, 5), " -12346.    ");
  EXPECT_EQ(G(-9999.0, 12, 5), " -9999.0    ");
  EXPECT_EQ(G(0.1, 15, 4), "     0.1000    ");
  EXPECT_EQ(G(-9999.0, 15, 4), "     -9999.    ");
  EXPECT_EQ(G(1.0 / 3.0, 20, 12), "  0.333333333333    ");
  EXPECT_EQ(G(123.456, 20, 12), "   123.456000000    ");
}

TEST(FieldG, ZeroHasOneDecimalFewer) {
  EXPECT_EQ(G(0.0, 12, 5), "  0.0000    ");
  EXPECT_EQ(G(-0.0, 12, 5), " -0.0000    ");
  EXPECT_EQ(G(0.0, 15, 5), "     0.0000    ");
  EXPECT_EQ(G(0.0, 20, 12), "   0.00000000000    ");
  EXPECT_EQ(G(0.0, 6, 1), "0.    ");
  EXPECT_EQ(G(0.0, 5, 1), "*****");
}

TEST(FieldG, ExponentForm) {
  EXPECT_EQ(G(123456.0, 15, 5), "    0.12346E+06");
  EXPECT_EQ(G(123456.0, 12, 5), " 0.12346E+06");
  EXPECT_EQ(G(99999.5, 12, 5), " 0.10000E+06");
  EXPECT_EQ(G(0.09999949, 12, 5), " 0.99999E-01");
  EXPECT_EQ(G(-0.0000051, 12, 5), "-0.51000E-05");
  EXPECT_EQ(G(1e-5, 12, 5), " 0.10000E-04");
  EXPECT_EQ(G(1e-10, 20, 12), "  0.100000000000E-09");
  EXPECT_EQ(G(-1.5e-3, 20, 12), " -0.150000000000E-02");
  EXPECT_EQ(G(1.23456e-100, 12, 5), " 0.12346E-99");
}

TEST(FieldG, ThreeDigitExponentsDropTheE) {
  EXPECT_EQ(G(1.23456e100, 12, 5), " 0.12346+101");
  EXPECT_EQ(G(-1.23456e100, 12, 5), "-0.12346+101");
  EXPECT_EQ(G(1e99, 12, 5), " 0.10000+100");
  EXPECT_EQ(G(9.99999e99, 12, 5), " 0.10000+101");
  EXPECT_EQ(G(1e-300, 15, 4), "     0.1000-299");
  EXPECT_EQ(G(std::numeric_limits<double>::max(), 12, 5), " 0.17977+309");
  EXPECT_EQ(G(std::numeric_limits<double>::min(), 12, 5), " 0.22251-307");
  EXPECT_EQ(G(std::numeric_limits<double>::denorm_min(), 12, 5), " 0.49407-323");
}

// gfortran decides between the forms in double arithmetic, so a value a
// hair below a rounding limit may still take the rounded-up form.
TEST(FieldG, FormChoiceAtTheRoundingLimitsFollowsGfortran) {
  EXPECT_EQ(G(0.999995, 12, 5), "  1.0000    ");
  EXPECT_EQ(G(0.0999999, 12, 5), " 0.10000    ");
  EXPECT_EQ(G(0.0999995, 12, 5), " 0.10000    ");
  EXPECT_EQ(G(9.99995, 12, 5), "  10.000    ");
  EXPECT_EQ(G(9.999949, 12, 5), "  9.9999    ");
  EXPECT_EQ(G(std::bit_cast<double>(0x40c387f999999999ULL), 12, 5), "  10000.    ");
  EXPECT_EQ(G(std::bit_cast<double>(0x40c387f999999998ULL), 12, 5), "  9999.9    ");
  EXPECT_EQ(G(std::bit_cast<double>(0x40f869f7ffffffffULL), 12, 5), "  99999.    ");
}

TEST(FieldG, NarrowFieldsInfinitiesAndNaN) {
  EXPECT_EQ(G(123456.0, 11, 5), "0.12346E+06");
  EXPECT_EQ(G(-123456.0, 11, 5), "-.12346E+06");
  EXPECT_EQ(G(-123456.0, 10, 5), "**********");
  EXPECT_EQ(G(1e100, 10, 5), ".10000+101");
  EXPECT_EQ(G(0.5, 10, 5), ".50000    ");
  EXPECT_EQ(G(0.5, 9, 5), "*********");
  EXPECT_EQ(G(1.5, 6, 1), "2.    ");
  EXPECT_EQ(G(1.5, 5, 1), "*****");
  EXPECT_EQ(G(kInf, 12, 5), "    Infinity");
  EXPECT_EQ(G(-kInf, 12, 5), "   -Infinity");
  EXPECT_EQ(G(kNaN, 12, 5), "         NaN");
  EXPECT_EQ(G(1.5, 12, 0), "************");  // Gw.0 has no meaning
}

TEST(FieldA, RightAlignedWhenShortCutWhenLong) {
  EXPECT_EQ(A("ab", 5), "   ab");
  EXPECT_EQ(A("abcdefg", 5), "abcde");
  EXPECT_EQ(A("abcde", 5), "abcde");
  EXPECT_EQ(A("", 3), "   ");
  EXPECT_EQ(A("ARAB", 8), "    ARAB");
}

TEST(FieldPut, AppendsToWhatIsThere) {
  std::string s = "x";
  rtx::fmt::put_I(s, 7, 3);
  rtx::fmt::put_F(s, 1.5, 5, 1);
  rtx::fmt::put_G(s, 1.5, 12, 5);
  rtx::fmt::put_A(s, "z", 2);
  EXPECT_EQ(s, "x  7  1.5  1.5000     z");
}

TEST(LayoutWrite, RowsOfTheModulesLayouts) {
  EXPECT_EQ(write("I5 I6 A2 2A4 F12.4", {3, 7, "  ", "PC13", "5F  ", 0.7123456}),
            "    3     7  PC135F        0.7123\n");
  EXPECT_EQ(write("I8 F12.3 F12.5 F12.5 F8.2 6X A8", {1, 100.0, 99.99999, 0.85, 34.97, "ARAB"}),
            "       1     100.000    99.99999     0.85000   34.97          ARAB\n");
  EXPECT_EQ(write("I8 F12.3 F12.5 F12.5 F8.2 6X A8", {2, 5.0, 0.0, 0.0, kInf, "BRENT"}),
            "       2       5.000     0.00000     0.00000Infinity         BRENT\n");
  EXPECT_EQ(write("I6 3X A", {4, ">>>VISC     <<<"}), "     4   >>>VISC     <<<\n");
  EXPECT_EQ(write("1X A8 2X 2A4 2X I10 2G15.4", {"SULFUR  ", "PC13", "5F  ", 123456, 0.1, -9999.0}),
            " SULFUR    PC135F        123456     0.1000         -9999.    \n");
  EXPECT_EQ(write("A 2A4 A G20.12", {"      COMPONENT ", "PC13", "5F  ", " HAS MW = ", -1.5e-3}),
            "      COMPONENT PC135F   HAS MW =  -0.150000000000E-02\n");
  EXPECT_EQ(write("1X 2A4 1X 2F10.5 5X 2F10.2 5X 2F10.2 5X 2F12.7",
                  {"PC13", "5F  ", 0.7, 0.71234, 70.64, 67.5, 100.0, 101.25, 0.1432, 0.14321234}),
            " PC135F      0.70000   0.71234          70.64     67.50         100.00    101.25"
            "        0.1432000   0.1432123\n");
  EXPECT_EQ(write("A G15.5 A", {"MIXER.SPC.MASSFR.*.value  = ", 0.0, " {FRACTION}"}),
            "MIXER.SPC.MASSFR.*.value  =      0.0000     {FRACTION}\n");
  EXPECT_EQ(write("A I4 F12.3 A", {" ASSAYRTI: ", 12, 250.5, "  ARAB"}),
            " ASSAYRTI:   12     250.500  ARAB\n");
}

TEST(LayoutWrite, GroupIsUsedAgainOnNewLinesWhileItemsRemain) {
  std::vector<Item> items = {"PC13", "5F  "};
  for (int i = 1; i <= 50; ++i) items.emplace_back(i * 0.25);
  items.emplace_back(-9999.0);
  std::string out;
  Layout::parse("1X 2A4 / (9X 6G12.5)").write(items, out);
  EXPECT_EQ(out,
            " PC135F  \n"
            "          0.25000     0.50000     0.75000      1.0000      1.2500      1.5000    \n"
            "           1.7500      2.0000      2.2500      2.5000      2.7500      3.0000    \n"
            "           3.2500      3.5000      3.7500      4.0000      4.2500      4.5000    \n"
            "           4.7500      5.0000      5.2500      5.5000      5.7500      6.0000    \n"
            "           6.2500      6.5000      6.7500      7.0000      7.2500      7.5000    \n"
            "           7.7500      8.0000      8.2500      8.5000      8.7500      9.0000    \n"
            "           9.2500      9.5000      9.7500      10.000      10.250      10.500    \n"
            "           10.750      11.000      11.250      11.500      11.750      12.000    \n"
            "           12.250      12.500     -9999.0    \n");
}

TEST(LayoutWrite, ReversionGoesBackToTheLastTopLevelGroupWithItsCount) {
  EXPECT_EQ(write("I3 2(I2 1X) I4", {1, 2, 3, 4, 5, 6, 7, 8, 9}),
            "  1 2  3    4\n 5  6    7\n 8  9\n");
  EXPECT_EQ(write("I3 (I2 1X) (I4)", {1, 2, 3, 4, 5}), "  1 2    3\n   4\n   5\n");
  EXPECT_EQ(write("I3 2(I2 (I1))", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
            "  1 23 45\n 67 89\n10*12\n");
  EXPECT_EQ(write("1X 2A4 / (9X 6I3)", {"ab", "cd", 1, 2, 3, 4, 5, 6, 7, 8}),
            "   ab  cd\n           1  2  3  4  5  6\n           7  8\n");
  // Without a group, the whole layout again.
  EXPECT_EQ(write("I2 I3", {1, 2, 3, 4, 5}), " 1  2\n 3  4\n 5\n");
  // Outer parentheses change nothing.
  EXPECT_EQ(write("(I2, I3)", {1, 2, 3}), " 1  2\n 3\n");
}

TEST(LayoutWrite, OutputStopsAtTheFirstDataDescriptorWithoutItem) {
  EXPECT_EQ(write("A 5X I3", {"ab"}), "ab\n");
  EXPECT_EQ(write("I3 A", {}), "\n");
  EXPECT_EQ(write("A", {}), "\n");
  EXPECT_EQ(write("1X 2A4 / (9X 6I3)", {"ab", "cd"}), "   ab  cd\n\n");
  EXPECT_EQ(write("", {}), "\n");
}

TEST(LayoutWrite, SlashEndsTheLine) {
  EXPECT_EQ(write("A 5X / A", {"ab", "cd"}), "ab\ncd\n");
  EXPECT_EQ(write("A /", {"ab"}), "ab\n\n");
  EXPECT_EQ(write("A / /", {"ab"}), "ab\n\n\n");
  EXPECT_EQ(write("A 2/ A", {"ab", "cd"}), "ab\n\ncd\n");
  EXPECT_EQ(write("I1/I1", {1, 2}), "1\n2\n");
}

TEST(LayoutWrite, PositioningWritesBlanksOnlyBeforeALaterField) {
  EXPECT_EQ(write("A 5X", {"ab"}), "ab\n");
  EXPECT_EQ(write("A T20", {"ab"}), "ab\n");
  EXPECT_EQ(write("5X", {}), "\n");
  EXPECT_EQ(write("A 5X A", {"ab", "cd"}), "ab     cd\n");
  EXPECT_EQ(write("A T10 A", {"ab", "X"}), "ab       X\n");
  EXPECT_EQ(write("A T8 A", {"abc", ""}), "abc    \n");
  EXPECT_EQ(write("X A", {"ab"}), " ab\n");
}

TEST(LayoutWrite, TabBackOverwrites) {
  EXPECT_EQ(write("A T2 A", {"abcdef", "X"}), "aXcdef\n");
  EXPECT_EQ(write("A T3 A 5X", {"abcdef", "X"}), "abXdef\n");
  EXPECT_EQ(write("A T5 A", {"abcdef", "XYZ"}), "abcdXYZ\n");
  EXPECT_EQ(write("A TL2 A", {"abcd", "X"}), "abXd\n");
  EXPECT_EQ(write("A TL9 A", {"abcd", "X"}), "Xbcd\n");
  EXPECT_EQ(write("A TR2 A", {"ab", "X"}), "ab  X\n");
}

TEST(LayoutWrite, AWithAndWithoutWidth) {
  EXPECT_EQ(write("I3 A5", {1, "abcdefg"}), "  1abcde\n");
  EXPECT_EQ(write("I3 A5", {1, "ab"}), "  1   ab\n");
  EXPECT_EQ(write("A A", {"ab  ", "  cd"}), "ab    cd\n");
  EXPECT_EQ(write("2A4", {"PC13", "5F  "}), "PC135F  \n");
}

TEST(LayoutWrite, ItemsOfTheWrongKindAreConverted) {
  EXPECT_EQ(write("F8.2", {5}), "    5.00\n");
  EXPECT_EQ(write("G12.5", {5}), "  5.0000    \n");
  EXPECT_EQ(write("I4", {2.6}), "   3\n");
  EXPECT_EQ(write("I4", {-2.5}), "  -3\n");
  EXPECT_EQ(write("I4", {kNaN}), "****\n");
  EXPECT_EQ(write("I4", {1e30}), "****\n");
  EXPECT_EQ(write("I4", {"ab"}), "****\n");
  EXPECT_EQ(write("F6.2", {"ab"}), "******\n");
  EXPECT_EQ(write("G12.5", {"ab"}), "************\n");
  EXPECT_EQ(write("A", {42}), "42\n");
  EXPECT_EQ(write("A6", {1.5}), "   1.5\n");
}

TEST(LayoutWrite, AppendsAndLinesSplitsTheRecords) {
  std::string out = "before\n";
  Layout::parse("I2 / I2").write({1, 2}, out);
  EXPECT_EQ(out, "before\n 1\n 2\n");
  EXPECT_EQ(Layout::parse("I2 / I2").lines({1, 2}), (std::vector<std::string>{" 1", " 2"}));
  EXPECT_EQ(Layout::parse("A 3X").lines({"ab"}), (std::vector<std::string>{"ab"}));
}

TEST(LayoutParse, AcceptsCaseCommasAndNoSeparators) {
  EXPECT_EQ(write("i3,f6.2,a", {1, 1.5, "x"}), "  1  1.50x\n");
  EXPECT_EQ(write("2a4/i2", {"ab", "cd", 3}), "  ab  cd\n 3\n");
  EXPECT_EQ(write(" I2 ,, I2 ", {1, 2}), " 1 2\n");
  EXPECT_EQ(write("3(I1)", {1, 2, 3}), "123\n");
  EXPECT_EQ(write("2(1X, 2(I1))", {1, 2, 3, 4}), " 12 34\n");
}

TEST(LayoutParse, RefusesWhatIsNoLayout) {
  for (const char* bad : {"Q5", "F8", "F8.", "G12.0", "G12", "I", "I0", "A0", "(I5", "I5)", "2T5",
                          "T", "T0", "0X", "0(I2)", "I5 )", "F12.5.2", "I99999", "I2 'x'"}) {
    Layout layout = Layout::parse_text(bad);
    EXPECT_FALSE(layout.ok()) << bad;
    std::string out;
    layout.write({1, 2.0, "x"}, out);
    EXPECT_EQ(out, "") << bad;
    EXPECT_TRUE(layout.lines({1}).empty()) << bad;
  }
  EXPECT_TRUE(Layout::parse("1X 2A4 / (9X 6G12.5)").ok());
}

// The message of a layout that cannot be parsed names the text, the column
// of the first fault and what is wrong.
TEST(LayoutParse, SaysWhereAndWhyALayoutIsInvalid) {
  auto error = [](std::string_view text) { return Layout::parse_text(text).error(); };
  EXPECT_EQ(error("I5 F8.2"), "");
  EXPECT_EQ(error("I5 )"), "layout \"I5 )\", column 4: ')' without '('");
  EXPECT_EQ(error("(I5"), "layout \"(I5\", column 4: ')' expected");
  EXPECT_EQ(error("I5 Q5"), "layout \"I5 Q5\", column 4: not a descriptor");
  EXPECT_EQ(error("F8"), "layout \"F8\", column 3: '.' and the number of digits expected");
  EXPECT_EQ(error("F8."), "layout \"F8.\", column 4: the number of digits expected after '.'");
  EXPECT_EQ(error("G12.0"), "layout \"G12.0\", column 5: G needs at least one significant digit");
  EXPECT_EQ(error("I0"), "layout \"I0\", column 2: a field width of 1 to 9999 expected");
  EXPECT_EQ(error("I99999"), "layout \"I99999\", column 2: a field width of 1 to 9999 expected");
  EXPECT_EQ(error("0X"), "layout \"0X\", column 1: a repeat count of 1 to 9999 expected");
  // A count past 9999 is refused, not read as no count at all ("X").
  EXPECT_EQ(error("10000X"), "layout \"10000X\", column 1: a repeat count of 1 to 9999 expected");
  EXPECT_EQ(error("2T5"), "layout \"2T5\", column 1: T, TL and TR take no repeat count");
  EXPECT_EQ(error("T0"), "layout \"T0\", column 2: a column or count of 1 to 9999 expected");
  EXPECT_EQ(error("I2 3"),
            "layout \"I2 3\", column 5: a descriptor expected after the repeat count");
  EXPECT_EQ(error("1000(1001I2)"),
            "layout \"1000(1001I2)\", column 6: repeat counts multiply past 1000000");
  const std::string deep = error(std::string(33, '(') + "I1" + std::string(33, ')'));
  EXPECT_EQ(deep.substr(deep.find("column")), "column 33: groups nest more than 32 deep");
}

// Layouts written in the source are parsed when compiled, by the same
// parser (tests/CMakeLists.txt also checks that an invalid one does not
// compile).
static_assert(rtx::fmt::layout_text_ok("1X 2A4 / (9X 6G12.5)"));
static_assert(rtx::fmt::layout_text_ok("i3,f6.2,a"));
static_assert(!rtx::fmt::layout_text_ok("I5 )"));
static_assert(!rtx::fmt::layout_text_ok("10000X"));

TEST(LayoutParse, RepeatsThatMultiplyPastAMillionAreRefusedAndLinesStayBounded) {
  EXPECT_FALSE(Layout::parse_text("9999(9999(9999X)) A").ok());
  EXPECT_FALSE(Layout::parse_text("1000(1001I2)").ok());
  EXPECT_TRUE(Layout::parse("1000(1000I2)").ok());
  std::string out;
  Layout::parse("100(9999X) A").write({"x"}, out);
  EXPECT_EQ(out, std::string(999900, ' ') + "x\n");
  // Positioning stops at column 2^20.
  out.clear();
  Layout::parse("100(9999X) 100(9999X) A").write({"x"}, out);
  EXPECT_EQ(out, std::string(std::size_t{1} << 20, ' ') + "x\n");
}

TEST(LayoutParse, DeepNestingIsRefusedNotOverflowed) {
  std::string deep(100, '(');
  deep += "I1";
  deep += std::string(100, ')');
  EXPECT_FALSE(Layout::parse_text(deep).ok());
  std::string fine = "((((I1))))";
  EXPECT_EQ(write(fine, {7}), "7\n");
}

// The quick digit path must give exactly what an exact conversion gives,
// most of all next to rounding ties, where it has to step aside.
std::vector<double> digit_probe_values() {
  std::vector<double> v;
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> exponent(-25.0, 25.0);
  for (int i = 0; i < 20000; ++i) v.push_back(std::pow(10.0, exponent(rng)));
  // Decimal ties n.5 * 10^-k and the doubles next to them.
  std::uniform_int_distribution<int> mantissa(0, 9999999);
  for (int i = 0; i < 20000; ++i) {
    double t = (mantissa(rng) + 0.5) * std::pow(10.0, -(i % 9));
    v.push_back(t);
    v.push_back(std::nextafter(t, 0.0));
    v.push_back(std::nextafter(t, 1e300));
  }
  for (double x : {0.0, 0.5, 1.5, 2.5, 9.5, 99.5, 999999.5, 9.0e15, 9.1e15, 1e22, 1e23, 5e-324,
                   0.0049999999999999999, 9.9999949999999999})
    v.push_back(x);
  return v;
}

TEST(FieldDigits, FixedDigitsEqualAnExactConversion) {
  for (double m : digit_probe_values()) {
    for (int d : {0, 2, 3, 4, 5, 7, 12, 22, 25}) {
      char want[400], got[400];
      auto res = std::to_chars(want, want + sizeof want, m, std::chars_format::fixed, d);
      std::size_t len = rtx::fmt::detail::fixed_digits(m, d, got, sizeof got);
      ASSERT_EQ(std::string(got, len), std::string(want, res.ptr)) << m << " d=" << d;
    }
  }
}

TEST(FieldDigits, SignificantDigitsEqualAnExactConversion) {
  for (double m : digit_probe_values()) {
    if (m == 0.0) continue;
    for (int d : {1, 4, 5, 12, 15, 17}) {
      char want[400];
      auto res = std::to_chars(want, want + sizeof want, m, std::chars_format::scientific, d - 1);
      std::string text(want, res.ptr);
      std::string digits = text.substr(0, text.find('e'));
      if (d > 1) digits.erase(1, 1);
      int exponent = std::stoi(text.substr(text.find('e') + 1)) + 1;
      char got[32];
      int e = rtx::fmt::detail::significant_digits(m, d, got);
      ASSERT_EQ(std::string(got, static_cast<std::size_t>(d)), digits) << m << " d=" << d;
      ASSERT_EQ(e, exponent) << m << " d=" << d;
    }
  }
}

TEST(FieldFast, EightDigitsAreTheDecimalDigits) {
  std::mt19937_64 rng(5);
  std::uniform_int_distribution<std::uint32_t> any(0, 99999999);
  std::vector<std::uint32_t> values;
  for (std::uint32_t n = 0; n < 200000; ++n) values.push_back(n);
  for (int i = 0; i < 200000; ++i) values.push_back(any(rng));
  for (std::uint32_t n : {99999999U, 10000000U, 9999999U, 99990000U, 10009999U})
    values.push_back(n);
  for (std::uint32_t n : values) {
    char want[16];
    std::snprintf(want, sizeof want, "%08u", n);
    const std::uint64_t word = rtx::fmt::detail::eight_digits(n);
    char got[8];
    std::memcpy(got, &word, 8);
    ASSERT_EQ(std::string(got, 8), want) << n;
  }
}

TEST(FieldFast, LimitsMadeWhenCompiledEqualThoseMadeAtRunTime) {
  const auto& limits = rtx::fmt::detail::kGeneralLimits;
  volatile double ten = 10.0;  // keeps the arithmetic below at run time
  for (int d = 0; d <= rtx::fmt::detail::GeneralLimits::kCached; ++d) {
    double exp_d = 1.0;
    for (int i = 0; i < d; ++i) exp_d *= ten;
    const double r_sc = 1 - 0.5 / exp_d;
    ASSERT_EQ(limits.exp_d[d], exp_d) << d;
    ASSERT_EQ(limits.r_sc[d], r_sc) << d;
    ASSERT_EQ(limits.low[d], 0.1 * r_sc) << d;
    double p = 1.0;
    for (int e = 0; e <= rtx::fmt::detail::GeneralLimits::kCached + 1; ++e) {
      ASSERT_EQ(limits.upper[d][e], p * r_sc) << d << " " << e;
      p *= ten;
    }
  }
}

// Values for the inline Gw.d path: every decade it serves and beyond,
// each form's limits 10^k (1 - 0.5 10^-d) and the doubles next to them,
// decimal ties at d significant digits, carries (9.99995), the ends of the
// double range, signed zeros, infinities and NaN.
std::vector<double> general_probe_values(int d) {
  std::vector<double> v = digit_probe_values();
  std::mt19937_64 rng(static_cast<std::uint64_t>(20261222 + d));
  std::uniform_real_distribution<double> exponent(-4.0, 9.0);
  std::uniform_int_distribution<int> sign(0, 1);
  for (int i = 0; i < 20000; ++i) {
    double m = std::pow(10.0, exponent(rng));
    v.push_back(sign(rng) ? -m : m);
  }
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int i = 0; i < 2000; ++i) v.push_back(std::bit_cast<double>(bits(rng)));
  const std::string nines(static_cast<std::size_t>(d), '9');
  for (int k = -4; k <= d + 3; ++k) {
    double b = std::strtod(("0." + nines + "5e" + std::to_string(k)).c_str(), nullptr);
    double lo = b, hi = b;
    v.push_back(b);
    for (int s = 0; s < 4; ++s) {
      lo = std::nextafter(lo, 0.0);
      hi = std::nextafter(hi, kInf);
      v.push_back(lo);
      v.push_back(hi);
    }
  }
  // d-digit mantissas n in [10^(d-1), 10^d), as n.5 scaled to each decade.
  const auto first = static_cast<std::int64_t>(std::pow(10.0, std::max(d, 1) - 1));
  std::uniform_int_distribution<std::int64_t> mantissa(first, 10 * first - 1);
  for (int i = 0; i < 10000; ++i) {
    const double t = (static_cast<double>(mantissa(rng)) + 0.5) * std::pow(10.0, (i % 12) - d - 2);
    v.push_back(t);
    v.push_back(std::nextafter(t, 0.0));
    v.push_back(std::nextafter(t, kInf));
  }
  for (double x : {9.99995,
                   99.9995,
                   0.0999995,
                   0.999995,
                   99999.5,
                   9999.95,
                   -9999.0,
                   0.0,
                   -0.0,
                   kInf,
                   -kInf,
                   kNaN,
                   -kNaN,
                   5e-324,
                   2.2250738585072014e-308,
                   1.7976931348623157e308,
                   1e-99,
                   9.99995e-100,
                   1e99,
                   9.999995e99,
                   1e100})
    v.push_back(x);
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) v.push_back(-v[i]);
  return v;
}

// Gw.d (or Fw.d) of each value through write_X(dst, v, w, d) and
// write_X<W, D>, each against the general path alone.
template <char Letter, int W, int D>
void expect_inline_equals_general(const std::vector<double>& values) {
  for (double x : values) {
    char general[W], runtime[W], inlined[W];
    if constexpr (Letter == 'G') {
      rtx::fmt::write_G_general(general, x, W, D);
      rtx::fmt::write_G(runtime, x, W, D);
      rtx::fmt::write_G<W, D>(inlined, x);
    } else {
      rtx::fmt::write_F_general(general, x, W, D);
      rtx::fmt::write_F(runtime, x, W, D);
      rtx::fmt::write_F<W, D>(inlined, x);
    }
    const std::string want(general, W);
    ASSERT_EQ(std::string(runtime, W), want) << Letter << W << "." << D << " of " << x;
    ASSERT_EQ(std::string(inlined, W), want) << Letter << W << "." << D << " of " << x;
  }
}

template <int W, int D>
void expect_fast_equals_general() {
  expect_inline_equals_general<'G', W, D>(general_probe_values(D));
}

TEST(FieldFast, InlineGeneralFieldEqualsTheGeneralPath) {
  // The inline path takes the usual values of both forms itself.
  char field[12];
  for (double x : {35.123, -0.26137, 99999.49, 0.1, 123456.0, -1.5e-7})
    EXPECT_EQ(rtx::fmt::detail::write_general_fast(field, x, 12, 5), rtx::cpu::kFastPaths) << x;
  expect_fast_equals_general<12, 5>();
  expect_fast_equals_general<15, 4>();
  expect_fast_equals_general<15, 5>();
  expect_fast_equals_general<10, 3>();
  expect_fast_equals_general<16, 7>();
  expect_fast_equals_general<14, 7>();
  expect_fast_equals_general<11, 4>();  // the exponent form one column short: general path
  expect_fast_equals_general<10, 4>();  // no column for the fixed form's sign: general path
  expect_fast_equals_general<9, 3>();
  expect_fast_equals_general<20, 12>();  // outside the inline shapes
}

// The blend tables' G12.5 has a path of its own (G12_5): values read from
// short decimals, whose scaled form is often an integer exactly, binary
// fractions whose scaled form is a tie, and every binade it serves.
TEST(FieldFast, TableFieldG12_5EqualsTheGeneralPath) {
  char field[12];
  for (double x : {35.123, -0.26137, 99999.49, 0.1, -0.0999995, 12.5, 0.125, 50.0, 7.0, -3.25})
    EXPECT_EQ(rtx::fmt::detail::write_g12_5_fast(field, x), rtx::cpu::kFastPaths) << x;
  for (double x : {1.03125, 0.0, 123456.0, 0.05, 99999.5, 1e-7, kInf, kNaN, 5e-324})
    EXPECT_FALSE(rtx::fmt::detail::write_g12_5_fast(field, x)) << x;
  std::vector<double> v = general_probe_values(5);
  std::mt19937_64 rng(1225);
  std::uniform_int_distribution<std::int64_t> digits(1, 9999999);
  std::uniform_int_distribution<int> exponent(-10, 6);
  std::uniform_int_distribution<int> shift(0, 40);
  for (int i = 0; i < 20000; ++i) {
    const std::string text = std::to_string(digits(rng)) + "e" + std::to_string(exponent(rng));
    const double t = std::strtod(text.c_str(), nullptr);
    v.push_back(t);
    v.push_back(std::nextafter(t, 0.0));
    v.push_back(std::nextafter(t, kInf));
    v.push_back(std::ldexp(static_cast<double>(digits(rng)), -shift(rng)));
  }
  for (int b = -1080; b <= 1030; ++b) v.push_back(std::ldexp(1.0, b));
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) v.push_back(-v[i]);
  expect_inline_equals_general<'G', 12, 5>(v);
}

// Values for the inline Fw.d path: ties at d decimals and their
// neighbours, the ends of its range (scaled values next to 10^8), values
// that lose their leading zero, and the rest of general_probe_values (whose
// negatives cover these too: the sign does not change the rounding).
std::vector<double> fixed_probe_values(int d) {
  std::vector<double> v = general_probe_values(d);
  std::mt19937_64 rng(static_cast<std::uint64_t>(77 + d));
  std::uniform_int_distribution<int> mantissa(0, 99999999);
  for (int i = 0; i < 10000; ++i) {
    const double t = (mantissa(rng) + 0.5) / std::pow(10.0, d);
    v.push_back(t);
    v.push_back(std::nextafter(t, 0.0));
    v.push_back(std::nextafter(t, kInf));
  }
  for (double scaled : {99999999.0, 99999999.5, 100000000.0, 9999999.5, 0.5, 0.4, 1.5}) {
    const double t = scaled / std::pow(10.0, d);
    v.push_back(t);
    v.push_back(std::nextafter(t, 0.0));
    v.push_back(std::nextafter(t, kInf));
  }
  return v;
}

template <int W, int D>
void expect_fixed_fast_equals_general() {
  expect_inline_equals_general<'F', W, D>(fixed_probe_values(D));
}

TEST(FieldFast, InlineFixedFieldEqualsTheGeneralPath) {
  char field[12];
  for (double x : {35.123, -0.26137, 1234.1234, 0.0, -0.0})
    EXPECT_EQ(rtx::fmt::detail::write_fixed_fast(field, x, 12, 4), rtx::cpu::kFastPaths) << x;
  expect_fixed_fast_equals_general<12, 4>();
  expect_fixed_fast_equals_general<12, 3>();
  expect_fixed_fast_equals_general<12, 5>();
  expect_fixed_fast_equals_general<12, 7>();
  expect_fixed_fast_equals_general<10, 5>();
  expect_fixed_fast_equals_general<10, 2>();
  expect_fixed_fast_equals_general<8, 2>();
  expect_fixed_fast_equals_general<8, 7>();  // mostly asterisks and dropped zeros
  expect_fixed_fast_equals_general<9, 0>();
  expect_fixed_fast_equals_general<16, 6>();
  expect_fixed_fast_equals_general<6, 2>();  // outside the inline widths
}

TEST(FieldFast, IntegerFieldsEqualPrintf) {
  std::mt19937_64 rng(11);
  std::vector<std::int64_t> values = {0,
                                      -1,
                                      1,
                                      99999999,
                                      -99999999,
                                      100000000,
                                      -9999999,
                                      10000000,
                                      std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::max()};
  std::uniform_int_distribution<int> digits(0, 18);
  for (int i = 0; i < 50000; ++i) {
    const auto m = static_cast<std::int64_t>(rng() % rtx::fmt::detail::kPow10Int[digits(rng)]);
    values.push_back(i % 2 ? -m : m);
  }
  for (std::int64_t x : values) {
    for (int w : {1, 3, 5, 8, 9, 10, 12, 16, 20}) {
      char want[32];
      std::snprintf(want, sizeof want, "%*lld", w, static_cast<long long>(x));
      std::string expected = want;
      if (expected.size() > static_cast<std::size_t>(w)) expected.assign(w, '*');
      ASSERT_EQ(I(x, w), expected) << x << " I" << w;
    }
    char field[10];
    rtx::fmt::write_I<10>(field, x);
    ASSERT_EQ(std::string(field, 10), I(x, 10)) << x;
  }
}

// Texts gfortran wrote for the tricky values (the table is made by the
// gfortran comparison; see gfortran_compare_test.cc).
TEST(GfortranTable, EveryRowMatches) {
  std::string table = testsupport::read_file(RTX_SOURCE_DIR "/tests/common/gfortran_table.txt");
  ASSERT_FALSE(table.empty());
  int rows = 0;
  for (const std::string& line : testsupport::split_lines(table)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string descriptor, bits;
    in >> descriptor >> bits;
    std::size_t open = line.find('|');
    std::size_t close = line.rfind('|');
    ASSERT_NE(open, close) << line;
    std::string expected = line.substr(open + 1, close - open - 1);
    std::uint64_t pattern = std::strtoull(bits.c_str(), nullptr, 16);
    EXPECT_EQ(testfield::write_field(testfield::parse_descriptor(descriptor), pattern), expected)
        << line;
    ++rows;
  }
  EXPECT_GT(rows, 0);
}

}  // namespace
