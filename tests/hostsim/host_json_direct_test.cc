// The direct reader of host.json against the document reader: on every
// text it takes, the same model to the bit; what it hands back, the
// document reader decides. It must take the plain forms, or every run pays
// for the document.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "host_json_text.h"

namespace {

using hostsim::CaseModel;

// Each text goes to the direct reader and to the document reader, and the models are compared as
// text. Doubles are written as their 64 bits, because == would take -0.0 for 0.0 and would find a
// NaN unequal to itself. Fixed tables cover the forms that are taken, handed back or refused, and
// a seeded generator adds numbers near the limits of exact conversion.
std::string bits(double v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, std::bit_cast<std::uint64_t>(v));
  return buf;
}

// The brackets and the line end keep list borders visible, so values that moved from one list to
// the next, or an empty list, change the text.
void describe_numbers(std::string& out, const std::vector<double>& values) {
  out += "[";
  for (double v : values) out += bits(v) + " ";
  out += "]\n";
}

// Everything a model holds, doubles as bit patterns.
std::string describe(const CaseModel& m) {
  std::string out = "history_unit " + std::to_string(m.history_unit) + "\nproperties";
  for (const auto& p : m.properties) out += " " + p;
  out += "\n";
  for (const auto& c : m.components) {
    out += "component " + c.id + (c.pseudo ? " pseudo " : " ") + bits(c.sg) + " " + bits(c.mw) +
           " " + bits(c.api) + " " + bits(c.vlstd) + "\n";
  }
  for (const auto& b : m.blocks) {
    out += "block " + b.name + " ->";
    for (const auto& o : b.outlets) out += " " + o;
    out += "\n";
  }
  for (const auto& s : m.streams) {
    out += "stream " + s.name + (s.has_curves ? " curves\n" : "\n");
    for (const auto& curve : s.curves) describe_numbers(out, curve);
  }
  // The order is fixed and empty lists are written as well, so the same values under another key
  // give a different description.
  for (const auto* list : {&m.liqdens_sg, &m.liqdens_api, &m.liqdens_vlstd, &m.critprop_mw}) {
    describe_numbers(out, *list);
  }
  return out;
}

// kHandsBack means that the direct reader returns false and leaves the text to the document
// reader, which may still accept it, as it can a string with an escape.
enum class Direct { kTakes, kHandsBack };

// Reads `text` with both readers: the direct one takes it or not as
// `expected`, and a text it takes gives the document reader's model.
void expect_same_model(const std::string& text, Direct expected, const std::string& what) {
  CaseModel direct, document;
  std::string error;
  const bool taken = hostsim::detail::read_host_json_direct(text, direct);
  const bool accepted = hostsim::detail::read_host_json_document(text, document, error);
  // The error text is the document reader's and is empty when that reader had no complaint. For a
  // text handed back, this is the one check made: whether the document reader takes it is not
  // compared.
  EXPECT_EQ(taken, expected == Direct::kTakes) << what << ": " << error;
  if (taken) {
    ASSERT_TRUE(accepted) << what << ": taken, but the document reader says " << error;
    EXPECT_EQ(describe(direct), describe(document)) << what;
  }
}

// The values mix forms on purpose: an integer for a double, a negative zero, a subnormal, the
// three named strings and a missing vlstd. The outlet "crude" names the stream "CRUDE" in other
// letters, and the VISC curve has two values for the two pseudocomponents.
const std::string kCase = R"({
  "history_unit": 12,
  "properties": ["SULFUR", "VISC"],
  "components": [
    {"id": "H2O", "pseudo": false, "sg": 1.0, "mw": 18.015, "api": 10.0, "vlstd": 0.018},
    {"id": "PC135F", "pseudo": true, "sg": 0.7, "mw": 100, "api": "nan", "vlstd": -0.0},
    {"id": "PC200F", "pseudo": true, "sg": 1e-310, "mw": "inf", "api": "-inf"}
  ],
  "blocks": [{"name": "Mixer 1", "outlets": ["crude"]}, {"name": "SPLIT", "outlets": []}],
  "streams": [{"name": "CRUDE", "curves": {"VISC": [1.5, 0.1]}}, {"name": "FEED"}],
  "liqdens_params": {"sg": [0.3], "api": [], "vlstd": [1, 2, 3, 4]},
  "critprop_params": {"mw": [5e20]}
})";

std::string repeated(const std::string& item, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? ", " : "") + item;
  return out;
}

// A case with `values` as its one parameter list.
std::string with_values(const std::string& values) {
  // The parameter list may be longer than the component list, so numbers can be tried without
  // building components for them.
  return R"({"properties": [], "components": [], "critprop_params": {"mw": [)" + values + "]}}";
}

struct Row {
  const char* what;
  std::string text;
  Direct direct;
};

TEST(HostJsonDirect, TakesThePlainFormsAndGivesTheDocumentReadersModel) {
  const std::string pc = R"({"id": "PC1", "pseudo": true, "sg": 0.7, "mw": 100})";
  // Order matters for curves: their keys are property names and their length is the
  // pseudocomponent count, so curves that come before either list are handed back, even empty
  // ones. The number rows sit at rounding edges. 9007199254740993 is 2^53 + 1, halfway between two
  // doubles, and goes to the even one, 9007199254740992. 2.4703282292062328e-324 rounds up to the
  // least subnormal, while the same number ending in 7 would round to zero and is handed back.
  const std::vector<Row> rows = {
      {"a case with every key", kCase, Direct::kTakes},
      {"only the required keys", R"({"properties": [], "components": []})", Direct::kTakes},
      {"tabs, CR LF and blanks everywhere",
       "\r\n\t{ \"properties\" :\t[ \"S\" ] ,\r\n \"components\" : [ ] , \"streams\" : [ { "
       "\"name\" : \"A\" , \"curves\" : { } } ] }\r\n\t ",
       Direct::kTakes},
      {"blocks before the streams they name",
       R"({"properties": [], "components": [], "blocks": [{"outlets": ["b", "A"], "name": "M"}],
           "streams": [{"name": "a"}, {"name": "B"}]})",
       Direct::kTakes},
      {"curves before the properties",
       R"({"components": [], "streams": [{"name": "A", "curves": {}}], "properties": []})",
       Direct::kHandsBack},
      {"curves before the components",
       R"({"properties": ["S"], "streams": [{"name": "A", "curves": {"S": [1]}}],
           "components": [)" +
           pc + "]}",
       Direct::kHandsBack},
      {"curves after both",
       R"({"components": [)" + pc + "," + R"({"id": "PC2", "pseudo": true, "sg": 0.8, "mw": 2})" +
           R"(], "properties": ["S", "T"], "streams": [{"curves": {"T": [1, -2e-3]}, "name": "A"}]})",
       Direct::kTakes},
      {"history_unit 1, 99", R"({"history_unit": 1, "properties": [], "components": []})",
       Direct::kTakes},
      {"history_unit 99", R"({"history_unit": 99, "properties": [], "components": []})",
       Direct::kTakes},
      {"a byte order mark", "\xEF\xBB\xBF{\"properties\": [], \"components\": []}",
       Direct::kHandsBack},
      {"an escape in a string",
       R"({"properties": ["S\u0055L"], "components": [{"id": "H\/O", "pseudo": false, "sg": 1, "mw": 2}]})",
       Direct::kHandsBack},
      {"the strings for values JSON has no number for",
       R"({"properties": [], "components": [{"id": "X", "pseudo": false, "sg": "nan",
           "mw": "-inf", "vlstd": "inf"}]})",
       Direct::kTakes},
      {"the integer -0 is +0, -0.0 and -0e0 are -0", with_values("-0, -0.0, -0e0, 0, 0.0, 0E+0"),
       Direct::kTakes},
      {"integers at the ends of 64 bits",
       with_values("18446744073709551615, 18446744073709551616, 9223372036854775807, "
                   "-9223372036854775808, -9223372036854775809, 123456789012345678901234567890"),
       Direct::kTakes},
      {"ties at 2^53", with_values("9007199254740993, 9007199254740995, -9007199254740993"),
       Direct::kTakes},
      {"exponents", with_values("1E5, 1e+5, 1e-5, 2.5E-3, 1e308, 1.7976931348623158e308"),
       Direct::kTakes},
      {"subnormals", with_values("5e-324, 1e-310, 2.4703282292062328e-324, 4.9e-324"),
       Direct::kTakes},
      {"the smallest normals", with_values("2.2250738585072011e-308, 2.2250738585072012e-308"),
       Direct::kTakes},
      {"long digit strings",
       with_values("0." + std::string(800, '3') + ", 1" + std::string(400, '0') + "e-400, " +
                   std::string(300, '9') + "e-300, 0.1000000000000000055511151231257827"),
       Direct::kTakes},
      {"zero with any exponent", with_values("0e-400, 0.000e999, -0e-999"), Direct::kTakes},
      {"a number that underflows to zero", with_values("1e-400"), Direct::kHandsBack},
      {"below half the least subnormal", with_values("2.4703282292062327e-324"),
       Direct::kHandsBack},
      {"a number beyond a double", with_values("1.7976931348623159e308"), Direct::kHandsBack},
      {"650 parameters", with_values(repeated("1", 650)), Direct::kTakes},
  };
  for (const Row& r : rows) expect_same_model(r.text, r.direct, r.what);
}

// Texts the document reader refuses: the direct reader refuses each too.
TEST(HostJsonDirect, RefusesWhatTheDocumentReaderRefuses) {
  const std::string pc = R"({"id": "PC1", "pseudo": true, "sg": 0.7, "mw": 100})";
  // The text stops where the curves object belongs, so each use has to supply that object and then
  // close the stream and the array.
  const std::string stream = R"(, "streams": [{"name": "A", "curves": )";
  // The frame has the single property S, and extra must start with its own comma. With pc as the
  // component there is one pseudocomponent, so a curve needs exactly one value: [1, 2] and [] are
  // both refused.
  auto doc = [](const std::string& components, const std::string& extra = "") {
    return R"({"properties": ["S"], "components": [)" + components + "]" + extra + "}";
  };
  // Many rows sit beside an accepted form: history_unit 100 is refused where 99 is taken, and
  // "NaN" where "nan" is. Stream, block and property names that differ in case alone count as
  // duplicates, yet a curve key must match its property's case, so "s" does not find S.
  const std::vector<std::string> refused = {
      "",
      "[]",
      R"({"properties": []})",
      doc(pc) + " x",
      doc(pc, R"(, "history_unit": 6)"),
      doc(pc, R"(, "history_unit": 07)"),
      doc(pc, R"(, "history_unit": 100)"),
      doc(pc, R"(, "history_unit": -7)"),
      doc(pc, R"(, "history_unit": 7.0)"),
      doc(pc, R"(, "history_unit": 7e0)"),
      doc(pc, R"(, "history_unit": 7, "history_unit": 7)"),
      doc(pc + ", " + pc),
      doc(R"({"id": "PC1", "pseudo": true, "sg": 0.7})"),
      doc(R"({"id": "PC 1", "pseudo": true, "sg": 0.7, "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": 1, "sg": 0.7, "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": true, "sg": "NaN", "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": true, "sg": 01, "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": true, "sg": 1., "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": true, "sg": .5, "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": true, "sg": +1, "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": true, "sg": 1e, "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": true, "sg": null, "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": true, "sg": 1, "mw": 1, "mw": 1})"),
      doc(R"({"id": "PC1", "pseudo": truex, "sg": 1, "mw": 1})"),
      doc(pc, stream + R"({"S": [1, 2]}}])"),
      doc(pc, stream + R"({"S": []}}])"),
      doc(pc, stream + R"({"S": [1], "S": [1]}}])"),
      doc(pc, stream + R"({"s": [1]}}])"),
      doc(pc, R"(, "streams": [{"name": "A"}, {"name": "a"}])"),
      doc(pc, R"(, "streams": [{"name": " A"}])"),
      doc(pc, R"(, "streams": [{"name": ""}])"),
      doc(pc, R"(, "streams": [{"curves": {}}])"),
      doc(pc, R"(, "blocks": [{"name": "M", "outlets": ["A"]}])"),
      doc(pc, R"(, "blocks": [{"name": "M"}])"),
      doc(pc, R"(, "blocks": [{"name": "M", "outlets": []}, {"name": "m", "outlets": []}])"),
      doc(pc, R"(, "liqdens_params": {"mw": []})"),
      doc(pc, R"(, "critprop_params": {"mw": [1,]})"),
      R"({"properties": ["S", "s"], "components": []})",
      R"({"properties": ["S"], "components": [], "colour": 1})",
  };
  for (const std::string& text : refused) {
    CaseModel m;
    std::string error;
    // A row that the document reader accepts does not belong in this list, so the test stops
    // there. Both calls fill the same model, whose contents are not looked at after a refusal.
    ASSERT_FALSE(hostsim::detail::read_host_json_document(text, m, error)) << text;
    EXPECT_FALSE(hostsim::detail::read_host_json_direct(text, m)) << text;
  }
}

// Numbers of every form, drawn from a seeded generator: each reads to the
// same double in both readers, whether the direct one takes the exact
// quotient or from_chars.
TEST(HostJsonDirect, SeededNumbersReadToTheSameDoubles) {
  // With a fixed seed the generator gives the same numbers on every run, so a failing batch can be
  // repeated by its index.
  std::mt19937_64 gen(20261222);
  auto digits = [&](int n, bool lead_nonzero) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      // JSON allows no leading zero before further digits, so a leading digit is drawn from 1 to 9
      // on request. Digits after a point may start with 0.
      s += static_cast<char>('0' + (i == 0 && lead_nonzero ? 1 + gen() % 9 : gen() % 10));
    }
    return s;
  };
  // Each form stays within the range of a double and does not round to zero. The direct reader
  // would hand such a number back, and the whole batch with it.
  auto token = [&]() -> std::string {
    char buf[160];
    switch (gen() % 7) {
      case 0: {  // the shortest form of any finite double
        double v;
        // Random bits can also form an infinity or a NaN, which have no JSON number, so they are
        // drawn again.
        do v = std::bit_cast<double>(gen());
        while (!std::isfinite(v));
        // to_chars writes no terminating NUL; the string is built from the start of the buffer to
        // the returned end.
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
      }
      case 1: {  // 17 significant digits
        // The shift leaves 53 bits, which a double holds exactly, and the scale runs from 2^-100
        // to 2^99. Seventeen significant digits are enough to give back the same double.
        const double v =
            std::ldexp(static_cast<double>(gen() >> 11), static_cast<int>(gen() % 200) - 100);
        std::snprintf(buf, sizeof buf, "%.17g", gen() % 2 ? -v : v);
        return buf;
      }
      case 2:  // integers of 1 to 22 digits, around the 64-bit ends
        // Unsigned 64-bit values end at 20 digits, so lengths up to 22 fall on both sides of the
        // integer limit.
        return (gen() % 2 ? "-" : "") + digits(1 + static_cast<int>(gen() % 22), true);
      case 3: {  // digit strings with a point and an exponent
        std::string s = (gen() % 2 ? "-" : "") + digits(1 + static_cast<int>(gen() % 25), true) +
                        "." + digits(1 + static_cast<int>(gen() % 25), false);
        // The exponent runs from -300 to 279. With at most 25 digits before the point the value
        // stays below 1e304, and with a nonzero first digit it is at least 1e-300, so it neither
        // overflows nor underflows.
        return s + (gen() % 2 ? "e" : "E") + std::to_string(static_cast<int>(gen() % 580) - 300);
      }
      case 4: {  // up to 19 digits, a point anywhere, an exponent or not
        std::string d = digits(1 + static_cast<int>(gen() % 19), true);
        // The position can be 0 or the full length, and then no point is inserted, because ".5"
        // and "5." are not JSON numbers.
        const std::size_t point = gen() % (d.size() + 1);
        if (point > 0 && point < d.size()) d.insert(point, ".");
        if (gen() % 2) d += "e" + std::to_string(static_cast<int>(gen() % 50) - 25);
        return (gen() % 2 ? "-" : "") + d;
      }
      case 5: {  // digits around 2^53, scaled by powers of ten around 10^22
        // The digits run from 2^53 - 3 to 2^53 + 3, across the end of the range where each integer
        // is a double. The exponents run from 14 to 29 or from -30 to -15, on both sides of 22,
        // since 10^22 is the largest power of ten that a double holds exactly.
        const std::uint64_t d = (std::uint64_t{1} << 53) - 3 + gen() % 7;
        return std::to_string(d) + "e" +
               std::to_string(static_cast<int>(gen() % 16) - 8 + (gen() % 2 ? 22 : -22));
      }
      default: {  // halfway between two doubles, written out in full
        // Setting bit 52 makes m a full 53-bit number, so m and m + 1 times the same power of two
        // are neighbouring doubles, and m + 0.5 lies exactly between them. The sum needs 54 bits,
        // so long double must be wider than double for the half to survive. 120 digits write the
        // value in full at these exponents.
        const std::uint64_t m = (gen() >> 11) | (std::uint64_t{1} << 52);
        const int e = static_cast<int>(gen() % 100) - 60;
        std::snprintf(buf, sizeof buf, "%.120Lg",
                      std::ldexp(static_cast<long double>(m) + 0.5L, e));
        return buf;
      }
    }
  };
  for (int batch = 0; batch < 40; ++batch) {
    std::string values;
    // 650 values is a list length that the fixed table shows to be accepted. Forty batches make
    // 26,000 numbers, and a single one the direct reader declines fails its batch.
    for (int i = 0; i < 650; ++i) values += (i ? ", " : "") + token();
    expect_same_model(with_values(values), Direct::kTakes, "batch " + std::to_string(batch));
  }
}

}  // namespace
