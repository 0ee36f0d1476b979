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
#include "ini_storage.h"
#include "test_support.h"

namespace rtx::testing_config {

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
  // The old folder is noted before chdir so that TearDown can return to it. A failed ASSERT skips
  // the test body but not TearDown, hence the checks for empty paths there.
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

  // Leaves the folder before deleting it; the error_code form keeps a failed removal from
  // throwing.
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

  // Removing first matters when one test runs the reader repeatedly: nullopt must make an earlier
  // file disappear. An empty string still counts as text and goes to write_file.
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
