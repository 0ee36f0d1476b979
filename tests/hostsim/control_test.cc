// Loading a case, reading the host's state back, and the output channels.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/host_api.h"
#include "hostsim.h"
#include "test_support.h"

namespace {

void set_real(int64_t position, double v) {
  int64_t* base = nullptr;
  int64_t count = 0;
  PLEX_STORE(&base, &count);
  ASSERT_LE(position, count);
  base[position] = std::bit_cast<int64_t>(v);
}

int64_t slot(int64_t s) {
  int64_t* base = nullptr;
  int64_t count = 0;
  PLEX_OFFSETS1(&base, &count);
  return base[s];
}

int64_t word(int64_t n) {
  int64_t* base = nullptr;
  int64_t count = 0;
  PLEX_STORE(&base, &count);
  return base[n];
}

int64_t locate_int(int64_t id) {
  return PLEX_LOCATE_INT(&id);
}

// The real-area base of curve j of a stream (pseudocomponent 1 is word 0).
int64_t curve_base(const std::string& stream_name, int64_t j) {
  int64_t top = HIER_TOP_CONTEXT();
  HIER_STACK_PUSH(&top);
  int64_t n = static_cast<int64_t>(stream_name.size()), count = 0, id = 0, second = 0, kind = 15;
  int64_t words[4];
  PLEX_CS2INT(&n, stream_name.data(), n, &count, words);
  PLEX_FIND_HIER(words, &count, &kind, &id, &second);
  HIER_STACK_POP();
  int64_t b = locate_int(word(locate_int(2) + 112));
  int64_t r = locate_int(word(b + 6));
  int64_t na = std::abs(word(locate_int(id) + 19));
  int64_t u = locate_int(std::abs(word(r + 4 * na + 6)));
  int64_t h = word(u + 9 * (j - 1) + 8);
  return PLEX_LOCATE_REAL(&h);
}

TEST(Control, SaveCaseGivesTheValuesNowHeld) {
  hostsim::CaseModel m = testsupport::small_case(
      {"SULFUR", "VISC"},
      {{"H2O", false, 1.0, 18.0}, {"PC1", true, 0.7, 100.0}, {"PC2", true, 0.8, 200.0}});
  m.streams = {{"Crude", true, {{0.1, 0.2}, {1.5}}}, {"Feed", false, {}}};
  m.liqdens_sg = {0.9};
  m.critprop_mw = {1, 2, 3, 4, 5};
  hostsim::load_case(m);

  set_real(slot(400) + 2, 0.71);
  set_real(slot(306) + 3, 222.5);
  set_real(slot(2) + 2, 67.6);
  set_real(slot(457) + 3, 0.25);
  set_real(curve_base("CRUDE", 2) + 1, 9.5);
  double* ld = nullptr;
  int64_t nld = 0;
  LIQDENS_PARAMS(&ld, &nld);
  ld[651 + 1] = 44.0;  // API of component 2

  hostsim::CaseModel after = hostsim::save_case();
  EXPECT_EQ(after.components[1].sg, 0.71);
  EXPECT_EQ(after.components[2].mw, 222.5);
  EXPECT_EQ(after.components[1].api, 67.6);
  EXPECT_EQ(after.components[2].vlstd, 0.25);
  EXPECT_EQ(after.components[0].sg, 1.0);
  EXPECT_EQ(after.streams[0].name, "Crude") << "names as the model gave them";
  ASSERT_TRUE(after.streams[0].has_curves);
  EXPECT_EQ(after.streams[0].curves, (std::vector<std::vector<double>>{{0.1, 0.2}, {1.5, 9.5}}))
      << "a value the model left out held 0.0";
  EXPECT_FALSE(after.streams[1].has_curves);
  EXPECT_EQ(after.liqdens_sg, (std::vector<double>{0.9, 0.0, 0.0}));
  EXPECT_EQ(after.liqdens_api, (std::vector<double>{0.0, 44.0, 0.0}));
  EXPECT_EQ(after.critprop_mw, (std::vector<double>{1, 2, 3, 4, 5})) << "max(given, ncomp)";
}

TEST(Control, LargestCaseLoads) {
  hostsim::CaseModel m;
  for (int p = 0; p < 97; ++p) m.properties.push_back("P" + std::to_string(p));
  for (int k = 0; k < 650; ++k) {
    hostsim::Component c;
    c.id = "C" + std::to_string(k);
    c.pseudo = k >= 100;
    c.sg = 0.5 + k / 1000.0;
    m.components.push_back(c);
  }
  hostsim::Stream s{"S", true, std::vector<std::vector<double>>(97, std::vector<double>(550, 1.5))};
  s.curves[3].resize(7);  // too short: the rest holds 0.0
  m.streams = {s};
  hostsim::load_case(m);
  hostsim::CaseModel after = hostsim::save_case();
  EXPECT_EQ(after.components[649].sg, 0.5 + 649 / 1000.0);
  EXPECT_EQ(after.streams[0].curves[96][549], 1.5);
  EXPECT_EQ(after.streams[0].curves[3][7], 0.0);
  EXPECT_EQ(after.liqdens_vlstd.size(), 650u);
}

TEST(Control, ChannelsCaptureLinesAndHistoryBytes) {
  hostsim::load_case(testsupport::small_case({}, {}));
  HISTORY_WRITE("\nfirst", nullptr);  // no length: nothing
  int64_t n = 6;
  HISTORY_WRITE("\nfirst", &n);
  n = 1;
  HISTORY_WRITE("\n", &n);
  EXPECT_EQ(hostsim::captured(hostsim::Channel::history), "\nfirst\n");
  int64_t unit = 6, len = 3;
  HOST_WRITE_LINE(&unit, "abc", &len);
  hostsim::clear_captured();
  EXPECT_EQ(hostsim::captured(hostsim::Channel::unit6), "");
  HOST_WRITE_LINE(&unit, "abc", &len);
  hostsim::load_case(testsupport::small_case({}, {}));
  EXPECT_EQ(hostsim::captured(hostsim::Channel::unit6), "") << "load_case resets the capture";
}

TEST(Control, StreamedLogsAppearWhenFinished) {
  const testsupport::TempDir temp("hostsim-logs");
  const std::string& dir = temp.path();
  hostsim::CaseModel m = testsupport::small_case({}, {});
  m.history_unit = 9;
  hostsim::load_case(m);
  hostsim::stream_logs_to(dir);
  int64_t len = 2;
  for (int64_t unit : {int64_t{6}, int64_t{9}, int64_t{HOST_STDOUT_UNIT}, int64_t{95}}) {
    HOST_WRITE_LINE(&unit, "ok", &len);
  }
  int64_t n = 3;
  HISTORY_WRITE("\nhi", &n);
  EXPECT_FALSE(testsupport::file_exists(dir + "/unit6.log")) << "not before finish_logs";
  EXPECT_EQ(hostsim::captured(hostsim::Channel::unit6), "");
  std::string error;
  ASSERT_TRUE(hostsim::finish_logs(&error)) << error;
  for (const char* name : {"unit6.log", "listing.log", "stdout.log", "unit95.log"}) {
    EXPECT_EQ(testsupport::read_file(dir + "/" + name), "ok\n") << name;
  }
  EXPECT_EQ(testsupport::read_file(dir + "/history.log"), "\nhi");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 5);

  hostsim::stream_logs_to("/nonexistent-folder/for/logs");
  EXPECT_FALSE(hostsim::finish_logs(&error));
  EXPECT_NE(error.find("unit6.log"), std::string::npos);
}

// Records kept in several threads, put together in the order of their
// reads, say what one record kept across them would: the reads one after
// the other, the last answer of each inquiry, and as changed every name
// answered both ways, within one record or between two, so that
// first_difference finds it.
TEST(Control, AppendedRecordsAreOneRecordKeptAcrossBoth) {
  hostsim::InputRecord first;
  first.reads = {{"A.TBL", 0, 10, 1}};
  first.exists = {{"A.TBL", true}, {"B.TBL", false}, {"C.TBL", true}};
  hostsim::InputRecord later;
  later.reads = {{"B.TBL", 2, 0, 0}, {"A.TBL", 0, 10, 1}};
  later.exists = {{"A.TBL", true}, {"B.TBL", true}, {"D.TBL", false}};
  later.changed = {"D.TBL"};
  hostsim::append_record(first, later);
  ASSERT_EQ(first.reads.size(), 3u);
  EXPECT_EQ(first.reads[0].name + first.reads[1].name + first.reads[2].name, "A.TBLB.TBLA.TBL");
  EXPECT_EQ(first.exists,
            (std::map<std::string, bool>{
                {"A.TBL", true}, {"B.TBL", true}, {"C.TBL", true}, {"D.TBL", false}}));
  EXPECT_EQ(first.changed, (std::vector<std::string>{"D.TBL", "B.TBL"}));
  EXPECT_EQ(hostsim::first_difference(first, first), "D.TBL");
  // Nothing changed: nothing to find.
  hostsim::InputRecord same = later;
  same.changed.clear();
  hostsim::InputRecord again = same;
  hostsim::append_record(again, same);
  EXPECT_TRUE(again.changed.empty());
  EXPECT_EQ(hostsim::first_difference(again, again), "");
}

}  // namespace
