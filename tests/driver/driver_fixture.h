// A run of the whole module in process: a small host, a temporary working
// folder for the configuration and assay files, and the captured outputs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "driver/module_entry.h"
#include "hostsim.h"
#include "test_support.h"

extern "C" std::int64_t rtx_assay();

namespace drivertest {

// One property table of an assay file: its name and (component, value) rows.
struct Table {
  std::string prop;
  std::vector<std::pair<std::string, std::string>> rows;
};

// An assay file in the property-table form.
inline std::string assay_text(const std::vector<Table>& tables) {
  std::string text = "CRUDE ASSAY, PROPERTY TABLES\n\n";
  for (const Table& t : tables) {
    text += "**** PROPERTY (" + t.prop + ")\n";
    for (const auto& [comp, value] : t.rows) {
      std::string id = comp;
      id.resize(8, ' ');
      text += "  ** COMP " + id + "  " + value + "\n";
    }
    text += "\n";
  }
  return text;
}

// The assay of one pseudocomponent PC1 with volume percent, specific
// gravity, molecular weight and (when given) sulfur.
inline std::string pc1_assay(const std::string& v, const std::string& s, const std::string& m,
                             const std::string& sulfur = "") {
  std::vector<Table> tables = {
      {"VPCT", {{"PC1", v}}}, {"SPGR", {{"PC1", s}}}, {"MOLW", {{"PC1", m}}}};
  if (!sulfur.empty()) tables.push_back({"SULFUR", {{"PC1", sulfur}}});
  return assay_text(tables);
}

// Water (SG 1, MW 18.015) and one pseudocomponent PC1 (SG 0.7, MW 100),
// one host property SULFUR, and the block MIXER feeding stream CRUDE.
inline hostsim::CaseModel water_and_pc1() {
  hostsim::CaseModel m =
      testsupport::small_case({"SULFUR"}, {{"H2O", false, 1.0, 18.015}, {"PC1", true, 0.7, 100.0}});
  m.blocks.push_back({"MIXER", {"CRUDE"}});
  hostsim::Stream crude;
  crude.name = "CRUDE";
  crude.has_curves = true;
  crude.curves = {{0.1}};
  m.streams.push_back(crude);
  return m;
}

// Crude list lines for the given crude names, each with the file
// "<name lower-cased>.tbl" unless a file is given.
inline std::string crude_list(const std::vector<std::pair<std::string, std::string>>& crudes) {
  std::string text = "ASSAY BLEND BLOCK = MIXER\n";
  for (std::size_t i = 0; i < crudes.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    text += "CRUDE NAME " + n + " = " + crudes[i].first + "\n";
    text += "CRUDE FILE " + n + " = " + crudes[i].second + "\n";
  }
  return text;
}

// Blend list lines: entry k takes the named crude at the given flow.
inline std::string blend_list(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    text += "CRUDE " + n + " IN BLEND = " + entries[i].first + "\n";
    text += "CRUDE " + n + " FLOW RATE = " + entries[i].second + "\n";
  }
  return text;
}

class DriverRun : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    dir_ = testsupport::make_temp_dir("driver");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(home_.c_str()), 0);
    std::filesystem::remove_all(dir_);
  }

  void file(const std::string& name, const std::string& text) {
    testsupport::write_file(dir_ + "/" + name, text);
  }
  bool has_file(const std::string& name) const {
    return testsupport::file_exists(dir_ + "/" + name);
  }

  // Loads the host, runs the module once and gives the run's INFO. A run
  // leaves no file connected to a unit.
  rtx::Int run(const hostsim::CaseModel& model) {
    hostsim::load_case(model);
    EXPECT_EQ(rtx_assay(), 0);
    EXPECT_EQ(hostsim::connected_units(), 0);
    return rtx::driver::entry_storage().last_info;
  }

  static const std::string& unit6() { return hostsim::captured(hostsim::Channel::unit6); }
  static const std::string& listing() { return hostsim::captured(hostsim::Channel::listing); }
  static const std::string& history() { return hostsim::captured(hostsim::Channel::history); }
  static const std::string& stdout_() { return hostsim::captured(hostsim::Channel::stdout_); }

 private:
  std::filesystem::path home_;
  std::string dir_;
};

// Lines joined, each ended by LF.
inline std::string lines(const std::vector<std::string>& ls) {
  std::string text;
  for (const std::string& l : ls) text += l + "\n";
  return text;
}

inline bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The text head followed by count copies of c.
inline std::string repeated(const std::string& head, std::size_t count, char c) {
  std::string text = head;
  text.append(count, c);
  return text;
}

// The history text of one line: LF and the content padded to 132.
inline std::string history_line(std::string content) {
  content.resize(132, ' ');
  return "\n" + content;
}

}  // namespace drivertest
