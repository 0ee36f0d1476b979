// The working state of one call of RTX_ASSAYINI, shared by the call's
// sequence (assayini.cc) and the handling of keyword lines (ini_keywords.cc).
#pragma once

#include <string>
#include <vector>

#include "config/assayini.h"
#include "host/host.h"

namespace rtx::config {

struct IniReader {
  explicit IniReader(AssayIniArgs& args);

  AssayIniArgs& a;
  // Loop bounds: the limits passed in, never beyond the storage supplied.
  Int max_cruds = 0;
  Int max_blend = 0;
  FixedText<32> model_name;
  FixedText<20> name_buffer;
  std::vector<FixedText<20>> blend_names;  // working names, one per blend entry
  std::vector<FixedText<20>> crude_names;  // working names, one per crude-list entry
  Int line_counter = 0;
  const FixedText<60>* file = nullptr;  // the file being read
  BlendRules own_rules;                 // where the rules go when the caller takes none
  BlendRules& rules;
  Int file_first_line = 0;  // line_counter before the file's first line
  Int errors = 0;           // errors counted by the call (the keyword reader's among them)
  bool failed = false;      // a line made the call fail

  // The status the boxes show: the run's as the call came, -1 once the
  // call has failed.
  Int info() const { return info_word(failed ? RunStatus::failed : a.status_before); }

  // The number of the line just read within its own file, as the boxes
  // and the listener give it.
  Int line_in_file() const { return line_counter - file_first_line; }
  // The place of column `column` of the line just read, for the listener.
  ReadPlace place(Int column) const {
    return {file != nullptr ? file->trimmed() : std::string_view(), line_in_file(), column};
  }

  // The model name as the boxes show it: without trailing blanks, at least
  // one character.
  std::string model() const;
  // Writes a box to LUN_OUT, then to LUN_HIS.
  void report(const std::vector<std::string>& box) const;
};

enum class LineOutcome { go_on, fatal };

// Handles one keyword line by the first row of the keyword table that
// matches its four words. fatal: the call must return at once (the boxes
// are written and the call has failed).
LineOutcome handle_keyword_line(IniReader& r, const host::KeywordLine& kw);

}  // namespace rtx::config
