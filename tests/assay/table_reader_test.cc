// The reader of the property-table assay form, in process with the emulated
// host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assay/assay_line.h"
#include "host/host.h"
#include "reader_fixture.h"

namespace rtx::testing_assay {
namespace {

using hostsim::Channel;

std::string header(std::string_view inside) {
  return "**** PROPERTY (" + std::string(inside);
}
std::string comp_line(std::string_view comp, std::string_view value) {
  return row({{1, "  ** COMP "}, {11, comp}, {21, value}});
}

class TableReaderTest : public AssayReaderTest {};

// A line read is the line cut or padded with blanks to 80 columns whatever
// came before it: longer and shorter lines in turn, empty and overlong
// lines, lines that cannot be read (blank) and the end of the file.
TEST_F(TableReaderTest, LinesReadArePaddedWhateverCameBefore) {
  const std::string nul("ab\0cd", 5);
  const std::vector<std::string> file_lines = {std::string(80, 'a'),
                                               "b",
                                               std::string(79, 'c'),
                                               std::string(79, 'd'),
                                               "",
                                               std::string(200, 'e'),
                                               "f g",
                                               nul,
                                               std::string(40, 'h'),
                                               nul,
                                               nul,
                                               "i",
                                               std::string(81, 'j'),
                                               std::string(33, 'k')};
  std::string text;
  for (const std::string& l : file_lines) text += l + "\n";
  testsupport::write_file(dir_ + "/lengths.txt", text);
  const Int unit = host::lun_get();
  ASSERT_EQ(host::open(unit, "lengths.txt", "STATUS=OLD,READONLY"), 0);
  AssayLine line;
  for (const std::string& l : file_lines) {
    const AssayLine::Read r = line.read_from(unit);
    if (l == nul) {
      EXPECT_EQ(r, AssayLine::Read::error);
      EXPECT_EQ(line.view(), std::string(80, ' '));
      continue;
    }
    std::string want = l.substr(0, 80);
    want.resize(80, ' ');
    ASSERT_EQ(r, AssayLine::Read::ok) << l;
    EXPECT_EQ(line.view(), want) << "after reading [" << l << "]";
  }
  EXPECT_EQ(line.read_from(unit), AssayLine::Read::eof);
  EXPECT_EQ(line.view(), std::string(80, ' '));
  EXPECT_EQ(line.number(), static_cast<Int>(file_lines.size()));
  host::close(unit, "");
  host::lun_free(unit);
}

// The identifier of a line's columns, put together a word at a time, is
// the one CompId::from_field makes of them: every byte a line can hold at
// every place of the field, at both readers' columns, short lines included.
TEST_F(TableReaderTest, LineIdentifiersAreThoseOfTheirColumns) {
  std::string text;
  for (int b = 1; b < 256; ++b) {
    if (b == '\n' || b == '\r') continue;
    for (std::size_t at = 0; at < 8; ++at) {
      std::string field(8, static_cast<char>('A' + at));
      field[at] = static_cast<char>(b);
      text += row({{2, field}, {11, field}}) + "\n";
    }
  }
  text += "  ** COMP PC1\n  ** COMP\n\n";
  testsupport::write_file(dir_ + "/ids.txt", text);
  const Int unit = host::lun_get();
  ASSERT_EQ(host::open(unit, "ids.txt", "STATUS=OLD,READONLY"), 0);
  AssayLine line;
  int lines_read = 0;
  while (line.read_from(unit) == AssayLine::Read::ok) {
    ++lines_read;
    for (std::size_t first : {2, 11}) {
      const CompId want = CompId::from_field(line.cols(first, first + 7));
      ASSERT_TRUE(line.comp_id(first) == want) << "line " << lines_read << " column " << first;
    }
  }
  EXPECT_EQ(lines_read, 253 * 8 + 3);
  host::close(unit, "");
  host::lun_free(unit);
}

TEST_F(TableReaderTest, StoresEveryValueOfKnownTables) {
  read_table(lines({"assay of a crude", header("SULFUR)   wt%"), comp_line("PC100F", "1.5"),
                    comp_line("PC200F", "1.0E35"), "", header(" visc )"),
                    comp_line("PC200F", "2.5e36,3"), comp_line("H2O", "  -7"), "end"}));
  EXPECT_EQ(status_, AssayStatus::read);
  EXPECT_EQ(value(kPc100f, kSulfur), 1.5);
  EXPECT_EQ(value(kPc200f, kSulfur), 1.0E35);  // no missing-value threshold here
  EXPECT_EQ(value(kPc200f, kVisc), 2.5e36);
  EXPECT_EQ(value(kH2o, kVisc), -7.0);
  EXPECT_EQ(value(kH2o, kSulfur), kNotStored);
  EXPECT_EQ(channel(Channel::stdout_), "");
  EXPECT_EQ(channel(Channel::unit95), "");
}

TEST_F(TableReaderTest, LinesThatEndOrAreNotTables) {
  read_table(lines(
      {"*** PROPERTY (SULFUR)", comp_line("PC100F", "1.5"), "",
       // The first line that is no component line ends the table
       // and is consumed: a header right after it is not seen.
       header("VISC)"), comp_line("PC100F", "2.5"), header("RON)"), comp_line("PC100F", "91"), "",
       // "COMP" one column early ends the table.
       header("SG)"), comp_line("PC100F", "0.8"),
       row({{1, "  ** COMP"}, {10, "PC200F"}, {21, "0.9"}}), comp_line("H2O", "1.0")}));
  EXPECT_EQ(value(kPc100f, kSulfur), kNotStored);
  EXPECT_EQ(value(kPc100f, kVisc), 2.5);
  EXPECT_EQ(value(kPc100f, kRon), kNotStored);
  EXPECT_EQ(value(kPc100f, kSg), 0.8);
  EXPECT_EQ(value(kPc200f, kSg), kNotStored);
  EXPECT_EQ(value(kH2o, kSg), kNotStored);
}

TEST_F(TableReaderTest, ValuesThatAreNoNumberAndUnknownComponentsAreSkipped) {
  read_table(lines({header("SULFUR)"), comp_line("PC100F", "*****"), comp_line("pc200f", "4"),
                    comp_line("PC200F", "abc 5"), comp_line("H2O", ""), comp_line("XX", "6"),
                    comp_line("H2O", "'7'"), comp_line("PC200F", "1e999"),
                    row({{1, "  ** COMP "}, {11, "PC100F"}, {19, "8"}})}));
  EXPECT_EQ(value(kPc100f, kSulfur), 8.0);  // the table went on after each skip
  EXPECT_EQ(value(kPc200f, kSulfur), kNotStored);
  EXPECT_EQ(value(kH2o, kSulfur), kNotStored);
  const std::string miss = "  >>> >>> >>> COMPONENT NOT FOUND in RTX_compindx\n";
  EXPECT_EQ(channel(Channel::unit95), miss + miss);
}

TEST_F(TableReaderTest, UnknownPropertyNamesAsWritten) {
  struct Case {
    std::string header;
    std::string key, written;
  };
  const Case cases[] = {
      {header(" xyz  )"), "XYZ", " xyz  "},
      {header("SULFUR"), "", ""},  // no ")": an empty name
      {header("SULFUR CONTENT OF THE CRUDE)"), "SULFUR CONTENT OF TH", "SULFUR CONTENT OF TH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    hostsim::clear_captured();
    read_table(lines({c.header, comp_line("PC100F", "1.5")}));
    EXPECT_EQ(channel(Channel::stdout_), " Failed in RTX_CUSTPINF:  PROPINDX    101>>>" + c.key +
                                             "<<<\n  Reading Assay File:  Property " + c.written +
                                             " not found in PLEX list\n");
    EXPECT_EQ(value(kPc100f, kSulfur), kNotStored);
  }
}

TEST_F(TableReaderTest, UnreadableLines) {
  const std::string nul_line = std::string("  ** COMP PC100F") + '\0' + "  3";
  read_table(lines({nul_line, header("SULFUR)"), comp_line("PC100F", "1.5"), nul_line,
                    comp_line("PC200F", "2.5"), header("VISC)"), comp_line("PC200F", "3.5")}));
  EXPECT_EQ(value(kPc100f, kSulfur), 1.5);
  EXPECT_EQ(value(kPc200f, kSulfur), kNotStored);
  EXPECT_EQ(value(kPc200f, kVisc), 3.5);
}

// After every lookup: the name in 20 characters and the index the reader
// holds, which a failed lookup leaves as it was, from one call to the next.
TEST_F(TableReaderTest, DebugLines) {
  const std::string prefix = " >>>> ASSAY1.DAT" + std::string(30, ' ') + "  PROP = ";
  read_table(lines({header("visc)"), comp_line("PC100F", "1")}), "DEBUG");
  read_table(lines({header(" nothing)"), "", header("RON)")}), "DEBUGGING");
  read_table(lines({header("SULFUR)")}), "FULL");
  EXPECT_EQ(channel(Channel::listing), prefix + "visc" + std::string(16, ' ') + "       5\n" +
                                           prefix + " nothing" + std::string(12, ' ') +
                                           "       5\n" + prefix + "RON" + std::string(17, ' ') +
                                           "       6\n");
}

}  // namespace
}  // namespace rtx::testing_assay

namespace rtx::testing_assay {
namespace {

// After 1,000,000 component lines the reader searches for the next header:
// the line after them is not part of the table.
TEST_F(TableReaderTest, TableEndsAfterOneMillionLines) {
  std::string text = header("SULFUR)") + "\n";
  const std::string line = comp_line("H2O", "1") + "\n";
  text.reserve(line.size() * 1000001 + 100);
  for (int i = 0; i < 1000000; ++i) text += line;
  text +=
      comp_line("PC100F", "2") + "\n" + header("VISC)") + "\n" + comp_line("PC100F", "3") + "\n";
  read_table(text);
  EXPECT_EQ(value(kH2o, kSulfur), 1.0);
  EXPECT_EQ(value(kPc100f, kSulfur), kNotStored);
  EXPECT_EQ(value(kPc100f, kVisc), 3.0);
}

}  // namespace
}  // namespace rtx::testing_assay
