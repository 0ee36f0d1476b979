#include "blend_summary.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "api/host_bridge.h"
#include "file_writer.h"
#include "runner.h"
#include "utf8_text.h"

namespace hostsim::casedata {
namespace {

using rtx::api::Basis;
using rtx::api::basis_name;
using rtx::api::by_basis;
using rtx::api::CrudeData;
using rtx::api::PropertyInfo;
using rtx::api::WholeCrude;

// blend_summary.json is written as it is built, one object or list a
// line where that keeps it short: at the module's limits it holds some
// three million numbers.
class JsonOut {
 public:
  std::string& text() { return out_; }
  // A number in the shortest form that reads back the same, or null when
  // it is not finite (a value nothing gave).
  JsonOut& num(double v) {
    if (!std::isfinite(v)) {
      out_ += "null";
      return *this;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, res.ptr);
    if (std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)).find_first_of(".e") ==
        std::string_view::npos)
      out_ += ".0";
    return *this;
  }
  JsonOut& integer(long long v) {
    out_ += std::to_string(v);
    return *this;
  }
  JsonOut& str(std::string_view s) {
    out_ += json_string(s);
    return *this;
  }
  // "key": (no value). The same keys come back in every crude (each
  // property's name), so each is made JSON text once.
  JsonOut& key(std::string_view k) {
    auto [it, added] = keys_.try_emplace(std::string(k));
    if (added) it->second = json_string(k) + ": ";
    out_ += it->second;
    return *this;
  }
  JsonOut& raw(std::string_view text) {
    out_ += text;
    return *this;
  }
  // [a, b, ...] of the values at the pseudocomponents, in host order.
  JsonOut& pseudo_list(const std::vector<bool>& pseudo, const std::vector<double>& values) {
    out_ += '[';
    bool first = true;
    for (std::size_t i = 0; i < pseudo.size(); ++i) {
      if (!pseudo[i]) continue;
      if (!first) out_ += ", ";
      first = false;
      num(i < values.size() ? values[i] : NAN);
    }
    out_ += ']';
    return *this;
  }

 private:
  std::string out_;
  std::unordered_map<std::string, std::string> keys_;
};

double share_on(const WholeCrude& c, Basis basis) {
  return by_basis(basis, c.volume_share, c.mass_share, c.mole_share);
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

// Where the blend's values in a Written come from: the host as the run
// left it, or the library's blend itself.
enum class WrittenFrom { run, blend };

// The blend's values per host component in the host `model`: the ones it
// holds (WrittenFrom::run) or the ones the blend `s` gives (::blend), where
// a run writes them.
Written written_in(const CaseData& data, const Summary& s, const CaseModel& model,
                   WrittenFrom from) {
  const std::size_t n = data.comp_ids.size();
  const bool held = from == WrittenFrom::run;
  Written w;
  w.sg.assign(n, NAN);
  w.mw.assign(n, NAN);
  w.props.assign(data.props.size(), std::vector<double>(n, NAN));
  const Stream* stream = target_stream(data, model);
  std::size_t pseudo = 0;
  for (std::size_t i = 0; i < n && i < model.components.size(); ++i) {
    if (!data.pseudo[i]) continue;
    const std::size_t at = pseudo++;
    if (std::isnan(s.blend_vpct[i])) continue;
    w.sg[i] = held ? model.components[i].sg : s.blend_sg[i];
    w.mw[i] = held ? model.components[i].mw : s.blend_mw[i];
    if (stream == nullptr) continue;
    for (std::size_t p = 0; p < data.props.size() && p < stream->curves.size(); ++p)
      if (!std::isnan(s.blend_props[p][i]) && at < stream->curves[p].size())
        w.props[p][i] = held ? stream->curves[p][at] : s.blend_props[p][i];
  }
  return w;
}

Written written_by_run(const CaseData& data, const Summary& s, const CaseModel& after) {
  return written_in(data, s, after, WrittenFrom::run);
}

// What a run writes for the blend when it writes what the library's blend
// of the case gives (`s` with every value per component) into the host
// `model` as loaded: written_by_run's values of such a run.
Written written_as_blended(const CaseData& data, const Summary& s, const CaseModel& model) {
  return written_in(data, s, model, WrittenFrom::blend);
}

// The unit host.json gives the property of that name, or "".
const std::string& unit_named(const CaseModel& model, const std::string& name) {
  std::size_t p = 0;
  while (p < model.properties.size() && model.properties[p] != name) ++p;
  return property_unit(model, p);
}

// The unit of each of the case's properties in the host `model`.
std::vector<std::string> units_of(const CaseData& data, const CaseModel& model) {
  std::vector<std::string> units;
  units.reserve(data.props.size());
  for (const PropertyInfo& info : data.props) units.push_back(unit_named(model, info.name));
  return units;
}

// The whole-crude members of a crude or the blend, after its first
// members: shares, sg, api, mw, properties.
void whole_crude(JsonOut& j, const CaseData& data, const WholeCrude& c, const char* indent) {
  j.raw(",\n").raw(indent).key("volume_share").num(c.volume_share);
  j.raw(", ").key("mass_share").num(c.mass_share);
  j.raw(", ").key("mole_share").num(c.mole_share);
  j.raw(",\n").raw(indent).key("sg").num(c.sg).raw(", ").key("api").num(c.api);
  j.raw(", ").key("mw").num(c.mw);
  j.raw(",\n").raw(indent).key("properties").raw("{");
  for (std::size_t p = 0; p < data.props.size(); ++p) {
    if (p > 0) j.raw(", ");
    j.key(data.props[p].name).num(c.props[p]);
  }
  j.raw("}");
}

// "per_component": {"vpct": [..], "sg": [..], "mw": [..], "PROP": [..]}
void per_component(JsonOut& j, const CaseData& data, const std::vector<double>& vpct,
                   const std::vector<double>& sg, const std::vector<double>& mw,
                   const std::vector<std::vector<double>>& props, const char* indent) {
  const std::string inner = std::string(indent) + "  ";
  j.raw(",\n").raw(indent).key("per_component").raw("{\n");
  j.raw(inner).key("vpct").pseudo_list(data.pseudo, vpct).raw(",\n");
  j.raw(inner).key("sg").pseudo_list(data.pseudo, sg).raw(",\n");
  j.raw(inner).key("mw").pseudo_list(data.pseudo, mw);
  for (std::size_t p = 0; p < data.props.size(); ++p)
    j.raw(",\n").raw(inner).key(data.props[p].name).pseudo_list(data.pseudo, props[p]);
  j.raw("}");
}

// The digest of a read as blend_summary.json writes it: 16 hexadecimal
// digits (a JSON number holds no 64-bit integer exactly in every reader).
std::string digest_text(std::uint64_t digest) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(digest));
  return buf;
}

// "inputs": {"reads": [{"name", "error", "bytes", "digest"}, ..],
//            "exists": {"NAME": true, ..}}: the files the case was read
// from, as the run's record of them has them.
void inputs_member(JsonOut& j, const rtx::api::CaseInputs& in) {
  j.raw(",\n  ").key("inputs").raw("{").key("reads").raw("[");
  for (std::size_t i = 0; i < in.reads.size(); ++i) {
    const rtx::api::InputFile& f = in.reads[i];
    j.raw(i > 0 ? ",\n    " : "\n    ").raw("{").key("name").str(f.name);
    j.raw(", ").key("error").integer(f.error);
    j.raw(", ").key("bytes").integer(static_cast<long long>(f.bytes));
    j.raw(", ").key("digest").str(digest_text(f.digest)).raw("}");
  }
  j.raw(in.reads.empty() ? "]" : "\n  ]").raw(",\n  ").key("exists").raw("{");
  bool first = true;
  for (const auto& [name, exists] : in.exists) {
    if (!first) j.raw(", ");
    first = false;
    j.key(name).raw(exists ? "true" : "false");
  }
  j.raw("}}");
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

// The table's cells: right-aligned in `width`, as %*.*f would write them
// (at most 63 characters, the table's old buffer), without printf's cost
// for each of the table's some 5,000 cells.
std::string fixed(double v, int width, int decimals) {
  char buf[400];
  std::string_view text;
  if (!std::isfinite(v)) {
    text = std::isnan(v) ? "-" : (v > 0 ? "inf" : "-inf");
  } else {
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    text = std::string_view(buf, static_cast<std::size_t>(res.ptr - buf));
  }
  std::string out;
  if (text.size() < static_cast<std::size_t>(width))
    out.assign(static_cast<std::size_t>(width) - text.size(), ' ');
  out += text;
  if (out.size() > 63) out.resize(63);
  return out;
}

}  // namespace

namespace {

// blend_summary.json of the case with the properties' `units` and the
// blend's values per pseudocomponent as the run `written` them.
std::string summary_json(const std::string& case_name, const CaseData& data, const Summary& s,
                         const std::vector<std::string>& units, const Written& wr,
                         CrudeColumns columns) {
  JsonOut j;
  j.raw("{\n  ").key("case").str(case_name).raw(",\n  ").key("outcome").str("completed");
  j.raw(",\n  ").key("total_flow").num(data.total_flow);
  j.raw(",\n  ").key("flow_units").str(data.flow_units);
  j.raw(",\n  ").key("properties").raw("[");
  for (std::size_t p = 0; p < data.props.size(); ++p) {
    const PropertyInfo& info = data.props[p];
    j.raw(p > 0 ? ",\n    " : "\n    ").raw("{").key("name").str(info.name);
    j.raw(", ").key("basis").str(basis_name(info.basis)).raw(", ").key("index").str(info.index);
    j.raw(", ").key("unit").str(units[p]).raw("}");
  }
  j.raw(data.props.empty() ? "]" : "\n  ]");
  j.raw(",\n  ").key("components").raw("[");
  bool first = true;
  for (std::size_t i = 0; i < data.comp_ids.size(); ++i) {
    if (!data.pseudo[i]) continue;
    if (!first) j.raw(", ");
    first = false;
    j.str(data.comp_ids[i]);
  }
  j.raw("]");

  // A crude's contribution to a property: its part of the blend's value.
  // The parts add up to the whole only where the property blends linearly;
  // they are shares only where none is negative (a pour point of -20 and
  // one of +40 would give -75 % and +175 %). Elsewhere the contribution is
  // null, and the blend's value without the crude tells what it brings.
  std::vector<std::vector<double>> part(data.crudes.size(), std::vector<double>(data.props.size()));
  std::vector<bool> shares(data.props.size());
  for (std::size_t p = 0; p < data.props.size(); ++p) {
    shares[p] = rtx::api::index_of_text(data.props[p].index) == rtx::BlendIndex::linear;
    for (std::size_t k = 0; k < data.crudes.size(); ++k) {
      const WholeCrude& w = s.crudes[k];
      // A crude that gives no value of the property adds nothing to it.
      part[k][p] = std::isnan(w.props[p])
                       ? 0.0
                       : share_on(w, data.props[p].basis) * w.props[p] / s.blend.props[p];
      shares[p] = shares[p] && part[k][p] >= 0.0;
    }
  }

  j.raw(",\n  ").key("crudes").raw("[");
  for (std::size_t k = 0; k < data.crudes.size(); ++k) {
    const CrudeData& c = data.crudes[k];
    const WholeCrude& w = s.crudes[k];
    j.raw(k > 0 ? ",\n    {" : "\n    {").key("entry").integer(c.entry);
    j.raw(", ").key("name").str(c.name).raw(", ").key("file").str(c.file);
    j.raw(", ").key("flow").num(c.flow);
    whole_crude(j, data, w, "     ");
    j.raw(",\n     ").key("contribution").raw("{").key("mass").num(w.mass_share);
    for (std::size_t p = 0; p < data.props.size(); ++p)
      j.raw(", ").key(data.props[p].name).num(shares[p] ? part[k][p] : NAN);
    j.raw("},\n     ").key("blend_without").raw("{");
    for (std::size_t p = 0; p < data.props.size(); ++p) {
      if (p > 0) j.raw(", ");
      j.key(data.props[p].name).num(s.blend_without[k][p]);
    }
    j.raw("}");
    if (columns == CrudeColumns::written)
      per_component(j, data, c.vpct, c.spgr, c.molw, c.props, "     ");
    j.raw("}");
  }
  j.raw(data.crudes.empty() ? "]" : "\n  ]");
  inputs_member(j, data.inputs);

  j.raw(",\n  ").key("blend").raw("{").key("name").str(s.blend.name);
  whole_crude(j, data, s.blend, "   ");
  per_component(j, data, s.blend_vpct, wr.sg, wr.mw, wr.props, "   ");
  j.raw("}\n}\n");
  return std::move(j.text());
}

}  // namespace

std::string blend_summary_json(const std::string& case_name, const CaseData& data, const Summary& s,
                               const CaseModel& after, CrudeColumns columns) {
  return summary_json(case_name, data, s, units_of(data, after), written_by_run(data, s, after),
                      columns);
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

namespace {

using CaseOfRun = rtx::api::Result<std::shared_ptr<const CaseData>>;

// The same number, NaN the same as NaN and 0 not the same as -0.
bool same_number(double a, double b) {
  return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b);
}

bool same_numbers(const std::vector<double>& a, const std::vector<double>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_number);
}

// Two reads of the host's data alike in every value.
bool same_host(const rtx::api::HostData& a, const rtx::api::HostData& b) {
  auto same_component = [](const rtx::api::Component& x, const rtx::api::Component& y) {
    return x.id == y.id && x.pseudo == y.pseudo && same_number(x.sg, y.sg) &&
           same_number(x.mw, y.mw) && same_number(x.api, y.api) && same_number(x.vlstd, y.vlstd) &&
           x.nbp.has_value() == y.nbp.has_value() && (!x.nbp || same_number(*x.nbp, *y.nbp));
  };
  auto same_block = [](const rtx::api::Block& x, const rtx::api::Block& y) {
    return x.name == y.name && x.outlets == y.outlets;
  };
  auto same_stream = [](const rtx::api::Stream& x, const rtx::api::Stream& y) {
    return x.name == y.name && x.has_curves == y.has_curves &&
           std::equal(x.curves.begin(), x.curves.end(), y.curves.begin(), y.curves.end(),
                      same_numbers);
  };
  return a.history_unit == b.history_unit && a.properties == b.properties &&
         std::equal(a.components.begin(), a.components.end(), b.components.begin(),
                    b.components.end(), same_component) &&
         std::equal(a.blocks.begin(), a.blocks.end(), b.blocks.begin(), b.blocks.end(),
                    same_block) &&
         std::equal(a.streams.begin(), a.streams.end(), b.streams.begin(), b.streams.end(),
                    same_stream) &&
         same_numbers(a.liqdens_sg, b.liqdens_sg) && same_numbers(a.liqdens_api, b.liqdens_api) &&
         same_numbers(a.liqdens_vlstd, b.liqdens_vlstd) &&
         same_numbers(a.critprop_mw, b.critprop_mw);
}

std::string not_what_the_run_read(const std::string& folder, const std::string& name,
                                  const char* when) {
  return folder + "/" + name + ": " + when +
         "; a summary of what the run read cannot be given, so blend_summary.json and "
         "blend_summary.csv are not written";
}

constexpr const char* kChangedSinceCheck = "changed between the check and the run";
constexpr const char* kChangedWhileRead = "changed while the run read it";

// A summary as far as it is made before the run's outputs are there (in
// the runner's second thread while the module is called): the case as the
// run is to have read it, what proves that, and the texts. The JSON text
// is made with the units and the blend's values per component the run
// is to have written: before the run, what the library's blend gives (bit
// for bit the module's) with the host's units as loaded; finish_summary
// compares them with what the run wrote and makes the text again when
// they differ.
struct SummaryDraft {
  // The case: the check's read before the run (from_check), else one of
  // the folder now; or why there is none.
  std::optional<CaseOfRun> read;
  bool from_check = false;
  bool recorded = false;   // made to be compared with the run's record
  bool same_host = true;   // (from_check) the check read the host the run loaded
  bool after_run = false;  // made once the run was over, from what it wrote
  InputRecord record;      // (recorded) what the read took of the files
  std::exception_ptr read_failed, texts_failed;  // thrown while reading, while making the texts
  Summary summary;
  std::vector<std::string> units;  // per property: the JSON text's
  Written written;                 // the blend's values per component: the JSON text's
  std::string json, csv, table;
};

// The draft of the summary of a run on `folder` that loaded `before`,
// after a check that kept `checked` (or none); `recorded`: the run keeps
// its record of what it read, which the read is to be compared with.
// `after`: the host as the run left it, when the run is over (else the
// JSON text is made for the values the run is to write).
SummaryDraft draft_summary(const std::string& folder, const CaseModel& before,
                           const std::shared_ptr<const CaseData>& checked, bool recorded,
                           const CaseModel* after, SummaryFiles files, CrudeColumns columns) {
  auto shared = [](rtx::api::Result<CaseData> r) {
    if (!r) return CaseOfRun::failure(r.status(), r.message());
    return CaseOfRun::success(std::make_shared<const CaseData>(std::move(r).value()));
  };
  SummaryDraft d;
  d.recorded = recorded;
  d.after_run = after != nullptr;
  try {
    if (!recorded) {
      d.read = shared(rtx::api::read_case(folder));
    } else {
      const rtx::api::HostData host = rtx::api::host_data_of(before);
      if (checked != nullptr) {
        d.from_check = true;
        d.same_host = same_host(checked->host, host);
        d.read = CaseOfRun::success(checked);
      } else {
        d.read = shared(rtx::api::read_case(host, folder));
      }
      if (*d.read) d.record = rtx::api::input_record_of((**d.read)->inputs);
    }
  } catch (...) {
    d.read_failed = std::current_exception();
    return d;
  }
  if (!*d.read || !d.same_host) return d;
  try {
    const CaseData& data = ***d.read;
    // After the run the blend's values per component are the ones it wrote
    // into the host: the summary needs only where the blend gives them.
    d.summary = rtx::api::summarize(
        data, rtx::api::configured_flows(data),
        after != nullptr ? rtx::api::PerComponent::where_given : rtx::api::PerComponent::values);
    if (files == SummaryFiles::both) {
      d.units = units_of(data, after != nullptr ? *after : before);
      d.written = after != nullptr ? written_by_run(data, d.summary, *after)
                                   : written_as_blended(data, d.summary, before);
      d.json = summary_json(std::filesystem::path(folder).filename().string(), data, d.summary,
                            d.units, d.written, columns);
    }
    d.csv = blend_summary_csv(data, d.summary);
    d.table = blend_summary_table(data, d.summary);
  } catch (...) {
    d.texts_failed = std::current_exception();
  }
  return d;
}

bool same_written(const Written& a, const Written& b) {
  return same_numbers(a.sg, b.sg) && same_numbers(a.mw, b.mw) &&
         std::equal(a.props.begin(), a.props.end(), b.props.begin(), b.props.end(), same_numbers);
}

// The summary of the run from its draft, written into the run's folder,
// and its table: from what the run read (the check's read, or the draft's
// own, each compared with the run's record of what it read) and what it
// wrote. False with a one-line `error` when the draft's read is not the
// run's or cannot be had, or a file cannot be written.
bool finish_summary(const RunRecord& run, const SummaryDraft& d, std::string& table,
                    std::string& error, SummaryFiles files, CrudeColumns columns) {
  const std::string& folder = run.folder;
  if (d.read_failed) std::rethrow_exception(d.read_failed);
  const CaseOfRun& r = *d.read;
  if (r.status() == rtx::api::Status::out_of_memory) throw std::bad_alloc();
  if (!r) {
    error = r.message();
    return false;
  }
  if (d.recorded) {
    if (!d.same_host) {
      error = not_what_the_run_read(folder, "host.json", kChangedSinceCheck);
      return false;
    }
    const std::string differs = first_difference(*run.inputs, d.record);
    if (!differs.empty()) {
      error = not_what_the_run_read(folder, differs,
                                    d.from_check ? kChangedSinceCheck : kChangedWhileRead);
      return false;
    }
  }
  if (d.texts_failed) std::rethrow_exception(d.texts_failed);
  const CaseData& data = **r;
  std::vector<std::pair<std::string, const std::string*>> texts;
  std::string json;
  if (files == SummaryFiles::both) {
    // The blend's values per component are the ones the run wrote into the
    // host, and the units the ones it kept: the draft's text when they are
    // the draft's (as they are when it was made from them).
    const bool as_drafted =
        d.after_run || (units_of(data, run.after) == d.units &&
                        same_written(written_by_run(data, d.summary, run.after), d.written));
    if (!as_drafted)
      json = blend_summary_json(std::filesystem::path(folder).filename().string(), data, d.summary,
                                run.after, columns);
    texts.emplace_back("blend_summary.json", as_drafted ? &d.json : &json);
  }
  texts.emplace_back("blend_summary.csv", &d.csv);
  if (files == SummaryFiles::rows) {
    // No per-component file beside these rows, not even an earlier run's.
    const std::string old = folder + "/blend_summary.json";
    if (::unlink(old.c_str()) != 0 && errno != ENOENT) {
      error = old + ": cannot be removed: " + std::strerror(errno);
      return false;
    }
  }
  for (const auto& [file, text] : texts) {
    detail::FileWriter w;
    const std::string path = folder + "/" + file;
    int e = w.open(path);
    if (e == 0) {
      w.write(*text);
      e = w.commit();
    }
    if (e != 0) {
      error = path + ": cannot be written: " + std::strerror(e);
      return false;
    }
  }
  table = d.table;
  return true;
}

// The summary step after a run from its draft: see blend_summary_after_run.
int summary_after_run(const RunRecord& run, const SummaryDraft& d, std::FILE* out, std::FILE* err,
                      SummaryFiles files, CrudeColumns columns) {
  // A summary pairs this run's blend with this run's host, or is not there.
  if (run.outcome != RunOutcome::completed || !run.host_saved)
    return remove_blend_summary(run.folder, err);
  std::string table, error;
  if (!finish_summary(run, d, table, error, files, columns)) {
    std::fprintf(err, "assay-host: %s\n", error.substr(0, error.find('\n')).c_str());
    // Not this run's: what an earlier run left goes too.
    remove_blend_summary(run.folder, err);
    return kRunOutputFailed;
  }
  std::fputs(table.c_str(), out);
  return kRunDone;
}

}  // namespace

bool write_blend_summary(const RunRecord& run, std::string& table, std::string& error,
                         SummaryFiles files, CrudeColumns columns) {
  const SummaryDraft d = draft_summary(run.folder, run.before, run.read_before,
                                       run.inputs != nullptr, &run.after, files, columns);
  return finish_summary(run, d, table, error, files, columns);
}

int remove_blend_summary(const std::string& folder, std::FILE* err) {
  int status = kRunDone;
  for (const char* file : {"blend_summary.json", "blend_summary.csv"}) {
    const std::string path = folder + "/" + file;
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) continue;
    std::fprintf(err, "assay-host: %s: cannot be removed: %s\n", path.c_str(),
                 std::strerror(errno));
    status = kRunOutputFailed;
  }
  return status;
}

int blend_summary_after_run(const RunRecord& run, std::FILE* out, std::FILE* err,
                            SummaryFiles files, CrudeColumns columns) {
  if (run.outcome != RunOutcome::completed || !run.host_saved)
    return remove_blend_summary(run.folder, err);
  const SummaryDraft d = draft_summary(run.folder, run.before, run.read_before,
                                       run.inputs != nullptr, &run.after, files, columns);
  return summary_after_run(run, d, out, err, files, columns);
}

AfterRun summary_beside_calls(const std::string& folder, const CaseModel& before,
                              std::shared_ptr<const CaseData> checked, bool recorded,
                              SummaryFiles files, CrudeColumns columns) {
  auto d = std::make_shared<const SummaryDraft>(
      draft_summary(folder, before, checked, recorded, nullptr, files, columns));
  return [d, files, columns](const RunRecord& run, std::FILE* out, std::FILE* err) {
    // A run that keeps another record than the draft was made for (none
    // where the draft expected one) is summarised as after any run.
    if ((run.inputs != nullptr) != d->recorded)
      return blend_summary_after_run(run, out, err, files, columns);
    return summary_after_run(run, *d, out, err, files, columns);
  };
}

void add_summary_step(CLI::App& run, RunRequest& request) {
  // The summary is made from the files the run read, as it read them: the
  // runner keeps a record of them unless the summary is left out.
  request.record_inputs = true;
  // Without it the step after the run only removes what an earlier run
  // left, and nothing is made beside the calls.
  run.add_flag_callback(
      "--no-summary",
      [&request] {
        request.record_inputs = false;
        request.beside_calls = nullptr;
        request.after_run = [](const RunRecord& record, std::FILE*, std::FILE* err) {
          return remove_blend_summary(record.folder, err);
        };
      },
      "write no blend_summary.json/.csv and print no table");
  auto rows = std::make_shared<bool>(false);
  run.add_flag("--summary-rows", *rows,
               "write blend_summary.csv only (each crude's and the blend's whole-crude row), "
               "no blend_summary.json with its per-component columns");
  auto columns = std::make_shared<bool>(false);
  run.add_flag("--crude-columns", *columns,
               "also write each crude's own values per pseudocomponent (its assay's, as the run "
               "read them) into blend_summary.json; without them the report reads them from "
               "the case, checked against the summary's record of what the run read");
  // Made while the module runs, from the check's read or a read of its own.
  const bool* recorded = &request.record_inputs;
  request.beside_calls = [rows, columns, recorded](const std::string& folder,
                                                   const CaseModel& before,
                                                   std::shared_ptr<const CaseData> checked) {
    return summary_beside_calls(folder, before, std::move(checked), *recorded,
                                *rows ? SummaryFiles::rows : SummaryFiles::both,
                                *columns ? CrudeColumns::written : CrudeColumns::left_out);
  };
}

namespace {

// The fields of one CSV line as blend_summary_csv writes them (a field
// with a comma, a quotation mark or a line end quoted, its marks doubled).
std::vector<std::string> csv_fields(std::string_view line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        fields.back() += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// The lines of a CSV text, a quoted line end kept in its line.
std::vector<std::string> csv_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == '\n' && !quoted) {
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// A number as csv_number writes it; NaN for an empty field.
bool csv_value(const std::string& field, double& v) {
  if (field.empty()) {
    v = NAN;
    return true;
  }
  const char* end = field.data() + field.size();
  const auto [ptr, ec] = std::from_chars(field.data(), end, v);
  return ec == std::errc() && ptr == end;
}

}  // namespace

std::optional<InputRecord> summary_inputs(const nlohmann::json& summary, std::string& error) {
  auto fail = [&](const std::string& what) {
    error = "inputs" + what;
    return std::nullopt;
  };
  const auto in = summary.find("inputs");
  if (in == summary.end() || !in->is_object()) return fail(": missing or not an object");
  const auto reads = in->find("reads");
  const auto exists = in->find("exists");
  if (reads == in->end() || !reads->is_array()) return fail(".reads: missing or not a list");
  if (exists == in->end() || !exists->is_object()) return fail(".exists: missing or not an object");
  InputRecord record;
  for (std::size_t i = 0; i < reads->size(); ++i) {
    const nlohmann::json& r = (*reads)[i];
    const std::string at = ".reads[" + std::to_string(i) + "]";
    if (!r.is_object()) return fail(at + ": not an object");
    InputRecord::Read read;
    const auto name = r.find("name"), err = r.find("error"), bytes = r.find("bytes"),
               digest = r.find("digest");
    if (name == r.end() || !name->is_string()) return fail(at + ".name: missing or not a text");
    if (err == r.end() || !err->is_number_integer())
      return fail(at + ".error: missing or not a whole number");
    if (bytes == r.end() || !bytes->is_number_unsigned())
      return fail(at + ".bytes: missing or not a count");
    const std::string hex =
        digest != r.end() && digest->is_string() ? digest->get<std::string>() : std::string();
    const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), read.digest, 16);
    if (hex.size() != 16 || ec != std::errc() || end != hex.data() + hex.size())
      return fail(at + ".digest: missing or not 16 hexadecimal digits");
    read.name = name->get<std::string>();
    read.error = err->get<int>();
    read.bytes = bytes->get<std::uint64_t>();
    record.reads.push_back(std::move(read));
  }
  for (const auto& [name, answer] : exists->items()) {
    if (!answer.is_boolean()) return fail(".exists." + name + ": not true or false");
    record.exists[name] = answer.get<bool>();
  }
  return record;
}

std::string changed_since_summary(const InputRecord& summary, const rtx::api::CaseInputs& now) {
  InputRecord again = rtx::api::input_record_of(now);
  for (InputRecord::Read& r : again.reads) r.name = valid_utf8(r.name);
  std::map<std::string, bool> exists;
  for (const auto& [name, answer] : again.exists) exists[valid_utf8(name)] = answer;
  again.exists = std::move(exists);
  for (std::string& name : again.changed) name = valid_utf8(name);
  return first_difference(summary, again);
}

std::optional<WholeCrudeRow> read_blend_row(const std::string& folder, std::string& error) {
  const std::string path = folder + "/blend_summary.csv";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": the run wrote none";
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  const std::vector<std::string> lines = csv_lines(text.str());
  constexpr std::size_t kFirstProperty = 10;  // name .. mw
  if (lines.size() < 2) {
    error = path + ": no blend row";
    return std::nullopt;
  }
  const std::vector<std::string> head = csv_fields(lines.front());
  const std::vector<std::string> blend = csv_fields(lines.back());
  if (head.size() < kFirstProperty || blend.size() != head.size() || head[7] != "sg" ||
      head[9] != "mw") {
    error = path + ": not a blend summary's rows";
    return std::nullopt;
  }
  WholeCrudeRow row;
  row.name = blend[0];
  bool ok =
      csv_value(blend[7], row.sg) && csv_value(blend[8], row.api) && csv_value(blend[9], row.mw);
  for (std::size_t i = kFirstProperty; ok && i < head.size(); ++i)
    ok = csv_value(blend[i], row.properties[head[i]]);
  if (!ok) {
    error = path + ": the blend row holds a field that is not a number";
    return std::nullopt;
  }
  return row;
}

}  // namespace hostsim::casedata
