// The reader of the sectioned assay form, in process with the emulated host.
#include <gtest/gtest.h>

#include <string>

#include "reader_fixture.h"

namespace rtx::testing_assay {
namespace {

using hostsim::Channel;

const std::string kTitle1 = " PSEUDOCOMPONENT BREAKDOWN";
const std::string kTitle2 = " PSEUDOCOMPONENT PHYSICAL PROPERTIES";
const std::string kTitle3 = " PETROLEUM PROPERTIES SUMMARY";
const std::string kEndLine = " END OF PETROLEUM PROPERTIES SUMMARY";
const std::string kNotFound95 = "  >>> >>> >>> COMPONENT NOT FOUND in RTX_compindx\n";

std::string section1(std::initializer_list<std::string> data) {
  std::string s = lines({kTitle1, "", row({{2, "COMPONENT"}, {24, "PERCENT"}})});
  for (const std::string& d : data) s += d + "\n";
  return s + "\n";
}

std::string section2(const std::string& header, std::initializer_list<std::string> data) {
  std::string s = lines({kTitle2, "", header});
  for (const std::string& d : data) s += d + "\n";
  return s + "\n";
}

std::string section2_standard() {
  return section2(row({{2, "COMPONENT"}, {11, "SG"}, {23, "MW"}}),
                  {row({{2, "PC100F"}, {12, "0.75"}, {24, "110.0"}})});
}

std::string section3_header(std::initializer_list<std::string_view> names) {
  std::string h = row({{2, "COMPONENT"}});
  std::size_t col = 14;
  for (std::string_view n : names) {
    h.resize(col - 1, ' ');
    h += n;
    col += 13;
  }
  return h;
}

// A data line of section 3: name, then values at 14, 27, 40, 53, 66.
std::string section3_row(std::string_view comp, std::initializer_list<std::string_view> values) {
  std::string r = row({{2, comp}});
  std::size_t col = 14;
  for (std::string_view v : values) {
    r.resize(col - 1, ' ');
    r += v;
    col += 13;
  }
  return r;
}

std::string section3(std::initializer_list<std::string> body) {
  std::string s = lines({kTitle3, ""});
  for (const std::string& b : body) s += b + "\n";
  return s;
}

class SectionedReaderTest : public AssayReaderTest {};

TEST_F(SectionedReaderTest, ReadsAllThreeSections) {
  read_sectioned(section1({row({{2, "PC100F"}, {12, "12.5"}}), row({{2, "PC200F"}, {13, "30"}})}) +
                 section2(row({{2, "COMPONENT"}, {11, "SG"}, {23, "MW"}}),
                          {row({{2, "PC100F"}, {12, "0.75"}, {24, "110.0"}}),
                           row({{2, "PC200F"}, {11, "0.85,"}, {26, "2.1D2"}})}) +
                 section3({section3_header({"SULFUR", "VISC", "RON"}),
                           section3_row("PC100F", {"1.5", "2.5", "91"}),
                           section3_row("H2O", {"0.0", "1.0", "-4.5E+1"}), "",
                           section3_header({"  SG", "", "", "sulfur"}),
                           section3_row("H2O", {"8", "", "", "3.25"}), kEndLine}));
  EXPECT_EQ(status_, AssayStatus::read);
  EXPECT_EQ(value(kPc100f, kVpct), 12.5);
  EXPECT_EQ(value(kPc200f, kVpct), 30.0);
  EXPECT_EQ(value(kH2o, kVpct), kNotStored);
  EXPECT_EQ(value(kPc100f, kSpgr), 0.75);
  EXPECT_EQ(value(kPc100f, kMolw), 110.0);
  EXPECT_EQ(value(kPc200f, kSpgr), 0.85);
  EXPECT_EQ(value(kPc200f, kMolw), 210.0);
  EXPECT_EQ(value(kPc100f, kSulfur), 1.5);
  EXPECT_EQ(value(kPc100f, kVisc), 2.5);
  EXPECT_EQ(value(kPc100f, kRon), 91.0);
  EXPECT_EQ(value(kH2o, kRon), -45.0);
  // Second block: "  SG" is left-trimmed before the renaming; the blank
  // fields are looked up as blank names and not stored.
  EXPECT_EQ(value(kH2o, kSpgr), 8.0);
  EXPECT_EQ(value(kH2o, kSg), kNotStored);
  EXPECT_EQ(value(kH2o, kSulfur), 3.25);
  EXPECT_EQ(channel(Channel::stdout_),
            " Failed in RTX_CUSTPINF:  PROPINDX    101>>><<<\n"
            " Failed in RTX_CUSTPINF:  PROPINDX    101>>><<<\n");
  EXPECT_EQ(channel(Channel::unit95), "");
  EXPECT_EQ(channel(Channel::unit6), "");
  EXPECT_EQ(channel(Channel::listing), "");
}

TEST_F(SectionedReaderTest, SectionOneHeaderByComponentOrPercentColumn) {
  struct Case {
    std::string header;
    bool is_header;
  };
  const Case cases[] = {
      {row({{2, "COMPONENT"}}), true},
      {row({{3, "COMPONENT"}}), false},
      {row({{3, "COMPONENT"}, {24, "PERCENT"}}), true},
      {row({{24, "PERCENT"}}), true},
      {row({{25, "PERCENT"}}), false},
      {row({{2, "Component"}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    call_store("INI");
    Real seed = 0.0;
    Int st = 0;
    RTX_CUSTPVAL(store_.values, "PUT", kBlendSlot, kH2o, kVpct, seed, st);
    read_sectioned(lines({kTitle1, c.header, row({{2, "PC100F"}, {12, "12.5"}}), ""}));
    EXPECT_EQ(value(kPc100f, kVpct), c.is_header ? 12.5 : kNotStored);
  }
}

// A data block ends at a line blank in columns 1-10; a mark in any of them
// keeps the block going (the line's component is not found).
TEST_F(SectionedReaderTest, BlockEndsAtALineBlankInColumnsOneToTen) {
  struct Case {
    std::size_t column;
    bool ends;
  };
  for (const Case c : {Case{1, false}, Case{10, false}, Case{11, true}}) {
    SCOPED_TRACE(c.column);
    call_store("INI");
    hostsim::clear_captured();
    read_sectioned(section1({row({{2, "PC100F"}, {12, "12.5"}}), row({{c.column, "X"}}),
                             row({{2, "PC200F"}, {12, "30"}})}));
    EXPECT_EQ(value(kPc100f, kVpct), 12.5);
    EXPECT_EQ(value(kPc200f, kVpct), c.ends ? kNotStored : 30.0);
    EXPECT_EQ(channel(Channel::unit95), c.ends ? "" : kNotFound95);
  }
}

TEST_F(SectionedReaderTest, SectionTwoColumns) {
  struct Case {
    std::string header, data;
    Real spgr, molw;
  };
  const std::string full = row({{2, "COMPONENT"}, {11, "SG"}, {23, "MW"}});
  const Case cases[] = {
      // The header does not reach column 23: no second property.
      {row({{2, "COMPONENT"}, {11, "SG"}}), row({{2, "PC100F"}, {12, "0.75"}, {24, "110"}}), 0.75,
       kNotStored},
      // First field blank: the first number from column 11 on is the second's.
      {full, row({{2, "PC100F"}, {24, "110"}}), 110.0, 110.0},
      // The data line does not reach column 23.
      {full, row({{2, "PC100F"}, {12, "0.75"}}), 0.75, kNotStored},
      // A value that is no number is skipped; the next is still read.
      {full, row({{2, "PC100F"}, {12, "*****"}, {24, "110"}}), kNotStored, 110.0},
      {full, row({{2, "PC100F"}, {12, "0.75"}, {24, "1e400"}}), 0.75, kNotStored},
      // Lower-case short names are looked up as they stand ("sg" is the
      // custom property SG; "MW" in lower case is no property).
      {row({{2, "COMPONENT"}, {11, "sg"}, {24, "mw"}}),
       row({{2, "PC100F"}, {12, "0.75"}, {24, "110"}}), kNotStored, kNotStored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header + " / " + c.data);
    call_store("INI");
    for (Int p = kMolw; p <= kSg; ++p) {
      Real seed = 0.0;
      Int st = 0;
      RTX_CUSTPVAL(store_.values, "PUT", kBlendSlot, kH2o, p, seed, st);
    }
    read_sectioned(section1({}) + section2(c.header, {c.data}));
    EXPECT_EQ(value(kPc100f, kSpgr), c.spgr);
    EXPECT_EQ(value(kPc100f, kMolw), c.molw);
  }
  EXPECT_EQ(value(kPc100f, kSg), 0.75);  // from the last case
}

TEST_F(SectionedReaderTest, ShortNamesRenamedCaseSensitively) {
  read_sectioned(section1({}) + section2_standard() +
                 section3({section3_header({"SG", "sg", "MW", "mw"}),
                           section3_row("PC200F", {"0.9", "0.8", "250", "260"}), kEndLine}));
  EXPECT_EQ(value(kPc200f, kSpgr), 0.9);
  EXPECT_EQ(value(kPc200f, kSg), 0.8);
  EXPECT_EQ(value(kPc200f, kMolw), 250.0);
  EXPECT_EQ(channel(Channel::stdout_), " Failed in RTX_CUSTPINF:  PROPINDX    101>>>MW<<<\n");
}

// Each header sets every column afresh: a column the header does not reach
// has no property, even when the block before had one there.
TEST_F(SectionedReaderTest, ThreeNameBlockDropsLaterColumns) {
  read_sectioned(section1({}) + section2_standard() +
                 section3({section3_header({"SULFUR", "VISC", "RON", "SG", "MW"}),
                           section3_row("PC100F", {"1", "2", "3", "4", "5"}), "",
                           section3_header({"SULFUR", "VISC", "RON"}),
                           section3_row("PC200F", {"11", "12", "13", "14", "15"}), kEndLine}));
  EXPECT_EQ(value(kPc100f, kSpgr), 4.0);
  EXPECT_EQ(value(kPc100f, kMolw), 5.0);
  EXPECT_EQ(value(kPc200f, kSulfur), 11.0);
  EXPECT_EQ(value(kPc200f, kVisc), 12.0);
  EXPECT_EQ(value(kPc200f, kRon), 13.0);
  EXPECT_EQ(value(kPc200f, kSpgr), kNotStored);
  EXPECT_EQ(value(kPc200f, kMolw), kNotStored);
}

TEST_F(SectionedReaderTest, SinglePrecisionMissingValueThreshold) {
  read_sectioned(
      section1({row({{2, "PC100F"}, {12, "1.0E35"}}), row({{2, "PC200F"}, {12, "1.0000001E35"}}),
                row({{2, "H2O"}, {12, "1.0000000409184788E+35"}})}) +
      section2_standard() +
      section3({section3_header({"SULFUR", "VISC"}), section3_row("PC100F", {"9.9999E34", "-1E36"}),
                kEndLine}));
  EXPECT_EQ(value(kPc100f, kVpct), 1.0E35);
  EXPECT_EQ(value(kPc200f, kVpct), kNotStored);
  EXPECT_EQ(value(kH2o, kVpct), kNotStored);
  EXPECT_EQ(value(kPc100f, kSulfur), 9.9999E34);
  EXPECT_EQ(value(kPc100f, kVisc), -1E36);
}

TEST_F(SectionedReaderTest, ComponentNameDifferingInCaseIsDropped) {
  read_sectioned(section1({row({{2, "pc100f"}, {12, "12.5"}}), row({{2, "PC200F"}, {12, "3"}})}));
  EXPECT_EQ(value(kPc100f, kVpct), kNotStored);
  EXPECT_EQ(value(kPc200f, kVpct), 3.0);
  EXPECT_EQ(channel(Channel::unit95), kNotFound95);
}

TEST_F(SectionedReaderTest, EndLineEndsSectionThreeData) {
  read_sectioned(section1({}) + section2_standard() +
                 section3({section3_header({"SULFUR"}), section3_row("PC100F", {"1.5"}), kEndLine,
                           section3_row("PC200F", {"2.5"}), "", section3_header({"SULFUR"}),
                           section3_row("H2O", {"3.5"})}));
  EXPECT_EQ(value(kPc100f, kSulfur), 1.5);
  EXPECT_EQ(value(kPc200f, kSulfur), kNotStored);
  EXPECT_EQ(value(kH2o, kSulfur), kNotStored);
  EXPECT_EQ(channel(Channel::unit95), "");
}

// Before section 3 the end line is an ordinary line.
TEST_F(SectionedReaderTest, EndLineBeforeSectionThreeChangesNothing) {
  read_sectioned(lines({kTitle1, kEndLine}) + section1({row({{2, "PC100F"}, {12, "12.5"}})}) +
                 kEndLine + "\n" + section2_standard() + kEndLine + "\n" +
                 section3({kEndLine.substr(0, 20), section3_header({"SULFUR"}),
                           section3_row("PC100F", {"1.5"}), kEndLine}));
  EXPECT_EQ(value(kPc100f, kVpct), 12.5);
  EXPECT_EQ(value(kPc100f, kMolw), 110.0);
  EXPECT_EQ(value(kPc100f, kSulfur), 1.5);
}

TEST_F(SectionedReaderTest, UnreadableLines) {
  const std::string nul_line = std::string(" PC200F") + '\0' + "   7";
  read_sectioned(
      lines({kTitle1, nul_line}) +
      section1({row({{2, "PC100F"}, {12, "12.5"}}), nul_line, row({{2, "PC200F"}, {12, "30"}})}) +
      section2_standard() +
      section3({section3_header({"SULFUR"}), section3_row("PC100F", {"1.5"}), nul_line,
                section3_row("PC200F", {"2.5"}), "", section3_header({"VISC"}),
                section3_row("PC100F", {"3.5"})}));
  EXPECT_EQ(status_, AssayStatus::read);
  EXPECT_EQ(value(kPc100f, kVpct), 12.5);
  EXPECT_EQ(value(kPc200f, kVpct), kNotStored);  // the unreadable line ended the block
  EXPECT_EQ(value(kPc100f, kMolw), 110.0);
  EXPECT_EQ(value(kPc100f, kSulfur), 1.5);
  EXPECT_EQ(value(kPc200f, kSulfur), kNotStored);  // in section 3 it ends the reading
  EXPECT_EQ(value(kPc100f, kVisc), kNotStored);
}

TEST_F(SectionedReaderTest, FileWithoutTitlesStoresNothing) {
  read_sectioned(lines({row({{2, "COMPONENT"}}), row({{2, "PC100F"}, {12, "12.5"}})}) +
                 section2_standard());
  EXPECT_EQ(status_, AssayStatus::read);
  EXPECT_EQ(value(kPc100f, kVpct), kNotStored);
  EXPECT_EQ(value(kPc100f, kMolw), kNotStored);
}

TEST_F(SectionedReaderTest, DebugLineAfterVpctLookup) {
  const std::string file = section1({row({{2, "PC100F"}, {12, "12.5"}})}) + section2_standard();
  read_sectioned(file, "FULL");
  EXPECT_EQ(channel(Channel::listing), "");
  read_sectioned(file, "DEBUG");
  EXPECT_EQ(channel(Channel::listing), " >>>> ASSAY1.DAT" + std::string(30, ' ') + "  PROP = VPCT" +
                                           std::string(16, ' ') + "       3\n");
  EXPECT_EQ(channel(Channel::unit6), "");
}

// With slot 3 renamed, "VPCT" is not in the registry: section 1 is passed
// over and the rest is read.
TEST_F(SectionedReaderTest, VpctMissingFromRegistrySkipsSectionOne) {
  Int slot = 3, ierr = 0;
  RTX_CUSTPINF(store_.registry, slot, "setprop", std::string_view("VOLPCT"), ierr);
  read_sectioned(section1({row({{2, "PC100F"}, {12, "12.5"}})}) + section2_standard(), "DEBUG");
  EXPECT_EQ(value(kPc100f, kVpct), kNotStored);
  EXPECT_EQ(value(kPc100f, kMolw), 110.0);
  EXPECT_EQ(channel(Channel::stdout_),
            " Failed in RTX_CUSTPINF:  PROPINDX    101>>>VPCT<<<\n"
            "  Reading Assay File:  Property VPCT not found in PLEX list\n");
  EXPECT_EQ(channel(Channel::listing), " >>>> ASSAY1.DAT" + std::string(30, ' ') + "  PROP = VPCT" +
                                           std::string(16, ' ') + "       0\n");
}

}  // namespace
}  // namespace rtx::testing_assay

namespace rtx::testing_assay {
namespace {

// A block holds at most 1,000,000 data lines: in section 1 the next line is
// then looked at for the next title; in section 3 the reading ends.
TEST_F(SectionedReaderTest, DataBlockEndsAfterOneMillionLines) {
  std::string many;
  const std::string data = row({{2, "H2O"}, {12, "1"}}) + "\n";
  many.reserve(data.size() * 1000000);
  for (int i = 0; i < 1000000; ++i) many += data;
  const std::string pc100f = row({{2, "PC100F"}, {12, "12.5"}}) + "\n";
  std::string s3 = lines({kTitle3, section3_header({"SULFUR"})});
  for (int i = 0; i < 1000000; ++i) s3 += section3_row("H2O", {"2"}) + "\n";
  read_sectioned(lines({kTitle1, row({{2, "COMPONENT"}})}) + many + pc100f + "\n" +
                 section2_standard() + s3 + section3_row("PC100F", {"3"}) + "\n");
  EXPECT_EQ(value(kH2o, kVpct), 1.0);
  EXPECT_EQ(value(kPc100f, kVpct), kNotStored);
  EXPECT_EQ(value(kPc100f, kMolw), 110.0);
  EXPECT_EQ(value(kH2o, kSulfur), 2.0);
  EXPECT_EQ(value(kPc100f, kSulfur), kNotStored);
}

}  // namespace
}  // namespace rtx::testing_assay
