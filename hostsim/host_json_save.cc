// The host.json saver: every key in a fixed order, one component, block or
// stream per line, long lists wrapped. Numbers are written in the shortest
// form that reads back to the same double, always as JSON floats (with a
// point or an exponent) so that a reload sees the same kind of token and a
// second save gives the same bytes.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "file_writer.h"
#include "host_json.h"

namespace hostsim {
namespace {

constexpr std::size_t kMaxParameters = 650;
constexpr std::size_t kNumbersPerLine = 8;
constexpr std::size_t kNamesPerLine = 10;

std::string json_number(double v) {
  if (std::isnan(v)) return "\"nan\"";
  if (std::isinf(v)) return v > 0 ? "\"inf\"" : "\"-inf\"";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, res.ptr);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// A JSON string. Names are printable ASCII when they come from host.json;
// any other byte is escaped so that the file stays valid JSON.
std::string json_string(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 32 || c > 126) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// [a, b, c] on one line when short, else wrapped `per_line` to a line
// under `indent`.
std::string json_list(const std::vector<std::string>& items, const std::string& indent,
                      std::size_t per_line) {
  if (items.empty()) return "[]";
  if (items.size() <= per_line) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
    return out + "]";
  }
  std::string out = "[\n" + indent + "  ";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i % per_line == 0 ? ",\n" + indent + "  " : ", ";
    out += items[i];
  }
  return out + "\n" + indent + "]";
}

std::string number_list(const std::vector<double>& values, const std::string& indent) {
  std::vector<std::string> items;
  items.reserve(values.size());
  for (double v : values) items.push_back(json_number(v));
  return json_list(items, indent, kNumbersPerLine);
}

std::string name_list(const std::vector<std::string>& names, const std::string& indent) {
  std::vector<std::string> items;
  for (const std::string& n : names) items.push_back(json_string(n));
  return json_list(items, indent, kNamesPerLine);
}

std::string component_line(const Component& c) {
  return "{\"id\": " + json_string(c.id) + ", \"pseudo\": " + (c.pseudo ? "true" : "false") +
         ", \"sg\": " + json_number(c.sg) + ", \"mw\": " + json_number(c.mw) +
         ", \"api\": " + json_number(c.api) + ", \"vlstd\": " + json_number(c.vlstd) + "}";
}

std::string block_line(const Block& b) {
  return "{\"name\": " + json_string(b.name) + ", \"outlets\": " + name_list(b.outlets, "    ") +
         "}";
}

// A stream, and for a stream with curves one curve per property with one
// value per pseudocomponent (missing values 0.0, extra ones dropped).
std::string stream_text(const Stream& s, const CaseModel& m, std::size_t npcs) {
  std::string out = "{\"name\": " + json_string(s.name);
  if (!s.has_curves) return out + "}";
  if (m.properties.empty()) return out + ", \"curves\": {}}";
  out += ", \"curves\": {\n";
  for (std::size_t p = 0; p < m.properties.size(); ++p) {
    std::vector<double> curve(npcs, 0.0);
    if (p < s.curves.size()) {
      for (std::size_t i = 0; i < npcs && i < s.curves[p].size(); ++i) curve[i] = s.curves[p][i];
    }
    out += "      " + json_string(m.properties[p]) + ": " + number_list(curve, "      ");
    out += p + 1 < m.properties.size() ? ",\n" : "\n";
  }
  return out + "    }}";
}

// max(given, number of components) entries, at most the area's 650.
std::vector<double> parameter_values(const std::vector<double>& given, std::size_t ncomp) {
  std::size_t n = std::max(given.size(), std::min(ncomp, kMaxParameters));
  std::vector<double> out(n, 0.0);
  std::copy(given.begin(), given.end(), out.begin());
  return out;
}

// Writes "  key: [\n    line,\n    line\n  ]" for one-per-line entries.
void write_entries(detail::FileWriter& w, std::string_view key,
                   const std::vector<std::string>& lines, bool last) {
  w.write("  \"");
  w.write(key);
  w.write("\": [");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    w.write(i == 0 ? "\n    " : ",\n    ");
    w.write(lines[i]);
  }
  w.write(lines.empty() ? "]" : "\n  ]");
  w.write(last ? "\n" : ",\n");
}

void write_model(detail::FileWriter& w, const CaseModel& m) {
  w.write("{\n  \"history_unit\": " + std::to_string(m.history_unit) + ",\n");
  w.write("  \"properties\": " + name_list(m.properties, "  ") + ",\n");
  std::vector<std::string> lines;
  for (const Component& c : m.components) lines.push_back(component_line(c));
  write_entries(w, "components", lines, false);
  lines.clear();
  for (const Block& b : m.blocks) lines.push_back(block_line(b));
  write_entries(w, "blocks", lines, false);
  lines.clear();
  const std::size_t npcs = pseudo_count(m);
  for (const Stream& s : m.streams) lines.push_back(stream_text(s, m, npcs));
  write_entries(w, "streams", lines, false);
  const std::size_t n = m.components.size();
  w.write("  \"liqdens_params\": {\n    \"sg\": " +
          number_list(parameter_values(m.liqdens_sg, n), "    ") +
          ",\n    \"api\": " + number_list(parameter_values(m.liqdens_api, n), "    ") +
          ",\n    \"vlstd\": " + number_list(parameter_values(m.liqdens_vlstd, n), "    ") +
          "\n  },\n");
  w.write("  \"critprop_params\": {\n    \"mw\": " +
          number_list(parameter_values(m.critprop_mw, n), "    ") + "\n  }\n}\n");
}

}  // namespace

bool save_host_json(const std::string& path, const CaseModel& model, std::string& error) {
  detail::FileWriter w;
  int err = w.open(path);
  if (err == 0) {
    write_model(w, model);
    err = w.commit();
  }
  if (err != 0) {
    error = path + ": cannot be written: " + std::strerror(err);
    return false;
  }
  return true;
}

}  // namespace hostsim
