// What the configuration reader and the assay readers tell a listener about
// the data they skip, drop or misread. A run of the module passes no
// listener (a null pointer): the readers then test the pointer and do
// nothing else. A checking tool passes one to learn, with the file, the line
// and the column, everything a run does with the data short of an error box.
//
// Every text handed to a listener lives only for the call.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

#include "common/limits.h"

namespace rtx {

// A place in an input file: the file as the run names it, the line within
// that file (from 1) and the column (from 1; 0 when the whole line is meant).
struct ReadPlace {
  std::string_view file;
  Int line = 0;
  Int column = 0;
};

// The setting a keyword line of a configuration file gives a value to.
enum class ConfigSetting {
  title,
  assay_format,
  blend_block,
  blend_stream,
  comp_basis,
  report_format,
  crude_name,       // index: crude-list entry
  crude_file,       // index: crude-list entry
  flow_variable,    // index: blend entry
  crude_in_blend,   // index: blend entry
  crude_flow_rate,  // index: blend entry
  total_flow,
  flow_units,
  accepted_unused,  // MODEL TYPE, STREAM COMP, CUSTOM PROPERTY: read and ignored
  blend_basis,      // index: the property's number; taken: MASS, VOLUME or MOLE
  blend_index,      // index: the property's number; taken: the index's name
};

// What went wrong with a keyword line. Each is also reported by the module
// in its own way (a box, an error count); the listener learns the place.
enum class ConfigProblem {
  unknown_keywords,   // no row of the keyword table matches; text: the keyword field
  crude_index_range,  // CRUDE NAME/FILE n with n outside the crude list; text: n as written
  blend_index_range,  // a blend entry outside 1..50; text: the value
  name_too_long,      // a name longer than 20 characters: the run stops; text: the name
  name_refused,       // the name list refused a name: the run stops; text: the name
  not_a_number,       // a flow that holds no finite number; text: the value
  // BLEND BASIS and BLEND INDEX lines, each an error box and a count:
  rule_words,     // the value is not two words; text: the value
  rule_property,  // no host petroleum property has the name; text: the name
  rule_basis,     // not MASS, VOLUME or MOLE; text: the word
  rule_index,     // not a blending index; text: the word
  rule_twice,     // the property's basis (or index) was given before; text: the name
};

// One value of an assay data line: where its field begins, its property
// slot (0 when the property is unknown) and the number read, if one was.
// Without initializers: a reader fills only the values a line reaches.
struct AssayValue {
  Int column;
  Int prop;
  Real value;  // when read
  bool read;
};

// Why an assay reader passed over a line.
enum class AssaySkip {
  searching,   // not the header or section title the reader looks for
  ended,       // it ended a table or block (not a data line by the column rules)
  unreadable,  // it holds a NUL: it cannot be read (and ends a table or block)
};

class ReadObserver {
 public:
  virtual ~ReadObserver() = default;

  // ---- the configuration reader ----
  // A keyword line taken into a setting: `value` as the line holds it,
  // `taken` what the setting received (after cutting, case and trimming).
  // index: the entry number the line gives (0 when the row has none).
  virtual void config_setting(const ReadPlace&, ConfigSetting, Int /*index*/,
                              std::string_view /*value*/, std::string_view /*taken*/) {}
  virtual void config_problem(const ReadPlace&, ConfigProblem, std::string_view /*text*/) {}
  // The keyword reader refused `count` lines (longer than 80 characters or
  // holding a control character) among lines first..last of the file.
  virtual void config_lines_refused(std::string_view /*file*/, Int /*first*/, Int /*last*/,
                                    Int /*count*/) {}

  // ---- the assay readers ----
  // The assay file of crude slot `slot` does not exist: the not-found block
  // is written and the run fails at the blend.
  virtual void assay_not_found(std::string_view /*file*/, Int /*slot*/) {}
  // A reader call begins on the assay file of crude slot `slot` (the file
  // exists); the calls that follow, up to the next, are about this file.
  virtual void assay_begun(std::string_view /*file*/, Int /*slot*/) {}
  // A line the reader passed over; `text` is its 80 columns.
  virtual void assay_line_skipped(const ReadPlace&, AssaySkip, std::string_view /*text*/) {}
  // A header names a property the run does not know: its values are not
  // stored. `name` as the header gives it.
  virtual void assay_property_unknown(const ReadPlace&, std::string_view /*name*/) {}
  // A data line's component field names no component of the host; the
  // line's values are not stored.
  virtual void assay_component_unknown(const ReadPlace&, std::string_view /*field*/) {}
  // A value field holds no number: nothing is stored for it.
  virtual void assay_value_unread(const ReadPlace&, std::string_view /*field*/) {}
  // A value read for component `comp` (1-based host position, 0 when the
  // component is unknown) and property slot `prop` (0 when the property is
  // unknown), stored when both are known (in the sectioned form values at
  // or above 1.0E35 mark missing data and are not stored).
  // `field` is the text from the value's column to the end of the line (a
  // comma ends a number there: "0,500" reads as 0).
  virtual void assay_value(const ReadPlace&, Int /*comp*/, Int /*prop*/, Real /*value*/,
                           std::string_view /*field*/) {}
  // The values of one data line for component `comp` (as in assay_value),
  // left to right, each a field the line reaches; `line_at` names the line
  // (column 0) and `text` is what the line gave, without its trailing
  // blanks, so that a value's field is `text` from its column on. The
  // sectioned reader calls this for the lines of its blocks of several
  // columns (a line of one value goes to assay_value or assay_value_unread
  // itself); by default it hands each value on to those two. A listener
  // that takes a line at a time overrides it.
  virtual void assay_line_values(const ReadPlace& line_at, Int comp,
                                 std::span<const AssayValue> values, std::string_view text) {
    for (const AssayValue& v : values) {
      const ReadPlace at{line_at.file, line_at.line, v.column};
      const std::string_view field = text.substr(
          std::min(static_cast<std::size_t>(v.column > 0 ? v.column - 1 : 0), text.size()));
      if (v.read) {
        assay_value(at, comp, v.prop, v.value, field);
      } else {
        assay_value_unread(at, field);
      }
    }
  }
};

}  // namespace rtx
