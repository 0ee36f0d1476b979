// What the assay readers tell a listener: each line they pass over, each
// unknown property or component, each value read or not read, with its
// line and column; and that a run without a listener stores the same.
#include <span>
#include <string>
#include <vector>

#include "reader_fixture.h"

namespace rtx::testing_assay {
namespace {

// Every call as one line: "what line:column text".
class Recorder : public ReadObserver {
 public:
  std::vector<std::string> calls;

  // There is no line to report here, so the slot takes the line's position in the record: slot 1
  // gives "not-found 1:0 ".
  void assay_not_found(std::string_view file, Int slot) override {
    add("not-found", {file, slot, 0}, "");
  }
  // Trims the right end, so a blank line leaves just the place and the space after it, as in
  // "ended 5:0 ". Any reason other than the two named is recorded as unreadable.
  void assay_line_skipped(const ReadPlace& at, AssaySkip why, std::string_view text) override {
    const char* kind = why == AssaySkip::searching ? "skipped"
                       : why == AssaySkip::ended   ? "ended"
                                                   : "unreadable";
    add(kind, at, trim_right(text));
  }
  void assay_property_unknown(const ReadPlace& at, std::string_view name) override {
    add("property?", at, name);
  }
  void assay_component_unknown(const ReadPlace& at, std::string_view field) override {
    add("component?", at, field);
  }
  void assay_value_unread(const ReadPlace& at, std::string_view field) override {
    add("unread", at, field);
  }
  // The number is written with six decimals, then the raw field in brackets, so that a test sees
  // both what was read and from which text.
  void assay_value(const ReadPlace& at, Int comp, Int prop, Real value,
                   std::string_view field) override {
    add("value", at,
        std::to_string(comp) + " " + std::to_string(prop) + " " + std::to_string(value) + " [" +
            std::string(field) + "]");
  }

 private:
  void add(const char* what, const ReadPlace& at, std::string_view text) {
    EXPECT_EQ(at.file, "ASSAY1.DAT");
    calls.push_back(std::string(what) + " " + std::to_string(at.line) + ":" +
                    std::to_string(at.column) + " " + std::string(text));
  }
};

// Takes the lines of several values whole (recording each), then value by
// value as a listener does by default.
class LineRecorder : public Recorder {
 public:
  std::vector<std::string> lines;

  void assay_line_values(const ReadPlace& at, Int comp, std::span<const AssayValue> values,
                         std::string_view text) override {
    lines.push_back(std::to_string(at.line) + ":" + std::to_string(at.column) + " " +
                    std::to_string(values.size()) + " [" + std::string(text) + "]");
    ReadObserver::assay_line_values(at, comp, values, text);
  }
};

using ReaderObserver = AssayReaderTest;

TEST_F(ReaderObserver, TableReaderTellsWhatItSkipsDropsAndMisreads) {
  const std::string text = lines({
      "TITLE LINE",
      "**** PROPERTY (VPCT)",
      "  ** COMP PC100F        12.500",
      "  ** COMP PC30OF        14.000",
      "  ** COMP PC200F        0,500",
      "  ** COMP H2O           abc",
      "   ** COMP H2O          1.0",
      "  ** COMP H2O           2.0",
      "**** PROPERTY (SULPHUR)",
      "  ** COMP PC100F        0.05",
  });
  Recorder heard;
  observer_ = &heard;
  read_table(text);
  const std::vector<std::string> want = {
      "skipped 1:0 TITLE LINE",
      "value 3:19 2 3 12.500000 [      12.500]",
      "component? 4:11 PC30OF  ",
      "value 4:19 0 3 14.000000 [      14.000]",
      "value 5:19 3 3 0.000000 [      0,500]",  // a comma ends the number
      "unread 6:19       abc",
      "ended 7:0    ** COMP H2O          1.0",
      "skipped 8:0   ** COMP H2O           2.0",
      "property? 9:16 SULPHUR",
      "skipped 10:0   ** COMP PC100F        0.05",
  };
  EXPECT_EQ(heard.calls, want);
  // What the run stores does not depend on the listener.
  EXPECT_EQ(value(kPc100f, kVpct), 12.5);
  // Just the 0 before the comma of 0,500 counts.
  EXPECT_EQ(value(kPc200f, kVpct), 0.0);
  EXPECT_EQ(value(kH2o, kVpct), kNotStored);
}

TEST_F(ReaderObserver, SectionedReaderTellsWhatItSkipsDropsAndMisreads) {
  const std::string text = lines({
      " PSEUDOCOMPONENT BREAKDOWN",
      " COMPONENT            PERCENT",
      " PC100F     12.500",
      " PC999F     1.0",
      "",
      " PSEUDOCOMPONENT PHYSICAL PROPERTIES",
      row({{2, "COMPONENT"}, {11, "SG"}, {23, "MW"}}),
      row({{2, "PC100F"}, {11, "0.74"}, {23, "abc"}}),
      "",
      " PETROLEUM PROPERTIES SUMMARY",
      row({{2, "COMPONENT"}, {14, "SULPHUR"}, {27, "VISC"}}),
      row({{2, "PC100F"}, {14, "0.05"}, {27, "1.2"}}),
      "           PC200F 0.1",
      " END OF PETROLEUM PROPERTIES SUMMARY",
  });
  LineRecorder heard;
  observer_ = &heard;
  read_sectioned(text);
  const std::vector<std::string> want = {
      "value 3:12 2 3 12.500000 [ 12.500]",
      "component? 4:2 PC999F  ",
      "value 4:12 0 3 1.000000 [ 1.0]",
      "ended 5:0 ",
      "value 8:11 2 2 0.740000 [0.74        abc]",
      "unread 8:23 abc",
      "ended 9:0 ",
      "property? 11:14 SULPHUR",
      "value 12:14 2 0 0.050000 [0.05         1.2]",
      "value 12:27 2 5 1.200000 [1.2]",
      "ended 13:0            PC200F 0.1",
  };
  EXPECT_EQ(heard.calls, want);
  // A line of several values comes in one call, with the line's text as
  // given, trimmed: each value's field is its tail.
  const std::vector<std::string> want_lines = {
      "8:0 2 [" + std::string(trim_right(row({{2, "PC100F"}, {11, "0.74"}, {23, "abc"}}))) + "]",
      "12:0 2 [" + std::string(trim_right(row({{2, "PC100F"}, {14, "0.05"}, {27, "1.2"}}))) + "]",
  };
  EXPECT_EQ(heard.lines, want_lines);
  EXPECT_EQ(value(kPc100f, kVisc), 1.2);
}

TEST_F(ReaderObserver, MissingFileIsTold) {
  Recorder heard;
  observer_ = &heard;
  read_existing(RTX_ASSAYTBL);
  EXPECT_EQ(heard.calls, std::vector<std::string>{"not-found 1:0 "});
  EXPECT_EQ(status_, AssayStatus::failed);
}

}  // namespace
}  // namespace rtx::testing_assay
