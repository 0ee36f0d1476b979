// The public record: sub_samples[0] is the fresh whole crude (its
// distillation curve, densities, viscosities, pour and flash points and
// bulk composition); further sub-samples with a boiling-point range and a
// cut volume are the cuts of a refinery assay, those with a fraction
// weathered are weathered samples and are left out.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "correlations.h"
#include "import_error.h"
#include "readers.h"

namespace hostsim::assayimport {
namespace {

using json = nlohmann::json;

std::string number_text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// One measured value with its unit and where it is.
struct Measured {
  double value;
  std::string unit;
  std::string at;  // path of the measurement object
};

class RecordReader {
 public:
  RecordReader(const std::string& file, Assay& out) : file_(file), out_(out) {}

  [[noreturn]] void fail(const std::string& at, const std::string& what) const {
    throw ImportError(file_ + ": " + at + ": " + what);
  }

  const json& object(const json& j, const std::string& at) const {
    if (!j.is_object()) fail(at, "must be an object");
    return j;
  }
  const json& array(const json& j, const std::string& at) const {
    if (!j.is_array()) fail(at, "must be an array");
    return j;
  }
  static const json* member(const json& j, const char* key) {
    const auto it = j.find(key);
    return it == j.end() || it->is_null() ? nullptr : &*it;
  }

  double number(const json& j, const std::string& at) const {
    if (j.is_string()) fail(at, "'" + j.get<std::string>() + "' is not a number");
    if (!j.is_number()) fail(at, "must be a number");
    const double v = j.get<double>();
    if (!std::isfinite(v)) fail(at, "is not a finite number");
    return v;
  }

  // A measurement {value | min_value/max_value, unit}; nothing when it
  // holds no value. A range is taken at its middle, a one-sided bound at
  // the bound; both are noted.
  std::optional<Measured> measurement(const json& j, const std::string& at) {
    object(j, at);
    const json* v = member(j, "value");
    const json* lo = member(j, "min_value");
    const json* hi = member(j, "max_value");
    if (!v && !lo && !hi) return std::nullopt;
    const json* unit = member(j, "unit");
    if (!unit) fail(at + ".unit", "missing: a value without its unit");
    if (!unit->is_string()) fail(at + ".unit", "must be a string");
    Measured m{0.0, unit->get<std::string>(), at};
    if (v) {
      m.value = number(*v, at + ".value");
    } else if (lo && hi) {
      const double a = number(*lo, at + ".min_value"), b = number(*hi, at + ".max_value");
      if (b < a) fail(at, "min_value " + number_text(a) + " is above max_value " + number_text(b));
      m.value = 0.5 * (a + b);
      out_.notes.push_back(at + ": the range " + number_text(a) + " to " + number_text(b) +
                           " taken at its middle");
    } else {
      m.value = number(lo ? *lo : *hi, at + (lo ? ".min_value" : ".max_value"));
      out_.notes.push_back(at + ": only a " + (lo ? "lower" : "upper") + " bound, " +
                           number_text(m.value) + " " + m.unit + ", taken as the value");
    }
    return m;
  }

  std::optional<Measured> measurement_at(const json& parent, const char* key,
                                         const std::string& at) {
    const json* j = member(parent, key);
    if (!j) return std::nullopt;
    return measurement(*j, at + "." + key);
  }

  double in_unit(const Measured& m, std::optional<double> (*convert)(double, std::string_view),
                 const char* kind) const {
    const std::optional<double> v = convert(m.value, m.unit);
    if (!v) fail(m.at + ".unit", "'" + m.unit + "' is not a unit of " + kind);
    if (!std::isfinite(*v))
      fail(m.at + ".value",
           number_text(m.value) + " " + m.unit + " is beyond the range of a double");
    return *v;
  }

  double temperature(const Measured& m) const {
    const double k = in_unit(m, kelvin, "temperature");
    if (k <= 0.0)
      fail(m.at + ".value", number_text(m.value) + " " + m.unit + " is not above absolute zero");
    return k;
  }

  // The temperature of a measurement list entry ({..., ref_temp}).
  double ref_temp(const json& entry, const std::string& at) {
    const std::optional<Measured> t = measurement_at(entry, "ref_temp", at);
    if (!t) fail(at + ".ref_temp", "missing");
    return temperature(*t);
  }

  void sample(const json& s, const std::string& at, SampleValues& out) {
    object(s, at);
    if (const json* pp = member(s, "physical_properties")) {
      const std::string pat = at + ".physical_properties";
      object(*pp, pat);
      densities(*pp, pat, out);
      viscosities(*pp, pat, out);
      if (const json* p = member(*pp, "pour_point")) {
        if (auto m =
                measurement_at(object(*p, pat + ".pour_point"), "measurement", pat + ".pour_point"))
          out.pour_k = temperature(*m);
      }
      if (const json* p = member(*pp, "flash_point")) {
        if (auto m = measurement_at(object(*p, pat + ".flash_point"), "measurement",
                                    pat + ".flash_point"))
          out.flash_k = temperature(*m);
      }
    }
    if (const json* bulk = member(s, "bulk_composition")) {
      const std::string bat = at + ".bulk_composition";
      array(*bulk, bat);
      for (std::size_t i = 0; i < bulk->size(); ++i) {
        const std::string eat = bat + "[" + std::to_string(i) + "]";
        const json& e = object((*bulk)[i], eat);
        const json* name = member(e, "name");
        if (!name || !name->is_string()) continue;
        const std::string n = lower(name->get<std::string>());
        double* target = nullptr;
        if (n == "sulfur mass fraction" || n == "sulfur content" || n == "sulfur" ||
            n == "total sulfur") {
          target = &out.sulfur;
        } else if (n == "nitrogen mass fraction" || n == "nitrogen content" || n == "nitrogen" ||
                   n == "total nitrogen") {
          target = &out.nitrogen;
        }
        if (!target) continue;
        if (auto m = measurement_at(e, "measurement", eat)) {
          const double v = in_unit(*m, weight_percent, "mass fraction");
          if (v < 0.0 || v > 100.0)
            fail(m->at + ".value",
                 number_text(m->value) + " " + m->unit + " is outside 0 to 100 %");
          *target = v;
        }
      }
    }
  }

  void densities(const json& pp, const std::string& at, SampleValues& out) {
    const json* list = member(pp, "densities");
    if (!list) return;
    const std::string lat = at + ".densities";
    array(*list, lat);
    double best_gap = INFINITY;
    for (std::size_t i = 0; i < list->size(); ++i) {
      const std::string eat = lat + "[" + std::to_string(i) + "]";
      const json& e = object((*list)[i], eat);
      const std::optional<Measured> d = measurement_at(e, "density", eat);
      if (!d) continue;
      const double rho = in_unit(*d, kg_per_m3, "density");
      if (!(rho >= kLightestOil && rho <= kDensestOil)) {
        fail(d->at + ".value", number_text(d->value) + " " + d->unit +
                                   " is not the density of an oil (300 to 2000 kg/m3)");
      }
      const double t = ref_temp(e, eat);
      const double gap = std::abs(t - kKelvinAt60F);
      if (gap < best_gap) {
        best_gap = gap;
        out.sg = sg_of_density(rho, t);
      }
    }
  }

  void viscosities(const json& pp, const std::string& at, SampleValues& out) {
    for (const char* key : {"kinematic_viscosities", "dynamic_viscosities"}) {
      const json* list = member(pp, key);
      if (!list) continue;
      const bool dynamic = key[0] == 'd';
      const std::string lat = at + "." + key;
      array(*list, lat);
      for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string eat = lat + "[" + std::to_string(i) + "]";
        const json& e = object((*list)[i], eat);
        const std::optional<Measured> v = measurement_at(e, "viscosity", eat);
        if (!v) continue;
        const double t = ref_temp(e, eat);
        double cst;
        if (dynamic) {
          const double mpas = in_unit(*v, millipascal_seconds, "dynamic viscosity");
          if (std::isnan(out.sg))
            fail(v->at, "a dynamic viscosity needs the sample's density, and it gives none");
          cst = mpas / (density_at(out.sg * kWaterAt60F, kKelvinAt60F, t) / 1000.0);
        } else {
          cst = in_unit(*v, centistokes, "kinematic viscosity");
        }
        if (!(cst > 0.0))
          fail(v->at + ".value", number_text(v->value) + " " + v->unit + " is not a viscosity");
        out.viscosity.push_back({t, cst});
      }
    }
    std::sort(out.viscosity.begin(), out.viscosity.end(),
              [](const ViscosityPoint& a, const ViscosityPoint& b) { return a.temp_k < b.temp_k; });
  }

  void curve(const json& s, const std::string& at) {
    const json* dd = member(s, "distillation_data");
    if (!dd) return;
    const std::string dat = at + ".distillation_data";
    object(*dd, dat);
    const json* cuts = member(*dd, "cuts");
    if (!cuts) return;
    array(*cuts, dat + ".cuts");
    if (cuts->empty()) return;
    DistillationCurve& c = out_.curve;
    const json* type = member(*dd, "type");
    const std::string t = type && type->is_string() ? lower(type->get<std::string>()) : "";
    if (t == "mass fraction") {
      c.basis = CurveBasis::mass;
    } else if (t == "volume fraction") {
      c.basis = CurveBasis::volume;
    } else {
      fail(dat + ".type", "must be \"mass fraction\" or \"volume fraction\"");
    }
    for (std::size_t i = 0; i < cuts->size(); ++i) {
      const std::string eat = dat + ".cuts[" + std::to_string(i) + "]";
      const json& e = object((*cuts)[i], eat);
      const std::optional<Measured> f = measurement_at(e, "fraction", eat);
      const std::optional<Measured> v = measurement_at(e, "vapor_temp", eat);
      if (!f) fail(eat + ".fraction", "missing");
      if (!v) fail(eat + ".vapor_temp", "missing");
      const double x = in_unit(*f, fraction, "fraction");
      const double k = temperature(*v);
      if (x < 0.0 || x > 1.0)
        fail(f->at + ".value", number_text(f->value) + " " + f->unit + " is outside 0 to 100 %");
      if (!c.temp_k.empty()) {
        if (!(k > c.temp_k.back())) {
          fail(v->at + ".value", "the curve's temperatures must rise: " + number_text(v->value) +
                                     " " + v->unit + " does not follow the point before");
        }
        if (x < c.fraction.back()) {
          fail(f->at + ".value", "a cumulative curve cannot fall: " + number_text(f->value) + " " +
                                     f->unit + " is below the point before");
        }
      }
      c.temp_k.push_back(k);
      c.fraction.push_back(x);
    }
    if (c.temp_k.size() < 2 || !(c.fraction.back() > c.fraction.front())) {
      fail(dat + ".cuts", "a curve needs two points at least and some rise");
    }
    if (auto ep = measurement_at(*dd, "end_point", dat)) {
      c.end_point_k = temperature(*ep);
      if (!(c.end_point_k > c.temp_k.back()))
        fail(ep->at, "the end point is not above the curve's last point");
    }
    out_.has_curve = true;
  }

  void cut(const json& s, const std::string& at) {
    const json& meta = object(*member(s, "metadata"), at + ".metadata");
    Cut c;
    c.where = at;
    if (const json* n = member(meta, "name"); n && n->is_string()) c.name = n->get<std::string>();
    const std::string rat = at + ".metadata.boiling_point_range";
    const json& range = object(*member(meta, "boiling_point_range"), rat);
    const json* unit = member(range, "unit");
    if (!unit || !unit->is_string()) fail(rat + ".unit", "missing: a range without its unit");
    const std::string u = unit->get<std::string>();
    for (const char* key : {"min_value", "max_value"}) {
      const json* v = member(range, key);
      if (!v) continue;
      const std::optional<double> k = kelvin(number(*v, rat + "." + key), u);
      if (!k) fail(rat + ".unit", "'" + u + "' is not a unit of temperature");
      (key[1] == 'i' ? c.from_k : c.to_k) = *k;
    }
    if (!(c.to_k > c.from_k)) fail(rat, "the range's end is not above its start");
    const std::optional<Measured> y = measurement_at(s, "cut_volume", at);
    if (!y) fail(at + ".cut_volume", "missing: a cut without its yield");
    c.yield_vol = 100.0 * in_unit(*y, fraction, "fraction");
    if (c.yield_vol < 0.0)
      fail(y->at + ".value", "the yield " + number_text(y->value) + " " + y->unit + " is negative");
    sample(s, at, c.values);
    out_.cuts.push_back(std::move(c));
  }

  void read(const json& doc) {
    object(doc, "(the record)");
    if (const json* meta = member(doc, "metadata")) {
      object(*meta, "metadata");
      if (const json* n = member(*meta, "name"); n && n->is_string())
        out_.name = n->get<std::string>();
      if (const json* api = member(*meta, "API"); api && api->is_number())
        out_.record_api = number(*api, "metadata.API");
      if (const json* ref = member(*meta, "reference"); ref && ref->is_object()) {
        if (const json* r = member(*ref, "reference"); r && r->is_string())
          out_.reference = r->get<std::string>();
      }
    }
    const json* subs = member(doc, "sub_samples");
    if (!subs) fail("sub_samples", "missing: the record holds no sample");
    array(*subs, "sub_samples");
    if (subs->empty()) fail("sub_samples", "empty: the record holds no sample");
    sample((*subs)[0], "sub_samples[0]", out_.whole);
    curve((*subs)[0], "sub_samples[0]");
    for (std::size_t i = 1; i < subs->size(); ++i) {
      const std::string at = "sub_samples[" + std::to_string(i) + "]";
      const json& s = object((*subs)[i], at);
      const json* meta = member(s, "metadata");
      if (!meta || !meta->is_object()) continue;
      if (member(*meta, "boiling_point_range")) cut(s, at);
    }
    std::sort(out_.cuts.begin(), out_.cuts.end(),
              [](const Cut& a, const Cut& b) { return a.from_k < b.from_k; });
    for (std::size_t i = 1; i < out_.cuts.size(); ++i) {
      const Cut &a = out_.cuts[i - 1], &b = out_.cuts[i];
      if (std::abs(a.to_k - b.from_k) > 0.5) {
        fail(b.where + ".metadata.boiling_point_range",
             "the cut does not start where the cut below it (" + a.where +
                 ") ends: the cut table must be contiguous");
      }
    }
    if (!out_.has_curve && out_.cuts.empty()) {
      fail("sub_samples[0].distillation_data",
           "no distillation curve and no cut table: nothing to characterize");
    }
  }

 private:
  std::string file_;
  Assay& out_;
};

// Line and column of a byte offset, for a parse error.
std::string line_and_column(const std::string& text, std::size_t byte) {
  std::size_t line = 1, col = 1;
  for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

}  // namespace

Assay read_record(const std::string& text, const std::string& file) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    throw ImportError(file + ": not valid JSON (" +
                      line_and_column(text, e.byte == 0 ? 0 : e.byte - 1) + ")");
  } catch (const json::out_of_range&) {
    // The parser tells no place for a number it cannot hold.
    throw ImportError(file + ": holds a number beyond the range of a double (such as 1e400)");
  }
  Assay a;
  a.file = file;
  RecordReader(file, a).read(doc);
  return a;
}

Assay read_assay_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ImportError(path + ": cannot be read");
  std::ostringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && text[first] == '{') return read_record(text, path);
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0 &&
      text.find_first_not_of(" \t\r\n", 3) != std::string::npos &&
      text[text.find_first_not_of(" \t\r\n", 3)] == '{') {
    return read_record(text.substr(3), path);
  }
  return read_sheet(text, path);
}

}  // namespace hostsim::assayimport
