#include "closure.h"

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "correlations.h"
#include "import_error.h"

namespace hostsim::assayimport {
namespace {

namespace fs = std::filesystem;

// A value in fixed notation with about ten significant digits, in the
// plain form the assay reader takes on its fast path.
std::string value_text(double v) {
  const double a = std::abs(v);
  int decimals = a == 0.0 ? 6 : 9 - static_cast<int>(std::floor(std::log10(a)));
  decimals = std::clamp(decimals, 0, 12);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

void table(std::string& out, const char* name, const Slate& slate,
           const std::vector<double>& values) {
  out += "**** PROPERTY (";
  out += name;
  out += ")\n";
  for (std::size_t i = 0; i < slate.ids.size(); ++i) {
    if (std::isnan(values[i])) continue;
    char id[16];
    std::snprintf(id, sizeof id, "%-8s", slate.ids[i].c_str());
    out += "  ** COMP ";
    out += id;
    out += "  " + value_text(values[i]) + "\n";
  }
  out += "\n";
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A scratch folder, removed with everything in it when it goes.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "assay-import-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw ImportError("cannot make a scratch folder in " + fs::temp_directory_path().string());
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out.flush()) throw ImportError(path.string() + ": cannot be written");
}

ClosureRow row(std::string sample, std::string quantity, double record, double imported,
               double tolerance, bool relative, std::string note = "") {
  ClosureRow r;
  r.sample = std::move(sample);
  r.quantity = std::move(quantity);
  r.record = record;
  r.imported = imported;
  r.tolerance = tolerance;
  r.relative = relative;
  r.note = std::move(note);
  return r;
}

bool within(const ClosureRow& r) {
  if (std::isnan(r.tolerance)) return true;
  if (std::isnan(r.imported) || std::isnan(r.record)) return false;
  const double limit = r.relative ? r.tolerance * std::abs(r.record) : r.tolerance;
  return std::abs(r.imported - r.record) <= limit * (1.0 + 1e-12);
}

const char* quantity_unit(Quantity q) {
  switch (q) {
    case Quantity::sulfur:
    case Quantity::nitrogen:
      return "wt %";
    case Quantity::viscosity:
      return "cSt";
    case Quantity::pour:
    case Quantity::flash:
      return "°C";
  }
  return "";
}

}  // namespace

std::string rule_lines(const std::vector<rtx::api::PropertyInfo>& rules) {
  std::string out;
  for (const rtx::api::PropertyInfo& p : rules) {
    if (p.basis != rtx::api::Basis::mass)
      out += "BLEND BASIS = " + p.name + " " + upper(rtx::api::basis_name(p.basis)) + "\n";
    if (p.index != "linear") out += "BLEND INDEX = " + p.name + " " + upper(p.index) + "\n";
  }
  return out;
}

std::string assay_text(const Assay& assay, const std::string& crude_name, const Slate& slate,
                       const std::vector<TargetProperty>& targets, const Characterized& r) {
  std::string out = upper(crude_name) + " CRUDE ASSAY, PROPERTY TABLES (assay-host import)\n\n";
  (void)assay;
  std::vector<double> v, sg, mw;
  for (const Pseudo& p : r.pcs) {
    v.push_back(p.vpct);
    sg.push_back(p.sg);
    mw.push_back(p.mw);
  }
  table(out, "VPCT", slate, v);
  table(out, "SPGR", slate, sg);
  table(out, "MOLW", slate, mw);
  for (std::size_t k = 0; k < targets.size(); ++k) {
    std::vector<double> x;
    bool any = false;
    for (const Pseudo& p : r.pcs) {
      x.push_back(p.props[k]);
      any = any || !std::isnan(p.props[k]);
    }
    if (any) table(out, targets[k].name.c_str(), slate, x);
  }
  return out;
}

Closure closure_of(const Assay& a, const Slate& slate, const std::vector<TargetProperty>& targets,
                   const Characterized& r, const std::string& text, const std::string& host_json,
                   const std::vector<rtx::api::PropertyInfo>& rules) {
  ScratchDir scratch;
  write_text(scratch.path() / "host.json", host_json);
  write_text(scratch.path() / "crude.tbl", text);
  write_text(scratch.path() / "assaycfg.ini",
             "ASSAY DATA FORMAT = HIS1\nCRUDE NAME 1 = IMPORTED\nCRUDE FILE 1 = crude.tbl\n"
             "CRUDE 1 IN BLEND = IMPORTED\nCRUDE 1 FLOW RATE = 1\n" +
                 rule_lines(rules));
  const rtx::api::Result<rtx::api::CaseData> loaded = rtx::api::read_case(scratch.path());
  if (!loaded || !loaded->config_ok || loaded->crudes.size() != 1 || !loaded->crudes[0].read_ok) {
    throw ImportError(a.file +
                      ": the written assay does not read back through the module's reader" +
                      (loaded.message().empty() ? "" : ": " + loaded.message()));
  }
  const rtx::api::CaseData& data = *loaded;
  // Host component of each slate entry, and host property of each target.
  std::vector<std::size_t> comp(slate.ids.size());
  for (std::size_t i = 0; i < slate.ids.size(); ++i) {
    comp[i] = static_cast<std::size_t>(
        std::find(data.comp_ids.begin(), data.comp_ids.end(), slate.ids[i]) -
        data.comp_ids.begin());
  }
  std::vector<std::size_t> prop(targets.size());
  for (std::size_t k = 0; k < targets.size(); ++k) {
    for (std::size_t p = 0; p < data.props.size(); ++p) {
      if (data.props[p].name == targets[k].name) prop[k] = p;
    }
  }

  Closure c;
  const auto add = [&](ClosureRow row) {
    row.pass = within(row);
    c.passed = c.passed && row.pass;
    c.rows.push_back(std::move(row));
  };
  const auto tolerance_of = [&](Quantity q, bool whole) -> std::pair<double, bool> {
    if (q == Quantity::pour || q == Quantity::flash) return {0.5, false};
    if (whole && (q == Quantity::sulfur || q == Quantity::nitrogen))
      return {r.from_cuts ? 0.01 : 0.005, true};
    return {0.01, true};
  };

  // Cut rows: judged when the assay was shaped on its cuts; shown (a
  // prediction) when it was characterized from the whole crude alone.
  {
    for (std::size_t k = 0; k < a.cuts.size(); ++k) {
      const Cut& cut = a.cuts[k];
      const std::vector<std::size_t> m = members_of(a, k, slate);
      rtx::api::CaseData masked = data;
      std::vector<bool> in(data.comp_ids.size(), false);
      double yield = 0.0;
      for (std::size_t i : m) {
        in[comp[i]] = true;
        yield += std::isnan(data.crudes[0].vpct[comp[i]]) ? 0.0 : data.crudes[0].vpct[comp[i]];
      }
      for (std::size_t i = 0; i < in.size(); ++i) {
        if (!in[i]) masked.crudes[0].vpct[i] = kNone;
      }
      const rtx::api::WholeCrude w = rtx::api::summarize(masked, {1.0}).crudes[0];
      const bool judged = r.from_cuts;
      const double record_yield = judged ? r.cut_vol[k] : cut.yield_vol;
      add(row(cut.name, "yield vol %", record_yield, yield, judged ? 0.1 : kNone, false));
      if (!std::isnan(cut.values.sg)) {
        add(row(cut.name, "SG", cut.values.sg, w.sg, judged ? 0.001 : kNone, true));
      }
      for (std::size_t t = 0; t < targets.size(); ++t) {
        const double x = sample_value(cut.values, targets[t]);
        if (std::isnan(x)) continue;
        const auto [tol, rel] = tolerance_of(targets[t].quantity, false);
        add(row(cut.name, targets[t].name + " " + quantity_unit(targets[t].quantity), x,
                w.props[prop[t]], judged ? tol : kNone, rel));
      }
    }
  }
  const rtx::api::WholeCrude w = rtx::api::summarize(data, {1.0}).crudes[0];
  const double record_api = std::isnan(a.record_api) ? api_of_sg(a.whole.sg) : a.record_api;
  if (r.from_cuts) {
    double cut_mass = 0.0;
    bool all = true;
    for (std::size_t k = 0; k < a.cuts.size(); ++k) {
      all = all && !std::isnan(a.cuts[k].values.sg);
      cut_mass += r.cut_vol[k] * a.cuts[k].values.sg;
    }
    if (!std::isnan(a.whole.sg)) {
      add(row("whole crude", "SG, measured", a.whole.sg, w.sg, kNone, false,
              "shown: the import honours the cut densities"));
    }
    if (all) {
      add(row("whole crude", "SG, cuts' volume average", cut_mass / 100.0, w.sg, 0.001, true));
      c.honoured = "the cut densities (their volume average is the imported whole-crude SG)";
    }
    if (!std::isnan(record_api)) add(row("whole crude", "API", record_api, w.api, 1.0, false));
  } else {
    add(row("whole crude", "SG", a.whole.sg, w.sg, 0.005, true));
    add(row("whole crude", "API", record_api, w.api, kNone, false));
  }
  for (std::size_t t = 0; t < targets.size(); ++t) {
    const double x = sample_value(a.whole, targets[t]);
    if (std::isnan(x)) continue;
    auto [tol, rel] = tolerance_of(targets[t].quantity, true);
    const bool judged = !r.from_cuts || targets[t].quantity == Quantity::sulfur;
    add(row("whole crude", targets[t].name + " " + quantity_unit(targets[t].quantity), x,
            w.props[prop[t]], judged ? tol : kNone, rel,
            judged ? "" : "shown: the import honours the cuts' values"));
  }
  return c;
}

namespace {

// `s` cut or padded to `width` characters (UTF-8 sequences count as one).
std::string column(const std::string& s, std::size_t width) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool continuation = (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
    if (!continuation && chars == width) break;
    chars += continuation ? 0 : 1;
    out += s[i];
  }
  return out + std::string(width - chars, ' ');
}

}  // namespace

std::string closure_table(const Closure& c) {
  std::string out;
  char line[256];
  std::snprintf(line, sizeof line, "%14s %14s %11s  %s\n", "record", "imported", "tolerance",
                "verdict");
  out += "  " + column("sample", 30) + " " + column("quantity", 26) + " " + line;
  for (const ClosureRow& r : c.rows) {
    std::string tol = "-";
    if (!std::isnan(r.tolerance)) {
      char t[32];
      if (r.relative) {
        std::snprintf(t, sizeof t, "%g %%", 100.0 * r.tolerance);
      } else {
        std::snprintf(t, sizeof t, "%g", r.tolerance);
      }
      tol = t;
    }
    std::snprintf(line, sizeof line, "%14.6g %14.6g %11s  %s\n", r.record, r.imported, tol.c_str(),
                  std::isnan(r.tolerance) ? "shown"
                  : r.pass                ? "ok"
                                          : "FAILS");
    out += "  " + column(r.sample, 30) + " " + column(r.quantity, 26) + " " + line;
  }
  return out;
}

std::string closure_json(const Assay& a, const std::string& crude_name, const Closure& c,
                         const Characterized& r) {
  using json = nlohmann::ordered_json;
  const auto num = [](double v) { return std::isfinite(v) ? json(v) : json(nullptr); };
  json j;
  j["crude"] = crude_name;
  j["source"] = a.file;
  j["passed"] = c.passed;
  j["shaped_on"] = r.from_cuts ? "cut table" : "whole-crude curve";
  j["yield_sum"] = num(r.yield_sum);
  if (!c.honoured.empty()) j["whole_crude_density_honoured"] = c.honoured;
  j["notes"] = json::array();
  for (const std::string& n : a.notes) j["notes"].push_back(n);
  for (const std::string& n : r.notes) j["notes"].push_back(n);
  j["rows"] = json::array();
  for (const ClosureRow& row : c.rows) {
    json x;
    x["sample"] = row.sample;
    x["quantity"] = row.quantity;
    x["record"] = num(row.record);
    x["imported"] = num(row.imported);
    x["tolerance"] = num(row.tolerance);
    x["relative"] = row.relative;
    x["judged"] = !std::isnan(row.tolerance);
    x["pass"] = row.pass;
    if (!row.note.empty()) x["note"] = row.note;
    j["rows"].push_back(std::move(x));
  }
  return j.dump(2) + "\n";
}

}  // namespace hostsim::assayimport
