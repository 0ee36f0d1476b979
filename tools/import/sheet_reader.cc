// The assay sheet: comma-separated values as a spreadsheet exports them
// (double quotes around a field that holds a comma or a quote, CR LF or LF
// line ends, a byte order mark allowed). The header row names each column
// and its unit in parentheses or brackets; every further row is one cut,
// and a row named "whole crude" holds the whole crude's values.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <system_error>

#include "correlations.h"
#include "import_error.h"
#include "readers.h"

namespace hostsim::assayimport {
namespace {

enum class Column {
  name,
  from,
  to,
  yield,
  density,
  sg,
  api,
  sulfur,
  nitrogen,
  viscosity,
  pour,
  flash
};

struct ColumnSpec {
  Column kind;
  std::string header;  // as written, for messages
  std::string unit;
  double visc_temp_k = kNone;
};

std::string trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return "";
  const std::size_t b = s.find_last_not_of(" \t");
  return std::string(s.substr(a, b - a + 1));
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Splits one record into fields; `line` counts physical lines so that a
// quoted field spanning lines is reported where its record starts.
struct Row {
  std::size_t line = 0;
  std::vector<std::string> fields;
};

std::vector<Row> split_rows(const std::string& text, const std::string& file) {
  std::vector<Row> rows;
  std::size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0, line = 1;
  while (i < text.size()) {
    Row row;
    row.line = line;
    std::string field;
    bool quoted = false, any = false;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (quoted) {
        if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else if (c == '"') {
          quoted = false;
        } else {
          if (c == '\n') ++line;
          field += c;
        }
        continue;
      }
      if (c == '"') {
        quoted = true;
        any = true;
      } else if (c == ',') {
        row.fields.push_back(field);
        field.clear();
        any = true;
      } else if (c == '\n') {
        ++i;
        ++line;
        break;
      } else if (c != '\r') {
        field += c;
        any = any || c != ' ';
      }
    }
    if (quoted)
      throw ImportError(file + ": line " + std::to_string(row.line) +
                        ": a quoted field is not closed");
    row.fields.push_back(field);
    const bool comment = !row.fields.empty() && trimmed(row.fields[0]).rfind('#', 0) == 0;
    if (any && !comment) rows.push_back(std::move(row));
  }
  return rows;
}

class SheetReader {
 public:
  explicit SheetReader(const std::string& file) : file_(file) {}

  [[noreturn]] void fail(std::size_t line, const std::string& column,
                         const std::string& what) const {
    throw ImportError(file_ + ": line " + std::to_string(line) +
                      (column.empty() ? "" : ", column '" + column + "'") + ": " + what);
  }

  ColumnSpec header_cell(const std::string& cell, std::size_t line) {
    std::string key = trimmed(cell), unit;
    const std::size_t open = key.find_first_of("([");
    if (open != std::string::npos) {
      const char close = key[open] == '(' ? ')' : ']';
      const std::size_t end = key.find(close, open);
      if (end == std::string::npos) fail(line, cell, "the unit's bracket is not closed");
      unit = trimmed(key.substr(open + 1, end - open - 1));
      key = trimmed(key.substr(0, open));
    }
    ColumnSpec c{Column::name, trimmed(cell), unit};
    const std::string k = lower(key);
    static const std::pair<const char*, Column> kKeys[] = {
        {"name", Column::name},     {"cut", Column::name},
        {"from", Column::from},     {"ibp", Column::from},
        {"to", Column::to},         {"fbp", Column::to},
        {"yield", Column::yield},   {"density", Column::density},
        {"sg", Column::sg},         {"api", Column::api},
        {"sulfur", Column::sulfur}, {"nitrogen", Column::nitrogen},
        {"pour", Column::pour},     {"pour point", Column::pour},
        {"flash", Column::flash},   {"flash point", Column::flash},
    };
    for (const auto& [name, kind] : kKeys) {
      if (k == name) {
        c.kind = kind;
        return checked_unit(c, line);
      }
    }
    // "visc 40C", "viscosity 100 F", "visc@50C": the temperature is part of the key.
    for (const char* prefix : {"viscosity", "visc"}) {
      if (k.rfind(prefix, 0) != 0) continue;
      std::string rest = trimmed(k.substr(std::string_view(prefix).size()));
      if (!rest.empty() && (rest[0] == '@' || rest[0] == '_')) rest = trimmed(rest.substr(1));
      if (rest.rfind("at ", 0) == 0) rest = trimmed(rest.substr(3));
      double t = 0.0;
      const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), t);
      const std::optional<double> tk =
          ec == std::errc()
              ? kelvin(t, trimmed(std::string_view(end, rest.data() + rest.size() - end)))
              : std::nullopt;
      if (!tk) fail(line, cell, "a viscosity column names its temperature, as in 'visc 40C (cSt)'");
      c.kind = Column::viscosity;
      c.visc_temp_k = *tk;
      return checked_unit(c, line);
    }
    fail(line, cell,
         "not a column of an assay sheet (name, from, to, yield, density, sg, api, sulfur, "
         "nitrogen, visc <temperature>, pour, flash)");
  }

  ColumnSpec checked_unit(ColumnSpec c, std::size_t line) {
    const bool needs = c.kind != Column::name && c.kind != Column::sg && c.kind != Column::api;
    if (needs && c.unit.empty())
      fail(line, c.header, "the header gives no unit, as in 'density (kg/m3)'");
    bool known = true;
    switch (c.kind) {
      case Column::from:
      case Column::to:
      case Column::pour:
      case Column::flash:
        known = kelvin(0.0, c.unit).has_value();
        break;
      case Column::yield: {
        const std::string u = lower(c.unit);
        known = u == "vol%" || u == "wt%" || u == "lv%" || u == "mass%";
        if (!known) fail(line, c.header, "a yield is 'vol%' or 'wt%'");
        break;
      }
      case Column::density:
        known = kg_per_m3(1.0, c.unit).has_value();
        break;
      case Column::sulfur:
      case Column::nitrogen:
        known = weight_percent(1.0, c.unit).has_value();
        break;
      case Column::viscosity:
        known = centistokes(1.0, c.unit).has_value();
        break;
      default:
        break;
    }
    if (!known) fail(line, c.header, "'" + c.unit + "' is not a unit of this column");
    return c;
  }

  double number(const std::string& cell, std::size_t line, const std::string& column) const {
    const std::string s = trimmed(cell);
    double v = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) {
      fail(line, column, "'" + s + "' is not a number");
    }
    // Any conversion of the column's unit stays finite (at most a factor 1e6).
    if (std::abs(v) > 1e300) fail(line, column, "'" + s + "' is beyond the range of the import");
    return v;
  }

  double temperature(double v, const ColumnSpec& c, std::size_t line,
                     const std::string& cell) const {
    const double k = *kelvin(v, c.unit);
    if (!(k > 0.0)) fail(line, c.header, "'" + cell + "' is not above absolute zero");
    return k;
  }

  Assay read(const std::string& text) {
    Assay a;
    a.file = file_;
    const std::vector<Row> rows = split_rows(text, file_);
    if (rows.empty()) throw ImportError(file_ + ": empty: no header row");
    std::vector<ColumnSpec> cols;
    for (const std::string& cell : rows[0].fields) cols.push_back(header_cell(cell, rows[0].line));
    for (Column need : {Column::name, Column::from, Column::to, Column::yield}) {
      if (std::none_of(cols.begin(), cols.end(),
                       [&](const ColumnSpec& c) { return c.kind == need; })) {
        static const char* const kNames[] = {"name", "from", "to", "yield"};
        fail(rows[0].line, "",
             std::string("the header has no '") + kNames[static_cast<int>(need)] + "' column");
      }
    }
    bool whole_seen = false;
    for (std::size_t r = 1; r < rows.size(); ++r) {
      const Row& row = rows[r];
      if (row.fields.size() > cols.size())
        fail(row.line, "", "more fields than the header has columns");
      Cut cut;
      cut.where = "line " + std::to_string(row.line);
      bool from_given = false, to_given = false;
      for (std::size_t k = 0; k < row.fields.size(); ++k) {
        const ColumnSpec& c = cols[k];
        const std::string cell = trimmed(row.fields[k]);
        if (c.kind == Column::name) {
          cut.name = cell;
          continue;
        }
        if (cell.empty()) continue;
        const double v = number(cell, row.line, c.header);
        SampleValues& s = cut.values;
        switch (c.kind) {
          case Column::from:
            cut.from_k = temperature(v, c, row.line, cell);
            from_given = true;
            break;
          case Column::to:
            cut.to_k = temperature(v, c, row.line, cell);
            to_given = true;
            break;
          case Column::yield:
            if (v < 0.0) fail(row.line, c.header, "the yield " + cell + " is negative");
            (lower(c.unit) == "wt%" || lower(c.unit) == "mass%" ? cut.yield_wt : cut.yield_vol) = v;
            break;
          case Column::density:
          case Column::sg:
          case Column::api: {
            const double rho = c.kind == Column::sg    ? v * kWaterAt60F
                               : c.kind == Column::api ? sg_of_api(v) * kWaterAt60F
                                                       : *kg_per_m3(v, c.unit);
            if (!(rho >= kLightestOil && rho <= kDensestOil)) {
              fail(row.line, c.header,
                   "'" + cell + "' is not the density of an oil (300 to 2000 kg/m3)");
            }
            // A density column is taken at 15 °C, as assay sheets state it.
            s.sg = c.kind == Column::density ? sg_of_density(rho, 288.15) : rho / kWaterAt60F;
            break;
          }
          case Column::sulfur:
          case Column::nitrogen: {
            const double w = *weight_percent(v, c.unit);
            if (w < 0.0 || w > 100.0)
              fail(row.line, c.header, "'" + cell + "' is outside 0 to 100 %");
            (c.kind == Column::sulfur ? s.sulfur : s.nitrogen) = w;
            break;
          }
          case Column::viscosity: {
            const double nu = *centistokes(v, c.unit);
            if (!(nu > 0.0)) fail(row.line, c.header, "'" + cell + "' is not a viscosity");
            s.viscosity.push_back({c.visc_temp_k, nu});
            break;
          }
          case Column::pour:
            s.pour_k = temperature(v, c, row.line, cell);
            break;
          case Column::flash:
            s.flash_k = temperature(v, c, row.line, cell);
            break;
          case Column::name:
            break;
        }
      }
      std::sort(
          cut.values.viscosity.begin(), cut.values.viscosity.end(),
          [](const ViscosityPoint& x, const ViscosityPoint& y) { return x.temp_k < y.temp_k; });
      if (lower(cut.name) == "whole crude") {
        if (whole_seen) fail(row.line, "", "a second 'whole crude' row");
        whole_seen = true;
        a.whole = cut.values;
        continue;
      }
      if (std::isnan(cut.yield_vol) && std::isnan(cut.yield_wt))
        fail(row.line, "", "the cut gives no yield");
      if (from_given && to_given && !(cut.to_k > cut.from_k)) {
        fail(row.line, "", "the cut's 'to' is not above its 'from'");
      }
      if (!a.cuts.empty()) {
        const Cut& below = a.cuts.back();
        if (!from_given || std::abs(cut.from_k - below.to_k) > 0.5) {
          fail(row.line, "",
               "the cut does not start where the cut above it ends: cuts follow each other by "
               "rising boiling range");
        }
        if ((std::isnan(below.yield_vol)) != std::isnan(cut.yield_vol)) {
          fail(row.line, "", "yields are all in vol% or all in wt%");
        }
      }
      a.cuts.push_back(std::move(cut));
    }
    if (a.cuts.empty()) throw ImportError(file_ + ": no cut rows below the header");
    for (std::size_t i = 0; i + 1 < a.cuts.size(); ++i) {
      if (!std::isfinite(a.cuts[i].to_k)) {
        throw ImportError(file_ + ": " + a.cuts[i].where +
                          ": only the last cut may leave 'to' empty");
      }
    }
    a.name = file_;
    const std::size_t slash = a.name.find_last_of('/');
    if (slash != std::string::npos) a.name = a.name.substr(slash + 1);
    const std::size_t dot = a.name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) a.name = a.name.substr(0, dot);
    return a;
  }

 private:
  std::string file_;
};

}  // namespace

Assay read_sheet(const std::string& text, const std::string& file) {
  return SheetReader(file).read(text);
}

}  // namespace hostsim::assayimport
