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
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_writer.h"
#include "host_json.h"
#include "host_json_text.h"

namespace hostsim {
namespace {

using detail::kMaxParameters;
constexpr std::size_t kNumbersPerLine = 8;
constexpr std::size_t kNamesPerLine = 10;

// The text of host.json, built in one buffer: numbers converted in place
// with to_chars, nothing built on the side.
class JsonText {
 public:
  std::string_view text() const { return std::string_view(out_.get(), used_); }
  void reserve(std::size_t bytes) { room(bytes); }

  JsonText& raw(std::string_view s) {
    std::memcpy(room(s.size()), s.data(), s.size());
    used_ += s.size();
    return *this;
  }

  JsonText& number(double v) {
    if (std::isnan(v)) return raw("\"nan\"");
    if (std::isinf(v)) return raw(v > 0 ? "\"inf\"" : "\"-inf\"");
    // The shortest form of a double takes at most 24 characters, ".0" two
    // more.
    constexpr std::size_t kRoom = 32;
    char* const at = room(kRoom + 2);
    char* const end = std::to_chars(at, at + kRoom, v).ptr;
    used_ += static_cast<std::size_t>(end - at);
    // A value with a fraction is written with a point or an exponent; a
    // whole one may be written as bare digits, which would read back as an
    // integer.
    if (std::trunc(v) != v || std::any_of(at, end, [](char c) { return c == '.' || c == 'e'; })) {
      return *this;
    }
    return raw(".0");
  }

  JsonText& integer(long long v) {
    char* const at = room(24);
    used_ += static_cast<std::size_t>(std::to_chars(at, at + 24, v).ptr - at);
    return *this;
  }

  // A JSON string. Names are printable ASCII when they come from host.json;
  // any other byte is escaped so that the file stays valid JSON.
  JsonText& string(std::string_view s) {
    raw("\"");
    for (char ch : s) {
      unsigned char c = static_cast<unsigned char>(ch);
      if (c == '"' || c == '\\') {
        const char esc[2] = {'\\', ch};
        raw(std::string_view(esc, 2));
      } else if (c < 32 || c > 126) {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\u%04x", c);
        raw(esc);
      } else {
        raw(std::string_view(&ch, 1));
      }
    }
    return raw("\"");
  }

  // [a, b, c] on one line when short, else wrapped `per_line` to a line
  // under `indent`; item(i) writes the i-th.
  template <class WriteItem>
  JsonText& list(std::size_t count, std::string_view indent, std::size_t per_line, WriteItem item) {
    if (count == 0) return raw("[]");
    if (count <= per_line) {
      raw("[");
      for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) raw(", ");
        item(i);
      }
      return raw("]");
    }
    raw("[\n").raw(indent).raw("  ");
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) {
        if (i % per_line == 0) {
          raw(",\n").raw(indent).raw("  ");
        } else {
          raw(", ");
        }
      }
      item(i);
    }
    return raw("\n").raw(indent).raw("]");
  }

  JsonText& numbers(const std::vector<double>& values, std::string_view indent) {
    return list(values.size(), indent, kNumbersPerLine, [&](std::size_t i) { number(values[i]); });
  }

  JsonText& names(const std::vector<std::string>& names, std::string_view indent) {
    return list(names.size(), indent, kNamesPerLine, [&](std::size_t i) { string(names[i]); });
  }

  // "  key: [\n    entry,\n    entry\n  ]" for one-per-line entries;
  // entry(i) writes the i-th.
  template <class WriteEntry>
  JsonText& entries(std::string_view key, std::size_t count, bool last, WriteEntry entry) {
    raw("  \"").raw(key).raw("\": [");
    for (std::size_t i = 0; i < count; ++i) {
      raw(i == 0 ? "\n    " : ",\n    ");
      entry(i);
    }
    raw(count == 0 ? "]" : "\n  ]");
    return raw(last ? "\n" : ",\n");
  }

 private:
  // Where `bytes` more may be written; the buffer doubles when full.
  char* room(std::size_t bytes) {
    if (size_ - used_ < bytes) {
      const std::size_t size = std::max(2 * size_, used_ + bytes);
      auto grown = std::make_unique_for_overwrite<char[]>(size);
      if (used_ > 0) std::memcpy(grown.get(), out_.get(), used_);
      out_ = std::move(grown);
      size_ = size;
    }
    return out_.get() + used_;
  }

  std::unique_ptr<char[]> out_;  // the text is its first used_ bytes
  std::size_t size_ = 0, used_ = 0;
};

void component_line(JsonText& j, const Component& c) {
  j.raw("{\"id\": ").string(c.id).raw(", \"pseudo\": ").raw(c.pseudo ? "true" : "false");
  j.raw(", \"sg\": ").number(c.sg).raw(", \"mw\": ").number(c.mw);
  j.raw(", \"api\": ").number(c.api).raw(", \"vlstd\": ").number(c.vlstd);
  if (c.nbp) j.raw(", \"nbp\": ").number(*c.nbp);
  j.raw("}");
}

void block_line(JsonText& j, const Block& b) {
  j.raw("{\"name\": ").string(b.name).raw(", \"outlets\": ").names(b.outlets, "    ").raw("}");
}

// A stream, and for a stream with curves one curve per property with one
// value per pseudocomponent (missing values 0.0, extra ones dropped).
void stream_text(JsonText& j, const Stream& s, const CaseModel& m, std::size_t npcs) {
  j.raw("{\"name\": ").string(s.name);
  if (!s.has_curves) {
    j.raw("}");
    return;
  }
  if (m.properties.empty()) {
    j.raw(", \"curves\": {}}");
    return;
  }
  j.raw(", \"curves\": {\n");
  static const std::vector<double> kNone;
  for (std::size_t p = 0; p < m.properties.size(); ++p) {
    const std::vector<double>& curve = p < s.curves.size() ? s.curves[p] : kNone;
    j.raw("      ").string(m.properties[p]).raw(": ");
    j.list(npcs, "      ", kNumbersPerLine,
           [&](std::size_t i) { j.number(i < curve.size() ? curve[i] : 0.0); });
    j.raw(p + 1 < m.properties.size() ? ",\n" : "\n");
  }
  j.raw("    }}");
}

// "property_units": {"NAME": "unit", ...}, the properties that have one in
// their order; nothing when none has one.
void property_units(JsonText& j, const CaseModel& m) {
  bool first = true;
  for (std::size_t p = 0; p < m.properties.size(); ++p) {
    const std::string& unit = property_unit(m, p);
    if (unit.empty()) continue;
    j.raw(first ? "  \"property_units\": {" : ", ");
    j.string(m.properties[p]).raw(": ").string(unit);
    first = false;
  }
  if (!first) j.raw("},\n");
}

// max(given, number of components) entries, at most the area's 650.
std::vector<double> parameter_values(const std::vector<double>& given, std::size_t ncomp) {
  std::size_t n = std::max(given.size(), std::min(ncomp, kMaxParameters));
  std::vector<double> out(n, 0.0);
  std::copy(given.begin(), given.end(), out.begin());
  return out;
}

// About the bytes the model takes as text, so that the buffer grows once.
std::size_t text_estimate(const CaseModel& m) {
  std::size_t numbers = m.components.size() * 4 + 4 * kMaxParameters;
  numbers += m.streams.size() * m.properties.size() * pseudo_count(m);
  return 4096 + 26 * numbers + 48 * (m.components.size() + m.blocks.size() + m.streams.size());
}

void write_model(JsonText& j, const CaseModel& m) {
  j.reserve(text_estimate(m));
  j.raw("{\n  \"history_unit\": ").integer(m.history_unit).raw(",\n");
  j.raw("  \"properties\": ").names(m.properties, "  ").raw(",\n");
  property_units(j, m);
  j.entries("components", m.components.size(), false,
            [&](std::size_t i) { component_line(j, m.components[i]); });
  j.entries("blocks", m.blocks.size(), false, [&](std::size_t i) { block_line(j, m.blocks[i]); });
  const std::size_t npcs = pseudo_count(m);
  j.entries("streams", m.streams.size(), false,
            [&](std::size_t i) { stream_text(j, m.streams[i], m, npcs); });
  const std::size_t n = m.components.size();
  j.raw("  \"liqdens_params\": {\n    \"sg\": ").numbers(parameter_values(m.liqdens_sg, n), "    ");
  j.raw(",\n    \"api\": ").numbers(parameter_values(m.liqdens_api, n), "    ");
  j.raw(",\n    \"vlstd\": ").numbers(parameter_values(m.liqdens_vlstd, n), "    ");
  j.raw("\n  },\n");
  j.raw("  \"critprop_params\": {\n    \"mw\": ")
      .numbers(parameter_values(m.critprop_mw, n), "    ");
  j.raw("\n  }\n}\n");
}

}  // namespace

bool save_host_json(const std::string& path, const CaseModel& model, std::string& error) {
  JsonText text;
  write_model(text, model);
  detail::FileWriter w;
  int err = w.open(path);
  if (err == 0) {
    w.write(text.text());
    err = w.commit();
  }
  if (err != 0) {
    error = path + ": cannot be written: " + std::strerror(err);
    return false;
  }
  return true;
}

}  // namespace hostsim
