// The chains the module follows through the plex, walked with the host
// services alone, must end at the case's values.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "host/host_api.h"
#include "hostsim.h"
#include "test_support.h"

namespace {

using hostsim::CaseModel;

// Loads one model into the simulated host and follows stored identifiers from area to area until
// the model's own numbers and names come out. A typical step reads an identifier at a fixed
// offset, turns it into a position with locate_int or locate_real, and reads on from there with
// word or real_word. Name searches go through find, which succeeds only while a context is pushed
// on the hierarchy stack, so those tests push the top context first and pop it at the end. An
// index outside the store fails the test and reads as 0, so that a broken chain does not read
// foreign memory.
int64_t word(int64_t n) {
  int64_t* base = nullptr;
  int64_t count = 0;
  PLEX_STORE(&base, &count);
  EXPECT_GE(n, 0);
  EXPECT_LE(n, count);
  return (n >= 0 && n <= count) ? base[n] : 0;
}
// Reinterprets the 64 bits as a double; a numeric conversion would give a different value.
double real_word(int64_t n) {
  return std::bit_cast<double>(word(n));
}
// Takes all 8 bytes of the word. Names are held four characters to a word, followed by four
// blanks, so "SULFUR" reads as "SULF    " and "UR      ".
std::string text_of(int64_t w) {
  return std::string(reinterpret_cast<const char*>(&w), 8);
}

// Takes the host service itself, so one reader serves the count, the global area and both offset
// tables. Slots count from 1.
int64_t area_word(void (*area)(int64_t**, int64_t*), int64_t n) {
  int64_t* base = nullptr;
  int64_t count = 0;
  area(&base, &count);
  EXPECT_LE(n, count);
  return base[n];
}

// The service wants the address of the identifier; taking it by value here lets lookups nest in
// one expression.
int64_t locate_int(int64_t id) {
  return PLEX_LOCATE_INT(&id);
}
int64_t locate_real(int64_t id) {
  return PLEX_LOCATE_REAL(&id);
}

using testsupport::component;

// Three streams with curves (so that signs of NA and T vary), one without,
// pseudocomponents not all last, properties of 1 to 8 characters.
CaseModel chain_case() {
  CaseModel m;
  m.history_unit = 17;
  m.properties = {"SULFUR", "VISC", "ABCDEFGH", "X"};
  m.components = {component("H2O", false, 1.0, 18.015, 10.0, 0.018),
                  component("PC135F", true, 0.7, 100.0, 70.64, 0.1432),
                  component("METHANE", false, 0.3, 16.04, 340.0, 0.053),
                  component("PC200F", true, 0.75, 120.0, 57.2, 0.16),
                  component("PC300F", true, 0.8, 150.0, 45.4, 0.19)};
  // q is the property and i the pseudocomponent, both from 0: base 200, q = 2, i = 1 gives 221. No
  // two values in the model's curves are equal, so a wrong stream, property or row cannot pass by
  // chance.
  auto curves = [](double base) {
    std::vector<std::vector<double>> c(4);
    for (int q = 0; q < 4; ++q) {
      for (int i = 0; i < 3; ++i) c[q].push_back(base + 10 * q + i);
    }
    return c;
  };
  m.streams = {{"FEED", false, {}},
               {"Crude", true, curves(100)},
               {"S2", true, curves(200)},
               {"S3", true, curves(300)}};
  // "crude" differs in case from the stream "Crude" on purpose; the outlet test relies on it.
  m.blocks = {{"MIXER", {"crude"}}, {"EMPTY", {}}, {"SPLIT", {"FEED", "S3"}}};
  m.liqdens_sg = {0.5, 0.6};
  m.liqdens_api = {11.0};
  m.liqdens_vlstd = {1.0, 2.0, 3.0};
  m.critprop_mw = {7.0};
  return m;
}

class PlexChains : public ::testing::Test {
 protected:
  void SetUp() override {
    model_ = chain_case();
    hostsim::load_case(model_);
  }
  CaseModel model_;
};

TEST_F(PlexChains, CountsAndHistoryUnit) {
  EXPECT_EQ(area_word(PLEX_NCOMP, 1), 5);
  EXPECT_EQ(area_word(PLEX_GLOBAL, 5), 17);
}

TEST_F(PlexChains, PropertyTableHoldsCountAndNames) {
  int64_t a2 = locate_int(2);
  int64_t b = locate_int(word(a2 + 112));
  int64_t c = locate_int(word(b + 9));
  EXPECT_EQ(word(c), 4);
  const char* names[] = {"SULF    UR      ", "VISC            ", "ABCD    EFGH    ",
                         "X               "};
  for (int p = 1; p <= 4; ++p) {
    // Records are 13 words apart and the count sits just before the first name: property 1 is at c
    // + 1 and c + 2, property 2 at c + 14 and c + 15.
    int64_t rec = c + 13 * (p - 1);
    EXPECT_EQ(text_of(word(rec + 1)) + text_of(word(rec + 2)), names[p - 1]) << p;
  }
}

TEST_F(PlexChains, ComponentKindValues) {
  int64_t a2 = locate_int(2);
  int64_t d = locate_int(word(a2 + 22));
  int64_t e = locate_real(word(d + 2));
  // w is an offset into the real area, not an identifier, so it is added to e without another
  // lookup. The first kind is at e + w.
  int64_t w = word(d + 197);
  const double want[] = {1.0, 0.0, 1.0, 0.0, 0.0};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(real_word(e + w + i - 1), want[i - 1]) << i;
  }
  // The words just around the kinds are not kind values.
  EXPECT_NE(real_word(e + w - 1), 0.0);
  EXPECT_NE(real_word(e + w - 1), 1.0);
}

TEST_F(PlexChains, PerComponentSlotsAndIdentifiers) {
  struct Slot {
    int64_t slot;
    double hostsim::Component::*field;
  };
  const Slot slots[] = {{2, &hostsim::Component::api},
                        {306, &hostsim::Component::mw},
                        {400, &hostsim::Component::sg},
                        {457, &hostsim::Component::vlstd}};
  for (const Slot& s : slots) {
    // The slot holds a position one before the first value, so component k is at p + k.
    int64_t p = area_word(PLEX_OFFSETS1, s.slot);
    for (int k = 1; k <= 5; ++k) {
      EXPECT_EQ(real_word(p + k), model_.components[k - 1].*(s.field)) << s.slot << " " << k;
    }
  }
  // Neighbouring slots do not lead to the same values.
  EXPECT_NE(area_word(PLEX_OFFSETS1, 401), area_word(PLEX_OFFSETS1, 400));
  EXPECT_NE(area_word(PLEX_OFFSETS1, 305), area_word(PLEX_OFFSETS1, 306));

  int64_t q = area_word(PLEX_OFFSETS4, 2);
  const char* ids[] = {"H2O             ", "PC13    5F      ", "METH    ANE     ",
                       "PC20    0F      ", "PC30    0F      "};
  for (int k = 1; k <= 5; ++k) {
    // Two words per component: the second one, PC135F, takes q + 3 and q + 4.
    EXPECT_EQ(text_of(word(q + 2 * k - 1)) + text_of(word(q + 2 * k)), ids[k - 1]) << k;
  }
}

// Finds a stream by name in the top context, as the module does.
int64_t find(const std::string& name, int64_t kind) {
  int64_t n = static_cast<int64_t>(name.size()), count = 0, location = -1, second = -1;
  // Rounds up to whole groups of four characters: "CRUDE" needs two words, "FEED" one.
  std::vector<int64_t> words((name.size() + 3) / 4);
  PLEX_CS2INT(&n, name.data(), n, &count, words.data());
  PLEX_FIND_HIER(words.data(), &count, &kind, &location, &second);
  // 0 means not found; the start value -1 would reveal a call that set nothing.
  return location;
}

// The curve value of property j for pseudocomponent i of a stream.
double curve(int64_t stream, int64_t j, int64_t i) {
  int64_t a2 = locate_int(2);
  int64_t b = locate_int(word(a2 + 112));
  int64_t r = locate_int(word(b + 6));
  int64_t lias = locate_int(stream);
  // The stored number may be negative, and so may the directory entry read next; both are used by
  // magnitude only.
  int64_t na = std::abs(word(lias + 19));
  int64_t t = std::abs(word(r + 4 * na + 6));
  int64_t u = locate_int(t);
  // Each property takes 9 words, so its identifier is at u + 8 for j = 1 and u + 17 for j = 2.
  int64_t rb = locate_real(word(u + 9 * (j - 1) + 8));
  return real_word(rb + i - 1);
}

TEST_F(PlexChains, StreamCurvesResolveForEveryStreamWithCurves) {
  int64_t top = HIER_TOP_CONTEXT();
  HIER_STACK_PUSH(&top);
  const std::pair<const char*, double> streams[] = {{"CRUDE", 100}, {"S2", 200}, {"S3", 300}};
  bool saw_negative_na = false;
  for (const auto& [name, base] : streams) {
    int64_t id = find(name, 15);
    ASSERT_NE(id, 0) << name;
    // Without at least one negative number among the streams, the sign handling in curve would go
    // untested.
    saw_negative_na |= word(locate_int(id) + 19) < 0;
    for (int j = 1; j <= 4; ++j) {
      for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(curve(id, j, i), base + 10 * (j - 1) + (i - 1)) << name << j << i;
      }
    }
  }
  EXPECT_TRUE(saw_negative_na);
  int64_t feed = find("FEED", 15);
  ASSERT_NE(feed, 0);
  // A stream without curves carries 0 here, so it has no directory entry to follow.
  EXPECT_EQ(word(locate_int(feed) + 19), 0);
  HIER_STACK_POP();
}

TEST_F(PlexChains, CurveSetDirectoryHoldsNegativeHandles) {
  int64_t a2 = locate_int(2);
  int64_t r = locate_int(word(locate_int(word(a2 + 112)) + 6));
  int negatives = 0;
  // Visits the entries at r + 10, r + 18 and r + 26.
  for (int64_t na = 1; na <= 5; na += 2) negatives += word(r + 4 * na + 6) < 0 ? 1 : 0;
  EXPECT_GT(negatives, 0);
}

TEST_F(PlexChains, HierarchySearchesBlocksAndOutlets) {
  EXPECT_EQ(find("MIXER", 1), 0) << "no context pushed yet";
  int64_t top = HIER_TOP_CONTEXT();
  HIER_STACK_PUSH(&top);
  int64_t mixer = find("MIXER", 1);
  ASSERT_NE(mixer, 0);
  EXPECT_EQ(find("mixer", 1), 0) << "names are held upper-case and compared exactly";
  EXPECT_EQ(find("MIXER", 15), 0) << "a block is no stream";
  EXPECT_EQ(find("MIXE", 1), 0);
  EXPECT_EQ(find("MIXERX", 1), 0);

  int64_t n = 1, stream = -1;
  PDF_BLOCK_OUTLET(&mixer, &n, &stream);
  EXPECT_EQ(stream, find("CRUDE", 15)) << "outlets are matched case-insensitively";
  int64_t empty = find("EMPTY", 1);
  PDF_BLOCK_OUTLET(&empty, &n, &stream);
  // stream still held the previous outlet, so 0 shows that the call clears it for a block without
  // outlets.
  EXPECT_EQ(stream, 0);
  int64_t split = find("SPLIT", 1);
  n = 2;
  PDF_BLOCK_OUTLET(&split, &n, &stream);
  EXPECT_EQ(stream, find("S3", 15));
  HIER_STACK_POP();
  EXPECT_EQ(find("MIXER", 1), 0) << "popped: searches find nothing";
  // The stack is already empty here; the extra pop must leave a message naming the service.
  HIER_STACK_POP();
  EXPECT_NE(hostsim::host_messages().find("HIER_STACK_POP"), std::string::npos);
}

TEST_F(PlexChains, UnknownIdentifiersLocateZeroWords) {
  for (int64_t id : {0LL, -5LL, 123456789LL}) {
    int64_t a = locate_int(id);
    // An unknown identifier leads to a run of zero words inside the store, so a chain that goes on
    // from it reads zeros.
    for (int n = 0; n < 50; ++n) EXPECT_EQ(word(a + n), 0) << id;
    EXPECT_EQ(real_word(locate_real(id) + 3), 0.0);
  }
  EXPECT_NE(hostsim::host_messages().find("PLEX_LOCATE_INT: no area has the identifier 123456789"),
            std::string::npos);
}

TEST_F(PlexChains, ParameterAreasFromTheModel) {
  double* ld = nullptr;
  double* cp = nullptr;
  int64_t nld = 0, ncp = 0;
  LIQDENS_PARAMS(&ld, &nld);
  CRITPROP_PARAMS(&cp, &ncp);
  ASSERT_EQ(nld, 1950);
  ASSERT_EQ(ncp, 650);
  EXPECT_EQ(ld[1], 0.5);
  EXPECT_EQ(ld[2], 0.6);
  EXPECT_EQ(ld[3], 0.0);
  // The 1950 values form three tables of 650, counted from 1: the second starts at 651 and the
  // third at 1301, which puts its third value at 1303. Entries the model does not give are 0.
  EXPECT_EQ(ld[651], 11.0);
  EXPECT_EQ(ld[1303], 3.0);
  EXPECT_EQ(ld[1950], 0.0);
  EXPECT_EQ(cp[1], 7.0);
  EXPECT_EQ(cp[650], 0.0);
}

TEST(PlexText, Cs2intPadsTheLastWord) {
  // n, not the buffer length 9, decides how much is read: only "MIXER1" is packed, and the third
  // word keeps its -1.
  int64_t n = 6, count = 0;
  int64_t words[3] = {-1, -1, -1};
  PLEX_CS2INT(&n, "MIXER1XYZ", 9, &count, words);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(text_of(words[0]), "MIXE    ");
  EXPECT_EQ(text_of(words[1]), "R1      ");
  EXPECT_EQ(words[2], -1);
  n = 0;
  PLEX_CS2INT(&n, "X", 1, &count, words);
  EXPECT_EQ(count, 0);
}

}  // namespace
