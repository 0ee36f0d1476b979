#include "blend_summary.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "file_writer.h"
#include "runner.h"

namespace hostsim::casedata {
namespace {

using Json = nlohmann::ordered_json;

// A number, or null when it is not finite (a value nothing gave).
Json number(double v) {
  return std::isfinite(v) ? Json(v) : Json(nullptr);
}

// The entries of `values` at the pseudocomponents, in host order.
Json pseudo_values(const CaseData& data, const std::vector<double>& values) {
  Json list = Json::array();
  for (std::size_t i = 0; i < data.pseudo.size(); ++i)
    if (data.pseudo[i]) list.push_back(number(i < values.size() ? values[i] : NAN));
  return list;
}

double share_on(const WholeCrude& c, Basis basis) {
  switch (basis) {
    case Basis::volume:
      return c.volume_share;
    case Basis::mole:
      return c.mole_share;
    case Basis::mass:
      break;
  }
  return c.mass_share;
}

std::string upper(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// The stream the run wrote the blended curves into, as the update finds
// it: the named stream, else outlet 1 of the named block. Null when
// neither is there or has curves.
const Stream* target_stream(const CaseData& data, const CaseModel& after) {
  auto stream_named = [&](const std::string& name) -> const Stream* {
    for (const Stream& s : after.streams)
      if (upper(s.name) == upper(name) && s.has_curves) return &s;
    return nullptr;
  };
  if (!data.blend_stream.empty()) return stream_named(data.blend_stream);
  if (data.blend_block.empty()) return nullptr;
  for (const Block& b : after.blocks)
    if (upper(b.name) == upper(data.blend_block) && !b.outlets.empty())
      return stream_named(b.outlets[0]);
  return nullptr;
}

// What the run wrote for the blend, per host component (NaN where the
// blend produced nothing, so the host kept its old value).
struct Written {
  std::vector<double> sg, mw;
  std::vector<std::vector<double>> props;
};

Written written_by_run(const CaseData& data, const Summary& s, const CaseModel& after) {
  const std::size_t n = data.comp_ids.size();
  Written w;
  w.sg.assign(n, NAN);
  w.mw.assign(n, NAN);
  w.props.assign(data.props.size(), std::vector<double>(n, NAN));
  const Stream* stream = target_stream(data, after);
  std::size_t pseudo = 0;
  for (std::size_t i = 0; i < n && i < after.components.size(); ++i) {
    if (!data.pseudo[i]) continue;
    const std::size_t at = pseudo++;
    if (std::isnan(s.blend_vpct[i])) continue;
    w.sg[i] = after.components[i].sg;
    w.mw[i] = after.components[i].mw;
    if (stream == nullptr) continue;
    for (std::size_t p = 0; p < data.props.size() && p < stream->curves.size(); ++p)
      if (!std::isnan(s.blend_props[p][i]) && at < stream->curves[p].size())
        w.props[p][i] = stream->curves[p][at];
  }
  return w;
}

Json whole_crude(const CaseData& data, const WholeCrude& c) {
  Json j;
  j["volume_share"] = number(c.volume_share);
  j["mass_share"] = number(c.mass_share);
  j["mole_share"] = number(c.mole_share);
  j["sg"] = number(c.sg);
  j["api"] = number(c.api);
  j["mw"] = number(c.mw);
  Json props = Json::object();
  for (std::size_t p = 0; p < data.props.size(); ++p)
    props[data.props[p].name] = number(c.props[p]);
  j["properties"] = props;
  return j;
}

// A number for the CSV file and the table: shortest form that reads back
// the same; empty when nothing gave it.
std::string csv_number(double v) {
  if (!std::isfinite(v)) return "";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char ch : text) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  return out + "\"";
}

std::string fixed(double v, int width, int decimals) {
  char buf[64];
  if (!std::isfinite(v))
    std::snprintf(buf, sizeof buf, "%*s", width, std::isnan(v) ? "-" : (v > 0 ? "inf" : "-inf"));
  else
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
  return buf;
}

}  // namespace

std::string blend_summary_json(const std::string& case_name, const CaseData& data, const Summary& s,
                               const CaseModel& after) {
  Json j;
  j["case"] = case_name;
  j["outcome"] = "completed";
  j["total_flow"] = number(data.total_flow);
  j["flow_units"] = data.flow_units;
  Json props = Json::array();
  for (const PropertyInfo& p : data.props)
    props.push_back(
        {{"name", p.name}, {"basis", basis_name(p.basis)}, {"index", p.index}, {"unit", ""}});
  j["properties"] = props;
  Json comps = Json::array();
  for (std::size_t i = 0; i < data.comp_ids.size(); ++i)
    if (data.pseudo[i]) comps.push_back(data.comp_ids[i]);
  j["components"] = comps;

  Json crudes = Json::array();
  for (std::size_t k = 0; k < data.crudes.size(); ++k) {
    const CrudeData& c = data.crudes[k];
    const WholeCrude& w = s.crudes[k];
    Json e;
    e["entry"] = c.entry;
    e["name"] = c.name;
    e["file"] = c.file;
    e["flow"] = number(c.flow);
    e.update(whole_crude(data, w));
    Json contribution;
    contribution["mass"] = number(w.mass_share);
    for (std::size_t p = 0; p < data.props.size(); ++p) {
      // A crude that gives no value of the property adds nothing to it.
      const double part = std::isnan(w.props[p])
                              ? 0.0
                              : share_on(w, data.props[p].basis) * w.props[p] / s.blend.props[p];
      contribution[data.props[p].name] = number(part);
    }
    e["contribution"] = contribution;
    Json per;
    per["vpct"] = pseudo_values(data, c.vpct);
    per["sg"] = pseudo_values(data, c.spgr);
    per["mw"] = pseudo_values(data, c.molw);
    for (std::size_t p = 0; p < data.props.size(); ++p)
      per[data.props[p].name] = pseudo_values(data, c.props[p]);
    e["per_component"] = per;
    crudes.push_back(e);
  }
  j["crudes"] = crudes;

  Json b;
  b["name"] = s.blend.name;
  b.update(whole_crude(data, s.blend));
  const Written w = written_by_run(data, s, after);
  Json per;
  per["vpct"] = pseudo_values(data, s.blend_vpct);
  per["sg"] = pseudo_values(data, w.sg);
  per["mw"] = pseudo_values(data, w.mw);
  for (std::size_t p = 0; p < data.props.size(); ++p)
    per[data.props[p].name] = pseudo_values(data, w.props[p]);
  b["per_component"] = per;
  j["blend"] = b;
  return j.dump(2) + "\n";
}

std::string blend_summary_csv(const CaseData& data, const Summary& s) {
  std::string out = "name,entry,file,flow,volume_share,mass_share,mole_share,sg,api,mw";
  for (const PropertyInfo& p : data.props) out += "," + csv_field(p.name);
  out += "\n";
  auto row = [&](const WholeCrude& w, const std::string& entry, const std::string& file,
                 double flow) {
    out += csv_field(w.name) + "," + entry + "," + csv_field(file) + "," + csv_number(flow);
    for (double v : {w.volume_share, w.mass_share, w.mole_share, w.sg, w.api, w.mw})
      out += "," + csv_number(v);
    for (double v : w.props) out += "," + csv_number(v);
    out += "\n";
  };
  double flow = 0.0;
  for (std::size_t k = 0; k < data.crudes.size(); ++k) {
    row(s.crudes[k], std::to_string(data.crudes[k].entry), data.crudes[k].file,
        data.crudes[k].flow);
    flow += data.crudes[k].flow;
  }
  row(s.blend, "", "", flow);
  return out;
}

std::string blend_summary_table(const CaseData& data, const Summary& s) {
  std::string out = "whole crude:\n";
  char head[160];
  std::snprintf(head, sizeof head, "  %-20s%8s%8s%8s%9s%8s%9s", "crude", "vol %", "mass %", "mol %",
                "sg", "api", "mw");
  out += head;
  for (const PropertyInfo& p : data.props) {
    char name[32];
    std::snprintf(name, sizeof name, " %11.11s", p.name.c_str());
    out += name;
  }
  out += "\n";
  auto row = [&](const WholeCrude& w) {
    char name[32];
    std::snprintf(name, sizeof name, "  %-20.20s", w.name.c_str());
    out += name + fixed(100.0 * w.volume_share, 8, 2) + fixed(100.0 * w.mass_share, 8, 2) +
           fixed(100.0 * w.mole_share, 8, 2) + fixed(w.sg, 9, 5) + fixed(w.api, 8, 2) +
           fixed(w.mw, 9, 2);
    for (double v : w.props) out += " " + fixed(v, 11, 4);
    out += "\n";
  };
  for (const WholeCrude& w : s.crudes) row(w);
  row(s.blend);
  return out;
}

bool write_blend_summary(const std::string& folder, const CaseModel& after, std::string& table,
                         std::string& error) {
  const LoadResult r = load_case_data(folder, nullptr);
  if (!r.data) {
    error = r.error;
    return false;
  }
  const CaseData& data = *r.data;
  const Summary s = summarize(data, configured_flows(data));
  const std::string name = std::filesystem::path(folder).filename().string();
  for (const auto& [file, text] :
       {std::pair<std::string, std::string>{"blend_summary.json",
                                            blend_summary_json(name, data, s, after)},
        {"blend_summary.csv", blend_summary_csv(data, s)}}) {
    detail::FileWriter w;
    const std::string path = folder + "/" + file;
    int e = w.open(path);
    if (e == 0) {
      w.write(text);
      e = w.commit();
    }
    if (e != 0) {
      error = path + ": cannot be written: " + std::strerror(e);
      return false;
    }
  }
  table = blend_summary_table(data, s);
  return true;
}

int blend_summary_after_run(const std::string& folder, RunOutcome outcome, const CaseModel& after,
                            std::FILE* out, std::FILE* err) {
  if (outcome != RunOutcome::completed) return kRunDone;
  std::string table, error;
  if (!write_blend_summary(folder, after, table, error)) {
    std::fprintf(err, "assay-host: %s\n", error.substr(0, error.find('\n')).c_str());
    return kRunOutputFailed;
  }
  std::fputs(table.c_str(), out);
  return kRunDone;
}

}  // namespace hostsim::casedata
