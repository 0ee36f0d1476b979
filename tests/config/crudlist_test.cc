// The crude and blend name lists: normal form, puts and gets, the index and
// name boxes, and which action words are recognised.
#include "config/crudlist.h"

#include <gtest/gtest.h>

#include <string>

#include "common/crude_name.h"
#include "hostsim.h"
#include "test_support.h"

namespace rtx {
namespace {

constexpr std::string_view kFiller = "12345678901234567890";

std::string unit6() {
  return hostsim::captured(hostsim::Channel::unit6);
}

class CrudListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::load_case(testsupport::small_case({"SULFUR"}, {{"PC100F", true, 0.7, 100.0}}));
    hostsim::clear_captured();
  }

  Int put(std::string_view action, Int indx, std::string_view name) {
    FixedText<20> buf(name);
    Int ierr = -1;
    RTX_CRUDLIST(lists_, action, indx, buf, ierr);
    return ierr;
  }
  std::string get(std::string_view action, Int indx, Int* ierr_out = nullptr) {
    FixedText<20> buf("garbage");
    Int ierr = -1;
    RTX_CRUDLIST(lists_, action, indx, buf, ierr);
    if (ierr_out != nullptr) *ierr_out = ierr;
    return buf.str();
  }

  CrudeNameLists lists_;
};

std::string padded(std::string_view s, std::size_t n) {
  std::string r(s);
  r.resize(n, ' ');
  return r;
}

TEST(NormName, NormalFormTable) {
  struct Case {
    std::string src;
    std::string want;
  } cases[] = {
      {"  arab   light  ", "ARAB LIGHT"},
      {"", ""},
      {"                    ", ""},
      {"a  b   c    d", "A B C D"},
      // A long run needs more squeezing rounds than half the shortened
      // length: every blank but one must still go.
      {"A          B", "A B"},
      {"North Sea", "NORTH SEA"},
      // Bytes of 128 and above are ordinary characters.
      {"\xc3\xa9t\xc3\xa9  x", "\xc3\xa9T\xc3\xa9 X"},
      // A tab is not a blank: kept where it stands, ends included.
      {" \tarab \t  light\t ", "\tARAB \t LIGHT\t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    FixedText<80> dest("stale");
    RTX_NORMNAME(c.src, dest);
    EXPECT_EQ(dest.str(), padded(c.want, 80));
    // The form the tools compare names in is the same.
    EXPECT_EQ(normal_crude_name(c.src), c.want);
  }
}

TEST(NormName, CutToTheDestination) {
  FixedText<5> dest;
  RTX_NORMNAME("abc  defgh", dest);
  EXPECT_EQ(dest.str(), "ABC D");
}

TEST_F(CrudListTest, PutStoresTheNormalFormAndGetReturnsIt) {
  EXPECT_EQ(put("PUTLIST", 5, "  north   sea"), 0);
  EXPECT_EQ(put("PUTBLND", 50, "Arab light"), 0);
  Int ierr = -1;
  EXPECT_EQ(get("GETLIST", 5, &ierr), padded("NORTH SEA", 20));
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(get("GETBLND", 50, &ierr), padded("ARAB LIGHT", 20));
  EXPECT_EQ(ierr, 0);
  // An all-blank name is stored as blanks; the lists are independent.
  EXPECT_EQ(put("PUTLIST", 50, "          "), 0);
  EXPECT_EQ(get("GETLIST", 50), padded("", 20));
  EXPECT_EQ(get("GETBLND", 50), padded("ARAB LIGHT", 20));
  // A 20-character name with double blanks has a shorter normal form.
  EXPECT_EQ(put("PUTLIST", 200, "ABCDEFGHI  JKLMNOPQR"), 0);
  EXPECT_EQ(get("GETLIST", 200), padded("ABCDEFGHI JKLMNOPQR", 20));
  EXPECT_EQ(unit6(), "");
}

TEST_F(CrudListTest, BadEntryNumbersGiveTheIndexBox) {
  struct Case {
    std::string action;
    Int indx;
    Int ierr;
    std::string box;
  } cases[] = {
      {"PUTLIST", 0, 10,
       "     +------------------------ ERROR -----------------------+\n"
       "       Subroutine RTX_CRUDLIST:   Crude index is too large.\n"
       "\n"
       "          ACTION  = PUTLIST\n"
       "          INDX    =   0\n"
       "          MAXINDX = 200\n"
       "     +------------------------------------------------------+\n"},
      {"PUTLIST", 201, 10,
       "     +------------------------ ERROR -----------------------+\n"
       "       Subroutine RTX_CRUDLIST:   Crude index is too large.\n"
       "\n"
       "          ACTION  = PUTLIST\n"
       "          INDX    = 201\n"
       "          MAXINDX = 200\n"
       "     +------------------------------------------------------+\n"},
      {"getlist", 201, 110,
       "     +------------------------ ERROR -----------------------+\n"
       "       Subroutine RTX_CRUDLIST:   Crude index is too large.\n"
       "\n"
       "          ACTION  = GETLIST\n"
       "          INDX    = 201\n"
       "          MAXINDX = 200\n"
       "     +------------------------------------------------------+\n"},
      {"PUTBLND", 51, 30,
       "     +------------------------ ERROR -----------------------+\n"
       "       Subroutine RTX_CRUDLIST:   Crude index is too large.\n"
       "\n"
       "          ACTION  = PUTBLND\n"
       "          INDX    =  51\n"
       "          MAXINDX =  50\n"
       "     +------------------------------------------------------+\n"},
      {"GETBLND", 0, 110,
       "     +------------------------ ERROR -----------------------+\n"
       "       Subroutine RTX_CRUDLIST:   Crude index is too large.\n"
       "\n"
       "          ACTION  = GETBLND\n"
       "          INDX    =   0\n"
       "          MAXINDX =  50\n"
       "     +------------------------------------------------------+\n"},
      {"GETBLND", -1000, 110,
       "     +------------------------ ERROR -----------------------+\n"
       "       Subroutine RTX_CRUDLIST:   Crude index is too large.\n"
       "\n"
       "          ACTION  = GETBLND\n"
       "          INDX    = ***\n"
       "          MAXINDX =  50\n"
       "     +------------------------------------------------------+\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action + " " + std::to_string(c.indx));
    hostsim::clear_captured();
    Int ierr = -1;
    if (c.action[0] == 'P') {
      ierr = put(c.action, c.indx, "SOMEONE");
    } else {
      EXPECT_EQ(get(c.action, c.indx, &ierr), kFiller);
    }
    EXPECT_EQ(ierr, c.ierr);
    EXPECT_EQ(unit6(), c.box);
  }
}

TEST_F(CrudListTest, OverLongNormalFormGivesTheNameBoxAndKeepsTheEntry) {
  ASSERT_EQ(put("PUTLIST", 3, "KEPT"), 0);
  ASSERT_EQ(put("PUTBLND", 3, "KEPT TOO"), 0);
  hostsim::clear_captured();
  FixedText<24> long_name("  abcdefghij  klmnopqrsTU");  // normal form of 21 characters
  Int ierr = -1;
  RTX_CRUDLIST(lists_, "PUTLIST", 3, long_name, ierr);
  EXPECT_EQ(ierr, 20);
  EXPECT_EQ(unit6(),
            "     +------------------------ ERROR -----------------------+\n"
            "       Subroutine RTX_CRUDLIST:   Crude name is too long.\n"
            "\n"
            "          ACTION  = PUTLIST\n"
            "          INDX    =   3\n"
            "          LENGTH  =  21\n"
            "          MAXLEN  =  20\n"
            "\n"
            "       >>>>ABCDEFGHIJ KLMNOPQRST<<<<\n"
            "     +------------------------------------------------------+\n");
  RTX_CRUDLIST(lists_, "PUTBLND", 3, long_name, ierr);
  EXPECT_EQ(ierr, 40);
  EXPECT_EQ(get("GETLIST", 3), padded("KEPT", 20));
  EXPECT_EQ(get("GETBLND", 3), padded("KEPT TOO", 20));

  // Exactly 20 characters after normalising is stored.
  FixedText<24> twenty("abcdefghij   klmnopqrs");
  RTX_CRUDLIST(lists_, "PUTLIST", 3, twenty, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(get("GETLIST", 3), "ABCDEFGHIJ KLMNOPQRS");
}

// The typed puts and gets say why they refuse and write the same boxes as
// the action words they stand for.
TEST_F(CrudListTest, TypedFormsRefuseAsTheirActionWords) {
  struct Case {
    NameList list;
    bool put;
    Int n;
    std::string_view name;
    ListStatus status;
    std::string action;
  } cases[] = {
      {NameList::crude, true, 200, "LAST", ListStatus::done, "PUTLIST"},
      {NameList::crude, true, 201, "LATE", ListStatus::bad_index, "PUTLIST"},
      {NameList::blend, true, 0, "NONE", ListStatus::bad_index, "PUTBLND"},
      {NameList::blend, true, 2, "abcdefghij klmnopqrstu", ListStatus::name_too_long, "PUTBLND"},
      {NameList::crude, false, 200, "", ListStatus::done, "GETLIST"},
      {NameList::blend, false, 51, "", ListStatus::bad_index, "GETBLND"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action + " " + std::to_string(c.n));
    hostsim::clear_captured();
    FixedText<24> typed_name(c.name);
    const ListStatus status = c.put ? put_list_name(lists_, c.list, c.n, typed_name.view())
                                    : get_list_name(lists_, c.list, c.n, typed_name);
    EXPECT_EQ(status, c.status);
    const std::string typed_box = unit6();
    hostsim::clear_captured();
    FixedText<24> word_name(c.name);
    Int ierr = -1;
    RTX_CRUDLIST(lists_, c.action, c.n, word_name, ierr);
    EXPECT_EQ(ierr == 0, c.status == ListStatus::done);
    EXPECT_EQ(typed_box, unit6());
    EXPECT_EQ(typed_name.str(), word_name.str());
  }
}

TEST_F(CrudListTest, OnlyTheFourActionWordsAct) {
  ASSERT_EQ(put("PUTLIST", 7, "BEFORE"), 0);
  struct Case {
    std::string action;
    bool acts;
  } cases[] = {
      {"putlist", true},   {"PutList   ", true}, {"PUT", false},     {"LIST", false},
      {" PUTLIST", false}, {"", false},          {"PUTLISX", false}, {"GETLIST", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.action + "]");
    ASSERT_EQ(put("PUTLIST", 7, "BEFORE"), 0);
    hostsim::clear_captured();
    EXPECT_EQ(put(c.action, 7, "AFTER"), 0);
    EXPECT_EQ(get("GETLIST", 7), padded(c.acts ? "AFTER" : "BEFORE", 20));
    EXPECT_EQ(unit6(), "");
  }
  // A get in any case, and an unknown action leaves NAME alone.
  EXPECT_EQ(get("getBlnd ", 1).size(), 20u);
  FixedText<20> untouched("untouched");
  Int ierr = -1;
  RTX_CRUDLIST(lists_, "PUT", 1, untouched, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(untouched.str(), padded("untouched", 20));
}

// Fresh lists hold the filler name in every entry.
TEST_F(CrudListTest, FreshListsHoldTheFillerName) {
  for (Int n : {1, 100, 200}) {
    Int ierr = -1;
    EXPECT_EQ(get("GETLIST", n, &ierr), kFiller);
    EXPECT_EQ(ierr, 0);
  }
  for (Int n : {1, 50}) {
    Int ierr = -1;
    EXPECT_EQ(get("GETBLND", n, &ierr), kFiller);
    EXPECT_EQ(ierr, 0);
  }
}

}  // namespace
}  // namespace rtx
