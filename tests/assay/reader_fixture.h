// A small run for the assay readers: three components (H2O, PC100F,
// PC200F), the registry named as the driver names it, the value block
// created and every property's stored flag set, so that a GET of a value no
// reader stored gives -9999.0. Each test works in a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "assay/assay_readers.h"
#include "assay/custpinf.h"
#include "assay/custpval.h"
#include "assay_read_setup.h"
#include "hostsim.h"
#include "test_support.h"

namespace rtx::testing_assay {

// Property slots after the registry is set up.
enum Prop : Int { kMolw = 1, kSpgr = 2, kVpct = 3, kSulfur = 4, kVisc = 5, kRon = 6, kSg = 7 };
// Component numbers.
enum Comp : Int { kH2o = 1, kPc100f = 2, kPc200f = 3 };

inline constexpr Real kNotStored = -9999.0;

// A line with each text placed at its (1-based) column.
inline std::string row(std::initializer_list<std::pair<std::size_t, std::string_view>> parts) {
  std::string line;
  for (const auto& [col, text] : parts) {
    if (line.size() < col - 1) line.resize(col - 1, ' ');
    line.replace(col - 1, text.size(), text);
  }
  return line;
}

// Lines joined, each ended by LF.
inline std::string lines(std::initializer_list<std::string> ls) {
  std::string out;
  for (const std::string& l : ls) out += l + "\n";
  return out;
}

inline const std::string& channel(hostsim::Channel ch) {
  return hostsim::captured(ch);
}

class AssayReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostsim::load_case(testsupport::small_case(
        {"SULFUR", "VISC", "RON", "SG"},
        {{"H2O", false, 1.0, 18.0}, {"PC100F", true, 0.7, 100.0}, {"PC200F", true, 0.8, 200.0}}));
    old_dir_ = std::filesystem::current_path();
    dir_ = testsupport::make_temp_dir("assay");
    ASSERT_FALSE(dir_.empty());
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    testsupport::ready_store(store_, {"SULFUR", "VISC", "RON", "SG"});
    for (Int p = kMolw; p <= kSg; ++p) {
      Real seed = 0.0;
      Int st = 0;
      RTX_CUSTPVAL(store_.values, "PUT", kBlendSlot, kH2o, p, seed, st);
    }
    for (const char* id : {"H2O", "PC100F", "PC200F"}) compname_.push_back(CompId::from_field(id));
    hostsim::clear_captured();
  }

  void TearDown() override {
    call_store("FIN");
    if (chdir(old_dir_.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_dir_;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void call_store(std::string_view action) {
    Real v = 0.0;
    Int st = 0;
    RTX_CUSTPVAL(store_.values, action, 1, 1, 1, v, st);
  }

  // Writes the assay file and reads it with the given reader into slot 1.
  void read(AssayStatus (*reader)(AssayReadArgs&), const std::string& text,
            std::string_view prnt = "FULL") {
    testsupport::write_file(dir_ + "/" + std::string(file_.trimmed()), text);
    read_existing(reader, prnt);
  }
  void read_existing(AssayStatus (*reader)(AssayReadArgs&), std::string_view prnt = "FULL") {
    const FixedText<8> level(prnt);
    AssayReadArgs a =
        testsupport::slot_one_read(file_, compname_, level, store_, state_, observer_);
    status_ = reader(a);
  }
  void read_sectioned(const std::string& text, std::string_view prnt = "FULL") {
    read(RTX_ASSAYSEC, text, prnt);
  }
  void read_table(const std::string& text, std::string_view prnt = "FULL") {
    read(RTX_ASSAYTBL, text, prnt);
  }

  // The value slot 1 holds for (component, property).
  Real value(Int comp, Int prop) {
    Real v = 777.0;
    Int st = 0;
    RTX_CUSTPVAL(store_.values, "GET", 1, comp, prop, v, st);
    EXPECT_EQ(st, 0);
    return v;
  }

  store::PropertyStore store_;
  AssayReaderState state_;
  FixedText<40> file_ = "ASSAY1.DAT";
  AssayStatus status_ = AssayStatus::read;
  std::vector<CompId> compname_;
  ReadObserver* observer_ = nullptr;  // the readers' listener, none by default
  std::string dir_;
  std::filesystem::path old_dir_;
};

}  // namespace rtx::testing_assay
