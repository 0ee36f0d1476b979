// Names with bytes that are not UTF-8 (Latin-1 letters, a sequence cut
// short) in every place a name comes from, through every command: the
// JSON and HTML outputs are well-formed UTF-8 with each such byte as
// U+FFFD, nothing aborts, and run, report, optimize and sweep work on the
// case as on any other.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "test_support.h"
#include "utf8_text.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::read_file;
using testsupport::write_file;

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// Every occurrence of `from` in the case's `file` becomes `to`.
struct Edit {
  std::string file, from, to;
};

struct Place {
  const char* name;
  std::string folder;            // the case folder's name
  std::vector<Edit> edits;       // made in the copy of examples/three-crudes
  std::string renamed;           // maya.tbl is renamed to this, when given
  std::string crude;             // the third crude's name in the configuration
  std::string check_json_holds;  // a text check --format json gives (empty: none asked)
  std::string summary_pointer;   // a member of blend_summary.json...
  std::string summary_value;     // ...and its value
};

const std::vector<Place> kPlaces = {
    {"folder name", "caf\xE9 \xE2\x82", {}, "", "Maya", "", "/case", "caf" + R + " " + R + R},
    {"crude name",
     "case",
     {{"assaycfg.ini", "NAME 3 = Maya", "NAME 3 = May\xE1"},
      {"blendcfg.ini", "IN BLEND = maya", "IN BLEND = MAY\xE1"}},
     "",
     "May\xE1",
     "",
     "/crudes/2/name",
     "May" + R},
    {"assay file name",
     "case",
     {{"assaycfg.ini", "FILE 3 = maya.tbl", "FILE 3 = may\xE1.tbl"}},
     "may\xE1.tbl",
     "Maya",
     "",
     "/crudes/2/file",
     "MAY" + R + ".TBL"},
    {"component id in an assay",
     "case",
     {{"maya.tbl", "PC100F",
       "PC10\xE9"
       "F"}},
     "",
     "Maya",
     "component 'PC10" + R + "F' is not a component of the host",
     "/crudes/2/name",
     "Maya"},
    {"property name in an assay",
     "case",
     {{"maya.tbl", "(NITROGEN)", "(NITROG\xC8N)"}},
     "",
     "Maya",
     "property 'NITROG" + R + "N' is not a property of the host",
     "/crudes/2/name",
     "Maya"},
};

std::string replaced_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

bool is_utf8(const std::string& text) {
  return hostsim::valid_utf8(text) == text;
}

TEST(NonUtf8Names, EveryOutputIsWellFormedAndEveryCommandWorks) {
  for (const Place& p : kPlaces) {
    SCOPED_TRACE(p.name);
    const testsupport::TempDir root("non-utf8");
    ASSERT_FALSE(root.path().empty());
    const std::string dir = root.path() + "/" + p.folder;
    fs::copy(std::string(RTX_SOURCE_DIR) + "/examples/three-crudes", dir);
    for (const Edit& e : p.edits) {
      const std::string text = read_file(dir + "/" + e.file);
      ASSERT_NE(text.find(e.from), std::string::npos) << e.file << ": " << e.from;
      write_file(dir + "/" + e.file, replaced_all(text, e.from, e.to));
    }
    if (!p.renamed.empty()) fs::rename(dir + "/maya.tbl", dir + "/" + p.renamed);
    const std::string spec = root.path() + "/blend.spec";
    write_file(spec,
               replaced_all(read_file(std::string(RTX_SOURCE_DIR) + "/examples/three-crudes.spec"),
                            "= Maya", "= '" + p.crude + "'"));

    const testsupport::HostRun check = testsupport::run_host({"check", dir, "--format", "json"});
    EXPECT_TRUE(check.rc == 0 || check.rc == 1) << check.rc << ": " << check.err;
    EXPECT_TRUE(is_utf8(check.out));
    EXPECT_TRUE(json::accept(check.out)) << check.out;
    EXPECT_NE(check.out.find(p.check_json_holds), std::string::npos) << check.out;

    // The names' bytes through the module; the check is the run above.
    const testsupport::HostRun run = testsupport::run_host({"run", "--no-check", dir});
    EXPECT_EQ(run.rc, 0) << run.err;
    EXPECT_EQ(run.out.rfind("outcome: completed\n", 0), 0u) << run.out;
    const std::string summary = read_file(dir + "/blend_summary.json");
    EXPECT_TRUE(is_utf8(summary));
    ASSERT_TRUE(json::accept(summary)) << summary;
    EXPECT_EQ(json::parse(summary).at(json::json_pointer(p.summary_pointer)), p.summary_value);

    const testsupport::HostRun report = testsupport::run_host({"report", dir});
    EXPECT_EQ(report.rc, 0) << report.err;
    EXPECT_TRUE(is_utf8(read_file(dir + "/blend_report.html")));

    // The optimiser and the sweep refuse a case the check finds errors in (exit 2).
    const testsupport::HostRun optimize = testsupport::run_host({"optimize", dir, "--spec", spec});
    EXPECT_EQ(optimize.rc, check.rc == 1 ? 2 : 0) << optimize.out << optimize.err;
    const testsupport::HostRun sweep = testsupport::run_host(
        {"sweep", dir, "--crude", p.crude, "--from", "0", "--to", "0.5", "--steps", "3"});
    EXPECT_EQ(sweep.rc, check.rc == 1 ? 2 : 0) << sweep.out << sweep.err;
  }
}

}  // namespace
