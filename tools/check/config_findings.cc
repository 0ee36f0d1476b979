// What the keyword reader reports of the configuration files: settings as
// taken, lines refused, keyword lines matching nothing, names and flows it
// cannot take, blending rules it refuses.
#include "check_listener.h"
#include "nearest.h"

namespace hostsim::check::detail {

// ---- configuration ----
void Listener::config_setting(const ReadPlace& at, ConfigSetting s, Int index,
                              std::string_view value, std::string_view taken) {
  // The views are copied into strings here because the setting outlives this call. The text as
  // written is kept beside what the reader took, so that a rule can compare the two, as
  // Rules::flow_units does for a value cut at a slash.
  Setting set{place(at), std::string(value), std::string(taken)};
  // The settings map holds one line per key, so every CRUDE NAME line is kept here as well, in the
  // order read; the crude-list rules go through them all.
  if (s == ConfigSetting::crude_name) crude_names.emplace_back(index, set);
  if (s == ConfigSetting::crude_in_blend || s == ConfigSetting::crude_flow_rate)
    entry_lines.emplace_back(s, index, set);
  if (s == ConfigSetting::assay_format) sectioned_ = upper(trim(taken)) == "PRJ";
  // The move has to come last, since both lists above copy the setting. A later line of the same
  // setting and index replaces the earlier one here, while entry_lines keeps both, which is how
  // Rules::entries_given_twice finds the repeat.
  settings[{s, index}] = std::move(set);
}

void Listener::config_problem(const ReadPlace& at, ConfigProblem problem, std::string_view text) {
  const Place p = place(at);
  const std::string t(text);
  switch (problem) {
    case ConfigProblem::unknown_keywords:
      add(p, Severity::error, "C001",
          "keyword line '" + t + "' matches no keyword: the configuration fails",
          keyword_suggestion(t));
      break;
    case ConfigProblem::crude_index_range:
      add(p, Severity::error, "C002",
          "crude-list entry '" + t + "' is outside 1.." + std::to_string(rtx::kMaxCruds) +
              ": the line is not taken",
          "number the crude list from 1");
      break;
    case ConfigProblem::blend_index_range:
      add(p, Severity::error, "C003",
          "blend entry " + t + " is outside 1.." + std::to_string(rtx::kMaxBlend) +
              ": the configuration fails",
          "number the blend entries from 1 to " + std::to_string(rtx::kMaxBlend));
      break;
    case ConfigProblem::not_a_number:
      // A flow such as '12,5' has a number before its comma, is read as 12 and is left to
      // Rules::flows (C018); a comma in a text refused here, as in ',5', still gets the hint about
      // the decimal point.
      add(p, Severity::error, "C004", "flow '" + t + "' is not a number: the configuration fails",
          t.find(',') != std::string::npos ? "write the number with a decimal point, not a comma"
                                           : "write a number, e.g. 25.0");
      break;
    case ConfigProblem::name_too_long:
      add(p, Severity::error, "C005",
          "crude name '" + t + "' has " + std::to_string(t.size()) +
              " characters, more than 20: the configuration stops here",
          "shorten the name to 20 characters");
      break;
    case ConfigProblem::name_refused:
      add(p, Severity::error, "C015", "the name list refused crude name '" + t + "'",
          "shorten the name to 20 characters");
      break;
    case ConfigProblem::rule_words:
    case ConfigProblem::rule_property:
    case ConfigProblem::rule_basis:
    case ConfigProblem::rule_index:
    case ConfigProblem::rule_twice:
      blending_rule_problem(p, problem, t);
      break;
  }
}

// A BLEND BASIS or BLEND INDEX line the reader refused (C021).
void Listener::blending_rule_problem(const Place& p, ConfigProblem problem, const std::string& t) {
  const char* fails = ": the configuration fails";
  switch (problem) {
    case ConfigProblem::rule_property: {
      // Slots 1 to 3 belong to the standard properties, so the host's names begin at index 3. The
      // list must hold at least those three names, or the range would start past its end.
      const std::vector<std::string> host_props(prop_names_.begin() + 3, prop_names_.end());
      std::optional<std::string> near = nearest_name(upper(t), host_props);
      // A name written out in full ('VISCOSITY') or cut short ('SULF')
      // is nearest to the property it begins or that begins it.
      for (const std::string& name : host_props) {
        // This search counts only when nearest_name found nothing, and the first fitting property
        // in list order wins. 'viscosity' becomes 'VISCOSITY', which starts with 'VISC', so the
        // hint names VISC.
        const std::string word = upper(t);
        if (near || name.empty() || word.empty()) break;
        if (word.starts_with(name) || name.starts_with(word)) near = name;
      }
      add(p, Severity::error, "C021",
          "blending rule for '" + t + "', which is not a host petroleum property" + fails,
          near ? "write '" + *near + "'" : "name a property of host.json");
      break;
    }
    case ConfigProblem::rule_basis:
      add(p, Severity::error, "C021", "blend basis '" + t + "' is not MASS, VOLUME or MOLE" + fails,
          "write MASS, VOLUME or MOLE");
      break;
    case ConfigProblem::rule_index: {
      // The candidates and the fallback hint below spell out the same five words, so a change to
      // one list belongs in the other too.
      const std::optional<std::string> near =
          nearest_name(upper(t), {"LINEAR", "REFUTAS", "POUR", "FLASH", "RVP"});
      add(p, Severity::error, "C021", "blending index '" + t + "' is not known" + fails,
          near ? "write '" + *near + "'" : "write LINEAR, REFUTAS, POUR, FLASH or RVP");
      break;
    }
    case ConfigProblem::rule_twice:
      add(p, Severity::error, "C021",
          "property '" + t + "' is given this kind of rule a second time" + fails,
          "keep one BLEND BASIS and one BLEND INDEX line for each property");
      break;
    default:
      // Only rule_words ends here: config_problem passes on five problems, and the other four have
      // cases of their own above.
      add(p, Severity::error, "C021",
          "blending rule '" + t + "' is not a property name and one word" + fails,
          "write e.g. 'BLEND INDEX = VISC REFUTAS'");
      break;
  }
}

// The keyword reader refuses a line longer than 80 characters or holding
// a control character other than a tab; which lines of the range those
// are is read from the file.
void Listener::config_lines_refused(std::string_view file, Int first, Int last, Int count) {
  const std::string path = files_.path(file);
  std::vector<std::string> lines = file_lines(files_.absolute(path));
  std::size_t found = 0;
  // The range is 1-based and may reach past the lines found in the file, so the loop stops at
  // whichever ends first. A range starting below 1 ends it at once and leaves the report to the
  // fallback at the end.
  for (Int n = first; n <= last && n >= 1 && static_cast<std::size_t>(n) <= lines.size(); ++n) {
    std::string line = lines[static_cast<std::size_t>(n - 1)];
    // Without this, the carriage return of a CRLF line would count as a control character (13 is
    // below 32) and each such line in the range would be reported.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string why;
    std::size_t column = 0;
    for (std::size_t i = 0; i < line.size() && why.empty(); ++i) {
      const unsigned char c = static_cast<unsigned char>(line[i]);
      // The byte is compared unsigned, so that bytes of 128 and above, as in UTF-8 letters, do not
      // turn negative and pass for control characters.
      if ((c < 32 && c != '\t') || c == 127) {
        why = c == 0 ? "holds a NUL byte" : "holds a control character";
        column = i + 1;
      }
    }
    // Length is looked at only when no control character was found, so a line gets one finding.
    // Column 81 is the first character beyond the limit.
    if (why.empty() && line.size() > 80) {
      why = "is " + std::to_string(line.size()) + " characters long, more than 80";
      column = 81;
    }
    if (why.empty()) continue;
    ++found;
    add({path, static_cast<int>(n), static_cast<int>(column)}, Severity::error, "C006",
        "line " + why + ": the keyword reader skips it and the configuration fails",
        "keep configuration lines within 80 characters of printable text");
  }
  // When no line in the range shows a reason, for instance because the file has fewer lines, the
  // refusal is still reported once, at the start of the range and with the reader's own count.
  if (found == 0 && count > 0)
    add({path, static_cast<int>(first), 0}, Severity::error, "C006",
        plural(static_cast<std::size_t>(count), "line", "lines") + " from line " +
            std::to_string(first) + " on cannot be read: the configuration fails",
        "keep configuration lines within 80 characters of printable text");
}

}  // namespace hostsim::check::detail
