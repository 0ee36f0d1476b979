#include "report_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "utf8_text.h"

namespace hostsim::report {
namespace {

using nlohmann::json;

constexpr std::string_view kReplacement = kReplacementCharacter;
constexpr std::string_view kMissing = "\xE2\x80\x93";  // an en dash

std::string attribute_number(double v) {
  if (!std::isfinite(v)) return "";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

double number_at(const json& obj, const char* key) {
  if (!obj.is_object()) return NAN;
  auto it = obj.find(key);
  return it != obj.end() && it->is_number() ? it->get<double>() : NAN;
}

std::string text_at(const json& obj, const char* key) {
  if (!obj.is_object()) return "";
  auto it = obj.find(key);
  if (it == obj.end()) return "";
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  return "";
}

// One numeric cell: the value as shown and, for checks and copying, exactly.
std::string number_cell(const std::string& key, double v, double scale = 1.0) {
  return "<td class=\"num\" data-key=\"" + html_escape(key) + "\" data-value=\"" +
         attribute_number(v) + "\">" + cell_number(v * scale) + "</td>";
}

std::string text_cell(const std::string& key, const std::string& text) {
  return "<td data-key=\"" + html_escape(key) + "\">" + html_escape(text) + "</td>";
}

// A finding group's rows shown in the page; the check lists them all.
constexpr std::size_t kMaxRowsPerGroup = 100;
// Up to this many crudes a chart draws each as a line; beyond, the
// crudes' range (lowest to highest) as a band around the blend.
constexpr std::size_t kMaxCrudeLines = 10;
// The per-crude values of the properties are embedded while they number
// at most this many; beyond, only their range per pseudocomponent.
constexpr std::size_t kMaxCrudePropertyValues = 250000;

double sum_of_flows(const json& s) {
  double total = 0.0;
  for (const json& c : s["crudes"]) total += number_at(c, "flow");
  return total;
}

std::string header_section(const ReportInputs& in, const PageParts& parts) {
  const bool completed = in.outcome == RunOutcome::completed;
  std::string out = "<header>\n<h1>Blend report: " + html_escape(in.case_name) + "</h1>\n";
  out += "<dl class=\"facts\">\n";
  out += "<dt>Case</dt><dd id=\"case-name\">" + html_escape(in.case_name) + "</dd>\n";
  out += "<dt>Run</dt><dd>" + html_escape(in.run_time) + "</dd>\n";
  out += std::string("<dt>Outcome</dt><dd id=\"outcome\" class=\"") +
         (completed ? "ok" : "failed") + "\">" + outcome_text(in.outcome) + "</dd>\n";
  if (completed) {
    const std::string units = text_at(in.summary, "flow_units");
    out += "<dt>New crude</dt><dd id=\"new-crude-flow\">" +
           cell_number(number_at(in.summary, "total_flow")) + " " + html_escape(units) +
           " (TOTAL CRUDE FLOW)</dd>\n";
  }
  out += "<dt>Report written</dt><dd>" + html_escape(parts.generated_at) + "</dd>\n";
  out += "</dl>\n</header>\n";
  return out;
}

std::string finding_where(const PageFinding& f) {
  std::string where = f.file;
  if (f.line > 0) where += ":" + std::to_string(f.line);
  if (f.line > 0 && f.column > 0) where += ":" + std::to_string(f.column);
  return where;
}

// The findings grouped by severity and code, each group one line with its
// count and first message; its rows folded under it.
std::string findings_section(const ReportInputs& in) {
  std::string out = "<section id=\"findings\">\n<h2>Check of the case</h2>\n";
  if (!in.check_note.empty())
    return out + "<p class=\"note\">" + html_escape(in.check_note) + "</p>\n</section>\n";
  if (in.findings.empty()) return out + "<p>The check found nothing to report.</p>\n</section>\n";
  struct Group {
    std::string severity, code;
    std::vector<const PageFinding*> rows;
  };
  std::vector<Group> groups;
  for (const PageFinding& f : in.findings) {
    auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) {
      return x.severity == f.severity && x.code == f.code;
    });
    if (g == groups.end()) g = groups.insert(groups.end(), Group{f.severity, f.code, {}});
    g->rows.push_back(&f);
  }
  out += "<div id=\"finding-groups\">\n";
  for (const Group& g : groups) {
    const PageFinding& first = *g.rows.front();
    out += "<details class=\"finding-group " + html_escape(g.severity) + "\" data-code=\"" +
           html_escape(g.code) + "\" data-count=\"" + std::to_string(g.rows.size()) + "\">\n";
    out += "<summary><span class=\"severity\">" + html_escape(g.severity) +
           "</span> <span class=\"code\">" + html_escape(g.code) +
           "</span> <span class=\"count\">" + std::to_string(g.rows.size()) +
           (g.rows.size() == 1 ? " finding" : " findings") + "</span> <span class=\"first\">" +
           html_escape(first.message) + "</span></summary>\n";
    out +=
        "<table class=\"findings\">\n<thead><tr><th>Where</th><th>Message</th></tr></thead>\n"
        "<tbody>\n";
    const std::size_t shown = std::min(g.rows.size(), kMaxRowsPerGroup);
    for (std::size_t i = 0; i < shown; ++i) {
      const PageFinding& f = *g.rows[i];
      out += "<tr><td class=\"where\">" + html_escape(finding_where(f)) + "</td><td>" +
             html_escape(f.message);
      if (!f.hint.empty()) out += "<div class=\"hint\">" + html_escape(f.hint) + "</div>";
      out += "</td></tr>\n";
    }
    out += "</tbody>\n</table>\n";
    if (shown < g.rows.size()) {
      out += "<p class=\"note more\">" + std::to_string(g.rows.size() - shown) +
             " more; <code>assay-host check</code> lists every one.</p>\n";
    }
    out += "</details>\n";
  }
  return out + "</div>\n</section>\n";
}

std::string summary_row(const json& row, const json& props, bool is_blend, double flow) {
  std::string out = std::string("<tr class=\"") + (is_blend ? "blend" : "crude") + "\">";
  out += is_blend ? text_cell("entry", "") : text_cell("entry", text_at(row, "entry"));
  out += text_cell("name", text_at(row, "name"));
  out += text_cell("file", is_blend ? "" : text_at(row, "file"));
  out += number_cell("flow", flow);
  out += number_cell("volume_share", number_at(row, "volume_share"), 100.0);
  out += number_cell("mass_share", number_at(row, "mass_share"), 100.0);
  out += number_cell("mole_share", number_at(row, "mole_share"), 100.0);
  out += number_cell("sg", number_at(row, "sg"));
  out += number_cell("api", number_at(row, "api"));
  out += number_cell("mw", number_at(row, "mw"));
  const json empty = json::object();
  const json& values = row.contains("properties") ? row["properties"] : empty;
  for (const json& p : props) {
    const std::string name = p["name"].get<std::string>();
    out += number_cell("prop:" + name, number_at(values, name.c_str()));
  }
  return out + "</tr>\n";
}

// "wt %, mass basis", or "mass basis" for a property without a unit.
std::string unit_and_basis(const json& p) {
  const std::string unit = text_at(p, "unit");
  const std::string basis = text_at(p, "basis") + " basis";
  return unit.empty() ? basis : unit + ", " + basis;
}

std::string summary_section(const json& s) {
  const json& props = s["properties"];
  std::string out =
      "<section id=\"summary\">\n<h2>Whole-crude summary</h2>\n<div class=\"table-box\">\n"
      "<table id=\"summary-table\">\n<thead><tr><th>Entry</th><th>Crude</th><th>Assay file</th>";
  // The entries' flow rates are volume flows in a unit of the user's
  // choosing: only their ratios count. The blend's row gives their sum;
  // the new crude's own flow (TOTAL CRUDE FLOW) is among the facts above.
  out += "<th id=\"flow-heading\">Flow rate<br><span class=\"unit\">volume, relative</span></th>";
  out +=
      "<th>Volume<br><span class=\"unit\">%</span></th><th>Mass<br><span "
      "class=\"unit\">%</span></th>"
      "<th>Mole<br><span class=\"unit\">%</span></th><th>SG<br><span "
      "class=\"unit\">60/60</span></th>"
      "<th>API<br><span class=\"unit\">&deg;API</span></th><th>MW<br><span "
      "class=\"unit\">kg/kmol</span></th>";
  for (const json& p : props) {
    out += "<th>" + html_escape(p["name"].get<std::string>()) + "<br><span class=\"unit\">" +
           html_escape(unit_and_basis(p)) + "</span></th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  for (const json& c : s["crudes"]) out += summary_row(c, props, false, number_at(c, "flow"));
  out += summary_row(s["blend"], props, true, sum_of_flows(s));
  out += "</tbody>\n</table>\n</div>\n</section>\n";
  return out;
}

std::string chart_sections(const json& s) {
  std::string out =
      "<section id=\"components\">\n<h2>Pseudocomponents: crudes and blend</h2>\n"
      "<div class=\"legend\" id=\"legend-components\"></div>\n"
      "<div class=\"charts\" id=\"charts-components\"></div>\n</section>\n"
      "<section id=\"contributions\">\n<h2>What each crude brings to the blend</h2>\n"
      "<div class=\"charts\" id=\"charts-contributions\"></div>\n</section>\n";
  out += "<section id=\"property\">\n<h2>One property</h2>\n";
  if (s["properties"].empty()) {
    out += "<p class=\"note\">The host has no petroleum properties.</p>\n";
  } else {
    out +=
        "<p class=\"choice\"><label for=\"property-choice\">Property</label> "
        "<select id=\"property-choice\">\n";
    std::size_t i = 0;
    for (const json& p : s["properties"]) {
      out += "<option value=\"" + std::to_string(i++) + "\">" +
             html_escape(p["name"].get<std::string>() + " (" + unit_and_basis(p) + ")") +
             "</option>\n";
    }
    out +=
        "</select></p>\n<div class=\"legend\" id=\"legend-property\"></div>\n"
        "<div class=\"charts\" id=\"charts-property\"></div>\n";
  }
  out +=
      "</section>\n"
      "<section id=\"host\">\n<h2>The host before and after the run</h2>\n"
      "<div class=\"charts\" id=\"charts-host\"></div>\n</section>\n";
  return out;
}

std::string failure_section(const ReportInputs& in) {
  std::string out =
      "<section id=\"failure\">\n<h2>The run did not blend</h2>\n<p>The run ended with ";
  out += in.outcome == RunOutcome::no_configuration
             ? std::string(
                   "no configuration file: it listed the host's properties and did nothing else.")
             : std::string("a ") + outcome_text(in.outcome) + ". No blend was made.";
  out += "</p>\n";
  if (in.run_messages.empty() && in.messages_left_out == 0) {
    out += "<p>The run wrote no messages to unit 6 (unit6.log).</p>\n";
  } else if (in.run_messages.empty()) {
    out += "<p>unit6.log ends in one line longer than a page can show.</p>\n";
  } else {
    out += "<p>The messages of the run (unit6.log";
    if (in.messages_left_out > 0) {
      out += ", its last " + std::to_string(in.run_messages.size()) + " lines";
    }
    // The parser drops one line end right after <pre>: the first line of
    // the log may be empty.
    out += "):</p>\n<pre id=\"run-messages\">\n";
    for (const std::string& line : in.run_messages) out += html_escape(line) + "\n";
    out += "</pre>\n";
  }
  return out + "</section>\n";
}

// A value for a chart: six significant digits (a chart is some 1,000
// pixels high; the table holds the exact values), null when missing.
json chart_value(const json& v) {
  if (!v.is_number()) return nullptr;
  const double x = v.get<double>();
  if (!std::isfinite(x)) return nullptr;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", x);
  return std::strtod(buf, nullptr);
}

json chart_values(const json& list, std::size_t n) {
  json out = json::array();
  for (std::size_t i = 0; i < n; ++i)
    out.push_back(list.is_array() && i < list.size() ? chart_value(list[i]) : json(nullptr));
  return out;
}

const json& member(const json& obj, const char* key) {
  static const json kNull;
  if (!obj.is_object()) return kNull;
  auto it = obj.find(key);
  return it == obj.end() ? kNull : *it;
}

// The lowest and highest of the crudes' values at each pseudocomponent.
json value_range(const json& crudes, const std::string& key, std::size_t n) {
  json low = json::array(), high = json::array();
  for (std::size_t i = 0; i < n; ++i) {
    double lo = INFINITY, hi = -INFINITY;
    for (const json& c : crudes) {
      const json& list = member(member(c, "per_component"), key.c_str());
      if (!list.is_array() || i >= list.size() || !list[i].is_number()) continue;
      const double v = list[i].get<double>();
      if (!std::isfinite(v)) continue;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    low.push_back(lo <= hi ? chart_value(lo) : json(nullptr));
    high.push_back(lo <= hi ? chart_value(hi) : json(nullptr));
  }
  return {{"low", low}, {"high", high}};
}

// What the page's script draws, from the summary and both host states:
// per quantity the blend's series and the crudes' (or their range), the
// contributions, the host before and after for the streams the run
// changed. Values are rounded for drawing.
json chart_data(const ReportInputs& in) {
  const json& s = in.summary;
  const std::size_t n = s["components"].size();
  const json& crudes = s["crudes"];
  const bool per_crude_props =
      crudes.size() * s["properties"].size() * n <= kMaxCrudePropertyValues;
  json series = json::object();
  auto add = [&](const std::string& key, bool per_crude) {
    json q = {{"blend", chart_values(member(s["blend"]["per_component"], key.c_str()), n)}};
    if (per_crude) {
      json lists = json::array();
      for (const json& c : crudes)
        lists.push_back(chart_values(member(member(c, "per_component"), key.c_str()), n));
      q["crudes"] = std::move(lists);
    } else {
      q["range"] = value_range(crudes, key, n);
    }
    series[key] = std::move(q);
  };
  for (const char* key : {"vpct", "sg", "mw"}) add(key, true);
  json props = json::array();
  for (const json& p : s["properties"]) {
    const std::string name = p["name"].get<std::string>();
    add(name, per_crude_props);
    json shares = json::array(), without = json::array();
    bool have_shares = true;
    for (const json& c : crudes) {
      const json& share = member(member(c, "contribution"), name.c_str());
      have_shares = have_shares && share.is_number();
      shares.push_back(share.is_number() ? json(share.get<double>() * 100.0) : json(nullptr));
      // How the blend's value would change without the crude.
      const json& w = member(member(c, "blend_without"), name.c_str());
      const json& b = member(member(s["blend"], "properties"), name.c_str());
      without.push_back(w.is_number() && b.is_number()
                            ? chart_value(w.get<double>() - b.get<double>())
                            : json(nullptr));
    }
    props.push_back({{"name", name},
                     {"basis", text_at(p, "basis")},
                     {"index", text_at(p, "index")},
                     {"unit", text_at(p, "unit")},
                     {"shares", have_shares ? shares : json(nullptr)},
                     {"change_without", without}});
  }
  json names = json::array(), mass = json::array();
  for (const json& c : crudes) {
    names.push_back(text_at(c, "name"));
    const json& m = member(member(c, "contribution"), "mass");
    mass.push_back(m.is_number() ? json(m.get<double>() * 100.0) : json(nullptr));
  }
  // The host: SG and MW of the pseudocomponents, and the curves of each
  // stream whose curves the run changed.
  const json& before = in.host_before;
  const json& after = in.host_after;
  const std::size_t npc = before["pseudo_ids"].size();
  json streams = json::array();
  for (const json& a : after["streams"]) {
    for (const json& b : before["streams"]) {
      if (b["name"] != a["name"] || b["curves"] == a["curves"]) continue;
      json curves = json::object();
      for (const auto& [name, values] : a["curves"].items()) {
        curves[name] = {{"before", chart_values(member(b["curves"], name.c_str()), npc)},
                        {"after", chart_values(values, npc)}};
      }
      streams.push_back({{"name", a["name"]}, {"curves", std::move(curves)}});
    }
  }
  json host = {
      {"pseudo_ids", before["pseudo_ids"]},
      {"sg",
       {{"before", chart_values(before["sg"], npc)}, {"after", chart_values(after["sg"], npc)}}},
      {"mw",
       {{"before", chart_values(before["mw"], npc)}, {"after", chart_values(after["mw"], npc)}}},
      {"streams", std::move(streams)}};
  return {{"components", s["components"]},
          {"crudes", names},
          {"lines", crudes.size() <= kMaxCrudeLines},
          {"series", std::move(series)},
          {"properties", std::move(props)},
          {"mass", std::move(mass)},
          {"host", std::move(host)}};
}

}  // namespace

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = utf8_length(text, i);
    if (n == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    if (n > 1) {
      out += text.substr(i, n);
      i += n;
      continue;
    }
    char c = text[i++];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') ||
            c == 0x7F) {
          out += kReplacement;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::string json_for_script(const json& value) {
  const std::string text = valid_utf8_document(value).dump();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string cell_number(double v) {
  if (!std::isfinite(v)) return std::string(kMissing);
  char buf[48];
  double a = std::fabs(v);
  if (a != 0.0 && (a < 1e-3 || a >= 1e6)) {
    std::snprintf(buf, sizeof buf, "%.3e", v);
  } else {
    int decimals = a == 0.0 ? 3 : 3 - static_cast<int>(std::floor(std::log10(a)));
    if (decimals < 0) decimals = 0;
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  }
  return buf;
}

std::string render_report_page(const ReportInputs& in, const PageParts& parts) {
  const bool completed = in.outcome == RunOutcome::completed;
  json data = {{"case", in.case_name},
               {"outcome", outcome_text(in.outcome)},
               {"completed", completed},
               {"charts", completed ? chart_data(in) : json(nullptr)}};
  // Only the page's own script and style sheet run: each carries the
  // page's nonce, which nothing from the case can know.
  const std::string nonce = html_escape(parts.nonce);
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "script-src 'nonce-" +
      nonce + "'; style-src 'nonce-" + nonce + "'; img-src data:\">\n";
  page += "<title>Blend report: " + html_escape(in.case_name) + "</title>\n";
  page += "<style nonce=\"" + nonce + "\">\n";
  page += parts.page_css;
  page += "</style>\n</head>\n<body>\n";
  page += header_section(in, parts);
  page += findings_section(in);
  if (completed) {
    page += summary_section(in.summary);
    page += chart_sections(in.summary);
  } else {
    page += failure_section(in);
  }
  page += "<script type=\"application/json\" id=\"report-data\">" + json_for_script(data) +
          "</script>\n";
  page += "<script nonce=\"" + nonce + "\">\n";
  page += parts.chart_js;
  page += "\n</script>\n<script nonce=\"" + nonce + "\">\n";
  page += parts.page_js;
  page += "\n</script>\n</body>\n</html>\n";
  return page;
}

std::string page_nonce() {
  std::random_device random;
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string nonce;
  for (int i = 0; i < 22; ++i) nonce += kDigits[random() % 64];
  return nonce;
}

}  // namespace hostsim::report
