// The boxed error messages of the configuration reader and the crude list.
//
// A box is a list of lines: the rule on top, the body, the rule at the
// bottom. Every non-empty line starts in column 6; an empty body text gives
// an empty line. The reader's boxes begin with an empty line and have
// 52-character rules; the crude list's boxes have 56-character rules and no
// leading empty line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/limits.h"

namespace rtx::config {

using BoxLines = std::vector<std::string>;

void write_box(Int unit, const BoxLines& box);

// ---- the configuration reader's boxes (model is the label without quotes)
BoxLines open_failed_box(std::string_view model, Int status);
BoxLines close_failed_box(std::string_view model);
BoxLines crude_file_index_box(std::string_view model, std::string_view file, Int max_cruds);
BoxLines crude_name_index_box(std::string_view model, std::string_view word3);
BoxLines blend_index_box(std::string_view model, Int index, Int max_blend);
BoxLines keyword_box(std::string_view model, Int line_number, std::string_view field);
BoxLines status_box(std::string_view model, Int info);
BoxLines long_name_box(std::string_view model, std::string_view name, Int entry, Int length,
                       Int limit);
BoxLines invalid_number_box(std::string_view model, Int line_number, std::string_view value);

// A BLEND BASIS or BLEND INDEX line the reader cannot take; text is the
// value (word_count) or the word that is wrong.
enum class RuleKeyword { basis, index };
enum class RuleProblem { word_count, unknown_property, unknown_basis, unknown_index, given_twice };
BoxLines blend_rule_box(std::string_view model, Int line_number, RuleKeyword keyword,
                        RuleProblem problem, std::string_view text);

// ---- the crude list's boxes (action is the 7-character action word)
BoxLines list_index_box(std::string_view action, Int index, Int max_index);
BoxLines list_name_box(std::string_view action, Int index, std::string_view normal_form,
                       Int max_length);

}  // namespace rtx::config
