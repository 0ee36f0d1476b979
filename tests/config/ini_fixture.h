// A configuration-reader run in a fresh temporary folder: the driver's
// storage filled with recognisable stale values, the two files written as
// given (or left out), and the channels the boxes go to.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

#include "config/assayini.h"
#include "host/host.h"
#include "hostsim.h"
#include "test_support.h"

namespace rtx::testing_config {

inline constexpr Int kInfoBefore = 10;
inline constexpr Int kHistoryUnit = 7;

struct IniStorage {
  FixedText<60> cfgfile{"assaycfg.ini"};
  FixedText<60> blendfile{"blendcfg.ini"};
  FixedText<20> assayfmt{"stale"};
  FixedText<80> block{"stale"};
  FixedText<80> stream{"stale"};
  FixedText<8> basis{"stale"};
  std::array<FixedText<40>, 50> flowvar;
  std::array<FixedText<20>, 200> crname;
  std::array<Int, 50> crindx;
  std::array<Real, 50> crflow;
  std::array<FixedText<40>, 200> crfile;
  Real blend_flow = -7.0;
  FixedText<20> units{"stale"};
  FixedText<80> title{"stale"};
  FixedText<8> prnt{"stale"};
  Int lun_cfg = 0;
  Int info = kInfoBefore;
  Int ierror = -7;
  CrudeNameLists name_lists;

  IniStorage() {
    flowvar.fill(FixedText<40>("STALE FLOWVAR"));
    crname.fill(FixedText<20>("stale name"));
    crindx.fill(-7);
    crflow.fill(-7.0);
    crfile.fill(FixedText<40>("STALE.TBL"));
  }

  // What a call's status says, as a run keeps it.
  void take(const ConfigStatus& status) {
    ierror = status.errors;
    if (status.failed) info = -1;
  }

  AssayIniArgs args() {
    return AssayIniArgs{.cfg_file = cfgfile,
                        .blend_file = blendfile,
                        .assay_format = assayfmt,
                        .blend_block = block,
                        .blend_stream = stream,
                        .comp_basis = basis,
                        .max_cruds = kMaxCruds,
                        .max_blend = kMaxBlend,
                        .flow_variable = flowvar,
                        .crude_name = crname,
                        .prop_count = 3,
                        .prop_names = {},
                        .crude_index = crindx,
                        .crude_flow = crflow,
                        .crude_file = crfile,
                        .blend_flow = blend_flow,
                        .flow_units = units,
                        .run_title = title,
                        .report_format = prnt,
                        .cfg_unit = lun_cfg,
                        .out_unit = 6,
                        .history_unit = kHistoryUnit,
                        .status_before = info < 0 ? RunStatus::failed : RunStatus::at_call,
                        .name_lists = name_lists};
  }
};

// Lines joined, each ended by LF.
inline std::string lines(std::initializer_list<std::string> ls) {
  std::string out;
  for (const std::string& l : ls) out += l + "\n";
  return out;
}

// A box of the configuration reader: an empty line, the rules, and the
// body lines as given (each already starting with its five blanks).
inline std::string reader_box(std::initializer_list<std::string> body) {
  std::string out = "\n     +---------------------- ERROR ---------------------+\n";
  for (const std::string& l : body) out += l + "\n";
  out += "     +--------------------------------------------------+\n";
  return out;
}

inline const std::string kReading = "       Reading \"ASSAYRTI\" configuration file.";

inline std::string unit6() {
  return hostsim::captured(hostsim::Channel::unit6);
}
inline std::string listing() {
  return hostsim::captured(hostsim::Channel::listing);
}
inline std::string std_out() {
  return hostsim::captured(hostsim::Channel::stdout_);
}

class AssayIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::CaseModel m = testsupport::small_case({"SULFUR"}, {{"PC100F", true, 0.7, 100.0}});
    m.history_unit = kHistoryUnit;
    hostsim::load_case(m);
    old_dir_ = std::filesystem::current_path();
    dir_ = testsupport::make_temp_dir("config");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    lun_ = host::lun_get();
    hostsim::clear_captured();
  }

  void TearDown() override {
    if (!old_dir_.empty()) std::filesystem::current_path(old_dir_);
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  // Writes the files (nullopt: the file is absent) and reads them.
  void run(IniStorage& s, const std::optional<std::string>& cfg,
           const std::optional<std::string>& blend = std::nullopt) {
    place("assaycfg.ini", cfg);
    place("blendcfg.ini", blend);
    if (s.lun_cfg == 0) s.lun_cfg = lun_;
    AssayIniArgs a = s.args();
    s.take(RTX_ASSAYINI(a));
    // Whatever its outcome, the reader leaves no file connected.
    EXPECT_EQ(hostsim::connected_units(), 0);
  }

  static void place(const std::string& name, const std::optional<std::string>& text) {
    std::error_code ec;
    std::filesystem::remove(name, ec);
    if (text) testsupport::write_file(name, *text);
  }

  Int lun_ = 0;
  std::filesystem::path old_dir_;
  std::string dir_;
};

}  // namespace rtx::testing_config
