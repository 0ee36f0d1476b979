// The rules over the configuration as read: the crude list, the flows, the
// blend entries and their assay files, the script's settings, the update's
// target and the blending rules.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "check_rules.h"
#include "nearest.h"

namespace hostsim::check::detail {

// The first CRUDE NAME line whose normalized name matches decides. 0 stands for no match, which is
// free for that use because the list is numbered from 1.
Int Rules::crude_index(const std::string& name) const {
  for (const auto& [index, set] : heard_.crude_names)
    if (normal_crude_name(set.taken) == normal_crude_name(name)) return index;
  return 0;
}

void Rules::crude_list() {
  std::map<std::string, std::pair<Int, const Listener::Setting*>> first;
  std::set<Int> seen_index;
  // The last line of each entry is the entry's name.
  std::map<Int, const Listener::Setting*> last;
  // Assigning by index lets a later line overwrite an earlier one. The map also sorts by entry
  // number, so the loop below meets the lowest entry of a name first, wherever its line stands in
  // the file.
  for (const auto& [index, set] : heard_.crude_names) last[index] = &set;
  for (const auto& [index, set] : last) {
    const std::string key = normal_crude_name(set->taken);
    if (key.empty()) continue;
    // emplace leaves an existing key alone, so each repeat is compared with the lowest entry of
    // that name. With the same name at entries 2, 5 and 7, both 5 and 7 are reported against 2.
    auto [it, fresh] = first.emplace(key, std::make_pair(index, set));
    if (fresh) continue;
    // The winning entry may have no CRUDE FILE line; the message then leaves the file out.
    const Listener::Setting* file = heard_.setting(ConfigSetting::crude_file, it->second.first);
    add(set->at, Severity::warning, "C009",
        "crude '" + set->taken + "' is listed twice (entries " + std::to_string(it->second.first) +
            " and " + std::to_string(index) + "): a blend entry naming it takes entry " +
            std::to_string(it->second.first) + (file ? " (file " + file->taken + ")" : ""),
        "give each crude of the list a name of its own");
  }
}

// A flow with a decimal comma is read up to the comma.
void Rules::flows() {
  for (const auto& [key, set] : heard_.settings) {
    if (key.first != ConfigSetting::crude_flow_rate && key.first != ConfigSetting::total_flow)
      continue;
    // The text as written is examined, not what the reader took from it, since the comma would no
    // longer show there.
    const std::string t = first_token(set.value);
    if (!comma_decimal(t)) continue;
    // For '12,5' this gives '12', the number the run uses, and the hint offers 12.5. For '4,000'
    // the run uses 4, and the hint offers 4000 first, as the comma then looks like a separator.
    const std::string read = t.substr(0, t.find(','));
    std::string dotted = t;
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    std::string plain = t;
    std::erase(plain, ',');
    add(set.at, Severity::error, "C018",
        "flow '" + t + "' is read as " + number_text(std::strtod(read.c_str(), nullptr)) +
            ": a comma ends a number",
        thousands_separated(t) ? "write the number without separators: " + plain +
                                     " (if the comma is a decimal one, a point in its place)"
                               : "write the number with a decimal point: " + dotted);
  }
  // Only the entries' flows go through flow_value; the total flow is checked for its comma alone.
  // A flow line that a later one replaced is not in the map and is left to entries_given_twice.
  for (const auto& [key, set] : heard_.settings) {
    if (key.first == ConfigSetting::crude_flow_rate) flow_value(key.second, set);
  }
  entries_given_twice();
}

// 4,000 and 12,500,000: groups of three digits after the first comma.
bool Rules::thousands_separated(const std::string& t) {
  // isdigit is undefined for negative values other than EOF, hence the cast of a char that may be
  // signed.
  auto digit = [&](std::size_t k) { return std::isdigit(static_cast<unsigned char>(t[k])); };
  const std::size_t comma = t.find(',');
  if (comma == std::string::npos || comma == 0 || comma > 3) return false;
  for (std::size_t k = 0; k < comma; ++k)
    if (!digit(k)) return false;
  // Each step covers a comma and three digits. In '12,500,000' the steps start at 2 and 6 and the
  // next, 10, is the length, so the text passes. '4,00' fails because its group would run past the
  // end.
  for (std::size_t at = comma; at < t.size(); at += 4) {
    if (t[at] != ',' || at + 4 > t.size()) return false;
    for (std::size_t k = at + 1; k < at + 4; ++k)
      if (!digit(k)) return false;
  }
  return true;
}

// A flow the reader takes but that the user did not mean: below 0 (the
// entry leaves the blend), more after the number (read up to it), or so
// large that the blend's sums overflow.
void Rules::flow_value(Int entry, const Listener::Setting& set) {
  const std::string t = first_token(set.value);
  char* end = nullptr;
  const double flow = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || comma_decimal(t)) return;  // C004 or C018
  const std::string k = std::to_string(entry);
  // There is no return after this finding, so a negative flow can also be reported for text after
  // the number or for its size.
  if (flow < 0.0) {
    add(set.at, Severity::error, "C023",
        "flow " + number_text(flow) + " of blend entry " + k +
            " is below 0: the entry leaves the blend without a word",
        "give the entry a flow above 0 (0 leaves it out)");
  }
  const std::string value = trim(set.value);
  // substr throws when its start lies beyond the end of the string, which the min rules out.
  const std::string rest = trim(value.substr(std::min(value.size(), t.size())));
  // Text after the number that begins with '!' brings no finding.
  if (!rest.empty() && rest.front() != '!') {
    // A digit after the blank suggests a number written in groups: '12 500 000' is read as 12, and
    // the hint joins the parts to 12500000. Anything else, such as a unit, gets the hint to write
    // the number alone.
    const bool digits = std::isdigit(static_cast<unsigned char>(rest.front()));
    std::string joined = t + rest;
    std::erase(joined, ' ');
    // The finding points past the number and one blank: for '1 500' in a setting at column 20 that
    // is column 22, where 500 begins.
    add({set.at.file, set.at.line, set.at.column + static_cast<int>(t.size()) + 1}, Severity::error,
        "C024",
        "flow '" + value + "' is read as " + number_text(flow) + ": the reader takes '" + t +
            "' and passes over '" + rest + "'",
        digits ? "write the number without blanks: " + joined
               : "write the number alone (a flow has no unit here: only the ratio of the "
                 "entries' flows counts)");
  }
  // The absolute value catches large negative flows too. A number beyond the range of a double,
  // such as 1e400, comes back from strtod as infinity and is also above the limit.
  if (std::fabs(flow) > kLargestFlow) {
    add(set.at, Severity::error, "C026",
        "flow " + number_text(flow) + " of blend entry " + k + " is above " +
            number_text(kLargestFlow) +
            ": the blend's sums (flow times volume percent, SG and their totals) overflow",
        "give flows of a usual size, e.g. shares of 100: only their ratio counts");
  }
}

// A CRUDE n IN BLEND or CRUDE n FLOW RATE line of an entry that an
// earlier line set already: the later line replaces the earlier.
void Rules::entries_given_twice() {
  // The kind of line is part of the key, so the IN BLEND and the FLOW RATE line of one entry do
  // not count as a repeat of each other. The pointers stay valid because the heard lines are not
  // changed while the rules run.
  std::map<std::pair<ConfigSetting, Int>, const Listener::Setting*> first;
  for (const auto& [what, entry, set] : heard_.entry_lines) {
    const auto [it, fresh] = first.emplace(std::make_pair(what, entry), &set);
    if (fresh) continue;
    const Listener::Setting& was = *it->second;
    const std::string k = std::to_string(entry);
    // Line numbers mean something only within one file, so a line from another file is named
    // together with that file.
    const std::string where = was.at.file == set.at.file
                                  ? "line " + std::to_string(was.at.line)
                                  : was.at.file + ":" + std::to_string(was.at.line);
    if (what == ConfigSetting::crude_in_blend) {
      add(set.at, Severity::error, "C025",
          "blend entry " + k + " is named a second time (first on " + where + "): '" + set.taken +
              "' replaces '" + was.taken + "', which leaves the blend",
          "give each crude of the blend its own entry number");
    } else {
      add(set.at, Severity::error, "C025",
          "blend entry " + k + " is given a flow a second time (first on " + where +
              "): the run takes " + trim(set.value) + ", not " + trim(was.value),
          "give each crude of the blend its own entry number");
    }
    // Moving the pointer on makes a third line be compared with the second, whose value it
    // replaces.
    it->second = &set;
  }
}

std::vector<std::string> Rules::crude_list_names() const {
  std::vector<std::string> names;
  for (const auto& [index, set] : heard_.crude_names) names.push_back(set.taken);
  return names;
}

void Rules::blend_entries() {
  // With no entry to go through, this one finding stands for the whole blend.
  if (data_.crudes.empty()) {
    add(config_file_place(), Severity::error, "C016",
        "no blend entry has a flow above 0: nothing is blended",
        "give the blend entries flows, e.g. CRUDE 1 FLOW RATE = 50");
    return;
  }
  // The checks follow the order in which an entry is resolved: its name line, its place in the
  // crude list, then its assay file. Each stage ends the entry with a continue once it reports, so
  // one entry yields at most one finding here and later stages can rely on the earlier ones.
  for (const CrudeData& c : data_.crudes) {
    const Int k = c.entry;
    const Listener::Setting* named = heard_.setting(ConfigSetting::crude_in_blend, k);
    if (named == nullptr) {
      const Listener::Setting* flow = heard_.setting(ConfigSetting::crude_flow_rate, k);
      // Without a name line, the entry's flow line is the nearest place to show; failing that, the
      // configuration file as a whole.
      const Place at = flow ? flow->at : config_file_place();
      const std::string line = "CRUDE " + std::to_string(k) + " IN BLEND";
      if (c.read_ok) {
        // Both lists start with the same filler name, so an entry without
        // a name takes the first crude-list entry without one.
        add(at, Severity::warning, "C019",
            "blend entry " + std::to_string(k) + " has no " + line +
                " line: it takes crude-list entry " + std::to_string(c.list_entry) +
                ", which has no CRUDE NAME line either",
            "name the entry's crude: " + line + " = name");
      } else {
        add(at, Severity::error, "C007",
            "blend entry " + std::to_string(k) + " has a flow but no " + line +
                " line: the blend fails",
            "name the entry's crude: " + line + " = name");
      }
      continue;
    }
    // A list entry of 0 means that the name matched nothing in the crude list. The general hint
    // stands unless a listed name is near, in which case that name and its number replace it.
    if (c.list_entry == 0) {
      std::string hint = "add the crude to the crude list (CRUDE NAME n, CRUDE FILE n)";
      if (const std::optional<std::string> near =
              nearest_name(normal_crude_name(named->taken), crude_list_names())) {
        hint = "did you mean '" + *near + "' (crude " + std::to_string(crude_index(*near)) +
               " of the list)?";
      }
      add(named->at, Severity::error, "C007",
          "blend entry " + std::to_string(k) + " names crude '" + named->taken +
              "', which is not in the crude list: the blend fails",
          hint);
      continue;
    }
    // An entry passes only if its file was not reported missing and its reading succeeded; either
    // failure alone leads on to C008.
    if (heard_.missing_assays.count(c.file) == 0 && c.read_ok) continue;
    const Int index = c.list_entry;
    const Listener::Setting* file = heard_.setting(ConfigSetting::crude_file, index);
    // No file name is there to look up in the folder, so the finding goes to the crude's name line
    // instead of a file line.
    if (file == nullptr || c.file.empty()) {
      const Listener::Setting* name = heard_.setting(ConfigSetting::crude_name, index);
      add(name ? name->at : config_file_place(), Severity::error, "C008",
          "crude " + crude_label(c) + " (blend entry " + std::to_string(k) +
              ") has no assay file: the blend fails",
          "add CRUDE FILE " + std::to_string(index) + " = file");
      continue;
    }
    add(file->at, Severity::error, "C008",
        "assay file '" + c.file + "' of crude " + crude_label(c) + " (blend entry " +
            std::to_string(k) +
            ") does not exist, is not a file or cannot be read: the blend fails",
        unreadable_file_hint(c.file));
  }
}

// What is wrong with the folder's entry of an assay file the run cannot
// read, when there is one of that name (case aside); else the nearest
// name. A file is never its own suggestion.
std::string Rules::unreadable_file_hint(const std::string& file) const {
  std::vector<std::string> same;
  for (const std::string& n : files_.names()) {
    // An exact match discards variants collected so far and ends the search, so names differing
    // only in case matter only when the exact name is absent.
    if (n == file) {
      same = {n};  // the name as the run asks for it is the one it takes
      break;
    }
    if (upper(n) == upper(file)) same.push_back(n);
  }
  if (same.empty()) return suggestion(file, files_.names());
  // Sorting keeps the message the same whatever order the folder's names come in.
  std::sort(same.begin(), same.end());
  const std::string name = "'" + same[0] + "'";
  if (same.size() > 1)
    return name + " and '" + same[1] + "' differ only in case, so neither is taken: keep one";
  const std::string path = files_.absolute(files_.path(same[0]));
  std::error_code ec;
  // status follows a link while symlink_status looks at the link itself, so a link whose target is
  // gone is a symlink with a status of not found. The error_code overloads keep a failed lookup
  // from throwing.
  const fs::file_status st = fs::status(path, ec);
  if (fs::is_symlink(fs::symlink_status(path, ec)) && !fs::exists(st))
    return name + " is a symbolic link to nothing";
  if (fs::is_directory(st)) return name + " is a folder, not a file";
  // This test must come before fopen, because opening a named pipe for reading can block until
  // something writes to it.
  if (!fs::is_regular_file(st)) return name + " is not a regular file";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return name + " cannot be opened: " + std::strerror(errno);
  std::fclose(f);
  // The file opens here although the run failed to read it, so no closer reason can be given.
  return name + " could not be read";
}

void Rules::script_settings() {
  const Listener::Setting* basis_line = heard_.setting(ConfigSetting::comp_basis);
  // Only the first four letters decide, in either case. The default WTPCT becomes 'WTPC', which is
  // none of the four bases and so ends in C012.
  const std::string basis = upper(data_.comp_basis).substr(0, 4);
  const bool writes = basis == "NONE" || basis == "WTFR" || basis == "VOLF" || basis == "MOLF";
  if (!writes) {
    const std::string what = basis_line ? "composition basis '" + data_.comp_basis + "'"
                                        : "no ASSAY BLEND COMP line: the default basis WTPCT";
    add(basis_line ? basis_line->at : config_file_place(), Severity::error, "C012",
        what + " writes no script lines: an empty newcrude.ebs replaces the previous one",
        "write ASSAY BLEND COMP = WTFR, VOLF, MOLF or NONE");
  } else {
    const std::size_t block = data_.blend_block.size(), stream = data_.blend_stream.size();
    std::string missing;
    // At most one of these three tests can hold, as each is for other bases. NONE needs both names
    // and WTFR or VOLF either one. For MOLF a name must be longer than one character: a block 'B'
    // with no stream is enough for WTFR but not for MOLF.
    if (basis == "NONE" && (block == 0 || stream == 0))
      missing = "both ASSAY BLEND BLOCK and ASSAY BLEND STREAM";
    if ((basis == "WTFR" || basis == "VOLF") && block == 0 && stream == 0)
      missing = "ASSAY BLEND BLOCK or ASSAY BLEND STREAM";
    if (basis == "MOLF" && block <= 1 && stream <= 1)
      missing = "ASSAY BLEND BLOCK or ASSAY BLEND STREAM (longer than one character)";
    if (!missing.empty())
      add(basis_line ? basis_line->at : config_file_place(), Severity::error, "C013",
          "composition basis " + basis + " needs " + missing +
              ": an empty newcrude.ebs replaces the previous one",
          "name the block or stream the script sets");
  }
  // Only basis NONE writes flows to the script, so wrong units are an error there and a warning
  // for any other basis.
  flow_units(basis == "NONE");
  update_target();
}

void Rules::flow_units(bool flows_written) {
  const Listener::Setting* line = heard_.setting(ConfigSetting::flow_units);
  // The script takes the flow only with units written exactly so.
  if (line == nullptr || line->taken == "KMOL/HR") return;
  // A slash in the written value that is gone from the taken one shows the cut: KMOL/HR without
  // quotes arrives as KMOL. The message then explains the quoting instead of calling the units
  // wrong.
  const bool cut =
      line->value.find('/') != std::string::npos && line->taken.find('/') == std::string::npos;
  const std::string message = cut ? "flow units '" + line->value + "' are read as '" + line->taken +
                                        "': an unquoted slash ends the value"
                                  : "flow units '" + line->taken + "' are not exactly KMOL/HR";
  if (flows_written) {
    add(line->at, Severity::error, "C010", message + ": the script sets every flow to 0",
        "write TOTAL CRUDE FLOW UNITS = 'KMOL/HR'");
  } else {
    add(line->at, Severity::warning, "C011",
        message + ": a script of basis NONE would set every flow to 0",
        "write TOTAL CRUDE FLOW UNITS = 'KMOL/HR'");
  }
}

void Rules::update_target() {
  // The lambda is generic so that it serves both the host's streams and its blocks; all it needs
  // is a name in each item.
  auto names_of = [](const auto& list) {
    std::vector<std::string> names;
    for (const auto& item : list) names.push_back(item.name);
    return names;
  };
  auto has = [](const std::vector<std::string>& names, const std::string& n) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& x) { return upper(x) == upper(n); });
  };
  // A stream takes precedence: when one is set, the block is not checked. With neither set there
  // is no target and nothing to report.
  if (!data_.blend_stream.empty()) {
    const std::vector<std::string> streams = names_of(host_.streams);
    if (!has(streams, data_.blend_stream)) {
      const Listener::Setting* line = heard_.setting(ConfigSetting::blend_stream);
      add(line ? line->at : config_file_place(), Severity::warning, "C014",
          "stream '" + data_.blend_stream + "' is not in the host: no curves are updated",
          suggestion(data_.blend_stream, streams));
    }
  } else if (!data_.blend_block.empty()) {
    const std::vector<std::string> blocks = names_of(host_.blocks);
    if (!has(blocks, data_.blend_block)) {
      const Listener::Setting* line = heard_.setting(ConfigSetting::blend_block);
      add(line ? line->at : config_file_place(), Severity::warning, "C014",
          "block '" + data_.blend_block + "' is not in the host: no curves are updated",
          suggestion(data_.blend_block, blocks));
    }
  }
}

// Properties whose names suggest a blending index (refinery practice:
// viscosity by Refutas on mass, pour point, flash point and vapour
// pressure by their indices on volume) but that the run blends linearly.
void Rules::blending_rules() {
  for (const std::size_t p : rtx::api::linear_but_suggested(data_)) {
    const rtx::api::PropertyInfo& info = data_.props[p];
    // The fallback to linear keeps the code defined should a name have no suggested index.
    const rtx::BlendIndex index =
        rtx::api::suggested_index(info.name).value_or(rtx::BlendIndex::linear);
    const std::string index_word(rtx::index_name(index));
    std::string hint = "add 'BLEND INDEX = " + info.name + " " + index_word + "'";
    // Every index but Refutas is meant for blending on volume, so a property on another basis
    // needs a second line. Without it, following the hint would apply the index on the wrong
    // basis.
    if (index != rtx::BlendIndex::refutas && info.basis != rtx::api::Basis::volume)
      hint += " and 'BLEND BASIS = " + info.name + " VOLUME'";
    // The finding points at the property in host.json, although the remedy goes into the
    // configuration, since no configuration line exists yet to point at.
    add(host_json_place(host_path_, host_text_, "properties", info.name), Severity::note, "C020",
        "host property '" + info.name + "' is blended linearly by " +
            rtx::api::basis_name(info.basis) + "; its name suggests the " + index_word + " index",
        hint + " to the configuration");
  }
}

}  // namespace hostsim::check::detail
