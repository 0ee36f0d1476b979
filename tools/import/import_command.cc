#include "import_command.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "api/blend.h"
#include "api/case_data.h"
#include "case_model.h"
#include "characterize.h"
#include "closure.h"
#include "correlations.h"
#include "host_json.h"
#include "import_error.h"
#include "readers.h"

namespace hostsim::assayimport {
namespace {

namespace fs = std::filesystem;

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ImportError(path + ": cannot be read");
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Writes `text` to `path` through a temporary file beside it renamed into
// place, so that a reader never sees half a file.
void write_whole(const fs::path& path, const std::string& text) {
  const fs::path tmp = path.string() + ".tmp-import";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      std::error_code ec;
      fs::remove(tmp, ec);
      throw ImportError(path.string() + ": cannot be written");
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    fs::remove(tmp, ec);
    throw ImportError(path.string() + ": cannot be written: " + ec.message());
  }
}

// The crude's name: as given, or the record's with a bracketed suffix
// (" [2002]") dropped and cut to the crude list's 20 characters.
std::string crude_name_of(const Assay& a, const std::string& given,
                          std::vector<std::string>& notes) {
  if (!given.empty()) {
    if (given.size() > 20)
      throw ImportError("--name: '" + given + "' is longer than the crude list's 20 characters");
    return given;
  }
  std::string n = a.name;
  if (const std::size_t b = n.rfind(" ["); b != std::string::npos && n.back() == ']') n.erase(b);
  for (char& c : n) {
    if (c == '=' || c == '!' || c == '#' || static_cast<unsigned char>(c) < 32) c = ' ';
  }
  if (n.size() > 20) {
    n.resize(20);
    while (!n.empty() && n.back() == ' ') n.pop_back();
    notes.push_back("the crude's name is cut to 20 characters: '" + n + "' (--name gives another)");
  }
  if (n.empty()) n = "IMPORTED";
  return n;
}

std::string slug_of(const std::string& name) {
  std::string s;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) {
      s += static_cast<char>(std::tolower(u));
    } else if (!s.empty() && s.back() != '_') {
      s += '_';
    }
  }
  while (!s.empty() && s.back() == '_') s.pop_back();
  return s.empty() ? "crude" : s;
}

// The case's slate: its pseudocomponents by their normal boiling points.
Slate slate_of(const rtx::api::HostData& m, const std::string& host_json) {
  std::vector<std::pair<double, std::string>> pcs;
  for (std::size_t i = 0; i < m.components.size(); ++i) {
    const rtx::api::Component& c = m.components[i];
    if (!c.pseudo) continue;
    const std::string at = host_json + ": components[" + std::to_string(i) + "].nbp";
    if (!c.nbp) {
      throw ImportError(
          at + ": missing: pseudocomponent " + c.id +
          " has no normal boiling point (K), and import needs one per pseudocomponent");
    }
    if (!std::isfinite(*c.nbp) || *c.nbp <= 0.0) {
      throw ImportError(at + ": pseudocomponent " + c.id +
                        "'s normal boiling point must be a temperature above 0 K");
    }
    pcs.emplace_back(*c.nbp, c.id);
  }
  std::sort(pcs.begin(), pcs.end());
  Slate s;
  for (std::size_t i = 0; i < pcs.size(); ++i) {
    if (i > 0 && pcs[i].first == pcs[i - 1].first) {
      throw ImportError(host_json + ": pseudocomponents " + pcs[i - 1].second + " and " +
                        pcs[i].second + " have the same normal boiling point");
    }
    s.ids.push_back(pcs[i].second);
    s.nbp_k.push_back(pcs[i].first);
  }
  if (s.ids.empty())
    throw ImportError(host_json + ": the case has no pseudocomponents to import into");
  return s;
}

std::vector<TargetProperty> targets_of(const std::vector<rtx::api::PropertyInfo>& rules,
                                       std::vector<std::string>& notes) {
  std::vector<TargetProperty> out;
  for (const rtx::api::PropertyInfo& p : rules) {
    if (std::optional<TargetProperty> t = target_of(p)) {
      out.push_back(*t);
    } else {
      notes.push_back("property " + p.name +
                      ": import knows no record quantity for it; its table is left out");
    }
  }
  return out;
}

struct Imported {
  std::string name, text;
  Characterized result;
  Closure closure;
  std::vector<std::string> notes;
};

Imported import_one(const Assay& assay, const std::string& given_name, const Slate& slate,
                    const std::vector<TargetProperty>& targets,
                    const std::vector<rtx::api::PropertyInfo>& rules,
                    const std::string& host_json_text, bool normalize) {
  Imported im;
  im.name = crude_name_of(assay, given_name, im.notes);
  Options o;
  o.normalize = normalize;
  im.result = characterize(assay, slate, targets, o);
  im.text = assay_text(assay, im.name, slate, targets, im.result);
  im.closure = closure_of(assay, slate, targets, im.result, im.text, host_json_text, rules);
  return im;
}

void print_imported(const Imported& im, const Assay& a, std::FILE* out) {
  std::fprintf(out, "%s (%s): %s, closure %s\n", im.name.c_str(), a.file.c_str(),
               im.result.from_cuts ? "shaped on its cut table" : "shaped on its whole-crude curve",
               im.closure.passed ? "passed" : "FAILS");
  std::fputs(closure_table(im.closure).c_str(), out);
  for (const std::string& n : a.notes) std::fprintf(out, "  note: %s\n", n.c_str());
  for (const std::string& n : im.result.notes) std::fprintf(out, "  note: %s\n", n.c_str());
  for (const std::string& n : im.notes) std::fprintf(out, "  note: %s\n", n.c_str());
}

// A scratch folder beside `target`, renamed onto it when done, removed
// otherwise.
class Staging {
 public:
  explicit Staging(const fs::path& target) : target_(target) {
    std::string pattern = target.string() + ".new-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw ImportError(target.string() +
                        ": cannot make a folder beside it: " + std::strerror(errno));
    }
    path_ = pattern;
  }
  ~Staging() {
    if (!done_) {
      std::error_code ec;
      fs::remove_all(path_, ec);
    }
  }
  const fs::path& path() const { return path_; }
  void commit() {
    std::error_code ec;
    if (fs::exists(target_)) fs::remove(target_, ec);  // an empty folder
    fs::permissions(path_,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ec);
    fs::rename(path_, target_, ec);
    if (ec) throw ImportError(target_.string() + ": cannot be written: " + ec.message());
    done_ = true;
  }

 private:
  fs::path target_, path_;
  bool done_ = false;
};

std::string flow_text(double f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", f);
  return buf;
}

}  // namespace

CaseModel standard_case_model(const Slate& slate,
                              const std::vector<rtx::api::PropertyInfo>& rules) {
  // The slate at Watson K 12 before any run.
  CaseModel m;
  for (const rtx::api::PropertyInfo& p : rules) m.properties.push_back(p.name);
  for (std::size_t i = 0; i < slate.ids.size(); ++i) {
    Component c;
    c.id = slate.ids[i];
    c.pseudo = true;
    c.sg = std::round(sg_of_watson(slate.nbp_k[i], 12.0) * 1e5) / 1e5;
    c.mw = std::round(riazi_daubert_mw(slate.nbp_k[i], c.sg) * 1e3) / 1e3;
    c.api = std::round(api_of_sg(c.sg) * 1e3) / 1e3;
    c.vlstd = std::round(c.mw / c.sg / 997.947 * 1e6) / 1e6;
    c.nbp = slate.nbp_k[i];
    m.components.push_back(c);
    m.liqdens_sg.push_back(c.sg);
    m.liqdens_api.push_back(c.api);
    m.liqdens_vlstd.push_back(c.vlstd);
    m.critprop_mw.push_back(c.mw);
  }
  m.blocks.push_back({"MIXER", {"CRUDE"}});
  Stream s;
  s.name = "CRUDE";
  s.has_curves = true;
  s.curves.assign(m.properties.size(), std::vector<double>(slate.ids.size(), 0.0));
  m.streams.push_back(s);

  return m;
}

int run_import(const ImportRequest& req, std::FILE* out, std::FILE* err) {
  try {
    const Assay assay = read_assay_file(req.source);
    const std::string host_json = (fs::path(req.case_dir) / "host.json").string();
    const rtx::api::Result<rtx::api::HostData> host = rtx::api::read_host(host_json);
    if (!host) throw ImportError(host.message());
    const Slate slate = slate_of(*host, host_json);
    const rtx::api::Result<rtx::api::CaseData> loaded = rtx::api::read_case(req.case_dir);
    if (!loaded) throw ImportError(loaded.message());
    if (loaded->config_found && !loaded->config_ok) {
      throw ImportError(req.case_dir +
                        ": the case's configuration has errors (assay-host check names them); "
                        "import takes the blending rules from it");
    }
    std::vector<std::string> notes;
    const std::vector<TargetProperty> targets = targets_of(loaded->props, notes);
    Imported im = import_one(assay, req.name, slate, targets, loaded->props, read_text(host_json),
                             req.normalize);
    im.notes.insert(im.notes.end(), notes.begin(), notes.end());
    const fs::path assay_path =
        req.out.empty() ? fs::path(req.case_dir) / (slug_of(im.name) + ".tbl") : fs::path(req.out);
    const fs::path closure_path = req.closure_out.empty()
                                      ? fs::path(assay_path.string() + ".closure.json")
                                      : fs::path(req.closure_out);
    if (req.out.empty() && fs::exists(assay_path)) {
      throw ImportError(assay_path.string() +
                        ": exists; import does not replace an assay unless --out names it");
    }
    print_imported(im, assay, out);
    write_whole(closure_path, closure_json(assay, im.name, im.closure, im.result));
    std::fprintf(out, "written: %s\n", closure_path.string().c_str());
    if (!im.closure.passed) {
      std::fprintf(
          err,
          "assay-host import: %s: the closure fails (see the table); the assay is not written\n",
          req.source.c_str());
      return kImportClosureFailed;
    }
    write_whole(assay_path, im.text);
    std::fprintf(out, "written: %s\n", assay_path.string().c_str());
    std::fprintf(out, "crude-list lines to add (n: a free crude-list number, 1 to 200):\n");
    std::fprintf(out, "CRUDE NAME n = %s\nCRUDE FILE n = %s\n", im.name.c_str(),
                 assay_path.filename().string().c_str());
    return kImportDone;
  } catch (const ImportError& e) {
    std::fprintf(err, "assay-host import: %s\n", e.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(err, "assay-host import: %s: out of memory\n", req.source.c_str());
  } catch (const std::exception& e) {
    std::fprintf(err, "assay-host import: %s: %s\n", req.source.c_str(), e.what());
  }
  return kImportBadInput;
}

int run_new_case(const NewCaseRequest& req, std::FILE* out, std::FILE* err) {
  try {
    const fs::path dir = req.dir;
    if (fs::exists(dir) && !(fs::is_directory(dir) && fs::is_empty(dir))) {
      throw ImportError(req.dir +
                        ": exists and is not an empty folder; new-case writes a new case");
    }
    if (req.records.empty()) throw ImportError("new-case needs one --record at least");
    if (!req.flows.empty() && req.flows.size() != req.records.size()) {
      throw ImportError("--flows: " + std::to_string(req.flows.size()) + " flows for " +
                        std::to_string(req.records.size()) + " records");
    }
    for (double f : req.flows) {
      if (!(f > 0.0) || !std::isfinite(f)) throw ImportError("--flows: each flow must be above 0");
    }
    std::vector<Assay> assays;
    for (const std::string& r : req.records) assays.push_back(read_assay_file(r));

    // The properties every record gives.
    const Slate slate = standard_slate();
    std::vector<rtx::api::PropertyInfo> rules;
    const std::pair<const char*, std::pair<rtx::api::Basis, const char*>> kCandidates[] = {
        {"SULFUR", {rtx::api::Basis::mass, "linear"}},
        {"NITROGEN", {rtx::api::Basis::mass, "linear"}},
        {"VISC", {rtx::api::Basis::mass, "refutas"}},
        {"POUR", {rtx::api::Basis::volume, "pour"}},
        {"FLASH", {rtx::api::Basis::volume, "flash"}},
    };
    std::vector<std::string> dropped;
    for (const auto& [name, rule] : kCandidates) {
      rtx::api::PropertyInfo info{name, rule.first, rule.second};
      const TargetProperty t = *target_of(info);
      const bool every = std::all_of(assays.begin(), assays.end(), [&](const Assay& a) {
        if (!std::isnan(sample_value(a.whole, t))) return true;
        return std::any_of(a.cuts.begin(), a.cuts.end(),
                           [&](const Cut& c) { return !std::isnan(sample_value(c.values, t)); });
      });
      if (every) {
        rules.push_back(info);
      } else {
        dropped.push_back(name);
      }
    }
    std::vector<TargetProperty> targets;
    for (const rtx::api::PropertyInfo& p : rules) targets.push_back(*target_of(p));

    const CaseModel m = standard_case_model(slate, rules);

    if (!dir.parent_path().empty() && !fs::is_directory(dir.parent_path())) {
      throw ImportError(req.dir + ": its parent folder does not exist");
    }
    Staging staging(dir.has_filename() ? dir : dir.parent_path());
    std::string error;
    if (!save_host_json((staging.path() / "host.json").string(), m, error))
      throw ImportError(error);
    const std::string host_json = read_text((staging.path() / "host.json").string());

    std::string crude_list =
        "! Crude list: the crudes of this case and their assays, written by assay-host new-case\n"
        "! from public records (see each closure file for how well the assay reproduces its "
        "record).\n"
        "TITLE = Blend of imported crudes\nASSAY DATA FORMAT = HIS1\n";
    std::string blend =
        "! Blend: the crudes' flows (volume), and the blending rules of the properties that do "
        "not\n"
        "! blend linearly by mass.\nASSAY BLEND BLOCK = MIXER\nASSAY BLEND COMP = WTFR\n";
    std::map<std::string, int> slugs;
    bool all_passed = true;
    for (std::size_t k = 0; k < assays.size(); ++k) {
      Imported im = import_one(assays[k], "", slate, targets, rules, host_json, req.normalize);
      std::string slug = slug_of(im.name);
      if (int& seen = slugs[slug]; seen++ > 0) slug += "_" + std::to_string(seen);
      print_imported(im, assays[k], out);
      all_passed = all_passed && im.closure.passed;
      write_whole(staging.path() / (slug + ".tbl"), im.text);
      write_whole(staging.path() / (slug + ".closure.json"),
                  closure_json(assays[k], im.name, im.closure, im.result));
      const std::string n = std::to_string(k + 1);
      crude_list +=
          "CRUDE NAME " + n + " = " + im.name + "\nCRUDE FILE " + n + " = " + slug + ".tbl\n";
      const double flow =
          req.flows.empty() ? 100.0 / static_cast<double>(assays.size()) : req.flows[k];
      blend += "CRUDE " + n + " IN BLEND = " + im.name + "\nCRUDE " + n +
               " FLOW RATE = " + flow_text(flow) + "\n";
    }
    blend += "TOTAL CRUDE FLOW = 100\nTOTAL CRUDE FLOW UNITS = 'KMOL/HR'\nREPORT FORMAT = FULL\n" +
             rule_lines(rules);
    if (!all_passed) {
      std::fprintf(err, "assay-host new-case: a closure fails (see its table); no case written\n");
      return kImportClosureFailed;
    }
    write_whole(staging.path() / "assaycfg.ini", crude_list);
    write_whole(staging.path() / "blendcfg.ini", blend);
    staging.commit();
    if (!dropped.empty()) {
      std::string d;
      for (const std::string& n : dropped) d += (d.empty() ? "" : ", ") + n;
      std::fprintf(out, "left out: %s (not given by every record)\n", d.c_str());
    }
    std::fprintf(out,
                 "written: %s (%zu pseudocomponents, every 15 °C of normal boiling point from 0 to "
                 "750 °C)\n",
                 req.dir.c_str(), slate.ids.size());
    return kImportDone;
  } catch (const ImportError& e) {
    std::fprintf(err, "assay-host new-case: %s\n", e.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(err, "assay-host new-case: out of memory\n");
  } catch (const std::exception& e) {
    std::fprintf(err, "assay-host new-case: %s: %s\n", req.dir.c_str(), e.what());
  }
  return kImportBadInput;
}

void add_import_commands(CLI::App& app, int& exit_status) {
  auto ir = std::make_shared<ImportRequest>();
  CLI::App* imp =
      app.add_subcommand("import", "Import a public crude record or an assay sheet for a case.");
  imp->add_option("SOURCE", ir->source, "the record (JSON) or assay sheet (CSV)")->required();
  imp->add_option("--case", ir->case_dir, "the case folder whose slate the assay is for")
      ->required();
  imp->add_option("--name", ir->name, "the crude's name (at most 20 characters)");
  imp->add_option("--out", ir->out, "the assay file to write (default CASE/<name>.tbl)");
  imp->add_option("--closure", ir->closure_out,
                  "the closure JSON to write (default: the assay's path + .closure.json)");
  imp->add_flag("--normalize", ir->normalize,
                "scale cut yields that do not add to 100 % (and say so)");
  imp->callback([ir, &exit_status] { exit_status = run_import(*ir, stdout, stderr); });

  auto nr = std::make_shared<NewCaseRequest>();
  CLI::App* nc = app.add_subcommand("new-case", "Write a complete case from public crude records.");
  nc->add_option("DIR", nr->dir, "the case folder to write (new, or an empty folder)")->required();
  nc->add_option("--record", nr->records, "a record or assay sheet, once per crude")->required();
  nc->add_option("--flows", nr->flows,
                 "the crudes' flows, one per record (default equal shares of 100)");
  nc->add_flag("--normalize", nr->normalize,
               "scale cut yields that do not add to 100 % (and say so)");
  nc->callback([nr, &exit_status] { exit_status = run_new_case(*nr, stdout, stderr); });
}

}  // namespace hostsim::assayimport
