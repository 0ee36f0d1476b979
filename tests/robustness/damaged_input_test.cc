// Damaged input files run through `assay-host run`: each case builds a case
// folder, runs the runner on it as a child process and checks the exact
// messages the module wrote, that the runner finished normally and that
// host.after.json loads again.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "assay_host_run.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::write_file;

// What one log file (or output file) of the run must hold: the whole file,
// or a stretch of it (history records begin with their own line feed).
struct Expect {
  std::string file;
  std::string text;
  bool whole = true;
};

struct DamagedCase {
  std::string name;
  std::map<std::string, std::string> files;  // replaces or adds to the base case
  std::vector<std::string> dirs;             // folders made where files were
  std::vector<std::string> removed;          // base files left out
  std::vector<Expect> expect;
  std::vector<std::string> absent;           // files the run must not write
  std::vector<std::string> fifos;            // named pipes made where files were
  int status = 0;                            // the runner's exit status
  std::map<std::string, std::string> links;  // symbolic links: name -> target
  std::vector<std::string> locked;           // files made unreadable (mode 000)
  std::vector<std::string> env;              // the runner's extra environment
  std::vector<std::string> regular;          // must be regular files after the run
  std::vector<std::string> read_only;        // files made read-only (mode 444)

  DamagedCase(std::string n, std::map<std::string, std::string> f, std::vector<std::string> d,
              std::vector<std::string> r, std::vector<Expect> e, std::vector<std::string> a = {},
              std::vector<std::string> p = {})
      : name(std::move(n)),
        files(std::move(f)),
        dirs(std::move(d)),
        removed(std::move(r)),
        expect(std::move(e)),
        absent(std::move(a)),
        fifos(std::move(p)) {}
};

// The case with the runner's exit status it must give.
DamagedCase exits(int status, DamagedCase c) {
  c.status = status;
  return c;
}

// Two components, one petroleum property, a block whose outlet has curves.
const char* kHostJson = R"({
 "history_unit": 7,
 "properties": ["SULFUR"],
 "components": [
  {"id": "H2O", "pseudo": false, "sg": 1.0, "mw": 18.015, "api": 10.0, "vlstd": 0.018},
  {"id": "PC135F", "pseudo": true, "sg": 0.7, "mw": 100.0, "api": 70.64, "vlstd": 0.1432}
 ],
 "blocks": [{"name": "MIXER", "outlets": ["CRUDE"]}],
 "streams": [{"name": "CRUDE", "curves": {"SULFUR": [0.1]}}, {"name": "FEED"}]
}
)";

const char* kAssayCfg =
    "ASSAY BLEND BLOCK = MIXER\n"
    "CRUDE NAME 1 = ARAB\n"
    "CRUDE FILE 1 = arab.tbl\n";

const char* kBlendCfg =
    "CRUDE 1 IN BLEND = ARAB\n"
    "CRUDE 1 FLOW RATE = 1\n";

std::string table_assay(const std::string& vpct, const std::string& spgr,
                        const std::string& molw = "  ** COMP PC135F    200.0\n") {
  return "CRUDE ASSAY, PROPERTY TABLES\n\n**** PROPERTY (VPCT)\n" + vpct +
         "\n**** PROPERTY (SPGR)\n" + spgr + "\n**** PROPERTY (MOLW)\n" + molw +
         "\n**** PROPERTY (SULFUR)\n  ** COMP PC135F    5.0\n";
}

// A sectioned assay of PC135F; the data lines of sections 1 and 2 are
// given, each starting in column 1 with the name in columns 2-9.
std::string sectioned_assay(const std::string& breakdown, const std::string& physical) {
  return " PSEUDOCOMPONENT BREAKDOWN\n COMPONENT             PERCENT\n" + breakdown +
         "\n PSEUDOCOMPONENT PHYSICAL PROPERTIES\n COMPONENTSG          MW\n" + physical +
         "\n PETROLEUM PROPERTIES SUMMARY\n COMPONENT   SULFUR\n PC135F      5.0\n\n"
         " END OF PETROLEUM PROPERTIES SUMMARY\n";
}
const std::string kSectionedCfg = std::string(kAssayCfg) + "ASSAY DATA FORMAT = PRJ\n";

const std::string kVpct = "  ** COMP PC135F    10.0\n";
const std::string kSpgr = "  ** COMP PC135F    0.8\n";

std::map<std::string, std::string> base_files() {
  return {{"host.json", kHostJson},
          {"assaycfg.ini", kAssayCfg},
          {"blendcfg.ini", kBlendCfg},
          {"arab.tbl", table_assay(kVpct, kSpgr)}};
}

// One record of the run history: a line feed and the text padded to 132.
std::string history_record(const std::string& text) {
  return "\n" + text + std::string(132 - text.size(), ' ');
}

const std::string kRule = "  " + std::string(76, '=');
const std::string kHistoryHead =
    history_record(kRule) +
    history_record(
        "     Index  Blend Vol   Sum VPct       SPGR     API      Crude Name            ") +
    history_record(kRule);
const std::string kHistoryFoot = history_record(kRule) + history_record(" ");

// The history row of entry 1 (flow 1, crude ARAB) with the given sums.
std::string arab_row(const std::string& sums_sg_api) {
  return history_record("       1       1.000" + sums_sg_api + "          ARAB");
}
// SG read from the assay (0.8), SG left at the plex value (0.7), nothing read.
const std::string kRowRead = arab_row("    10.00000     0.80000   45.38");
const std::string kRowPlexSg = arab_row("    10.00000     0.70000   70.64");
const std::string kRowNothing = arab_row("     0.00000     0.00000Infinity");

std::string config_failure(int ierror) {
  return "  ********************************\n"
         "  Error returned from RTX_ASSAYINI\n"
         "       IERROR =  " +
         std::to_string(ierror) +
         "\n"
         "         INFO =  -1\n"
         "  ********************************\n"
         "\n";
}

std::string invalid_number_box(int line, const std::string& value) {
  std::string number = std::to_string(line);
  return "\n"
         "     +---------------------- ERROR ---------------------+\n"
         "\n"
         "       Reading \"ASSAYRTI\" configuration file.\n"
         "\n"
         "       Invalid number on line " +
         std::string(6 - number.size(), ' ') + number +
         "\n"
         "       Expected a finite number in \"" +
         value +
         "\"\n"
         "\n"
         "     +--------------------------------------------------+\n";
}

std::string keyword_skip(int line, const std::string& why) {
  return "  Keyword reader: line " + std::to_string(line) + why + "\n";
}
const std::string kTooLong = " is longer than 80 characters; it is skipped.";
const std::string kControl = " holds a control character; it is skipped.";

const std::string kArabNotFound =
    "  ***********************************\n"
    "  RTX_ASSAYRTI:  Assay file not found\n"
    "\n"
    "     >>>ARAB.TBL                                <<<\n"
    "  ***********************************\n"
    "\n";
const std::string kBlendFailure =
    "  ************************************\n"
    "  RTX_ASSAYRTI: Error blending assays.\n"
    "         INFO =  -1\n"
    "  ************************************\n"
    "\n";
const std::string kNotFoundComponent = "  >>> >>> >>> COMPONENT NOT FOUND in RTX_compindx\n";

std::string with_crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Bytes of every value but LF and NUL, lines of 100 to 199 bytes, each beginning
// with a letter so that none is a comment: every line is too long for the
// keyword reader whatever else it holds.
std::string random_long_lines(unsigned seed, int lines) {
  std::mt19937 rng(seed);
  std::string out;
  for (int l = 0; l < lines; ++l) {
    out += static_cast<char>('A' + rng() % 26);
    int n = 99 + static_cast<int>(rng() % 100);
    for (int i = 0; i < n; ++i) {
      char c = static_cast<char>(rng() % 256);
      out += c == '\n' || c == '\0' ? 'x' : c;
    }
    out += '\n';
  }
  return out;
}

std::string random_bytes(unsigned seed, std::size_t n) {
  std::mt19937 rng(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(rng() % 256);
  return out;
}

std::vector<DamagedCase> damaged_cases() {
  std::vector<DamagedCase> cases;

  // Empty files.
  cases.push_back({"EmptyConfig",
                   {{"assaycfg.ini", ""}},
                   {},
                   {"blendcfg.ini"},
                   {{"unit6.log", ""}, {"history.log", kHistoryHead + kHistoryFoot, false}}});
  cases.push_back({"EmptyAssayFile",
                   {{"arab.tbl", ""}},
                   {},
                   {},
                   {{"unit6.log", ""},
                    {"unit95.log", ""},
                    {"history.log", kHistoryHead + kRowNothing + kHistoryFoot, false}}});

  // The last line of each file without its LF is read all the same.
  cases.push_back({"NoFinalLineFeed",
                   {{"blendcfg.ini", "CRUDE 1 IN BLEND = ARAB\nCRUDE 1 FLOW RATE = 1"},
                    {"arab.tbl", "**** PROPERTY (VPCT)\n" + kVpct +
                                     "\n**** PROPERTY (MOLW)\n  ** COMP PC135F    200.0\n"
                                     "\n**** PROPERTY (SULFUR)\n  ** COMP PC135F    5.0\n"
                                     "\n**** PROPERTY (SPGR)\n  ** COMP PC135F    0.8"}},
                   {},
                   {},
                   {{"unit6.log", ""}, {"history.log", kHistoryHead + kRowRead, false}}});

  // NUL bytes: a configuration line holding one is skipped with the
  // keyword reader's message (and counts as an error); an assay line
  // holding one cannot be read and ends its table.
  cases.push_back(
      exits(3, {"NulInConfigLine",
                {{"assaycfg.ini", std::string("ASSAY BLEND BLOCK = MIXER\nCRUDE NAME 1 = AR") +
                                      '\0' + "AB\nCRUDE FILE 1 = arab.tbl\n"}},
                {},
                {},
                {{"unit6.log", keyword_skip(2, kControl) + config_failure(1)}},
                {"newcrude.ebs"}}));
  cases.push_back({"NulInAssayLine",
                   {{"arab.tbl", table_assay(kVpct, std::string("  ** COMP PC135F") + '\0' +
                                                        "   0.8\n  ** COMP PC135F    0.9\n")}},
                   {},
                   {},
                   {{"unit6.log", ""}, {"history.log", kHistoryHead + kRowPlexSg, false}}});

  // CR LF line ends read as LF.
  cases.push_back({"CrLfLineEnds",
                   {{"assaycfg.ini", with_crlf(kAssayCfg)},
                    {"blendcfg.ini", with_crlf(kBlendCfg)},
                    {"arab.tbl", with_crlf(table_assay(kVpct, kSpgr))}},
                   {},
                   {},
                   {{"unit6.log", ""},
                    {"unit95.log", ""},
                    {"history.log", kHistoryHead + kRowRead + kHistoryFoot, false}}});

  // Tabs: blanks to the keyword reader and to free-form number reading,
  // characters to the assay readers' column tests (a tab in the name field
  // gives a name the run does not hold).
  cases.push_back(
      {"Tabs",
       {{"assaycfg.ini",
         "ASSAY\tBLEND BLOCK\t=\tMIXER\nCRUDE\tNAME\t1 = ARAB\n\t\nCRUDE FILE 1 =\tarab.tbl\n"},
        {"blendcfg.ini", "CRUDE 1 IN BLEND = ARAB\t\nCRUDE 1 FLOW RATE =\t1\t\n"},
        {"arab.tbl", table_assay("  ** COMP PC135F  \t10.0\n",
                                 "  ** COMP PC135F\t   0.9\n  ** COMP PC135F    0.8\n")}},
       {},
       {},
       {{"unit6.log", ""},
        {"unit95.log", kNotFoundComponent},
        {"history.log", kHistoryHead + kRowRead, false}}});

  // In a sectioned file a line holding only a tab is not blank: it does not
  // end the block, and its name is not found.
  cases.push_back({"TabsSectioned",
                   {{"assaycfg.ini", kSectionedCfg},
                    {"arab.tbl", sectioned_assay(" PC135F     \t10.0\n\t\n",
                                                 " PC135F   0.8\t        200.0\n")}},
                   {},
                   {},
                   {{"unit6.log", ""},
                    {"unit95.log", kNotFoundComponent},
                    {"history.log", kHistoryHead + kRowRead, false}}});

  // Lines of 10,000 characters: a comment that long is still a comment; a
  // keyword line that long is skipped with the keyword reader's message; an
  // assay line is cut after column 80 (the value there reads as 0.8).
  cases.push_back(
      exits(3, {"LongLines",
                {{"assaycfg.ini", "!" + std::string(9999, 'c') + "\nASSAY BLEND BLOCK = MIXER" +
                                      std::string(9975, ' ') + "X\n" + kAssayCfg}},
                {},
                {},
                {{"unit6.log", keyword_skip(2, kTooLong) + config_failure(1)}},
                {"newcrude.ebs"}}));
  cases.push_back(
      {"LongAssayLine",
       {{"arab.tbl", table_assay(kVpct, "  ** COMP PC135F" + std::string(61, ' ') + "0.8" +
                                            std::string(9920, '5') + "\n")}},
       {},
       {},
       {{"unit6.log", ""}, {"history.log", kHistoryHead + kRowRead + kHistoryFoot, false}}});

  // Random binary.
  cases.push_back(exits(3, {"RandomBinaryConfig",
                            {{"assaycfg.ini", random_long_lines(7, 3)}},
                            {},
                            {"blendcfg.ini"},
                            {{"unit6.log", keyword_skip(1, kTooLong) + keyword_skip(2, kTooLong) +
                                               keyword_skip(3, kTooLong) + config_failure(3)}},
                            {"newcrude.ebs"}}));
  cases.push_back({"RandomBinaryTableAssay",
                   {{"arab.tbl", random_bytes(11, 8192)}},
                   {},
                   {},
                   {{"unit6.log", ""},
                    {"unit95.log", ""},
                    {"history.log", kHistoryHead + kRowNothing + kHistoryFoot, false}}});
  cases.push_back({"RandomBinarySectionedAssay",
                   {{"assaycfg.ini", kSectionedCfg}, {"arab.tbl", random_bytes(13, 8192)}},
                   {},
                   {},
                   {{"unit6.log", ""},
                    {"unit95.log", ""},
                    {"history.log", kHistoryHead + kRowNothing + kHistoryFoot, false}}});

  // A folder where a file should be does not exist: as an assay file it
  // gives the not-found block (and the blend failure, as the reader failed
  // last); as "assaycfg.ini" it is as if missing.
  cases.push_back(exits(4, {"FolderAsAssayFile",
                            {},
                            {"arab.tbl"},
                            {"arab.tbl"},
                            {{"unit6.log", kArabNotFound + kBlendFailure},
                             {"listing.log", kArabNotFound, false},
                             {"history.log", kHistoryHead + kRowNothing + kHistoryFoot, false}},
                            {"newcrude.ebs"}}));
  cases.push_back({"FolderAsConfigFile",
                   {{"blendcfg.ini", std::string(kAssayCfg) + kBlendCfg}},
                   {"assaycfg.ini"},
                   {"assaycfg.ini"},
                   {{"unit6.log", ""}, {"history.log", kHistoryHead + kRowRead, false}}});

  // Two files whose names differ only in case: the upper-cased name of the
  // configuration matches both, so neither is taken.
  cases.push_back(exits(4, {"AssayNameMatchesTwoFiles",
                            {{"Arab.tbl", table_assay(kVpct, kSpgr)}},
                            {},
                            {},
                            {{"unit6.log", kArabNotFound + kBlendFailure}},
                            {"newcrude.ebs"}}));

  // A named pipe is no regular file either: reading it could wait forever,
  // so it does not exist for the run.
  cases.push_back(exits(4, {"FifoAsAssayFile",
                            {},
                            {},
                            {"arab.tbl"},
                            {{"unit6.log", kArabNotFound + kBlendFailure}},
                            {"newcrude.ebs"},
                            {"arab.tbl"}}));
  cases.push_back({"FifoAsConfigFile",
                   {{"blendcfg.ini", std::string(kAssayCfg) + kBlendCfg}},
                   {},
                   {"assaycfg.ini"},
                   {{"unit6.log", ""}, {"history.log", kHistoryHead + kRowRead, false}},
                   {},
                   {"assaycfg.ini"}});

  // A flow at the top of the range: the sums overflow, the blend gives
  // infinite and undefined values, the row shows the flow as asterisks, the
  // script is not written (its sums are not positive numbers). The runner
  // fails the run with its own status and keeps the host as it was, so
  // host.after.json holds the values of host.json.
  cases.push_back(exits(
      7, {"FlowAtTheTopOfTheRange",
          {{"blendcfg.ini", "CRUDE 1 IN BLEND = ARAB\nCRUDE 1 FLOW RATE = 1e308\n"}},
          {},
          {},
          {{"unit6.log", ""},
           {"history.log",
            history_record("       1************    10.00000     0.80000   45.38          ARAB"),
            false},
           {"host.after.json", "\"sg\": 0.7, \"mw\": 100.0, \"api\": 70.64, \"vlstd\": 0.1432}",
            false},
           {"runner.out", "outcome: non-finite result\n", false}},
          {"newcrude.ebs"}}));

  // Values that are not numbers: in an assay file they are skipped (the
  // table goes on); as a flow they give the invalid-number box.
  cases.push_back(
      {"NonNumericAssayValues",
       {{"arab.tbl", table_assay("  ** COMP PC135F    abc\n" + kVpct,
                                 "  ** COMP PC135F    ******\n", "  ** COMP PC135F    x200\n")}},
       {},
       {},
       {{"unit6.log", ""}, {"history.log", kHistoryHead + kRowPlexSg, false}}});
  cases.push_back(
      {"NonNumericSectionedValues",
       {{"assaycfg.ini", kSectionedCfg},
        {"arab.tbl", sectioned_assay(" H2O         abc\n PC135F      10.0\n",
                                     " PC135F   *****       200.0\n")}},
       {},
       {},
       {{"unit6.log", ""}, {"unit95.log", ""}, {"history.log", kHistoryHead + kRowPlexSg, false}}});
  cases.push_back(
      exits(3, {"NonNumericFlow",
                {{"blendcfg.ini", "CRUDE 1 IN BLEND = ARAB\nCRUDE 1 FLOW RATE = abc\n"}},
                {},
                {},
                {{"unit6.log", invalid_number_box(2, "abc") + config_failure(1)},
                 {"listing.log", invalid_number_box(2, "abc"), false}},
                {"newcrude.ebs"}}));
  cases.push_back(
      exits(3, {"NanHugeInfiniteAndEmptyFlows",
                {{"blendcfg.ini",
                  "CRUDE 1 IN BLEND = ARAB\nCRUDE 1 FLOW RATE = NaN\n"
                  "CRUDE 2 FLOW RATE = 1e400\nTOTAL CRUDE FLOW = -inf\n"
                  "CRUDE 3 FLOW RATE =\n"}},
                {},
                {},
                {{"unit6.log", invalid_number_box(2, "NaN") + invalid_number_box(3, "1e400") +
                                   invalid_number_box(4, "-inf") + invalid_number_box(5, "") +
                                   config_failure(4)}},
                {"newcrude.ebs"}}));

  // The same crude named 200 times, taken by all 50 entries: the first
  // crude-list entry wins, so every entry reads arab.tbl.
  {
    std::string cfg = "ASSAY BLEND BLOCK = MIXER\n";
    for (int n = 1; n <= 200; ++n)
      cfg += "CRUDE NAME " + std::to_string(n) + " = ARAB\nCRUDE FILE " + std::to_string(n) +
             " = " + (n == 1 ? "arab.tbl" : "other.tbl") + "\n";
    std::string blend;
    std::string rows;
    for (int k = 1; k <= 50; ++k) {
      blend += "CRUDE " + std::to_string(k) + " IN BLEND = ARAB\nCRUDE " + std::to_string(k) +
               " FLOW RATE = 1\n";
      std::string index = std::to_string(k);
      rows += history_record(std::string(8 - index.size(), ' ') + index +
                             "       1.000    10.00000     0.80000   45.38          ARAB");
    }
    cases.push_back(
        {"SameCrude200Times",
         {{"assaycfg.ini", cfg}, {"blendcfg.ini", blend}},
         {},
         {},
         {{"unit6.log", ""}, {"history.log", kHistoryHead + rows + kHistoryFoot, false}}});
  }

  // Outputs that cannot be written: each is named on the runner's error
  // stream with the reason, and the run exits 1 however it ended. The
  // module goes on after a failed open or close, as it always did.
  const std::string script_folder = "assay-host: <DIR>/newcrude.ebs: cannot open: Is a directory\n";
  cases.push_back(exits(1, {"ScriptPathIsAFolder",
                            {},
                            {"newcrude.ebs"},
                            {},
                            {{"runner.err", script_folder}, {"unit6.log", ""}}}));
  cases.push_back(exits(
      1, {"ReportPathIsAFolder",
          {},
          {"update_blend.rpt"},
          {},
          {{"runner.err", "assay-host: <DIR>/update_blend.rpt: cannot open: Is a directory\n"},
           {"newcrude.ebs", ""}}}));
  {
    DamagedCase c = exits(
        1, {"ScriptPathIsALinkToAFolder", {}, {"elsewhere"}, {}, {{"runner.err", script_folder}}});
    c.links = {{"newcrude.ebs", "elsewhere"}};
    cases.push_back(c);
  }
  {
    // A link to a regular file is replaced by the new file; the file it
    // pointed to is left as it was.
    DamagedCase c{"ScriptPathIsALinkToAFile",
                  {{"kept.ebs", "old script\n"}},
                  {},
                  {},
                  {{"kept.ebs", "old script\n"}, {"newcrude.ebs", ""}}};
    c.links = {{"newcrude.ebs", "kept.ebs"}};
    c.regular = {"newcrude.ebs"};
    cases.push_back(c);
  }
  {
    // A read-only script of an earlier run is replaced all the same.
    DamagedCase c{"ReadOnlyScriptIsReplaced",
                  {{"newcrude.ebs", "old script\n"}},
                  {},
                  {},
                  {{"newcrude.ebs", ""}}};
    c.read_only = {"newcrude.ebs"};
    cases.push_back(c);
  }
  {
    // A full disk while the report is written (planted, so that it holds
    // wherever the test runs; tests/robustness/full_disk_test.cc fills a
    // real one): the previous report stays.
    DamagedCase c = exits(
        1, {"DiskFullWhileTheReportIsWritten",
            {{"update_blend.rpt", "previous report\n"}},
            {},
            {},
            {{"update_blend.rpt", "previous report\n"},
             {"runner.err",
              "assay-host: <DIR>/update_blend.rpt: cannot write: No space left on device\n"}}});
    c.env = {"ASSAY_HOST_FAULTS=update_blend.rpt:write:ENOSPC"};
    cases.push_back(c);
  }
  {
    DamagedCase c =
        exits(1, {"DiskFullNamesEveryFailedOutput",
                  {},
                  {},
                  {},
                  {{"runner.err",
                    "assay-host: <DIR>/update_blend.rpt: cannot write: No space left on device\n"
                    "assay-host: <DIR>/newcrude.ebs: cannot rename: Read-only file system\n"
                    "assay-host: <DIR>/history.log: cannot close: Input/output error\n"}},
                  {"newcrude.ebs"}});
    c.env = {
        "ASSAY_HOST_FAULTS=update_blend.rpt:write:ENOSPC,newcrude.ebs:rename:EROFS,"
        "history.log:close:EIO"};
    cases.push_back(c);
  }
  {
    // This run's listing cannot be written; the listing an earlier run
    // left (a configuration failure) stays, and does not decide the outcome.
    const std::string old_listing = " Petro Props from Plex:\n" + config_failure(1);
    DamagedCase c = exits(
        1, {"ListingCannotBeWritten",
            {{"listing.log", old_listing}},
            {},
            {},
            {{"listing.log", old_listing},
             {"runner.out", "outcome: completed\n", false},
             {"runner.err", "assay-host: <DIR>/listing.log: cannot open: Permission denied\n"}}});
    c.env = {"ASSAY_HOST_FAULTS=listing.log:open:EACCES"};
    cases.push_back(c);
  }

  // An assay file that exists but cannot be opened or read fails its reader
  // like a missing one: the not-found block, then the blend failure, host
  // and script untouched.
  const std::vector<Expect> unreadable_arab = {{"unit6.log", kArabNotFound + kBlendFailure},
                                               {"listing.log", kArabNotFound, false}};
  {
    DamagedCase c =
        exits(4, {"AssayFileCannotBeOpened", {}, {}, {}, unreadable_arab, {"newcrude.ebs"}});
    c.env = {"ASSAY_HOST_FAULTS=arab.tbl:open:EACCES"};
    cases.push_back(c);
  }
  {
    DamagedCase c =
        exits(4, {"AssayFileWithoutReadPermission", {}, {}, {}, unreadable_arab, {"newcrude.ebs"}});
    c.locked = {"arab.tbl"};
    cases.push_back(c);
  }
  {
    // The kernel refuses to read this file (a read error, not a NUL).
    DamagedCase c =
        exits(4, {"AssayFileReadError", {}, {}, {"arab.tbl"}, unreadable_arab, {"newcrude.ebs"}});
    c.links = {{"arab.tbl", "/proc/self/mem"}};
    cases.push_back(c);
  }
  {
    // A read error after the first 64 kB: what was read is not blended.
    DamagedCase c = exits(4, {"AssayReadErrorInTheMiddle",
                              {{"arab.tbl", std::string(100000, '\n') + table_assay(kVpct, kSpgr)}},
                              {},
                              {},
                              unreadable_arab,
                              {"newcrude.ebs"}});
    c.env = {"ASSAY_HOST_FAULTS=arab.tbl:read:EIO"};
    cases.push_back(c);
  }

  // host.json that cannot be a case is refused with one line, nothing run.
  auto refused = [](std::string name, std::string why) {
    return exits(
        2, {std::move(name),
            {},
            {},
            {},
            {{"runner.err", "assay-host: <DIR>/host.json: " + why + "\n"}, {"runner.out", ""}},
            {"host.after.json", "unit6.log", "listing.log"}});
  };
  {
    DamagedCase c = refused("HostJsonIsAFifo", "not a regular file");
    c.removed = {"host.json"};
    c.fifos = {"host.json"};
    cases.push_back(c);
  }
  {
    DamagedCase c = refused("HostJsonIsDevZero", "not a regular file");
    c.removed = {"host.json"};
    c.links = {{"host.json", "/dev/zero"}};
    cases.push_back(c);
  }
  {
    DamagedCase c = refused("HostJsonLargerThanTheBound", "larger than 64 MiB (67108865 bytes)");
    c.files = {{"host.json", std::string(kHostJson) +
                                 std::string((64 << 20) + 1 - std::string(kHostJson).size(), ' ')}};
    cases.push_back(c);
  }
  {
    std::string many = R"({"properties": ["SULFUR"], "components": [)";
    for (int i = 0; i < 100000; ++i)
      many += std::string(i == 0 ? "" : ",") +
              R"({"id": "PC1", "pseudo": true, "sg": 0.7, "mw": 100.0})";
    many += "]}";
    DamagedCase c =
        refused("HostJsonWithTooManyComponents", "components: more than 650 components");
    c.files = {{"host.json", many}};
    cases.push_back(c);
    std::string props = R"({"components": [], "properties": [)";
    for (int i = 0; i < 100000; ++i) props += std::string(i == 0 ? "" : ",") + "\"P\"";
    props += "]}";
    DamagedCase p = refused("HostJsonWithTooManyProperties", "properties: more than 97 properties");
    p.files = {{"host.json", props}};
    cases.push_back(p);
  }
  {
    std::string path;
    for (int i = 0; i < 64; ++i) path += "[0]";
    DamagedCase c = refused("HostJsonNestedAMillionDeep", path + ": nested more than 64 deep");
    c.files = {{"host.json", std::string(1000000, '[')}};
    cases.push_back(c);
  }
  return cases;
}

// Test names and failure messages show the case by its name.
void PrintTo(const DamagedCase& c, std::ostream* os) {
  *os << c.name;
}

class DamagedInput : public ::testing::TestWithParam<DamagedCase> {};

void build_case_folder(const std::string& dir, const DamagedCase& c) {
  std::map<std::string, std::string> files = base_files();
  for (const auto& name : c.removed) files.erase(name);
  for (const auto& [name, bytes] : c.files) files[name] = bytes;
  for (const auto& [name, bytes] : files) write_file(dir + "/" + name, bytes);
  for (const auto& name : c.dirs) fs::create_directory(dir + "/" + name);
  for (const auto& name : c.fifos) mkfifo((dir + "/" + name).c_str(), 0644);
  for (const auto& [name, target] : c.links) fs::create_symlink(target, dir + "/" + name);
  for (const auto& name : c.locked) fs::permissions(dir + "/" + name, fs::perms::none);
  for (const auto& name : c.read_only)
    fs::permissions(dir + "/" + name,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// The text with each <DIR> replaced by the case folder.
std::string in_folder(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("<DIR>")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

TEST_P(DamagedInput, WritesExactMessagesAndLeavesAValidHost) {
  const DamagedCase& c = GetParam();
  if (!c.locked.empty() && ::geteuid() == 0) GTEST_SKIP() << "a file mode does not stop root";
  const testsupport::TempDir temp("damaged-" + c.name);
  const std::string& dir = temp.path();
  ASSERT_FALSE(dir.empty());
  build_case_folder(dir, c);
  EXPECT_EQ(robustness::run_assay_host(dir, c.env), c.status) << read_file(dir + "/runner.err");
  bool err_expected = false;
  for (const Expect& e : c.expect) {
    std::string got = read_file(dir + "/" + e.file);
    std::string want = in_folder(e.text, dir);
    err_expected = err_expected || e.file == "runner.err";
    if (e.whole)
      EXPECT_EQ(got, want) << e.file;
    else
      EXPECT_NE(got.find(want), std::string::npos) << e.file << " lacks:\n"
                                                   << want << "\nit holds:\n"
                                                   << got;
  }
  if (!err_expected) {
    // A run that did not complete says so in one line on the error stream.
    const std::map<int, std::string> failure = {{3, "assay-host: configuration failure: "},
                                                {4, "assay-host: blend failure "},
                                                {5, "assay-host: no configuration file "},
                                                {7, "assay-host: the blend holds a value "}};
    const std::string err = read_file(dir + "/runner.err");
    if (failure.count(c.status) != 0) {
      EXPECT_EQ(err.rfind(failure.at(c.status), 0), 0u) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else {
      EXPECT_EQ(err, "");
    }
  }
  for (const auto& name : c.absent)
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir + "/" + name))) << name << " was written";
  for (const auto& name : c.regular)
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir + "/" + name))) << name;
  if (c.status != 2) {
    EXPECT_EQ(robustness::after_json_refusal(dir), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedInput, ::testing::ValuesIn(damaged_cases()),
                         [](const ::testing::TestParamInfo<DamagedCase>& info) {
                           return info.param.name;
                         });

}  // namespace
