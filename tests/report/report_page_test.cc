// The report's pieces in-process: escaping for HTML and for JSON inside a
// script element, table numbers, what is read from a case folder after a
// run (and the folders that are refused), and the writing of the page. The
// page as a browser draws it is checked by report_page_test.py.
#include "report_page.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "report_command.h"
#include "report_inputs.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using hostsim::report::cell_number;
using hostsim::report::html_escape;
using hostsim::report::json_for_script;
using testsupport::read_file;
using testsupport::write_file;

const std::string kFffd = "\xEF\xBF\xBD";

TEST(HtmlEscape, MarkupAndBrokenBytes) {
  const struct {
    std::string in, out;
  } rows[] = {
      {"ARAB LIGHT", "ARAB LIGHT"},
      {"<script>", "&lt;script&gt;"},
      {"a&b", "a&amp;b"},
      {"\"x\" 'y'", "&quot;x&quot; &#39;y&#39;"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
      {"nul\x01 del\x7F", "nul" + kFffd + " del" + kFffd},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},           // é kept
      {"\xE2\x80\x93", "\xE2\x80\x93"},                     // en dash kept
      {"\xF0\x9F\x9B\xA2", "\xF0\x9F\x9B\xA2"},             // four bytes kept
      {"latin1 \xE9", "latin1 " + kFffd},                   // a lone Latin-1 byte
      {"cut \xC3", "cut " + kFffd},                         // a sequence cut short
      {"\xC0\xAF", kFffd + kFffd},                          // overlong '/'
      {"\xE0\x80\xBC", kFffd + kFffd + kFffd},              // overlong '<'
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},              // a surrogate
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // beyond U+10FFFF
  };
  for (const auto& r : rows) EXPECT_EQ(html_escape(r.in), r.out) << r.in;
}

TEST(JsonForScript, CannotEndTheScriptAndMeansTheSame) {
  const std::string texts[] = {
      "</script><script>alert(1)</script>",
      "<!-- <script>",
      "a & b > c",
      "line\xE2\x80\xA8separator\xE2\x80\xA9paragraph",
      "quote \" backslash \\ slash /",
      "\xC3\xA9",
  };
  for (const std::string& t : texts) {
    nlohmann::json value = {{"name", t}, {"list", {t, 1.5, nullptr}}};
    std::string out = json_for_script(value);
    EXPECT_EQ(out.find('<'), std::string::npos) << out;
    EXPECT_EQ(out.find('>'), std::string::npos) << out;
    EXPECT_EQ(out.find("\xE2\x80\xA8"), std::string::npos) << out;
    EXPECT_EQ(out.find("\xE2\x80\xA9"), std::string::npos) << out;
    EXPECT_EQ(nlohmann::json::parse(out), value) << out;
  }
  // Bytes that are not UTF-8 become U+FFFD instead of failing the page.
  EXPECT_EQ(nlohmann::json::parse(json_for_script("x\xE9y")), "x" + kFffd + "y");
}

TEST(CellNumber, FourSignificantDigits) {
  const struct {
    double v;
    const char* text;
  } rows[] = {
      {0.86, "0.8600"},   {33.0, "33.00"},      {210.04, "210.0"},     {12345.6, "12346"},
      {-0.5, "-0.5000"},  {0.0, "0.000"},       {0.001, "0.001000"},   {0.0005, "5.000e-04"},
      {1e6, "1.000e+06"}, {999999.4, "999999"}, {NAN, "\xE2\x80\x93"}, {INFINITY, "\xE2\x80\x93"},
  };
  for (const auto& r : rows) EXPECT_EQ(cell_number(r.v), r.text) << r.v;
}

// A copy of a case after `assay-host run`.
class ReportCase : public ::testing::Test {
 protected:
  // `status` is the run's exit status for its outcome (3: configuration failure).
  void run_case(const char* example, int status = 0) {
    dir_ = testsupport::make_temp_dir("report-case") + "/case";
    fs::copy(fs::path(RTX_SOURCE_DIR) / example, dir_, fs::copy_options::recursive);
    std::string cmd =
        std::string("'") + RTX_ASSAY_HOST + "' run --no-check '" + dir_ + "' >/dev/null";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc)) << cmd;
    ASSERT_EQ(WEXITSTATUS(rc), status) << cmd;
  }
  void put_summary(const std::string& text) { write_file(dir_ + "/blend_summary.json", text); }
  std::string fixture_summary() {
    return read_file(std::string(RTX_SOURCE_DIR) +
                     "/tests/report/fixtures/two-crudes.blend_summary.json");
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(fs::path(dir_).parent_path());
  }
  std::string dir_;
};

TEST_F(ReportCase, CompletedRunGivesSummaryAndBothHosts) {
  run_case("examples/two-crudes");
  hostsim::report::ReportInputs in;
  std::string error;
  ASSERT_TRUE(hostsim::report::load_report_inputs(dir_, in, error)) << error;
  EXPECT_EQ(in.outcome, hostsim::RunOutcome::completed);
  EXPECT_EQ(in.case_name, "case");
  EXPECT_EQ(in.summary["crudes"].size(), 2u);
  EXPECT_EQ(in.host_before["pseudo_ids"].size(), 5u);
  EXPECT_EQ(in.host_before["streams"].size(), 1u);  // FEED has no curves
  EXPECT_NE(in.host_before["sg"], in.host_after["sg"]);
  EXPECT_TRUE(in.run_messages.empty());
}

// A summary without the crudes' own columns: the report takes them from
// the case as the check reads it, the very values a run with
// --crude-columns writes, while the case holds what the run read; a case
// changed since the run is refused by name, so that a page never pairs
// two runs' data. With the columns in the summary the case is not needed.
TEST_F(ReportCase, CrudeValuesFromTheCaseOnlyWhileItHoldsWhatTheRunRead) {
  run_case("examples/two-crudes");
  auto run_with_columns = [&] {
    const std::string cmd = std::string("'") + RTX_ASSAY_HOST +
                            "' run --no-check --crude-columns '" + dir_ + "' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  };
  hostsim::report::ReportInputs in;
  std::string error;
  ASSERT_TRUE(hostsim::report::load_report_inputs(dir_, in, error)) << error;
  const std::string plain = read_file(dir_ + "/blend_summary.json");
  EXPECT_EQ(plain.find("\"per_component\"", 0), plain.rfind("\"per_component\""));  // the blend's
  run_with_columns();
  const nlohmann::json columns = nlohmann::json::parse(read_file(dir_ + "/blend_summary.json"));
  ASSERT_EQ(in.summary["crudes"].size(), 2u);
  for (std::size_t k = 0; k < 2; ++k)
    EXPECT_EQ(in.summary["crudes"][k]["per_component"], columns["crudes"][k]["per_component"]) << k;

  std::string brent = read_file(dir_ + "/brent.tbl");
  const std::size_t digit = brent.find_last_of("12345678");
  brent[digit] = static_cast<char>(brent[digit] + 1);
  write_file(dir_ + "/brent.tbl", brent);
  ASSERT_TRUE(hostsim::report::load_report_inputs(dir_, in, error)) << error;  // columns written

  put_summary(plain);
  EXPECT_FALSE(hostsim::report::load_report_inputs(dir_, in, error));
  EXPECT_EQ(error, dir_ +
                       "/BRENT.TBL: changed since the run; the crudes' values per pseudocomponent "
                       "now are not the ones blend_summary.json summarises (run the case again)");
  nlohmann::json old = nlohmann::json::parse(plain);
  old.erase("inputs");
  put_summary(old.dump());
  EXPECT_FALSE(hostsim::report::load_report_inputs(dir_, in, error));
  EXPECT_NE(error.find("blend_summary.json: inputs: missing or not an object: it holds neither "
                       "the crudes' values per pseudocomponent nor the record of the files the "
                       "run read"),
            std::string::npos)
      << error;
}

TEST_F(ReportCase, FailedRunGivesItsMessagesAndNoSummary) {
  run_case("tests/cases/cfg-boxes", 3);
  put_summary(R"({"crudes": []})");  // left by an earlier run: not read
  hostsim::report::ReportInputs in;
  std::string error;
  ASSERT_TRUE(hostsim::report::load_report_inputs(dir_, in, error)) << error;
  EXPECT_EQ(in.outcome, hostsim::RunOutcome::configuration_failure);
  EXPECT_TRUE(in.summary.is_null());
  ASSERT_FALSE(in.run_messages.empty());
  EXPECT_EQ(testsupport::split_lines(read_file(dir_ + "/unit6.log")), in.run_messages);
}

TEST_F(ReportCase, RefusedFolders) {
  run_case("examples/two-crudes");
  const std::string good = read_file(dir_ + "/blend_summary.json");
  ASSERT_NE(good, "");
  const struct {
    const char* what;
    std::string summary;  // "" removes it
    const char* error;    // part of the message
  } rows[] = {
      {"no summary", "", "blend_summary.json: missing"},
      {"not JSON", "{", "blend_summary.json: not valid JSON"},
      {"a list", "[]", "(top): not an object"},
      {"no crudes", R"({"components": [], "properties": [], "blend": {}})",
       "crudes: missing or not a list"},
      {"crude without name", R"({"components": [], "properties": [], "crudes": [{}], "blend": {}})",
       "crudes[0].name: missing or not a text"},
      {"property without name",
       R"({"components": [], "properties": [{"basis": "mass"}], "crudes": [], "blend": {}})",
       "properties[0].name: missing or not a text"},
      {"blend without values", R"({"components": [], "properties": [], "crudes": [], "blend": {}})",
       "blend.per_component: missing or not an object"},
  };
  for (const auto& r : rows) {
    fs::remove(dir_ + "/blend_summary.json");
    if (!r.summary.empty()) put_summary(r.summary);
    hostsim::report::ReportInputs in;
    std::string error;
    EXPECT_FALSE(hostsim::report::load_report_inputs(dir_, in, error)) << r.what;
    EXPECT_NE(error.find(r.error), std::string::npos) << r.what << ": " << error;
  }
  // A summary older than the run's host.after.json is an earlier run's.
  put_summary(good);
  fs::last_write_time(dir_ + "/blend_summary.json",
                      fs::last_write_time(dir_ + "/host.after.json") - std::chrono::seconds(5));
  hostsim::report::ReportInputs in;
  std::string error;
  EXPECT_FALSE(hostsim::report::load_report_inputs(dir_, in, error));
  EXPECT_NE(error.find("older than host.after.json"), std::string::npos) << error;
  // A folder that was never run.
  fs::remove(dir_ + "/host.after.json");
  EXPECT_FALSE(hostsim::report::load_report_inputs(dir_, in, error));
  EXPECT_NE(error.find("host.after.json: missing; the folder holds no run"), std::string::npos)
      << error;
  // A folder that does not exist is not a folder without a run.
  EXPECT_FALSE(hostsim::report::load_report_inputs(dir_ + "/nowhere", in, error));
  EXPECT_EQ(error, dir_ + "/nowhere: no such folder (give the case folder a run was made in)");
}

// The report's inputs are bounded before they are held: each bound passed
// is a refusal that names the file and the bound.
TEST_F(ReportCase, SummaryBeyondItsBoundsIsRefusedByName) {
  run_case("examples/two-crudes");
  auto repeated = [](const std::string& item, std::size_t n) {
    std::string out = "[";
    for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + item;
    return out + "]";
  };
  const struct {
    const char* what;
    std::string text;
    const char* error;
  } rows[] = {
      {"nested 60,000 deep", std::string(60000, '[') + std::string(60000, ']'),
       "blend_summary.json: nested more than 16 deep"},
      {"100,001 lists", repeated("[]", 100001),
       "blend_summary.json: more than 100000 lists and objects"},
      {"200,001 texts", repeated("\"\"", 200001),
       "blend_summary.json: more than 200000 texts and keys"},
      {"8,000,001 numbers", repeated("0", 8000001), "blend_summary.json: more than 8000000 values"},
  };
  for (const auto& r : rows) {
    put_summary(r.text);
    hostsim::report::ReportInputs in;
    std::string error;
    EXPECT_FALSE(hostsim::report::load_report_inputs(dir_, in, error)) << r.what;
    EXPECT_EQ(error, dir_ + "/" + r.error) << r.what;
  }
  // Larger than 64 MiB: refused by its size, before it is read (a sparse
  // file takes no room).
  put_summary("");
  fs::resize_file(dir_ + "/blend_summary.json", (std::uintmax_t{64} << 20) + 1);
  hostsim::report::ReportInputs in;
  std::string error;
  EXPECT_FALSE(hostsim::report::load_report_inputs(dir_, in, error));
  EXPECT_EQ(error, dir_ + "/blend_summary.json: larger than 64 MiB (67108865 bytes)");
  // The outcome record is bounded by its size too.
  put_summary(R"({"crudes": []})");
  fs::resize_file(dir_ + "/outcome.json", (std::uintmax_t{1} << 20) + 1);
  EXPECT_FALSE(hostsim::report::load_report_inputs(dir_, in, error));
  EXPECT_EQ(error, dir_ +
                       "/outcome.json: larger than 1 MiB (1048577 bytes); cannot tell how the "
                       "run ended");
}

// How the run ended is the runner's record, never the listing's text: a
// failed run's boxes reworded leave the outcome as it was, and a folder
// without a record of this run is refused by name.
TEST_F(ReportCase, OutcomeIsTheRunsRecordWhateverTheBoxesSay) {
  const struct {
    const char* example;
    int status;
    const char* title;
    hostsim::RunOutcome outcome;
  } runs[] = {
      {"tests/cases/cfg-boxes", 3, "Error returned from RTX_ASSAYINI",
       hostsim::RunOutcome::configuration_failure},
      {"tests/cases/blend-unsupplied-property", 4, "RTX_ASSAYRTI: Error blending assays.",
       hostsim::RunOutcome::blend_failure},
  };
  for (const auto& r : runs) {
    run_case(r.example, r.status);
    for (const char* log : {"/listing.log", "/unit6.log"}) {
      std::string text = read_file(dir_ + log);
      const std::size_t at = text.find(r.title);
      ASSERT_NE(at, std::string::npos) << r.example << log;
      text.replace(at, std::string(r.title).size(), "The run stopped here.");
      write_file(dir_ + log, text);
    }
    hostsim::report::ReportInputs in;
    std::string error;
    ASSERT_TRUE(hostsim::report::load_report_inputs(dir_, in, error)) << error;
    EXPECT_EQ(in.outcome, r.outcome) << r.example;
    TearDown();
  }

  run_case("tests/cases/cfg-boxes", 3);
  const std::string record = dir_ + "/outcome.json";
  const struct {
    const char* what;
    std::string text;  // "" removes the record
    std::string error;
  } rows[] = {
      {"no record (a run of an older build)", "",
       ": missing; the run's outcome is not recorded (a run of an older assay-host, or one whose "
       "host.after.json could not be written): run the case again"},
      {"not JSON", "{", ": not an outcome record"},
      {"no outcome", R"({"status": 3})", ": not an outcome record"},
      {"a name no outcome has", R"({"outcome": "configuration failure"})",
       ": not an outcome record"},
      {"the outcome unknown", R"({"outcome": "unknown"})",
       ": the module told no outcome; cannot tell how the run ended"},
  };
  for (const auto& r : rows) {
    fs::remove(record);
    if (!r.text.empty()) write_file(record, r.text);
    hostsim::report::ReportInputs in;
    std::string error;
    EXPECT_FALSE(hostsim::report::load_report_inputs(dir_, in, error)) << r.what;
    EXPECT_EQ(error.rfind(record + r.error, 0), 0u) << r.what << ": " << error;
  }
  // A record older than the run's host.after.json is an earlier run's.
  write_file(record, R"({"outcome": "completed"})");
  fs::last_write_time(record,
                      fs::last_write_time(dir_ + "/host.after.json") - std::chrono::seconds(5));
  hostsim::report::ReportInputs in;
  std::string error;
  EXPECT_FALSE(hostsim::report::load_report_inputs(dir_, in, error));
  EXPECT_EQ(error, record + ": older than host.after.json; it is not this run's outcome");
}

TEST(MessageLines, TheEndOfTheLogInShortLines) {
  std::size_t left_out = 0;
  EXPECT_EQ(hostsim::report::message_lines("a\nb\n", false, left_out),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(left_out, 0u);
  // A tail that starts within the file: its first, partial line is left out.
  EXPECT_EQ(hostsim::report::message_lines("rt of a line\nb\nc", true, left_out),
            (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(left_out, 1u);
  std::string many;
  for (int i = 0; i < 450; ++i) many += std::to_string(i) + "\n";
  const std::vector<std::string> last = hostsim::report::message_lines(many, false, left_out);
  ASSERT_EQ(last.size(), 400u);
  EXPECT_EQ(last.front(), "50");
  EXPECT_EQ(left_out, 50u);
  const std::vector<std::string> cut =
      hostsim::report::message_lines(std::string(5000, 'x') + "\nok", false, left_out);
  EXPECT_EQ(cut, (std::vector<std::string>{std::string(1000, 'x') + " [4000 more bytes]", "ok"}));
}

// A failed run's unit6.log of one long line: the page shows the end of the
// log in lines of bounded length, whatever its size.
TEST_F(ReportCase, FailedRunWithALogOfOneLongLineGivesASmallPage) {
  run_case("tests/cases/cfg-boxes", 3);
  write_file(dir_ + "/unit6.log", "first box\n" + std::string(24u << 20, 'x'));
  hostsim::report::ReportInputs in;
  std::string error;
  ASSERT_TRUE(hostsim::report::load_report_inputs(dir_, in, error)) << error;
  ASSERT_EQ(in.run_messages.size(), 0u);  // the tail is within the long line
  EXPECT_EQ(in.messages_left_out, 1u);
  EXPECT_NE(hostsim::report::render_report_page(in, {"", "", "", "now", "n"})
                .find("unit6.log ends in one line longer than a page can show."),
            std::string::npos);
  write_file(dir_ + "/unit6.log", "first box\n" + std::string(3u << 20, 'x') + "\nlast box\n");
  ASSERT_TRUE(hostsim::report::load_report_inputs(dir_, in, error)) << error;
  EXPECT_EQ(in.run_messages, std::vector<std::string>{"last box"});
  const std::string page = hostsim::report::render_report_page(in, {"", "", "", "now", "n"});
  EXPECT_LT(page.size(), 20000u);
  EXPECT_NE(page.find("last box"), std::string::npos);
}

// Only the page's own script and style sheet run: the policy allows them by
// the page's nonce, never inline code as such.
TEST(PagePolicy, ScriptsAndStyleByNonceOnly) {
  hostsim::report::ReportInputs in;
  in.case_name = "c";
  in.outcome = hostsim::RunOutcome::configuration_failure;
  const std::string page =
      hostsim::report::render_report_page(in, {"/*lib*/", "/*page*/", "/*css*/", "now", "N0nce"});
  EXPECT_NE(page.find("content=\"default-src 'none'; script-src 'nonce-N0nce'; style-src "
                      "'nonce-N0nce'; img-src data:\""),
            std::string::npos);
  EXPECT_EQ(page.find("unsafe-inline"), std::string::npos);
  EXPECT_NE(page.find("<script nonce=\"N0nce\">\n/*lib*/"), std::string::npos);
  EXPECT_NE(page.find("<script nonce=\"N0nce\">\n/*page*/"), std::string::npos);
  EXPECT_NE(page.find("<style nonce=\"N0nce\">\n/*css*/"), std::string::npos);
  const std::string a = hostsim::report::page_nonce(), b = hostsim::report::page_nonce();
  EXPECT_EQ(a.size(), 22u);
  EXPECT_EQ(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
            std::string::npos);
  EXPECT_NE(a, b);
}

TEST_F(ReportCase, WritesOnePageThatHoldsTheLibraryAndTheData) {
  run_case("examples/two-crudes");
  const std::string lib_dir = fs::path(dir_).parent_path() / "lib";
  fs::create_directory(lib_dir);
  write_file(lib_dir + "/chart.js", "/* the charting library */ window.Chart = function () {};");
  hostsim::report::ReportRequest request{dir_, "", lib_dir + "/chart.js"};
  std::FILE* sink = std::tmpfile();
  ASSERT_EQ(hostsim::report::write_report(request, sink, sink), hostsim::report::kReportWritten);
  std::string page = read_file(dir_ + "/blend_report.html");
  EXPECT_NE(page.find("/* the charting library */"), std::string::npos);
  EXPECT_NE(page.find("<script type=\"application/json\" id=\"report-data\">{"), std::string::npos);
  EXPECT_NE(page.find("id=\"summary-table\""), std::string::npos);

  // --out elsewhere; a folder that cannot take it; a library that is missing
  // or would end its script element.
  request.out = lib_dir + "/page.html";
  EXPECT_EQ(hostsim::report::write_report(request, sink, sink), hostsim::report::kReportWritten);
  EXPECT_TRUE(testsupport::file_exists(lib_dir + "/page.html"));
  request.out = lib_dir + "/no/such/folder/page.html";
  EXPECT_EQ(hostsim::report::write_report(request, sink, sink), hostsim::report::kReportToolFailed);
  request.out = "";
  write_file(lib_dir + "/bad.js", "x = '</SCRIPT>';");
  for (const char* lib : {"/missing.js", "/bad.js"}) {
    request.chart_js = lib_dir + lib;
    EXPECT_EQ(hostsim::report::write_report(request, sink, sink),
              hostsim::report::kReportToolFailed)
        << lib;
  }
  // A device is no library: refused at once, not read without end.
  request.chart_js = "/dev/zero";
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(hostsim::report::write_report(request, sink, err), hostsim::report::kReportToolFailed);
  std::rewind(err);
  char line[200] = {};
  ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
  EXPECT_STREQ(line, "assay-host report: /dev/zero: not a regular file\n");
  std::fclose(err);
  std::fclose(sink);
  fs::remove(dir_ + "/host.after.json");
  request.chart_js = lib_dir + "/chart.js";
  EXPECT_EQ(hostsim::report::write_report(request, stdout, stdout),
            hostsim::report::kReportBadCase);
}

}  // namespace
