// The property registry and the value block of the property store.
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "assay/custpinf.h"
#include "assay/custpval.h"
#include "assay/property_store.h"
#include "host/host.h"
#include "hostsim.h"
#include "test_support.h"

namespace rtx {
namespace {

constexpr Int kBlockWords = 3315000;

const std::string& stdout_text() {
  return hostsim::captured(hostsim::Channel::stdout_);
}

// Five free-form lines, each text one item (so a text that begins with a
// blank gives two).
std::string failed_get_block(Int prop) {
  const std::string rule = "  " + std::string(77, '=') + "\n";
  return rule + "  RTX_CUSTPVAL:  Attempting to retrieve a custom assay property\n" +
         "                 which has not been initialized.\n" +
         "                 PROPIDX =  " + std::to_string(prop) + "\n" + rule;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::load_case(testsupport::small_case({"SULFUR"}, {{"PC100F", true, 0.7, 100.0}}));
    Int idx = 0, ierr = 0;
    RTX_CUSTPINF(store_.registry, idx, "setup", std::string_view("xxxx"), ierr);
    hostsim::clear_captured();
  }
  void TearDown() override { fin(); }

  store::PropertyStore store_;

  void ini() { call("INI", 1, 1, 1); }
  void fin() { call("FIN", 1, 1, 1); }
  void call(std::string_view action, Int slot, Int comp, Int prop) {
    Real v = 0.0;
    Int st = 0;
    RTX_CUSTPVAL(store_.values, action, slot, comp, prop, v, st);
  }
  void put(Int slot, Int comp, Int prop, Real value) {
    Int st = 0;
    RTX_CUSTPVAL(store_.values, "put", slot, comp, prop, value, st);
    EXPECT_EQ(st, 0);
  }
  // The value a GET gives, starting from `start`; status as it ends.
  Real get(Int slot, Int comp, Int prop, Int& status, Real start = 777.0) {
    Real v = start;
    RTX_CUSTPVAL(store_.values, "get", slot, comp, prop, v, status);
    return v;
  }
  std::string name_of(Int index, std::string_view action = "PROPNAME") {
    FixedText<20> name("sentinel");
    Int ierr = 0;
    RTX_CUSTPINF(store_.registry, index, action, TextRef(name), ierr);
    return name.str();
  }
};

// ---- registry ----

TEST_F(StoreTest, SetupGivesStandardSlotsAndFiller) {
  EXPECT_EQ(name_of(1), "MOLW                ");
  EXPECT_EQ(name_of(2), "SPGR                ");
  EXPECT_EQ(name_of(3), "VPCT                ");
  EXPECT_EQ(name_of(4), "12345678901234567890");
  EXPECT_EQ(name_of(100), "12345678901234567890");
  EXPECT_EQ(name_of(1, "BLDBASIS"), "MOL                 ");
  EXPECT_EQ(name_of(2, "BLDBASIS"), "VOL                 ");
  EXPECT_EQ(name_of(3, "BLDBASIS"), "ONE                 ");
  EXPECT_EQ(name_of(50, "BLDBASIS"), "WGT                 ");
  // The output is cut to the argument's length.
  char two[2];
  Int idx = 2, ierr = 0;
  RTX_CUSTPINF(store_.registry, idx, "PROPNAME", TextRef(two, 2), ierr);
  EXPECT_EQ(std::string(two, 2), "SP");
}

TEST_F(StoreTest, SetupResetsNamedSlots) {
  Int idx = 4, ierr = 0;
  RTX_CUSTPINF(store_.registry, idx, "setprop", std::string_view("SULFUR"), ierr);
  RTX_CUSTPINF(store_.registry, idx, "setbasis", std::string_view("vol"), ierr);
  RTX_CUSTPINF(store_.registry, idx, "setup", std::string_view("xxxx"), ierr);
  EXPECT_EQ(name_of(4), "12345678901234567890");
  EXPECT_EQ(name_of(4, "BLDBASIS"), "WGT                 ");
}

TEST_F(StoreTest, SetpropAndSetbasisNormaliseTheName) {
  Int idx = 4, ierr = 9;
  RTX_CUSTPINF(store_.registry, idx, "setprop", std::string_view("   abcdefghijklmnopqrstuvwxy"),
               ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(name_of(4), "ABCDEFGHIJKLMNOPQRST");
  RTX_CUSTPINF(store_.registry, idx, "setbasis", std::string_view(" molecu"), ierr);
  EXPECT_EQ(name_of(4, "BLDBASIS"), "MOL                 ");
}

TEST_F(StoreTest, ActionsCheckingTheIndexRefuseOutOfRange) {
  struct Case {
    std::string_view action;
    Int index;
  };
  for (const Case c : {Case{"setprop", 101}, Case{"setbasis", 0}, Case{"PROPNAME", 101},
                       Case{"BLDBASIS", -1}, Case{"whatever", 0}, Case{" setup", 101}}) {
    SCOPED_TRACE(std::string(c.action));
    FixedText<20> name("UNTOUCHED");
    Int idx = c.index, ierr = 5;
    RTX_CUSTPINF(store_.registry, idx, c.action, TextRef(name), ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(idx, c.index);
    EXPECT_EQ(name.str(), "UNTOUCHED           ");
  }
  EXPECT_EQ(name_of(4), "12345678901234567890");  // "setprop" 101 changed nothing
  EXPECT_EQ(name_of(1, "BLDBASIS"), "MOL                 ");
  EXPECT_EQ(stdout_text(), "");
}

// The action is upper-cased; its first eight characters, by their length
// without trailing blanks, select it. Anything else blanks the name.
TEST_F(StoreTest, ActionWordsByFirstEightCharacters) {
  struct Case {
    std::string_view action;
    std::string expected;  // the 20-character name after PROPNAME-like calls on slot 2
  };
  const Case cases[] = {
      {"PROPNAME", "SPGR                "},
      {"propname", "SPGR                "},
      {"PropNameXYZ", "SPGR                "},
      {"BLDBASISES", "VOL                 "},
      {"PROPNAM", "                    "},
      {" PROPNAME", "                    "},
      {"setupx", "                    "},
      {"SETPROPERTY", "                    "},
      {"", "                    "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action));
    EXPECT_EQ(name_of(2, c.action), c.expected);
  }
  // "SETPROPERTY" judged by "SETPROPE" is not "setprop": slot 2 kept its name.
  EXPECT_EQ(name_of(2), "SPGR                ");
}

TEST_F(StoreTest, PropindxFindsFirstMatchIgnoringCaseAndBlanks) {
  struct Case {
    std::string_view name;
    Int index;
  };
  Int last = 100, err = 0;
  RTX_CUSTPINF(store_.registry, last, "setprop", std::string_view("last"), err);
  for (const Case c : {Case{"  vpct", 3}, Case{"MOLW   ", 1}, Case{"12345678901234567890", 4},
                       Case{"12345678901234567890AB", 4}, Case{"Last", 100}}) {
    SCOPED_TRACE(std::string(c.name));
    Int idx = 0, ierr = 0;
    RTX_CUSTPINF(store_.registry, idx, "PROPINDX", c.name, ierr);
    EXPECT_EQ(idx, c.index);
    EXPECT_EQ(ierr, 0);
  }
  // An action longer than eight characters acts by its first eight.
  Int idx = 0, ierr = 0;
  RTX_CUSTPINF(store_.registry, idx, "propindxfoo", std::string_view("spgr"), ierr);
  EXPECT_EQ(idx, 2);
}

TEST_F(StoreTest, PropindxOfUnknownNameWritesFailureLine) {
  Int idx = 42, ierr = 0;
  RTX_CUSTPINF(store_.registry, idx, "PROPINDX", std::string_view("  sulfur  "), ierr);
  EXPECT_EQ(idx, 42);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(stdout_text(), " Failed in RTX_CUSTPINF:  PROPINDX    101>>>SULFUR<<<\n");
  hostsim::clear_captured();
  // After naming a slot, the same name is found.
  Int slot = 7;
  RTX_CUSTPINF(store_.registry, slot, "setprop", std::string_view("Sulfur"), ierr);
  RTX_CUSTPINF(store_.registry, idx, "PROPINDX", std::string_view("  sulfur  "), ierr);
  EXPECT_EQ(idx, 7);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(stdout_text(), "");
}

// ---- value block ----

TEST_F(StoreTest, IniTakesOneBlockAndFinGivesItBack) {
  const Int allocs = hostsim::alloc_calls(), frees = hostsim::free_calls();
  ini();
  EXPECT_EQ(hostsim::alloc_calls() - allocs, 1);
  EXPECT_EQ(hostsim::heap_words_in_use(), kBlockWords);
  EXPECT_EQ(kBlockWords * 8, 26520000);
  fin();
  EXPECT_EQ(hostsim::free_calls() - frees, 1);
  EXPECT_EQ(hostsim::heap_words_in_use(), 0);
  fin();  // no block held: nothing to give back
  EXPECT_EQ(hostsim::free_calls() - frees, 1);
  EXPECT_EQ(hostsim::host_messages(), "");
}

TEST_F(StoreTest, IniWhileHeldReleasesTheFirstBlock) {
  const Int allocs = hostsim::alloc_calls(), frees = hostsim::free_calls();
  ini();
  put(1, 1, 4, 5.0);
  ini();
  EXPECT_EQ(hostsim::alloc_calls() - allocs, 2);
  EXPECT_EQ(hostsim::free_calls() - frees, 1);
  EXPECT_EQ(hostsim::heap_words_in_use(), kBlockWords);
  // The new block starts empty with every flag clear.
  Int st = 0;
  EXPECT_EQ(get(1, 1, 4, st), 777.0);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(hostsim::host_messages(), "");
}

TEST_F(StoreTest, FailedGetWritesBlockAndLeavesValue) {
  ini();
  Int st = 0;
  EXPECT_EQ(get(3, 2, 17, st), 777.0);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(stdout_text(), failed_get_block(17));
}

TEST_F(StoreTest, StoredFlagIsPerPropertyAndUnwrittenWordsAreMissing) {
  ini();
  put(1, 1, 3, 12.5);
  Int st = 0;
  EXPECT_EQ(get(1, 1, 3, st), 12.5);
  EXPECT_EQ(get(5, 2, 3, st), -9999.0);
  EXPECT_EQ(get(51, 650, 3, st), -9999.0);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(stdout_text(), "");
}

// Index checks run first, in order slot, property, component, whatever the
// action.
TEST_F(StoreTest, IndexChecks) {
  ini();
  put(1, 1, 5, 1.0);  // property 5 stored
  struct Case {
    std::string_view action;
    Int slot, comp, prop;
    Real value_after;
  };
  const Case cases[] = {
      {"PUT", 52, 1, 5, 3.0},       {"PUT", 0, 0, 5, 3.0},     {"PUT", 1, 1, 0, 3.0},
      {"GET", 1, 1, 101, 3.0},      {"PUT", 1, 0, 5, -9999.0}, {"PUT", 1, 651, 5, -9999.0},
      {"GET", 1, 651, 5, -9999.0},  {"GET", 1, 0, 6, -9999.0}, {"INI", 1, 0, 1, -9999.0},
      {"FIN", 51, 651, 1, -9999.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.slot) + "/" +
                 std::to_string(c.comp) + "/" + std::to_string(c.prop));
    Real v = 3.0;
    Int st = 0;
    RTX_CUSTPVAL(store_.values, c.action, c.slot, c.comp, c.prop, v, st);
    EXPECT_EQ(v, c.value_after);
    EXPECT_EQ(st, 0);
  }
  Int st = 0;
  EXPECT_EQ(get(1, 1, 5, st), 1.0);  // neither INI nor FIN ran
  EXPECT_EQ(get(1, 2, 5, st), -9999.0);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(stdout_text(), "");
  EXPECT_EQ(hostsim::alloc_calls(), 1);
}

TEST_F(StoreTest, ActionByFirstCharacterInEitherCase) {
  ini();
  const Int allocs = hostsim::alloc_calls();
  Real v = 2.5;
  Int st = 0;
  RTX_CUSTPVAL(store_.values, "Pxyz", 2, 3, 4, v, st);
  v = 0.0;
  RTX_CUSTPVAL(store_.values, "g", 2, 3, 4, v, st);
  EXPECT_EQ(v, 2.5);
  v = 8.0;
  for (std::string_view nothing : {"XPUT", " PUT", "", "Q"})
    RTX_CUSTPVAL(store_.values, nothing, 2, 3, 4, v, st);
  RTX_CUSTPVAL(store_.values, "GeT", 2, 3, 4, v, st);
  EXPECT_EQ(v, 2.5);
  RTX_CUSTPVAL(store_.values, "iNIT", 1, 1, 1, v, st);
  EXPECT_EQ(hostsim::alloc_calls() - allocs, 1);
  RTX_CUSTPVAL(store_.values, "fx", 1, 1, 1, v, st);
  EXPECT_EQ(hostsim::heap_words_in_use(), 0);
  EXPECT_EQ(st, 0);
}

TEST_F(StoreTest, NoBlockHeldActsAsNothingStored) {
  put(1, 1, 4, 6.0);  // before any INI of this host: dropped
  Int st = 0;
  EXPECT_EQ(get(1, 1, 4, st), 777.0);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(stdout_text(), failed_get_block(4));
  ini();
  put(1, 1, 4, 6.0);
  fin();
  hostsim::clear_captured();
  put(1, 1, 4, 7.0);
  st = 0;
  EXPECT_EQ(get(1, 1, 4, st), 777.0);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(stdout_text(), failed_get_block(4));
  EXPECT_EQ(hostsim::host_messages(), "");
}

// The word of (slot k, component c, property p) is
// first + (c-1) + 650 (p-1) + 65000 (k-1) of PLEX_STORE, filled with -9999.0.
TEST_F(StoreTest, ValuesLieAtTheirPlexPositions) {
  ini();
  const Real marker = 123456.789;
  put(1, 1, 1, marker);
  Int count = 0;
  const Int* base = host::store_base(count);
  Int first = 0;
  for (Int n = 1; n <= count; ++n) {
    if (base[n] == std::bit_cast<Int>(marker)) {
      first = n;
      break;
    }
  }
  ASSERT_NE(first, 0);
  EXPECT_EQ(host::word_real(first + kBlockWords - 1), -9999.0);
  struct Case {
    Int slot, comp, prop;
  };
  for (const Case c :
       {Case{1, 2, 1}, Case{1, 1, 2}, Case{2, 1, 1}, Case{51, 650, 100}, Case{17, 333, 42}}) {
    const Real v = static_cast<Real>(c.slot * 1000000 + c.comp * 1000 + c.prop);
    put(c.slot, c.comp, c.prop, v);
    EXPECT_EQ(host::word_real(first + (c.comp - 1) + 650 * (c.prop - 1) + 65000 * (c.slot - 1)), v);
  }
}

// A pin taken before INI: INI grows the host's store (which may move it)
// and FIN and a second INI move the block, so PUT and GET inside the pin
// must follow the block to its current plex position.
TEST_F(StoreTest, PinnedStoreFollowsTheBlockThroughIniAndFin) {
  const store::Pin outer(store_.values);
  for (int round = 0; round < 2; ++round) {
    const store::Pin inner(store_.values);
    ini();
    const Real marker = 4242.5 + round;
    put(3, 7, 5, marker);
    Int count = 0;
    const Int* base = host::store_base(count);
    Int at = 0;
    for (Int n = 1; n <= count && at == 0; ++n)
      if (base[n] == std::bit_cast<Int>(marker)) at = n;
    ASSERT_NE(at, 0);
    EXPECT_EQ(host::word_real(at - 6 - 650 * 4 - 65000 * 2), -9999.0);
    Int st = 0;
    EXPECT_EQ(get(3, 7, 5, st), marker);
    EXPECT_EQ(st, 0);
    if (round == 0) fin();
  }
  Int st = 0;
  EXPECT_EQ(get(3, 7, 5, st), 4243.5);
  EXPECT_EQ(hostsim::host_messages(), "");
}

// A row gives exactly what GET gives, and only while GET would succeed; a
// row taken before FIN or INI reaches nothing after it.
TEST_F(StoreTest, RowMatchesGetAndReachesOnlyWhereGetSucceeds) {
  ini();
  put(4, 1, 7, 1.25);
  put(4, 650, 7, -3.5);
  const store::Pin pin(store_.values);
  const store::Row row = pin.row(store::Slot(4), store::Prop(7));
  for (const Int c : {1, 2, 650}) {
    Int st = 0;
    EXPECT_EQ(row.get(store::Comp(c)), get(4, c, 7, st)) << c;
    EXPECT_EQ(st, 0);
  }
  EXPECT_EQ(row.get(store::Comp(0)), std::nullopt);
  EXPECT_EQ(row.get(store::Comp(651)), std::nullopt);
  EXPECT_EQ(pin.row(store::Slot(4), store::Prop(8)).get(store::Comp(1)), std::nullopt);
  EXPECT_EQ(pin.row(store::Slot(0), store::Prop(7)).get(store::Comp(1)), std::nullopt);
  EXPECT_EQ(pin.row(store::Slot(52), store::Prop(7)).get(store::Comp(1)), std::nullopt);
  EXPECT_EQ(pin.row(store::Slot(4), store::Prop(101)).get(store::Comp(1)), std::nullopt);
  EXPECT_EQ(pin.row(store::Slot(51), store::Prop(7)).get(store::Comp(1)), -9999.0);
  fin();
  EXPECT_EQ(row.get(store::Comp(1)), std::nullopt);  // no block held
  ini();
  put(4, 1, 7, 2.0);
  EXPECT_EQ(row.get(store::Comp(1)), std::nullopt);  // taken from the block before
  row.put(store::Comp(1), 9.0);                      // reaches nothing
  Int st = 0;
  EXPECT_EQ(get(4, 1, 7, st), 2.0);
  EXPECT_EQ(stdout_text(), "");
}

// A row that outlives the pin it was made under reaches nothing.
TEST_F(StoreTest, RowReachesNothingOnceItsPinHasEnded) {
  ini();
  put(4, 1, 7, 1.25);
  std::optional<store::Pin> pin;
  pin.emplace(store_.values);
  const store::Row row = pin->row(store::Slot(4), store::Prop(7));
  EXPECT_EQ(row.get(store::Comp(1)), 1.25);
  pin.reset();
  EXPECT_EQ(row.get(store::Comp(1)), std::nullopt);
  const store::Pin again(store_.values);
  EXPECT_EQ(row.get(store::Comp(1)), std::nullopt);
}

// A row stores what PUT stores; a put that reaches no component leaves the
// property unstored, so a later GET still fails.
TEST_F(StoreTest, RowPutsAsPutDoes) {
  ini();
  const store::Pin pin(store_.values);
  const store::Prop prop(9);
  const store::Row row = pin.row(store::Slot(2), prop);
  row.put(store::Comp(0), 5.0);
  row.put(store::Comp(651), 5.0);
  EXPECT_FALSE(store_.values.stored(prop));
  row.put(store::Comp(1), 1.5);
  row.put(store::Comp(650), -2.5);
  EXPECT_TRUE(store_.values.stored(prop));
  Int st = 0;
  EXPECT_EQ(get(2, 1, 9, st), 1.5);
  EXPECT_EQ(get(2, 650, 9, st), -2.5);
  EXPECT_EQ(get(2, 2, 9, st), -9999.0);
  EXPECT_EQ(get(3, 1, 9, st), -9999.0);
  EXPECT_EQ(st, 0);
  pin.row(store::Slot(0), store::Prop(10)).put(store::Comp(1), 7.0);  // nothing stored
  pin.row(store::Slot(2), store::Prop(101)).put(store::Comp(1), 7.0);
  EXPECT_FALSE(store_.values.stored(store::Prop(10)));
  EXPECT_EQ(stdout_text(), "");
}

// A row writer's puts leave the store as the row's own puts do: the same
// words, the same stored flags, nothing for a component out of range or a
// row that reaches nothing.
TEST_F(StoreTest, RowWriterPutsAsTheRowDoes) {
  struct Put {
    Int slot, comp, prop;
    Real value;
  };
  const std::vector<Put> puts = {
      {2, 0, 9, 5.0},  {2, 651, 9, 5.0}, {2, 1, 9, 1.5},   {2, 650, 9, -2.5}, {2, 1, 9, 4.0},
      {0, 1, 10, 7.0}, {2, 1, 101, 7.0}, {52, 3, 11, 7.0}, {51, 3, 12, -0.0}, {7, 0, 13, 1.0}};
  // Per property 9..13: stored or not, and each word of the slots put to.
  auto state = [&] {
    std::vector<Real> got;
    for (Int prop = 9; prop <= 13; ++prop) {
      got.push_back(store_.values.stored(store::Prop(prop)) ? 1.0 : 0.0);
      for (Int slot : {2, 7, 51})
        for (Int comp : {1, 2, 3, 650}) {
          Int st = 0;
          got.push_back(get(slot, comp, prop, st));
        }
    }
    return got;
  };
  ini();
  {
    const store::Pin pin(store_.values);
    for (const Put& p : puts)
      pin.row(store::Slot(p.slot), store::Prop(p.prop)).put(store::Comp(p.comp), p.value);
  }
  const std::vector<Real> by_rows = state();
  ini();
  {
    const store::Pin pin(store_.values);
    for (const Put& p : puts) {
      const store::Row row = pin.row(store::Slot(p.slot), store::Prop(p.prop));
      const store::RowWriter out(row);
      out.put(store::Comp(p.comp), p.value);
    }
  }
  const std::vector<Real> by_writers = state();
  ASSERT_EQ(by_writers.size(), by_rows.size());
  for (std::size_t i = 0; i < by_rows.size(); ++i)
    EXPECT_EQ(std::bit_cast<std::uint64_t>(by_writers[i]), std::bit_cast<std::uint64_t>(by_rows[i]))
        << i;
  // A writer made from a row whose pin has ended reaches nothing.
  std::optional<store::Pin> pin;
  pin.emplace(store_.values);
  const store::Row row = pin->row(store::Slot(4), store::Prop(14));
  pin.reset();
  const store::RowWriter out(row);
  out.put(store::Comp(1), 3.0);
  EXPECT_FALSE(store_.values.stored(store::Prop(14)));
}

// The typed interface: a get is empty exactly where a GET fails, and writes
// nothing; find and basis answer as PROPINDX and BLDBASIS do.
TEST_F(StoreTest, TypedStoreAnswersAsTheActions) {
  store::ValueStore& v = store_.values;
  const store::Slot slot(2);
  EXPECT_EQ(v.get(slot, store::Comp(1), store::Prop(4)), std::nullopt);  // no block
  ASSERT_TRUE(v.create());
  EXPECT_EQ(v.get(slot, store::Comp(1), store::Prop(4)), std::nullopt);  // never stored
  v.put(slot, store::Comp(3), store::Prop(4), 0.5);
  EXPECT_EQ(v.get(slot, store::Comp(3), store::Prop(4)), 0.5);
  EXPECT_EQ(v.get(slot, store::Comp(1), store::Prop(4)), -9999.0);
  EXPECT_EQ(v.get(slot, store::Comp(651), store::Prop(4)), std::nullopt);
  v.release();
  EXPECT_FALSE(v.held());
  EXPECT_EQ(stdout_text(), "");

  store::Registry& r = store_.registry;
  r.set_name(store::Prop(7), "  sulfur");
  r.set_basis(store::Prop(7), "vol");
  r.set_basis(store::Prop(8), "xyz");
  EXPECT_EQ(r.find("SULFUR "), store::Prop(7));
  EXPECT_EQ(r.find("nothing"), std::nullopt);
  EXPECT_EQ(r.find("vpct"), store::Prop(3));
  r.set_name(store::Prop(100), "last");
  EXPECT_EQ(r.find("LAST"), store::Prop(100));
  struct Case {
    Int prop;
    store::Basis basis;
  };
  for (const Case c :
       {Case{1, store::Basis::mole}, Case{2, store::Basis::volume}, Case{3, store::Basis::flow},
        Case{4, store::Basis::mass}, Case{7, store::Basis::volume}, Case{8, store::Basis::none}}) {
    EXPECT_EQ(r.basis(store::Prop(c.prop)), c.basis) << c.prop;
  }
  EXPECT_EQ(name_of(8, "BLDBASIS"), "XYZ                 ");
  EXPECT_EQ(stdout_text(), "");
}

// A block filled a slot at a time: a filled slot answers as in a block
// filled whole, and no word of another slot is set (the block taken again
// still holds what an earlier taker left there).
TEST_F(StoreTest, BlockFilledBySlotSetsOnlyTheSlotsAskedFor) {
  store::ValueStore& v = store_.values;
  ASSERT_TRUE(v.create());
  v.put(store::Slot(2), store::Comp(5), store::Prop(4), 7.0);
  v.put(store::Slot(3), store::Comp(1), store::Prop(4), 1.5);
  v.release();
  ASSERT_TRUE(v.create(store::ValueStore::Fill::by_slot));
  v.fill_slot(store::Slot(2));
  v.fill_slot(store::Slot(0));  // out of range: nothing
  v.put(store::Slot(2), store::Comp(1), store::Prop(4), 0.25);
  EXPECT_EQ(v.get(store::Slot(2), store::Comp(1), store::Prop(4)), 0.25);
  EXPECT_EQ(v.get(store::Slot(2), store::Comp(5), store::Prop(4)), -9999.0);
  EXPECT_EQ(v.get(store::Slot(2), store::Comp(650), store::Prop(100)), std::nullopt);
  EXPECT_EQ(v.get(store::Slot(3), store::Comp(1), store::Prop(4)), 1.5);
  v.release();
  v.fill_slot(store::Slot(2));  // no block: nothing
  EXPECT_EQ(stdout_text(), "");
}

// Two stores share nothing: names, bases, blocks and stored marks are each
// store's own, and a block still held goes back to the host when its
// store ends.
TEST_F(StoreTest, StoresAreIndependentAndGiveTheirBlockBack) {
  auto other = std::make_unique<store::PropertyStore>();
  store_.registry.set_name(store::Prop(7), "SULFUR");
  other->registry.set_name(store::Prop(8), "SULFUR");
  EXPECT_EQ(store_.registry.find("SULFUR"), store::Prop(7));
  EXPECT_EQ(other->registry.find("SULFUR"), store::Prop(8));
  ini();
  ASSERT_TRUE(other->values.create());
  put(4, 1, 7, 1.5);
  other->values.put(store::Slot(4), store::Comp(1), store::Prop(7), 2.5);
  other->values.put(store::Slot(4), store::Comp(1), store::Prop(9), 3.5);
  Int st = 0;
  EXPECT_EQ(get(4, 1, 7, st), 1.5);
  EXPECT_EQ(other->values.get(store::Slot(4), store::Comp(1), store::Prop(7)), 2.5);
  EXPECT_FALSE(store_.values.stored(store::Prop(9)));
  const Int in_use = hostsim::heap_words_in_use();
  other.reset();
  EXPECT_EQ(hostsim::heap_words_in_use(), in_use - kBlockWords);
  EXPECT_EQ(get(4, 1, 7, st), 1.5);
}

// find's index against a scan of the slots in order, over a seeded run of
// renames and lookups with few distinct names (so that names repeat and
// share buckets): the first slot of a name, a renamed slot found by its new
// name only, the filler name, a name asked for left-padded or in lower
// case, a name no slot holds.
TEST_F(StoreTest, FindGivesTheFirstSlotOfTheNameAfterEveryRename) {
  store::Registry& r = store_.registry;
  r.setup();
  const auto first_slot = [&r](std::string_view normal) -> std::optional<store::Prop> {
    for (Int s = 1; s <= kMaxProps; ++s) {
      if (r.name(store::Prop(s)).trimmed() == normal) return store::Prop(s);
    }
    return std::nullopt;
  };
  const auto lower = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  std::mt19937_64 rng(16);
  const std::string letters = "ABCD";
  for (int step = 0; step < 3000; ++step) {
    std::string name(1 + rng() % 3, ' ');
    for (char& c : name) c = letters[rng() % letters.size()];
    if (rng() % 3 == 0) r.set_name(store::Prop(1 + static_cast<Int>(rng() % kMaxProps)), name);
    const std::string_view normal = std::string_view(name);
    std::string asked = name;
    if (rng() % 4 == 0) asked = "  " + lower(name) + " ";
    ASSERT_EQ(r.find(asked), first_slot(normal)) << "step " << step << " '" << asked << "'";
  }
  EXPECT_EQ(r.find("12345678901234567890"), first_slot("12345678901234567890"));
  EXPECT_EQ(r.find("ABCDE"), std::nullopt);
  r.setup();
  EXPECT_EQ(r.find("MOLW"), store::Prop(1));
  EXPECT_EQ(r.find("A"), std::nullopt);
  EXPECT_EQ(stdout_text(), "");
}

}  // namespace
}  // namespace rtx
