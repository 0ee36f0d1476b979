// Compares the field writer with gfortran, value by value, for every edit
// descriptor the module uses. A small Fortran program is compiled in a temp
// folder; it reads (descriptor number, 64-bit pattern) pairs, turns each
// pattern into its integer or, with transfer, into the double of exactly
// those bits, and writes it with the descriptor, one line per value. A
// second program writes a few layouts (groups, reversion, positioning, /).
//
// With RTX_WRITE_GFORTRAN_TABLE=<file> set, the tricky values and
// gfortran's answers are also written to that file in the form of
// gfortran_table.txt, which is how that table was made.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/field_format.h"
#include "field_descriptor.h"
#include "test_support.h"

namespace {

using testfield::Descriptor;

const std::vector<Descriptor>& descriptors() {
  static const std::vector<Descriptor> list = [] {
    std::vector<Descriptor> l;
    for (const char* t : {"I3", "I5", "I6", "I8", "I10", "F8.2", "F10.2", "F10.5", "F12.3", "F12.4",
                          "F12.5", "F12.7", "G12.5", "G15.4", "G15.5", "G20.12"})
      l.push_back(testfield::parse_descriptor(t));
    return l;
  }();
  return list;
}

const char* kProgram = R"(program fieldcmp
  implicit none
  character(len=8) :: fmts(16)
  integer :: k, ios
  integer(8) :: bits
  real(8) :: x
  fmts = [character(len=8) :: '(I3)', '(I5)', '(I6)', '(I8)', '(I10)', '(F8.2)', &
          '(F10.2)', '(F10.5)', '(F12.3)', '(F12.4)', '(F12.5)', '(F12.7)', &
          '(G12.5)', '(G15.4)', '(G15.5)', '(G20.12)']
  do
    read (*, *, iostat=ios) k, bits
    if (ios /= 0) exit
    if (k <= 5) then
      write (*, fmts(k)) bits
    else
      x = transfer(bits, x)
      write (*, fmts(k)) x
    end if
  end do
end program fieldcmp
)";

double from_text(const char* s) {
  return std::strtod(s, nullptr);
}

// A value and the descriptors whose table it belongs in: all of them, or
// only those of one letter and one d (the limits of that field).
struct Tricky {
  double v;
  char letter = 0;
  int d = 0;
  Tricky(double x) : v(x) {}  // NOLINT
  Tricky(double x, char l, int dd) : v(x), letter(l), d(dd) {}
};

// Values where writers go wrong: ties, rounding limits, signed zeros, the
// ends of the double range, infinities and NaN.
std::vector<Tricky> tricky_reals() {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<Tricky> v = {0.0,
                           -0.0,
                           inf,
                           -inf,
                           std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::denorm_min(),
                           -std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::max(),
                           0.125,
                           0.375,
                           2.5,
                           0.5,
                           1.5,
                           -2.5,
                           0.005,
                           0.015,
                           0.025,
                           2.675,
                           1.03125,
                           0.999995,
                           0.0999999,
                           0.0999995,
                           0.09999949,
                           99999.5,
                           99999.49,
                           9.99995,
                           9.999949,
                           -0.000004,
                           -0.000005,
                           -0.0000051,
                           -0.001,
                           -0.004,
                           -0.005,
                           1234567.5,
                           123456.5,
                           -12345.5,
                           1e10,
                           1e99,
                           9.99999e99,
                           9.999995e99,
                           1e100,
                           1.23456e100,
                           1.23456e-100,
                           1e-99,
                           9.99995e-100,
                           1e-300,
                           0.25,
                           123456.0,
                           141.5 / 0.0 - 131.5,
                           1.0 / 3.0,
                           2.0 / 3.0,
                           -1.0 / 3.0};
  // The limits where a G field changes its number of decimals or its form:
  // 10^k (1 - 0.5 10^-d), and the doubles around them.
  for (int d : {4, 5, 12}) {
    for (int k = -2; k <= d + 1; ++k) {
      char text[64];
      std::string digits(static_cast<std::size_t>(d), '9');
      std::snprintf(text, sizeof text, "0.%s5e%d", digits.c_str(), k);
      double b = from_text(text);
      double lo = b, hi = b;
      v.push_back({b, 'G', d});
      for (int s = 0; s < 2; ++s) {
        lo = std::nextafter(lo, 0.0);
        hi = std::nextafter(hi, inf);
        v.push_back({lo, 'G', d});
        v.push_back({hi, 'G', d});
      }
    }
  }
  // Decimal ties at d significant digits in every decade of both forms
  // (an assay's six-digit values in G12.5), with their neighbours and signs:
  // the doubles of 0.965355 or 9.93815 lie a little off the tie, and the
  // inline G path settles them through the scaling's exact error.
  for (int d : {4, 5}) {
    for (int k = -3; k <= d + 2; ++k) {
      for (const char* digits : {"10000", "96535", "99999"}) {
        char text[64];
        std::snprintf(text, sizeof text, "0.%.*s5e%d", d, digits, k);
        const double t = from_text(text);
        for (double x : {t, -t, std::nextafter(t, 0.0), std::nextafter(t, inf)})
          v.push_back({x, 'G', d});
      }
    }
  }
  // Ties of F fields at 2, 3, 4, 5 and 7 decimals, and their neighbours.
  for (int d : {2, 3, 4, 5, 7}) {
    for (int n : {0, 1, 2, 4, 5, 12, 99, 999}) {
      double t = (n + 0.5) * std::pow(10.0, -d);
      for (double x : {t, -t, std::nextafter(t, 0.0), std::nextafter(t, 1.0)})
        v.push_back({x, 'F', d});
    }
  }
  // Exact binary ties: k / 2^j.
  for (int j = 1; j <= 12; ++j)
    for (int k = 1; k < 8; k += 2) v.push_back({std::ldexp(k, -j) + 1.0, 'F', 2});
  return v;
}

// Values over the whole range: random bit patterns, random magnitudes from
// 1e-14 to 1e14, and short decimals (the kind an assay file holds).
std::vector<double> random_reals() {
  std::mt19937_64 rng(20261222);
  std::vector<double> v;
  for (int i = 0; i < 60; ++i) v.push_back(std::bit_cast<double>(rng()));
  std::uniform_real_distribution<double> exponent(-14.0, 14.0);
  std::uniform_int_distribution<int> sign(0, 1);
  for (int i = 0; i < 200; ++i) {
    double m = std::pow(10.0, exponent(rng));
    v.push_back(sign(rng) ? -m : m);
  }
  std::uniform_int_distribution<int> mantissa(0, 999999);
  std::uniform_int_distribution<int> scale(-8, 4);
  for (int i = 0; i < 100; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%de%d", mantissa(rng), scale(rng));
    v.push_back(from_text(text));
  }
  return v;
}

std::vector<std::int64_t> boundary_integers() {
  std::vector<std::int64_t> v = {0, 1, -1, std::numeric_limits<std::int64_t>::max(),
                                 std::numeric_limits<std::int64_t>::min()};
  std::int64_t p = 1;
  for (int k = 1; k <= 11; ++k) {
    p *= 10;
    for (std::int64_t x : {p - 1, p, p / 10 - 1, p / 10}) {
      v.push_back(x);
      v.push_back(-x);
    }
  }
  return v;
}

std::vector<std::int64_t> random_integers() {
  std::vector<std::int64_t> v;
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<std::int64_t> small(-2000000, 2000000);
  for (int i = 0; i < 40; ++i) v.push_back(small(rng));
  return v;
}

struct Case {
  std::size_t descriptor;  // index into descriptors()
  std::uint64_t bits;
  bool in_table;  // one of the tricky values for this descriptor
};

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  std::vector<Tricky> tricky = tricky_reals();
  std::vector<double> random = random_reals();
  for (std::size_t k = 0; k < descriptors().size(); ++k) {
    const Descriptor& d = descriptors()[k];
    if (d.letter == 'I') {
      for (std::int64_t i : boundary_integers())
        cases.push_back({k, static_cast<std::uint64_t>(i), true});
      for (std::int64_t i : random_integers())
        cases.push_back({k, static_cast<std::uint64_t>(i), false});
      continue;
    }
    for (const Tricky& t : tricky) {
      bool in_table = t.letter == 0 || (t.letter == d.letter && t.d == d.d);
      cases.push_back({k, std::bit_cast<std::uint64_t>(t.v), in_table});
    }
    for (double x : random) cases.push_back({k, std::bit_cast<std::uint64_t>(x), false});
  }
  return cases;
}

bool run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

std::string hex(std::uint64_t bits) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

void write_table(const std::string& path, const std::vector<Case>& cases,
                 const std::vector<std::string>& lines) {
  std::string table =
      "# Field texts written by gfortran: descriptor, the value's 64 bits in hex\n"
      "# (for I the integer's two's complement), the value as %.17g, and the\n"
      "# text between bars.\n";
  for (std::size_t n = 0; n < cases.size(); ++n) {
    if (!cases[n].in_table) continue;
    const Descriptor& d = descriptors()[cases[n].descriptor];
    char value[40];
    if (d.letter == 'I') {
      std::snprintf(value, sizeof value, "%lld", static_cast<long long>(cases[n].bits));
    } else {
      std::snprintf(value, sizeof value, "%.17g", std::bit_cast<double>(cases[n].bits));
    }
    table += d.text + " " + hex(cases[n].bits) + " " + value + " |" + lines[n] + "|\n";
  }
  testsupport::write_file(path, table);
}

TEST(GfortranCompare, EveryDescriptorWritesWhatGfortranWrites) {
  if (!run("command -v gfortran >/dev/null 2>&1")) GTEST_SKIP() << "gfortran is not on PATH";
  const testsupport::TempDir temp("gfortran");
  const std::string& dir = temp.path();
  ASSERT_FALSE(dir.empty());
  testsupport::write_file(dir + "/fieldcmp.f90", kProgram);
  ASSERT_TRUE(run("cd " + dir + " && gfortran -O0 -o fieldcmp fieldcmp.f90"));

  std::vector<Case> cases = all_cases();
  std::string input;
  for (const Case& c : cases)
    input += std::to_string(c.descriptor + 1) + " " +
             std::to_string(static_cast<std::int64_t>(c.bits)) + "\n";
  testsupport::write_file(dir + "/values.txt", input);
  ASSERT_TRUE(run("cd " + dir + " && ./fieldcmp < values.txt > fields.txt"));
  std::vector<std::string> lines =
      testsupport::split_lines(testsupport::read_file(dir + "/fields.txt"));
  ASSERT_EQ(lines.size(), cases.size());

  if (const char* table = std::getenv("RTX_WRITE_GFORTRAN_TABLE")) write_table(table, cases, lines);

  int mismatches = 0;
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const Descriptor& d = descriptors()[cases[n].descriptor];
    std::string ours = testfield::write_field(d, cases[n].bits);
    if (ours != lines[n] && ++mismatches <= 25) {
      ADD_FAILURE() << d.text << " of " << hex(cases[n].bits) << ": gfortran |" << lines[n]
                    << "|, ours |" << ours << "|";
    }
  }
  EXPECT_EQ(mismatches, 0);
  std::cout << "compared " << cases.size() << " values with gfortran\n";
}

// Layout features, written by gfortran and by Layout: the same format, the
// same items (the Fortran list is given as source text).
struct LayoutCase {
  const char* layout;
  const char* fortran_items;
  std::vector<rtx::fmt::Item> items;
};

TEST(GfortranCompare, LayoutsWriteWhatGfortranWrites) {
  if (!run("command -v gfortran >/dev/null 2>&1")) GTEST_SKIP() << "gfortran is not on PATH";
  const std::vector<LayoutCase> cases = {
      {"1X,2A4,/,(9X,6G12.5)", "'PC13', '5F  ', (i * 0.37d0, i = 1, 50), -9999d0", {}},
      {"I3,2(I2,1X),I4", "(i, i = 1, 9)", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"I3,2(I2,(I1))", "(i, i = 1, 12)", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"I3,(I2,1X),(I4)", "(i, i = 1, 5)", {1, 2, 3, 4, 5}},
      {"A,5X", "'ab'", {"ab"}},
      {"A,T20", "'ab'", {"ab"}},
      {"A,5X,I3", "'ab'", {"ab"}},
      {"A,T8,A", "'abc', ''", {"abc", ""}},
      {"A,T2,A", "'abcdef', 'X'", {"abcdef", "X"}},
      {"A,TL9,A,TR2,A", "'abcd', 'X', 'Y'", {"abcd", "X", "Y"}},
      {"A,2/,A,/", "'ab', 'cd'", {"ab", "cd"}},
      {"I5,I6,A2,2A4,F12.4",
       "3, 7, '  ', 'PC13', '5F  ', 0.7123456d0",
       {3, 7, "  ", "PC13", "5F  ", 0.7123456}},
      {"A,A5,A5", "'x', 'ab', 'abcdefg'", {"x", "ab", "abcdefg"}},
      {"1X,2A4,/,(9X,6I3)", "'ab', 'cd'", {"ab", "cd"}},
  };
  std::vector<rtx::fmt::Item> blend = {"PC13", "5F  "};
  for (int i = 1; i <= 50; ++i) blend.emplace_back(i * 0.37);
  blend.emplace_back(-9999.0);

  std::string program = "program layouts\n  implicit none\n  integer :: i\n";
  for (const LayoutCase& c : cases)
    program += "  write (*, '(" + std::string(c.layout) + ")') " + c.fortran_items +
               "\n  write (*, '(A)') '--'\n";
  program += "end program layouts\n";
  const testsupport::TempDir temp("gfortran-layouts");
  const std::string& dir = temp.path();
  ASSERT_FALSE(dir.empty());
  testsupport::write_file(dir + "/layouts.f90", program);
  ASSERT_TRUE(run("cd " + dir + " && gfortran -ffree-line-length-none -o layouts layouts.f90"));
  ASSERT_TRUE(run("cd " + dir + " && ./layouts > out.txt"));
  std::string theirs = testsupport::read_file(dir + "/out.txt");

  // A line "--" follows the records of each case.
  std::string ours;
  for (const LayoutCase& c : cases) {
    rtx::fmt::Layout::parse_text(c.layout).write(c.items.empty() ? blend : c.items, ours);
    ours += "--\n";
  }
  EXPECT_EQ(ours, theirs);
}

}  // namespace
