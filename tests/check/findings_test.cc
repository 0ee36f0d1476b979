// Every finding of `assay-host check`, one mistake a row over a small clean
// case: the row's edits make the mistake, and the check must give the exact
// diagnostic line (and hint) for it. The mistakes of the issue that asked
// for the check are among the rows, by their names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "check.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using hostsim::check::CheckResult;
using testsupport::read_file;
using testsupport::write_file;

const char* const kHost = R"({
 "history_unit": 7,
 "properties": ["SULFUR"],
 "components": [
  {"id": "H2O", "pseudo": false, "sg": 1.0, "mw": 18.015, "api": 10.0, "vlstd": 0.018},
  {"id": "PC200F", "pseudo": true, "sg": 0.75, "mw": 120.0, "api": 57.2, "vlstd": 0.16},
  {"id": "PC300F", "pseudo": true, "sg": 0.85, "mw": 250.0, "api": 35.0, "vlstd": 0.29}
 ],
 "blocks": [{"name": "MIXER", "outlets": ["CRUDE"]}],
 "streams": [{"name": "CRUDE", "curves": {"SULFUR": [0.1, 0.2]}}]
}
)";

// Line numbers: 3 VPCT, 4-6 its lines, 8 SPGR, 9-11, 13 MOLW, 14-16,
// 18 SULFUR, 19-20.
std::string assay(const char* title, double v1, double v2, double v3, double s2, double s3,
                  double sulfur2, double sulfur3) {
  char text[1024];
  std::snprintf(text, sizeof text,
                "%s\n\n"
                "**** PROPERTY (VPCT)\n"
                "  ** COMP H2O       %7.3f\n"
                "  ** COMP PC200F    %7.3f\n"
                "  ** COMP PC300F    %7.3f\n\n"
                "**** PROPERTY (SPGR)\n"
                "  ** COMP H2O        1.0000\n"
                "  ** COMP PC200F     %6.4f\n"
                "  ** COMP PC300F     %6.4f\n\n"
                "**** PROPERTY (MOLW)\n"
                "  ** COMP H2O        18.015\n"
                "  ** COMP PC200F    125.0\n"
                "  ** COMP PC300F    260.0\n\n"
                "**** PROPERTY (SULFUR)\n"
                "  ** COMP PC200F     %5.2f\n"
                "  ** COMP PC300F     %5.2f\n",
                title, v1, v2, v3, s2, s3, sulfur2, sulfur3);
  return text;
}

// The same crudes in the sectioned form. Lines: 2 breakdown title, 3 its
// header, 4-6 its lines, 8 physical properties, 9 header, 10-12, 14
// petroleum properties, 15 header, 16-17, 19 end.
std::string sectioned(const char* title, double v1, double v2, double v3, double s2, double s3,
                      double sulfur2, double sulfur3) {
  char text[1024];
  std::snprintf(text, sizeof text,
                " %s\n"
                " PSEUDOCOMPONENT BREAKDOWN\n"
                " COMPONENT            PERCENT\n"
                " H2O       %7.3f\n"
                " PC200F    %7.3f\n"
                " PC300F    %7.3f\n\n"
                " PSEUDOCOMPONENT PHYSICAL PROPERTIES\n"
                " COMPONENTSG          MW\n"
                " H2O      1.0000      18.015\n"
                " PC200F   %6.4f      125.0\n"
                " PC300F   %6.4f      260.0\n\n"
                " PETROLEUM PROPERTIES SUMMARY\n"
                " COMPONENT   SULFUR\n"
                " PC200F       %5.2f\n"
                " PC300F       %5.2f\n\n"
                " END OF PETROLEUM PROPERTIES SUMMARY\n",
                title, v1, v2, v3, s2, s3, sulfur2, sulfur3);
  return text;
}

const std::string kArab = assay("ARAB LIGHT", 1.0, 39.0, 60.0, 0.76, 0.87, 0.5, 2.5);
const std::string kBrent = assay("BRENT", 2.0, 48.0, 50.0, 0.74, 0.84, 0.1, 0.6);

const char* const kAssayCfg =
    "CRUDE NAME 1 = Arab Light\n"
    "CRUDE FILE 1 = arab.tbl\n"
    "CRUDE NAME 2 = Brent\n"
    "CRUDE FILE 2 = brent.tbl\n";

const char* const kBlendCfg =
    "ASSAY BLEND BLOCK = MIXER\n"
    "ASSAY BLEND COMP = VOLF\n"
    "CRUDE 1 IN BLEND = Arab Light\n"
    "CRUDE 1 FLOW RATE = 70\n"
    "CRUDE 2 IN BLEND = Brent\n"
    "CRUDE 2 FLOW RATE = 30\n"
    "TOTAL CRUDE FLOW = 100\n"
    "TOTAL CRUDE FLOW UNITS = 'KMOL/HR'\n";

// One change to a base file: `from` replaced by `to` (its first
// occurrence), the whole file when `from` is empty, the file removed when
// `to` is kRemove.
struct Edit {
  std::string file, from, to;
};
const char* const kRemove = "\x01remove";
const char* const kLinkToNothing = "\x01link to nothing";

struct Row {
  const char* name;
  std::vector<Edit> edits;
  std::string line;  // the diagnostic line, the case folder as "CASE"
  std::string hint = "";
  bool sectioned = false;  // the base case in the sectioned form (arab.prj, brent.prj)
};

const std::vector<Row>& rows() {
  static const std::vector<Row> r = {
      // ---- configuration ----
      {"keyword error named by its file and its line in that file",
       {{"blendcfg.ini", "CRUDE 2 FLOW RATE", "CRUDE 2 FLOWRATE"}},
       "CASE/blendcfg.ini:6:1: error: keyword line 'CRUDE 2 FLOWRATE' matches no keyword: the "
       "configuration fails [C001]",
       "did you mean 'CRUDE 2 FLOW RATE'?"},
      {"crude-list entry out of range",
       {{"assaycfg.ini", "CRUDE NAME 2", "CRUDE NAME 201"}},
       "CASE/assaycfg.ini:3:1: error: crude-list entry '201' is outside 1..200: the line is not "
       "taken [C002]"},
      {"blend entry out of range",
       {{"blendcfg.ini", "CRUDE 2 IN BLEND", "CRUDE 51 IN BLEND"}},
       "CASE/blendcfg.ini:5:1: error: blend entry 51 is outside 1..50: the configuration fails "
       "[C003]"},
      {"flow that is not a number",
       {{"blendcfg.ini", "RATE = 30", "RATE = thirty"}},
       "CASE/blendcfg.ini:6:21: error: flow 'thirty' is not a number: the configuration fails "
       "[C004]"},
      {"crude name too long",
       {{"assaycfg.ini", "NAME 2 = Brent", "NAME 2 = Brent Blend North Sea Crude"}},
       "CASE/assaycfg.ini:3:16: error: crude name 'Brent Blend North Sea Crude' has 27 "
       "characters, more than 20: the configuration stops here [C005]"},
      {"configuration line longer than 80 characters",
       {{"assaycfg.ini", "", std::string(kAssayCfg) + "TITLE = " + std::string(80, 'x') + "\n"}},
       "CASE/assaycfg.ini:5:81: error: line is 88 characters long, more than 80: the keyword "
       "reader skips it and the configuration fails [C006]"},
      {"crude name typo in the blend list",
       {{"blendcfg.ini", "IN BLEND = Brent", "IN BLEND = Bernt"}},
       "CASE/blendcfg.ini:5:20: error: blend entry 2 names crude 'BERNT', which is not in the "
       "crude list: the blend fails [C007]",
       "did you mean 'Brent' (crude 2 of the list)?"},
      {"crude file that does not exist",
       {{"assaycfg.ini", "brent.tbl", "brnet.tbl"}},
       "CASE/assaycfg.ini:4:16: error: assay file 'BRNET.TBL' of crude 'Brent' (blend entry 2) "
       "does not exist, is not a file or cannot be read: the blend fails [C008]",
       "did you mean 'brent.tbl'?"},
      {"crude file that is a folder",
       {{"brent.tbl", "", kRemove}, {"brent.tbl/x", "", "folder"}},
       "CASE/assaycfg.ini:4:16: error: assay file 'BRENT.TBL' of crude 'Brent' (blend entry 2) "
       "does not exist, is not a file or cannot be read: the blend fails [C008]",
       "'brent.tbl' is a folder, not a file"},
      {"crude file twice, in two cases",
       {{"brent.tbl", "", kRemove}, {"Brent.tbl", "", kBrent}, {"brent.TBL", "", kBrent}},
       "CASE/assaycfg.ini:4:16: error: assay file 'BRENT.TBL' of crude 'Brent' (blend entry 2) "
       "does not exist, is not a file or cannot be read: the blend fails [C008]",
       "'Brent.tbl' and 'brent.TBL' differ only in case, so neither is taken: keep one"},
      {"crude file that is a link to nothing",
       {{"brent.tbl", "", kRemove}, {"brent.tbl", "", kLinkToNothing}},
       "CASE/assaycfg.ini:4:16: error: assay file 'BRENT.TBL' of crude 'Brent' (blend entry 2) "
       "does not exist, is not a file or cannot be read: the blend fails [C008]",
       "'brent.tbl' is a symbolic link to nothing"},
      {"crude listed twice",
       {{"assaycfg.ini", "", std::string(kAssayCfg) + "CRUDE NAME 3 = BRENT\n"}},
       "CASE/assaycfg.ini:5:16: warning: crude 'BRENT' is listed twice (entries 2 and 3): a "
       "blend entry naming it takes entry 2 (file BRENT.TBL) [C009]"},
      {"flow units in lower case with a NONE script",
       {{"blendcfg.ini", "COMP = VOLF", "COMP = NONE\nASSAY BLEND STREAM = CRUDE"},
        {"blendcfg.ini", "'KMOL/HR'", "'kmol/hr'"}},
       "CASE/blendcfg.ini:9:26: error: flow units 'kmol/hr' are not exactly KMOL/HR: the script "
       "sets every flow to 0 [C010]",
       "write TOTAL CRUDE FLOW UNITS = 'KMOL/HR'"},
      {"flow units unquoted with a NONE script",
       {{"blendcfg.ini", "COMP = VOLF", "COMP = NONE\nASSAY BLEND STREAM = CRUDE"},
        {"blendcfg.ini", "'KMOL/HR'", "KMOL/HR"}},
       "CASE/blendcfg.ini:9:26: error: flow units 'KMOL/HR' are read as 'KMOL': an unquoted "
       "slash ends the value: the script sets every flow to 0 [C010]"},
      {"flow units unquoted with a fraction script",
       {{"blendcfg.ini", "'KMOL/HR'", "KMOL/HR"}},
       "CASE/blendcfg.ini:8:26: warning: flow units 'KMOL/HR' are read as 'KMOL': an unquoted "
       "slash ends the value: a script of basis NONE would set every flow to 0 [C011]"},
      {"no composition basis",
       {{"blendcfg.ini", "ASSAY BLEND COMP = VOLF\n", ""}},
       "CASE/blendcfg.ini: error: no ASSAY BLEND COMP line: the default basis WTPCT writes no "
       "script lines: an empty newcrude.ebs replaces the previous one [C012]"},
      {"composition basis that writes nothing",
       {{"blendcfg.ini", "COMP = VOLF", "COMP = MASS"}},
       "CASE/blendcfg.ini:2:20: error: composition basis 'MASS' writes no script lines: an "
       "empty newcrude.ebs replaces the previous one [C012]"},
      {"composition basis without its block or stream",
       {{"blendcfg.ini", "ASSAY BLEND BLOCK = MIXER\n", ""}},
       "CASE/blendcfg.ini:1:20: error: composition basis VOLF needs ASSAY BLEND BLOCK or ASSAY "
       "BLEND STREAM: an empty newcrude.ebs replaces the previous one [C013]"},
      {"block the host does not have",
       {{"blendcfg.ini", "BLOCK = MIXER", "BLOCK = MIXR"}},
       "CASE/blendcfg.ini:1:21: warning: block 'MIXR' is not in the host: no curves are updated "
       "[C014]",
       "did you mean 'MIXER'?"},
      {"no blend entry with a flow",
       {{"blendcfg.ini", "RATE = 70", "RATE = 0"}, {"blendcfg.ini", "RATE = 30", "RATE = 0"}},
       "CASE/blendcfg.ini: error: no blend entry has a flow above 0: nothing is blended [C016]"},
      {"no configuration file",
       {{"assaycfg.ini", "", kRemove}, {"blendcfg.ini", "", kRemove}},
       "CASE: warning: no configuration file (assaycfg.ini or blendcfg.ini): a run only lists "
       "the properties [C017]"},
      {"flow with a decimal comma",
       {{"blendcfg.ini", "RATE = 30", "RATE = 30,5"}},
       "CASE/blendcfg.ini:6:21: error: flow '30,5' is read as 30: a comma ends a number [C018]",
       "write the number with a decimal point: 30.5"},
      // ---- assay files ----
      {"COMP indented one column too far",
       {{"arab.tbl", "  ** COMP PC200F", "   ** COMP PC200F"}},
       "CASE/arab.tbl:5:4: error: data line is off its columns ('  ** COMP ' in columns 1-10, "
       "the id in 11-18, the value from 19): the table ends here; 1 following data line is lost "
       "with it [A001]"},
      {"tab-separated line pasted from a spreadsheet",
       {{"arab.tbl", "  ** COMP H2O         1.000", "  ** COMP\tH2O\t1.000"}},
       "CASE/arab.tbl:4:10: error: data line holds a tab: the reader counts columns and a tab is "
       "one, so the line fails the column rules; the table ends here; 2 following data lines are "
       "lost with it [A001]",
       "replace each tab with blanks so the columns line up"},
      {"tab in the component field",
       {{"arab.tbl", "  ** COMP PC200F     39.000", "  ** COMP PC200F\t39.000"}},
       "CASE/arab.tbl:5:11: error: component field 'PC200F 3' holds a tab: the reader counts "
       "columns, a tab is one; the line's values are dropped [A001]"},
      {"component id off by a column",
       {{"arab.tbl", "  ** COMP PC200F     39.000", "  ** COMP  PC200F    39.000"}},
       "CASE/arab.tbl:5:11: error: component id 'PC200F' is not at its columns (11-18): the "
       "line's values are dropped [A001]"},
      {"table header not in column 1",
       {{"arab.tbl", "**** PROPERTY (SULFUR)", " **** PROPERTY (SULFUR)"}},
       "CASE/arab.tbl:18:1: error: table header does not match '**** PROPERTY (' in columns "
       "1-15: the header and its table are skipped; 2 following data lines are lost with it "
       "[A001]"},
      {"component id misspelt",
       {{"arab.tbl", "COMP PC300F     60", "COMP PC30OF     60"}},
       "CASE/arab.tbl:6:11: error: component 'PC30OF' is not a component of the host: the line's "
       "values are dropped [A002]",
       "did you mean 'PC300F'?"},
      {"SULFUR spelt SULPHUR",
       {{"arab.tbl", "(SULFUR)", "(SULPHUR)"}},
       "CASE/arab.tbl:18:16: warning: property 'SULPHUR' is not a property of the host: its "
       "values are not read [A003]",
       "did you mean 'SULFUR'?"},
      {"SULFUR spelt SULPHUR: the crude counts as 0",
       {{"arab.tbl", "(SULFUR)", "(SULPHUR)"}},
       "CASE/arab.tbl: error: crude 'Arab Light' gives no SULFUR: the blend counts it as 0 while "
       "its 70.9% of the blend's mass stays in the average [A012]",
       "its table is spelt 'SULPHUR' (line 18); write (SULFUR)"},
      {"value that is not a number",
       {{"arab.tbl", "260.0", "n/a"}},
       "CASE/arab.tbl:16:21: error: value 'n/a' is not a number: nothing is stored for it [A004]"},
      {"comma decimals",
       {{"arab.tbl", "     0.7600", "     0,7600"}},
       "CASE/arab.tbl:10:22: error: value '0,7600' is read as 0: a comma ends a number [A005]",
       "write the number with a decimal point: 0.7600"},
      {"component given twice",
       {{"arab.tbl", "  ** COMP PC300F     60.000\n",
         "  ** COMP PC300F     60.000\n  ** COMP PC300F     50.000\n"}},
       "CASE/arab.tbl:7:22: warning: component PC300F is given twice for VPCT (also on line 6): "
       "the run keeps this value, 50 [A006]"},
      {"volume percent above 100",
       {{"arab.tbl", "  ** COMP H2O         1.000", "  ** COMP H2O       101.000"}},
       "CASE/arab.tbl:4:21: error: volume percent 101 of H2O is outside 0..100 [A007]"},
      {"volume percents summing to 90",
       {{"arab.tbl", "60.000", "50.000"}},
       "CASE/arab.tbl:4:23: warning: volume percents of crude 'Arab Light' sum to 90, not 100: "
       "each component is weighed by flow times its percent as given [A008]"},
      {"crude that gives no volume",
       {{"arab.tbl", "(VPCT)", "(VPC)"}},
       "CASE/arab.tbl: error: crude 'Arab Light' gives no volume: it contributes nothing to the "
       "blend [A009]"},
      {"SG typed as API",
       {{"arab.tbl", "     0.8700", "    13.7000"}},
       "CASE/arab.tbl:11:21: error: SG 13.7 of PC300F is outside 0.5..1.3 [A010]",
       "this looks like an API gravity; as a specific gravity it is 0.974518"},
      {"SG of 0 of a conventional component",
       {{"arab.tbl", "  ** COMP H2O        1.0000", "  ** COMP H2O        0.0000"}},
       "CASE/arab.tbl:9:22: error: SG 0 of H2O is not above 0 [A010]"},
      {"SG above 1.3 of a conventional component",
       {{"arab.tbl", "  ** COMP H2O        1.0000", "  ** COMP H2O        1.3100"}},
       "CASE/arab.tbl:9:22: error: SG 1.31 of H2O is above 1.3 [A010]"},
      {"SG just below 0.5 of a pseudocomponent",
       {{"arab.tbl", "     0.7600", "     0.4999"}},
       "CASE/arab.tbl:10:22: error: SG 0.4999 of PC200F is outside 0.5..1.3 [A010]"},
      {"SG of 0.5 of a pseudocomponent, the end of its range",
       {{"arab.tbl", "     0.7600", "     0.5000"}},
       "check: no problems found"},
      {"MW of 0",
       {{"arab.tbl", "260.0", "0.0"}},
       "CASE/arab.tbl:16:21: error: MW 0 of PC300F is not above 0 [A011]"},
      {"SULFUR table left out of one crude",
       {{"brent.tbl",
         "**** PROPERTY (SULFUR)\n  ** COMP PC200F      0.10\n  ** COMP PC300F      0.60\n", ""}},
       "CASE/brent.tbl: error: crude 'Brent' gives no SULFUR: the blend counts it as 0 while its "
       "29.1% of the blend's mass stays in the average [A012]",
       "add a (SULFUR) table to the assay"},
      {"SPGR left out of one crude",
       {{"brent.tbl", "(SPGR)", "(XSPGR)"}},
       "CASE/brent.tbl: warning: crude 'Brent' gives no SPGR table: the host's SG is used for "
       "every component [A013]"},
      {"MOLW left out of one crude",
       {{"brent.tbl",
         "**** PROPERTY (MOLW)\n  ** COMP H2O        18.015\n  ** COMP PC200F    125.0\n  ** COMP "
         "PC300F    260.0\n\n",
         ""}},
       "CASE/brent.tbl: warning: crude 'Brent' gives no MOLW table: the host's MW is used for "
       "every component [A014]"},
      {"pseudocomponent no crude gives volume",
       {{"host.json",
         R"({"id": "PC300F", "pseudo": true, "sg": 0.85, "mw": 250.0, "api": 35.0, "vlstd": 0.29})",
         R"({"id": "PC300F", "pseudo": true, "sg": 0.85, "mw": 250.0, "api": 35.0, "vlstd": 0.29},
  {"id": "PC400F", "pseudo": true, "sg": 0.9, "mw": 400.0, "api": 25.7, "vlstd": 0.44})"},
        {"host.json", "[0.1, 0.2]", "[0.1, 0.2, 0.3]"}},
       "CASE/host.json:8:10: warning: pseudocomponent PC400F gets volume from no crude of the "
       "blend: its curves keep their old values [A015]"},
      {"line holding a NUL",
       {{"arab.tbl", "  ** COMP PC200F     39.000",
         std::string("  ** COMP PC200F   \0 39.000", 27)}},
       "CASE/arab.tbl:5:1: error: line holds a NUL byte and cannot be read (inside a table it ends "
       "the table) [A016]"},
      {"host property no crude gives",
       {{"arab.tbl", "(SULFUR)", "(NICKEL)"}, {"brent.tbl", "(SULFUR)", "(NICKEL)"}},
       "CASE/host.json:3:17: error: no crude of the blend gives host property 'SULFUR': the "
       "blend fails [A017]"},
      {"table header directly after a table",
       {{"arab.tbl", "260.0\n\n", "260.0\n"}},
       "CASE/arab.tbl:17:1: error: table header directly after the last line of a table: the "
       "reader takes it as the end of that table and skips this table; 2 following data lines "
       "are lost with it [A018]"},
      // ---- the sectioned form ----
      {"sectioned: data line indented past column 10",
       {{"arab.prj", " PC200F     39.000", "            PC200F 39.000"}},
       "CASE/arab.prj:5:13: error: data line is off its columns (the id in columns 2-9, nothing "
       "in column 1): the block ends here; 1 following data line is lost with it [A001]",
       "start the id in column 2",
       true},
      {"sectioned: column for a property the host does not have",
       {{"arab.prj", "COMPONENT   SULFUR", "COMPONENT   SULPHUR"}},
       "CASE/arab.prj:15:14: warning: property 'SULPHUR' is not a property of the host: its "
       "values are not read [A003]",
       "did you mean 'SULFUR'?",
       true},
      {"sectioned: section title misspelt",
       {{"arab.prj", "BREAKDOWN", "BREAKDWN"}},
       "CASE/arab.prj:4:2: error: data line outside any block the reader reads (a section given "
       "twice, or its header or title not found): it is not read; 7 following data lines are "
       "lost with it [A001]",
       "give each section once, in order, with its title and header",
       true},
      {"sectioned: component id misspelt",
       {{"arab.prj", " PC300F    ", " PC30OF    "}},
       "CASE/arab.prj:6:2: error: component 'PC30OF' is not a component of the host: the line's "
       "values are dropped [A002]",
       "did you mean 'PC300F'?",
       true},
      // ---- host ----
      {"pseudocomponents before a conventional component",
       {{"host.json",
         R"(  {"id": "H2O", "pseudo": false, "sg": 1.0, "mw": 18.015, "api": 10.0, "vlstd": 0.018},
)",
         ""},
        {"host.json", R"("vlstd": 0.29})",
         R"("vlstd": 0.29},
  {"id": "H2O", "pseudo": false, "sg": 1.0, "mw": 18.015, "api": 10.0, "vlstd": 0.018})"}},
       "CASE/host.json:7:10: error: conventional component 'H2O' comes after a pseudocomponent: "
       "the update writes the blended pseudocomponent values into components 2..3, over 'H2O' "
       "[H001]"},
  };
  return r;
}

class Findings : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::make_temp_dir("check"); }
  void TearDown() override { fs::remove_all(dir_); }

  // The base case with the row's edits; the text output of the check.
  std::string check(const std::vector<Edit>& edits, bool in_sections = false) {
    const std::string dir = write_case(edits, in_sections);
    const CheckResult r = hostsim::check::check_case(dir);
    EXPECT_TRUE(r.loaded) << r.error;
    return shown(hostsim::check::format_text(r));
  }

  // The text with the case folder as "CASE".
  std::string shown(std::string out) const {
    const std::string dir = dir_ + "/case";
    for (std::size_t at; (at = out.find(dir)) != std::string::npos;)
      out.replace(at, dir.size(), "CASE");
    return out;
  }

  // The base case with the row's edits, written into a fresh folder.
  std::string write_case(const std::vector<Edit>& edits, bool in_sections = false) {
    const std::string dir = dir_ + "/case";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::pair<std::string, std::string>> base = {{"host.json", kHost},
                                                             {"arab.tbl", kArab},
                                                             {"brent.tbl", kBrent},
                                                             {"assaycfg.ini", kAssayCfg},
                                                             {"blendcfg.ini", kBlendCfg}};
    if (in_sections) {
      std::string cfg = "ASSAY DATA FORMAT = PRJ\n" + std::string(kAssayCfg);
      for (const char* name : {"arab", "brent"}) {
        const std::string from = std::string(name) + ".tbl";
        cfg.replace(cfg.find(from), from.size(), std::string(name) + ".prj");
      }
      base = {{"host.json", kHost},
              {"arab.prj", sectioned("ARAB LIGHT", 1.0, 39.0, 60.0, 0.76, 0.87, 0.5, 2.5)},
              {"brent.prj", sectioned("BRENT", 2.0, 48.0, 50.0, 0.74, 0.84, 0.1, 0.6)},
              {"assaycfg.ini", cfg},
              {"blendcfg.ini", kBlendCfg}};
    }
    for (const auto& [name, text] : base) write_file(dir + "/" + name, text);
    for (const Edit& e : edits) {
      const std::string path = dir + "/" + e.file;
      if (e.to == kRemove) {
        fs::remove(path);
        continue;
      }
      if (e.to == kLinkToNothing) {
        fs::create_symlink(dir + "/nothing-here", path);
        continue;
      }
      fs::create_directories(fs::path(path).parent_path());
      std::string text = e.from.empty() ? e.to : read_file(path);
      if (!e.from.empty()) {
        const std::size_t at = text.find(e.from);
        EXPECT_NE(at, std::string::npos) << e.file << ": " << e.from;
        if (at != std::string::npos) text.replace(at, e.from.size(), e.to);
      }
      write_file(path, text);
    }
    return dir;
  }

  std::string dir_;
};

TEST_F(Findings, TheBaseCaseIsClean) {
  EXPECT_EQ(check({}), "check: no problems found\n");
  EXPECT_EQ(check({}, true), "check: no problems found\n");
}

TEST_F(Findings, EachMistakeGivesItsDiagnosticLine) {
  for (const Row& row : rows()) {
    const std::string out = check(row.edits, row.sectioned);
    const std::vector<std::string> lines = testsupport::split_lines(out);
    const auto at = std::find(lines.begin(), lines.end(), row.line);
    EXPECT_NE(at, lines.end()) << row.name << "\nwant: " << row.line << "\ngot:\n" << out;
    if (at == lines.end() || row.hint.empty()) continue;
    EXPECT_TRUE(at + 1 != lines.end() && *(at + 1) == "    hint: " + row.hint)
        << row.name << "\nwant hint: " << row.hint << "\ngot:\n"
        << out;
  }
}

// The mistakes a new user makes with a case of their own, each as the user
// meets it: what `assay-host check` says (its status, the finding's line and
// the hint's text, exact), and what `assay-host run` then does (its status
// and the line on standard error). Every run stops at the check, except
// where the mistake is harmless; `no_check_rc` is the status of the run
// without the check, where the module alone misreads the case.
struct Mistake {
  const char* name;
  std::vector<Edit> edits;
  int check_rc;
  std::string line;  // the finding, the case folder as "CASE"
  std::string hint;  // exact; empty: the finding has none
  int run_rc;
  std::string run_err;  // the start of the run's standard error
  int no_check_rc = 0;
  bool sectioned = false;
};

const std::string kStopped = "assay-host: run: not started, nothing was called: the check found ";
const char* const kBom = "\xEF\xBB\xBF";

std::vector<Mistake> mistakes() {
  return {
      {"a negative flow",
       {{"blendcfg.ini", "RATE = 30", "RATE = -30"}},
       1,
       "CASE/blendcfg.ini:6:21: error: flow -30 of blend entry 2 is below 0: the entry leaves "
       "the blend without a word [C023]",
       "give the entry a flow above 0 (0 leaves it out)",
       1,
       kStopped + "1 error "},
      {"a flow written 4 000",
       {{"blendcfg.ini", "RATE = 70", "RATE = 4 000"}},
       1,
       "CASE/blendcfg.ini:4:23: error: flow '4 000' is read as 4: the reader takes '4' and "
       "passes over '000' [C024]",
       "write the number without blanks: 4000",
       1,
       kStopped + "1 error "},
      {"a flow with its unit",
       {{"blendcfg.ini", "RATE = 30", "RATE = 15 bbl/d"}},
       1,
       "CASE/blendcfg.ini:6:24: error: flow '15 bbl/d' is read as 15: the reader takes '15' and "
       "passes over 'bbl/d' [C024]",
       "write the number alone (a flow has no unit here: only the ratio of the entries' flows "
       "counts)",
       1,
       kStopped + "1 error "},
      {"a flow with a thousands separator",
       {{"blendcfg.ini", "RATE = 70", "RATE = 4,000"}},
       1,
       "CASE/blendcfg.ini:4:21: error: flow '4,000' is read as 4: a comma ends a number [C018]",
       "write the number without separators: 4000 (if the comma is a decimal one, a point in its "
       "place)",
       1,
       kStopped + "1 error "},
      {"a blend entry number used twice",
       {{"blendcfg.ini", "CRUDE 2 IN BLEND = Brent\nCRUDE 2 FLOW",
         "CRUDE 1 IN BLEND = Brent\nCRUDE 1 FLOW"}},
       1,
       "CASE/blendcfg.ini:5:20: error: blend entry 1 is named a second time (first on line 3): "
       "'BRENT' replaces 'ARAB LIGHT', which leaves the blend [C025]",
       "give each crude of the blend its own entry number",
       1,
       kStopped + "2 errors "},
      {"volume percents given as fractions",
       {{"arab.tbl", "", assay("ARAB LIGHT", 0.01, 0.39, 0.60, 0.76, 0.87, 0.5, 2.5)}},
       1,
       "CASE/arab.tbl:4:23: error: volume percents of crude 'Arab Light' sum to 1: fractions, "
       "not percents, so the crude weighs a hundredth of its flow beside crudes given in percent "
       "[A019]",
       "give the volume percents (each fraction times 100)",
       1,
       kStopped + "1 error "},
      {"an assay line one column late",
       {{"arab.tbl", "  ** COMP PC200F", "   ** COMP PC200F"}},
       1,
       "CASE/arab.tbl:5:4: error: data line is off its columns ('  ** COMP ' in columns 1-10, "
       "the id in 11-18, the value from 19): the table ends here; 1 following data line is lost "
       "with it [A001]",
       "start '** COMP' in column 3",
       1,
       kStopped + "2 errors "},
      {"one blank between the id and the value",
       {{"arab.tbl", "  ** COMP PC200F     39.000", "  ** COMP PC200F 39.000"}},
       1,
       "CASE/arab.tbl:5:18: error: the value after component id 'PC200F' starts in column 18, "
       "inside the id's field (columns 11-18): the line's values are dropped [A001]",
       "the value must start at column 19: put 2 or more blanks after the id",
       1,
       kStopped + "1 error "},
      {"an SG given as an API gravity",
       {{"arab.tbl", "     0.8700", "    31.1000"}},
       1,
       "CASE/arab.tbl:11:21: error: SG 31.1 of PC300F is outside 0.5..1.3 [A010]",
       "this looks like an API gravity; as a specific gravity it is 0.870234",
       1,
       kStopped + "1 error ",
       0},
      {"ASSAY DATA FORMAT = PRJ forgotten",
       {{"assaycfg.ini", "ASSAY DATA FORMAT = PRJ\n", ""}},
       1,
       "CASE/arab.prj: error: crude 'Arab Light' gives no volume: it contributes nothing to the "
       "blend [A009]",
       "the file is in the sectioned form: add 'ASSAY DATA FORMAT = PRJ' to the configuration",
       1,
       kStopped,
       0,
       true},
      {"a byte order mark before an assay's first header",
       {{"arab.tbl", "ARAB LIGHT\n\n", kBom}},
       0,
       "CASE/arab.tbl:1:1: note: file begins with a UTF-8 byte order mark: the assay reader "
       "takes it as no text [A020]",
       "",
       0,
       ""},
      {"a byte order mark in blendcfg.ini",
       {{"blendcfg.ini", "ASSAY BLEND BLOCK", std::string(kBom) + "ASSAY BLEND BLOCK"}},
       0,
       "CASE/blendcfg.ini:1:1: note: file begins with a UTF-8 byte order mark: the keyword "
       "reader takes it as no text [C027]",
       "",
       0,
       ""},
      {"a flow of 1e307",
       {{"blendcfg.ini", "RATE = 30", "RATE = 1e307"}},
       1,
       "CASE/blendcfg.ini:6:21: error: flow 1e+307 of blend entry 2 is above 1e+200: the "
       "blend's sums (flow times volume percent, SG and their totals) overflow [C026]",
       "give flows of a usual size, e.g. shares of 100: only their ratio counts",
       1,
       kStopped,
       7},
      {"a blending rule naming the property in full",
       {{"host.json", R"("properties": ["SULFUR"])", R"("properties": ["SULFUR", "VISC"])"},
        {"blendcfg.ini", "", std::string(kBlendCfg) + "BLEND INDEX = VISCOSITY REFUTAS\n"}},
       1,
       "CASE/blendcfg.ini:9:15: error: blending rule for 'VISCOSITY', which is not a host "
       "petroleum property: the configuration fails [C021]",
       "write 'VISC'",
       1,
       kStopped,
       3},
      {"the README's blending-rule lines with their comments",
       {{"host.json", R"("properties": ["SULFUR"])", R"("properties": ["SULFUR", "VISC", "POUR"])"},
        {"arab.tbl", "",
         kArab + "\n**** PROPERTY (VISC)\n  ** COMP PC200F      1.20\n"
                 "  ** COMP PC300F     30.00\n\n**** PROPERTY (POUR)\n"
                 "  ** COMP PC200F    -40.00\n  ** COMP PC300F     10.00\n"},
        {"brent.tbl", "",
         kBrent + "\n**** PROPERTY (VISC)\n  ** COMP PC200F      1.00\n"
                  "  ** COMP PC300F     20.00\n\n**** PROPERTY (POUR)\n"
                  "  ** COMP PC200F    -45.00\n  ** COMP PC300F      5.00\n"},
        {"blendcfg.ini", "",
         std::string(kBlendCfg) +
             "BLEND INDEX = VISC REFUTAS     ! viscosity by the Refutas index, on mass\n"
             "BLEND BASIS = POUR VOLUME      ! pour point by its index, on volume\n"
             "BLEND INDEX = POUR POUR\n"
             "BLEND BASIS = SULFUR MASS      ! the default, written out\n"}},
       0,
       "check: no problems found",
       "",
       0,
       ""},
  };
}

TEST_F(Findings, UsersMistakesAreFoundAndTheRunStopsBeforeItMisreadsThem) {
  for (const Mistake& m : mistakes()) {
    SCOPED_TRACE(m.name);
    const std::string dir = write_case(m.edits, m.sectioned);
    const testsupport::HostRun checked = testsupport::run_host({"check", dir});
    EXPECT_EQ(checked.rc, m.check_rc) << checked.out;
    const std::string out = shown(checked.out);
    const std::vector<std::string> lines = testsupport::split_lines(out);
    const auto at = std::find(lines.begin(), lines.end(), m.line);
    EXPECT_NE(at, lines.end()) << "want: " << m.line << "\ngot:\n" << out;
    if (at == lines.end()) continue;
    const bool hinted = at + 1 != lines.end() && (at + 1)->starts_with("    hint: ");
    EXPECT_EQ(hinted ? (at + 1)->substr(10) : "", m.hint) << out;

    const testsupport::HostRun run = testsupport::run_host({"run", dir});
    EXPECT_EQ(run.rc, m.run_rc) << run.out << run.err;
    EXPECT_EQ(run.err.rfind(m.run_err, 0), 0u) << run.err;
    if (m.run_rc == 0) {
      EXPECT_EQ(run.err, "");
      EXPECT_NE(run.out.find("outcome: completed\n"), std::string::npos) << run.out;
      continue;
    }
    EXPECT_FALSE(fs::exists(dir + "/host.after.json")) << "the check stops the run before any call";
    if (m.no_check_rc == 0) continue;
    const testsupport::HostRun unchecked = testsupport::run_host({"run", "--no-check", dir});
    EXPECT_EQ(unchecked.rc, m.no_check_rc) << unchecked.err;
    const std::string after = read_file(dir + "/host.after.json");
    EXPECT_EQ(after.find("nan"), std::string::npos) << after;
    EXPECT_EQ(after.find("inf"), std::string::npos) << after;
  }
}

// Repeated findings of one code in one file are folded past the first
// three into one line with their count and first places; --all lists each.
// The tally counts every finding either way.
TEST_F(Findings, RepeatedFindingsAreFoldedIntoOneLine) {
  std::string commas = kArab;
  std::replace(commas.begin(), commas.end(), '.', ',');
  const std::string dir = write_case({{"arab.tbl", "", commas}});
  const testsupport::HostRun folded = testsupport::run_host({"check", dir});
  const testsupport::HostRun all = testsupport::run_host({"check", dir, "--all"});
  auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(folded.rc, 1);
  EXPECT_EQ(count(all.out, "a comma ends a number [A005]"), 11u) << all.out;
  EXPECT_EQ(count(folded.out, "a comma ends a number [A005]"), 3u) << folded.out;
  EXPECT_NE(shown(folded.out)
                .find("CASE/arab.tbl: error: 8 more findings [A005] like those above, "
                      "at 9:22, 10:22, 11:22, 14:22, 15:21, ... (--all lists each)\n"),
            std::string::npos)
      << folded.out;
  EXPECT_EQ(count(folded.out, "[A010]"), 2u) << "a code's few findings are not folded";
  const std::string tally = "check: 13 errors, 0 warnings\n";
  EXPECT_TRUE(folded.out.ends_with(tally)) << folded.out;
  EXPECT_TRUE(all.out.ends_with(tally)) << all.out;
}

// A byte order mark changes nothing the readers read: the run of a case
// whose files begin with one writes what the run of the case without does.
TEST_F(Findings, ByteOrderMarksChangeNoOutput) {
  std::map<std::string, std::string> plain, marked;
  for (auto* files : {&plain, &marked}) {
    std::vector<Edit> edits;
    if (files == &marked) {
      for (const char* name : {"arab.tbl", "brent.tbl", "assaycfg.ini", "blendcfg.ini"}) {
        edits.push_back({name, "", std::string(kBom) + read_file(write_case({}) + "/" + name)});
      }
    }
    const std::string dir = write_case(edits);
    ASSERT_EQ(testsupport::run_host({"run", "--no-check", dir}).rc, 0);
    for (const char* name : {"newcrude.ebs", "update_blend.rpt", "host.after.json", "history.log",
                             "unit6.log", "unit95.log"})
      (*files)[name] = read_file(dir + "/" + name);
  }
  EXPECT_EQ(marked, plain);
}

}  // namespace
