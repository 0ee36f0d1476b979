// The configuration reader: defaults, every keyword row, the error boxes and
// what each moves, the error limit, the line counter across both files, the
// debug listing and the resolution of blend entries to crudes.
#include <functional>
#include <string>

#include "config/config_boxes.h"
#include "ini_fixture.h"

namespace rtx::testing_config {
namespace {

template <std::size_t N>
std::string padded(std::string_view s) {
  return FixedText<N>(s).str();
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(AssayIniTest, WithoutFilesOnlyDefaultsAreSet) {
  IniStorage s;
  run(s, std::nullopt, std::nullopt);
  EXPECT_EQ(s.ierror, 0);
  EXPECT_EQ(s.info, kInfoBefore);
  EXPECT_EQ(s.assayfmt.str(), padded<20>("HIS1"));
  EXPECT_EQ(s.block.str(), padded<80>(""));
  EXPECT_EQ(s.stream.str(), padded<80>(""));
  EXPECT_EQ(s.basis.str(), padded<8>("WTPCT"));
  EXPECT_EQ(s.prnt.str(), padded<8>("FULL"));
  EXPECT_EQ(s.title.str(), padded<80>(""));
  EXPECT_EQ(s.blend_flow, 100.0);
  EXPECT_EQ(s.units.str(), padded<20>("KMOL/HR"));
  for (std::size_t n = 0; n < 50; ++n) {
    // Every entry names no crude, and the first crude is the first unnamed.
    EXPECT_EQ(s.crindx[n], 1) << n;
    EXPECT_EQ(s.crflow[n], 0.0) << n;
    EXPECT_EQ(s.flowvar[n].str(), padded<40>("STALE FLOWVAR")) << n;
  }
  for (std::size_t n = 0; n < 200; ++n) {
    EXPECT_EQ(s.crname[n].str(), padded<20>("stale name")) << n;
    EXPECT_EQ(s.crfile[n].str(), padded<40>("STALE.TBL")) << n;
  }
  EXPECT_EQ(unit6(), "");
  EXPECT_EQ(listing(), "");
  EXPECT_EQ(std_out(), "");
}

TEST_F(AssayIniTest, EveryKeywordRowTakesEffect) {
  using Check = std::function<void(const IniStorage&)>;
  struct Case {
    std::string cfg;
    Check check;
  } cases[] = {
      {"MODEL TYPE = CRUDE BLEND\nSTREAM COMPONENTS = ALL\nCUSTOM PROPERTY SULFUR = WT%\n",
       [](const IniStorage& s) {
         EXPECT_EQ(s.title.str(), padded<80>(""));
         EXPECT_EQ(s.assayfmt.str(), padded<20>("HIS1"));
       }},
      {"TITLE =   Crude  blend, run 2/3  \n",
       [](const IniStorage& s) { EXPECT_EQ(s.title.str(), padded<80>("Crude  blend, run 2/3")); }},
      // A value reaching the last column of an 80-character line is taken whole.
      {"TITLE = " + std::string(71, 'a') + "Z\n",
       [](const IniStorage& s) {
         EXPECT_EQ(s.title.str(), std::string(71, 'a') + "Z" + std::string(8, ' '));
       }},
      {"TITL = short\n",
       [](const IniStorage& s) { EXPECT_EQ(s.title.str(), padded<80>("short")); }},
      {"TITLES = longer word\n",
       [](const IniStorage& s) { EXPECT_EQ(s.title.str(), padded<80>("longer word")); }},
      {"ASSAY DATA FORMAT = prj\n",
       [](const IniStorage& s) { EXPECT_EQ(s.assayfmt.str(), padded<20>("PRJ")); }},
      {"ASSA BLEN BLOC = mixer 1\n",
       [](const IniStorage& s) { EXPECT_EQ(s.block.str(), padded<80>("MIXER 1")); }},
      {"ASSAY BLEND STREAM = crude-out\n",
       [](const IniStorage& s) { EXPECT_EQ(s.stream.str(), padded<80>("CRUDE-OUT")); }},
      {"ASSAY BLEND COMPOSITION = molefraction\n",
       [](const IniStorage& s) { EXPECT_EQ(s.basis.str(), "MOLEFRAC"); }},
      {"REPORT FORMAT = none\n",
       [](const IniStorage& s) { EXPECT_EQ(s.prnt.str(), padded<8>("NONE")); }},
      {"report   formats = Full\n",
       [](const IniStorage& s) { EXPECT_EQ(s.prnt.str(), padded<8>("FULL")); }},
      {"CRUDE NAME 7 =   Arab  Light\n",
       [](const IniStorage& s) {
         EXPECT_EQ(s.crname[6].str(), padded<20>("Arab  Light"));
         EXPECT_EQ(s.crname[5].str(), padded<20>("stale name"));
       }},
      {"CRUDE FILE 7 = data/arab.tbl\nCRUDE FILE 200 =\n",
       [](const IniStorage& s) {
         EXPECT_EQ(s.crfile[6].str(), padded<40>("DATA/ARAB.TBL"));
         EXPECT_EQ(s.crfile[199].str(), padded<40>(""));
         EXPECT_EQ(s.crfile[0].str(), padded<40>("STALE.TBL"));
       }},
      {"FLOW VARIABLE 3 = flow3\nFLOW VARI 50 = f50\n",
       [](const IniStorage& s) {
         EXPECT_EQ(s.flowvar[2].str(), padded<40>("FLOW3"));
         EXPECT_EQ(s.flowvar[49].str(), padded<40>("F50"));
       }},
      {"CRUDE NAME 9 = North Sea\nCRUDE 3 IN BLEND = north  sea\n",
       [](const IniStorage& s) { EXPECT_EQ(s.crindx[2], 9); }},
      {"CRUDE 3 FLOW RATE = 2.5, 7\nCRUDE 50 FLOW RATE = -1\n",
       [](const IniStorage& s) {
         EXPECT_EQ(s.crflow[2], 2.5);
         EXPECT_EQ(s.crflow[49], -1.0);
         EXPECT_EQ(s.crflow[0], 0.0);
       }},
      {"TOTAL CRUDE FLOW = 1.5D2\n", [](const IniStorage& s) { EXPECT_EQ(s.blend_flow, 150.0); }},
      {"TOTAL CRUDE FLOW UNITS = 'KG/HR'\n",
       [](const IniStorage& s) { EXPECT_EQ(s.units.str(), padded<20>("KG/HR")); }},
      {"TOTAL CRUDE FLOW UNITS = \"lb/hr\" extra\n",
       [](const IniStorage& s) { EXPECT_EQ(s.units.str(), padded<20>("lb/hr")); }},
      // Unquoted, a slash ends the item.
      {"TOTAL CRUDE FLOW UNITS = KMOL/HR\n",
       [](const IniStorage& s) { EXPECT_EQ(s.units.str(), padded<20>("KMOL")); }},
      {"TOTAL CRUDE FLOW UNITS = 'a unit text longer than twenty'\n",
       [](const IniStorage& s) { EXPECT_EQ(s.units.str(), "a unit text longer t"); }},
      // An empty text value leaves the units as they were.
      {"TOTAL CRUDE FLOW UNITS =\n",
       [](const IniStorage& s) { EXPECT_EQ(s.units.str(), padded<20>("KMOL/HR")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cfg);
    hostsim::clear_captured();
    IniStorage s;
    run(s, c.cfg);
    c.check(s);
    EXPECT_EQ(s.ierror, 0);
    EXPECT_EQ(s.info, kInfoBefore);
    EXPECT_EQ(unit6(), "");
    EXPECT_EQ(listing(), "");
  }
}

std::string keyword_box(int line, const std::string& field) {
  char number[16];
  std::snprintf(number, sizeof number, "%6d", line);
  return reader_box(
      {"", kReading, "", std::string("       Invalid keywords identified on line ") + number,
       "       in field \"" + field + "\"", "       Check the ORX manual for valid keywords.", ""});
}

TEST_F(AssayIniTest, UnknownKeywordsGiveBoxB6AndReadingGoesOn) {
  IniStorage s;
  run(s,
      "! comment\n"
      "\n"
      "BOGUS KEYWORD LINE   = 1\n"
      "TITLE = still read\n"
      "WHAT NOW\n");
  const std::string want =
      "\n"
      "     +---------------------- ERROR ---------------------+\n"
      "\n"
      "       Reading \"ASSAYRTI\" configuration file.\n"
      "\n"
      "       Invalid keywords identified on line      3\n"
      "       in field \"BOGUS KEYWORD LINE\"\n"
      "       Check the ORX manual for valid keywords.\n"
      "\n"
      "     +--------------------------------------------------+\n" +
      keyword_box(5, "WHAT NOW");
  EXPECT_EQ(unit6(), want);
  EXPECT_EQ(listing(), want);
  EXPECT_EQ(s.ierror, 2);
  EXPECT_EQ(s.info, kInfoBefore);
  EXPECT_EQ(s.title.str(), padded<80>("still read"));
}

TEST_F(AssayIniTest, RowsMatchWholeFourCharacterWords) {
  // Each of these misses its row on one word and is no keyword line.
  for (const std::string line :
       {"TITLE EXTRA = x", "TI = x", "MODEL TYPE X = y", "CRUDE 1 IN = x", "CRUDE 1 FLOW = 2",
        "TOTAL CRUDE FLOWS UNIX = u", "CRUDENAME 1 = x", "REPO FORM X = debug"}) {
    SCOPED_TRACE(line);
    hostsim::clear_captured();
    IniStorage s;
    run(s, line + "\n");
    EXPECT_EQ(s.ierror, 1);
    EXPECT_EQ(count_of(unit6(), "Invalid keywords identified on line      1"), 1);
    EXPECT_EQ(s.title.str(), padded<80>(""));
    EXPECT_EQ(s.prnt.str(), padded<8>("FULL"));
    EXPECT_EQ(s.units.str(), padded<20>("KMOL/HR"));
  }
}

TEST_F(AssayIniTest, IndexBoxesAndWhatTheyMove) {
  const std::string b5 = "       FLOW VARIABLE index is not between 1 and MAX_BLEND.";
  const std::string max_blend = "       MAX_BLEND =  50";
  struct Case {
    std::string line;
    std::string box;
    Int info;
  } cases[] = {
      {"CRUDE FILE 201 = far.tbl",
       reader_box({"", kReading, "",
                   "       Too many crude files included in assaycfg.ini" + std::string(48, ' '),
                   "", "       MAX = 200", ""}),
       kInfoBefore},
      {"CRUDE FILE 0 = far.tbl",
       reader_box({"", kReading, "",
                   "       Too many crude files included in assaycfg.ini" + std::string(48, ' '),
                   "", "       MAX = 200", ""}),
       kInfoBefore},
      {"CRUDE NAME 0 = NOBODY",
       reader_box({"", kReading, "", "       Line:  CRUDE NAME (0   )", ""}), kInfoBefore},
      {"CRUDE NAME 201 = NOBODY",
       reader_box({"", kReading, "", "       Line:  CRUDE NAME (201 )", ""}), kInfoBefore},
      {"CRUDE NAME X1 = NOBODY",
       reader_box({"", kReading, "", "       Line:  CRUDE NAME (X1  )", ""}), kInfoBefore},
      {"FLOW VARIABLE 51 = F51",
       reader_box({"", kReading, "", b5, "", "           INDEX =  51", max_blend, ""}), -1},
      {"CRUDE 0 IN BLEND = ARAB",
       reader_box({"", kReading, "", b5, "", "           INDEX =   0", max_blend, ""}), -1},
      {"CRUDE 1000 FLOW RATE = 5",
       reader_box({"", kReading, "", b5, "", "           INDEX = ***", max_blend, ""}), -1},
      {"CRUD -100 FLOW RATE = 1",
       reader_box({"", kReading, "", b5, "", "           INDEX = ***", max_blend, ""}), -1},
      {"CRUD -99 FLOW RATE = 1",
       reader_box({"", kReading, "", b5, "", "           INDEX = -99", max_blend, ""}), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    hostsim::clear_captured();
    IniStorage s;
    run(s, c.line + "\nTITLE = after\n");
    EXPECT_EQ(unit6(), c.box);
    EXPECT_EQ(listing(), c.box);
    EXPECT_EQ(s.ierror, 0);
    EXPECT_EQ(s.info, c.info);
    EXPECT_EQ(s.title.str(), padded<80>("after"));
    for (std::size_t n = 0; n < 200; ++n) {
      ASSERT_EQ(s.crname[n].str(), padded<20>("stale name")) << n;
      ASSERT_EQ(s.crfile[n].str(), padded<40>("STALE.TBL")) << n;
    }
    for (std::size_t n = 0; n < 50; ++n) {
      ASSERT_EQ(s.flowvar[n].str(), padded<40>("STALE FLOWVAR")) << n;
      ASSERT_EQ(s.crflow[n], 0.0) << n;
    }
  }
}

TEST_F(AssayIniTest, OpenFailureGivesBoxB1AndEndsTheCall) {
  IniStorage s;
  s.lun_cfg = 6;  // a host channel: the host refuses to connect a file to it
  run(s, "TITLE = a\n", "TITLE = b\n");
  const std::string want =
      "\n"
      "     +---------------------- ERROR ---------------------+\n"
      "\n"
      "       Error =     16 Opening \"ASSAYRTI\" configuration file.\n"
      "\n"
      "     +--------------------------------------------------+\n";
  // The box goes to unit 6 and the listing once: the second file is not tried.
  EXPECT_EQ(unit6(), want);
  EXPECT_EQ(listing(), want);
  EXPECT_EQ(s.ierror, 1);
  EXPECT_EQ(s.info, kInfoBefore);
  EXPECT_EQ(s.title.str(), padded<80>(""));
}

TEST(ConfigBoxes, CloseFailedBoxB2) {
  const config::BoxLines box = config::close_failed_box("ASSAYRTI");
  const config::BoxLines want = {
      "", "     +---------------------- ERROR ---------------------+",
      "", "       Closing \"ASSAYRTI\" configuration file.",
      "", "     +--------------------------------------------------+",
  };
  EXPECT_EQ(box, want);
}

TEST_F(AssayIniTest, CrudeNameOfTwentyCharactersIsAccepted) {
  IniStorage s;
  run(s, "CRUDE NAME 1 =   ABCDEFGHIJKLMNOPQRST\nCRUDE 2 IN BLEND = abcdefghijklmnopqrst\n");
  EXPECT_EQ(s.ierror, 0);
  EXPECT_EQ(s.info, kInfoBefore);
  EXPECT_EQ(s.crname[0].str(), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(s.crindx[1], 1);
  EXPECT_EQ(s.crindx[0], 2);  // the first crude never named
  EXPECT_EQ(listing(), "");
}

TEST_F(AssayIniTest, OverLongCrudeNameEndsTheCallWithBoxB7) {
  IniStorage s;
  run(s,
      "CRUDE NAME 1 = ABCDEFGHIJKLMNOPQRST\n"
      "CRUDE 1 IN BLEND = nowhere\n"
      "CRUDE NAME 2 =   Abcdefghij  klmnopqrs\n"
      "TITLE = never read\n",
      "TITLE = never read either\n");
  EXPECT_EQ(unit6(), "");
  EXPECT_EQ(listing(),
            "\n"
            "     +---------------------- ERROR ---------------------+\n"
            "\n"
            "       Reading \"ASSAYRTI\" configuration file.\n"
            "\n"
            "       Crude name \"Abcdefghij  klmnopqrs\"\n"
            "       of entry   2 is  21 characters long; the limit is  20.\n"
            "\n"
            "     +--------------------------------------------------+\n"
            "\n"
            "     +---------------------- ERROR ---------------------+\n"
            "       In model \"ASSAYRTI\" --- INFO =  10 ---> set to -1\n"
            "     +--------------------------------------------------+\n");
  EXPECT_EQ(s.info, -1);
  EXPECT_EQ(s.ierror, 0);
  EXPECT_EQ(s.title.str(), padded<80>(""));
  EXPECT_EQ(s.crname[1].str(), padded<20>("stale name"));
  // No resolution: entry 1 would otherwise have become 0.
  for (std::size_t n = 0; n < 50; ++n) EXPECT_EQ(s.crindx[n], 1) << n;
  // The file was closed before the return: its unit has no file any more.
  char buf[80];
  Int length = 0;
  EXPECT_EQ(host::read_line(lun_, buf, sizeof buf, length), host::Read::eof);
}

TEST_F(AssayIniTest, OverLongBlendEntryNameShowsItUpperCased) {
  IniStorage s;
  run(s, "CRUDE 4 IN BLEND = abcdefghijklmnopqrstu\n");
  EXPECT_EQ(listing(),
            "\n"
            "     +---------------------- ERROR ---------------------+\n"
            "\n"
            "       Reading \"ASSAYRTI\" configuration file.\n"
            "\n"
            "       Crude name \"ABCDEFGHIJKLMNOPQRSTU\"\n"
            "       of entry   4 is  21 characters long; the limit is  20.\n"
            "\n"
            "     +--------------------------------------------------+\n"
            "\n"
            "     +---------------------- ERROR ---------------------+\n"
            "       In model \"ASSAYRTI\" --- INFO =  10 ---> set to -1\n"
            "     +--------------------------------------------------+\n");
  EXPECT_EQ(s.info, -1);
  EXPECT_EQ(unit6(), "");
}

TEST_F(AssayIniTest, InvalidNumbersAreCountedAndKeepTheSetting) {
  for (const std::string bad : {"abc", "NaN", "1e400", "", "inf", "abc def", "'5'", ",5"}) {
    SCOPED_TRACE("[" + bad + "]");
    hostsim::clear_captured();
    IniStorage s;
    run(s,
        "TOTAL CRUDE FLOW = 5\n"
        "CRUDE 1 FLOW RATE = 2\n"
        "CRUDE 1 FLOW RATE = " +
            bad +
            "  \n"
            "TOTAL CRUDE FLOW = " +
            bad + "\n");
    auto box = [&](const char* line) {
      return reader_box({"", kReading, "", std::string("       Invalid number on line ") + line,
                         "       Expected a finite number in \"" + bad + "\"", ""});
    };
    const std::string want = box("     3") + box("     4");
    EXPECT_EQ(unit6(), want);
    EXPECT_EQ(listing(), want);
    EXPECT_EQ(s.ierror, 2);
    EXPECT_EQ(s.info, kInfoBefore);
    EXPECT_EQ(s.crflow[0], 2.0);
    EXPECT_EQ(s.blend_flow, 5.0);
  }
}

TEST_F(AssayIniTest, MoreThanHundredErrorsStopReading) {
  std::string first;
  for (int i = 1; i <= 101; ++i) first += "BAD LINE " + std::to_string(i) + "\n";
  first += "TITLE = late\n";  // line 102: fetched, not handled
  const std::string too_long(81, 'X');
  IniStorage s;
  // Of the second file only the first keyword line is fetched: the reader
  // skips line 103 (counting it) and delivers line 104, which is not handled.
  run(s, first, too_long + "\nTITLE = second\n" + too_long + "\n");
  EXPECT_EQ(count_of(unit6(), "Invalid keywords identified"), 101);
  EXPECT_EQ(count_of(listing(), "Invalid keywords identified"), 101);
  EXPECT_EQ(count_of(unit6(), "Invalid keywords identified on line    101"), 1);
  EXPECT_EQ(count_of(unit6(), "Keyword reader: line 103 is longer"), 1);
  EXPECT_EQ(count_of(unit6(), "Keyword reader: line 105"), 0);
  EXPECT_EQ(s.ierror, 102);
  EXPECT_EQ(s.info, kInfoBefore);
  EXPECT_EQ(s.title.str(), padded<80>(""));
}

// A box names the line within its own file (blendcfg.ini's line 2 here),
// not the count of lines across both files.
TEST_F(AssayIniTest, BoxGivesTheLineWithinItsOwnFile) {
  IniStorage s;
  run(s, "! first file\nTITLE = a\n\n", "TITLE = b\nBOGUS ONE = 1\n");
  EXPECT_EQ(unit6(), keyword_box(2, "BOGUS ONE"));
  EXPECT_EQ(s.ierror, 1);
  EXPECT_EQ(s.title.str(), padded<80>("b"));
}

TEST_F(AssayIniTest, DebugListsBothNameListsOnStandardOutput) {
  IniStorage s;
  run(s, "REPORT FORMAT = debug\nCRUDE NAME 1 = Arab  Light\n", "CRUDE 2 IN BLEND = arab light\n");
  auto entry = [](const char* list, int n, const char* name) {
    return std::string("  ASSAYINI: ") + list + " =  0 " + std::to_string(n) + "  >>" +
           padded<20>(name) + "<<\n";
  };
  std::string want = entry("BLNDLIST", 1, "XYXYXY") + entry("BLNDLIST", 2, "ARAB LIGHT");
  for (int n = 3; n <= 50; ++n) want += entry("BLNDLIST", n, "XYXYXY");
  want += "\n" + entry("CRUDLIST", 1, "ARAB LIGHT");
  for (int n = 2; n <= 200; ++n) want += entry("CRUDLIST", n, "XYXYXY");
  want += "\n";
  EXPECT_EQ(std_out(), want);
  EXPECT_EQ(s.prnt.str(), padded<8>("DEBUG"));
  EXPECT_EQ(s.crindx[1], 1);
}

TEST_F(AssayIniTest, BlendEntriesResolveToTheFirstCrudeOfTheSameName) {
  IniStorage s;
  run(s,
      "CRUDE NAME 1 = Arab Light\n"
      "CRUDE NAME 2 = north   sea\n"
      "CRUDE NAME 3 = ARAB LIGHT\n",
      "CRUDE 1 IN BLEND = arab light\n"
      "CRUDE 2 IN BLEND = NORTH SEA\n"
      "CRUDE 3 IN BLEND =   Arab    Light\n"
      "CRUDE 4 IN BLEND = unknown crude\n"
      "CRUDE 6 IN BLEND = North Sea\n"
      "CRUDE 7 IN BLEND = ARAB\n");
  EXPECT_EQ(s.ierror, 0);
  const Int want[] = {1, 2, 1, 0, 4, 2, 0};
  for (std::size_t n = 0; n < 7; ++n) EXPECT_EQ(s.crindx[n], want[n]) << "entry " << n + 1;
  for (std::size_t n = 7; n < 50; ++n) EXPECT_EQ(s.crindx[n], 4) << "entry " << n + 1;
  EXPECT_EQ(s.crname[1].str(), padded<20>("north   sea"));
}

TEST_F(AssayIniTest, UnnamedEntriesResolveToNoCrudeWhenAllAreNamed) {
  std::string cfg;
  for (int m = 1; m <= 200; ++m)
    cfg += "CRUDE NAME " + std::to_string(m) + " = C" + std::to_string(m) + "\n";
  IniStorage s;
  run(s, cfg, "CRUDE 1 IN BLEND = c200\n");
  EXPECT_EQ(s.ierror, 0);
  EXPECT_EQ(s.crindx[0], 200);
  for (std::size_t n = 1; n < 50; ++n) EXPECT_EQ(s.crindx[n], 0) << n;
}

TEST_F(AssayIniTest, NothingCarriesOverToTheNextCall) {
  IniStorage s;
  run(s,
      "CRUDE NAME 1 = A\nCRUDE NAME 2 = B\nCRUDE 1 IN BLEND = B\nREPORT FORMAT = debug\n"
      "CRUDE 1 FLOW RATE = 3\nTOTAL CRUDE FLOW = 7\n");
  ASSERT_EQ(s.crindx[0], 2);
  hostsim::clear_captured();
  run(s, "TITLE = second run\n");
  EXPECT_EQ(s.crindx[0], 1);
  EXPECT_EQ(s.crflow[0], 0.0);
  EXPECT_EQ(s.blend_flow, 100.0);
  EXPECT_EQ(s.prnt.str(), padded<8>("FULL"));
  EXPECT_EQ(std_out(), "");
  // The crude names the driver holds are not cleared.
  EXPECT_EQ(s.crname[0].str(), padded<20>("A"));
}

}  // namespace
}  // namespace rtx::testing_config
