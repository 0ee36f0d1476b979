// The library API's case reading: file names resolved in the case folder
// whatever the process's working folder, failures as statuses, and the
// host's data given in memory read as host.json gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "api/rtxassay.h"
#include "api_fixture.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace rtx::api;
using testsupport::make_temp_dir;
using testsupport::write_file;

// The working folder changed for the test's body and restored after.
class InFolder {
 public:
  explicit InFolder(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~InFolder() { fs::current_path(old_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path old_;
};

TEST(ReadCase, ResolvesNamesInTheCaseFolderNotTheWorkingFolder) {
  // The working folder is another case with its own configuration and
  // assays: reading three-crudes must not see them, nor move from there.
  const fs::path other = api_test::kSourceDir / "tests/cases/rules-blend";
  InFolder in(other);
  const Result<CaseData> r = read_case(api_test::kThreeCrudes);
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(fs::current_path(), other);
  ASSERT_EQ(r->crudes.size(), 3u);
  EXPECT_EQ(r->crudes[0].file, "ARABLT.TBL");
  EXPECT_TRUE(r->crudes[0].read_ok);
  EXPECT_TRUE(r->crudes[2].read_ok);
  EXPECT_EQ(api_test::fingerprint(*r), api_test::fingerprint(api_test::three_crudes()));
}

// Same values, NaN where none, NaN equal to NaN.
bool same_values(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
  return true;
}

TEST(ReadCase, AReadWithoutRecordOrValuesKeepsTheRest) {
  // On every case: what a read without its record of the files and its
  // property values still gives is what the whole read gives.
  EntryChoice light;
  light.record_inputs = false;
  light.property_values = false;
  int crudes = 0;
  std::size_t recorded = 0;
  for (const auto& e : fs::directory_iterator(api_test::kSourceDir / "tests/cases")) {
    if (!fs::exists(e.path() / "host.json")) continue;
    SCOPED_TRACE(e.path().string());
    const Result<CaseData> whole = read_case(e.path());
    const Result<CaseData> part = read_case(e.path(), light);
    ASSERT_EQ(whole.ok(), part.ok());
    if (!whole.ok()) continue;
    recorded += whole->inputs.reads.size();
    EXPECT_TRUE(part->inputs.reads.empty() && part->inputs.exists.empty());
    ASSERT_EQ(whole->crudes.size(), part->crudes.size());
    for (std::size_t k = 0; k < whole->crudes.size(); ++k, ++crudes) {
      const CrudeData &w = whole->crudes[k], &p = part->crudes[k];
      EXPECT_TRUE(p.props.empty());
      EXPECT_EQ(w.read_ok, p.read_ok);
      EXPECT_TRUE(same_values(w.vpct, p.vpct) && same_values(w.spgr, p.spgr) &&
                  same_values(w.molw, p.molw));
      ASSERT_EQ(w.gives.size(), w.props.size());
      EXPECT_EQ(w.gives, p.gives);
      for (std::size_t j = 0; j < w.props.size(); ++j)
        EXPECT_EQ(w.gives[j], std::any_of(w.props[j].begin(), w.props[j].end(),
                                          [](double v) { return !std::isnan(v); }));
    }
  }
  EXPECT_GT(crudes, 0);
  EXPECT_GT(recorded, 0u);
}

TEST(ReadCase, ARelativeCaseFolderIsTakenFromTheWorkingFolder) {
  InFolder in(api_test::kSourceDir);
  const Result<CaseData> r = read_case("examples/three-crudes");
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(api_test::fingerprint(*r), api_test::fingerprint(api_test::three_crudes()));
}

TEST(ReadCase, FailuresAreStatusesWithTheFileNamed) {
  const std::string dir = make_temp_dir("api-read-case");
  struct Row {
    const char* name;
    const char* host_json;  // null: no host.json
    Status status;
  };
  const Row rows[] = {
      {"missing", nullptr, Status::not_found},
      {"not-json", "{", Status::invalid},
      {"unknown-key", R"({"properties": [], "components": [], "colour": 1})", Status::invalid},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path c = fs::path(dir) / row.name;
    fs::create_directories(c);
    if (row.host_json != nullptr) write_file((c / "host.json").string(), row.host_json);
    const Result<CaseData> r = read_case(c);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status(), row.status);
    EXPECT_NE(r.message().find((c / "host.json").string()), std::string::npos) << r.message();
    const Result<HostData> h = read_host(c / "host.json");
    ASSERT_FALSE(h.ok());
    EXPECT_EQ(h.status(), row.status);
  }
  fs::remove_all(dir);
}

TEST(ReadCase, TooManyComponentsIsTooLarge) {
  HostData host;
  host.properties = {"SULFUR"};
  for (int i = 0; i <= kMaxComponents; ++i)
    host.components.push_back({"C" + std::to_string(i), true, 0.8, 200.0, 45.0, 0.25, {}});
  const Result<CaseData> r = read_case(host, api_test::kThreeCrudes);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.status(), Status::too_large);
  EXPECT_NE(r.message().find("651 components"), std::string::npos) << r.message();
}

TEST(ReadCase, HostDataGivenInMemoryReadsAsItsHostJson) {
  const Result<HostData> host = read_host(api_test::kThreeCrudes / "host.json");
  ASSERT_TRUE(host.ok()) << host.message();
  EXPECT_EQ(host->components.size(), 41u);
  const Result<CaseData> r = read_case(*host, api_test::kThreeCrudes);
  ASSERT_TRUE(r.ok()) << r.message();
  EXPECT_EQ(api_test::fingerprint(*r), api_test::fingerprint(api_test::three_crudes()));

  // Another host: the same assays read against fewer properties.
  HostData fewer = *host;
  fewer.properties.resize(1);
  for (Stream& s : fewer.streams)
    if (s.has_curves) s.curves.resize(1);
  const Result<CaseData> f = read_case(fewer, api_test::kThreeCrudes);
  ASSERT_TRUE(f.ok()) << f.message();
  ASSERT_EQ(f->props.size(), 1u);
  EXPECT_EQ(f->props[0].name, host->properties[0]);
  EXPECT_EQ(std::memcmp(f->crudes[1].props[0].data(), r->crudes[1].props[0].data(),
                        r->crudes[1].props[0].size() * sizeof(double)),
            0);
}

}  // namespace
