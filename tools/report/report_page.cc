#include "report_page.h"

#include <cmath>
#include <cstdio>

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

std::string header_section(const ReportInputs& in, const PageParts& parts) {
  const bool completed = in.outcome == RunOutcome::completed;
  std::string out = "<header>\n<h1>Blend report: " + html_escape(in.case_name) + "</h1>\n";
  out += "<dl class=\"facts\">\n";
  out += "<dt>Case</dt><dd id=\"case-name\">" + html_escape(in.case_name) + "</dd>\n";
  out += "<dt>Run</dt><dd>" + html_escape(in.run_time) + "</dd>\n";
  out += std::string("<dt>Outcome</dt><dd id=\"outcome\" class=\"") +
         (completed ? "ok" : "failed") + "\">" + outcome_text(in.outcome) + "</dd>\n";
  out += "<dt>Report written</dt><dd>" + html_escape(parts.generated_at) + "</dd>\n";
  out += "</dl>\n</header>\n";
  return out;
}

std::string findings_section(const ReportInputs& in) {
  std::string out = "<section id=\"findings\">\n<h2>Check of the case</h2>\n";
  if (!in.check_note.empty()) {
    out += "<p class=\"note\">" + html_escape(in.check_note) + "</p>\n";
  } else if (in.findings.empty()) {
    out += "<p>The check found nothing to report.</p>\n";
  } else {
    out +=
        "<table id=\"findings-table\">\n<thead><tr><th>Where</th><th>Severity</th><th>Code</th>"
        "<th>Message</th></tr></thead>\n<tbody>\n";
    for (const PageFinding& f : in.findings) {
      std::string where = f.file;
      if (f.line > 0) where += ":" + std::to_string(f.line);
      if (f.line > 0 && f.column > 0) where += ":" + std::to_string(f.column);
      out += "<tr class=\"" + html_escape(f.severity) + "\"><td class=\"where\">" +
             html_escape(where) + "</td><td>" + html_escape(f.severity) + "</td><td>" +
             html_escape(f.code) + "</td><td>" + html_escape(f.message);
      if (!f.hint.empty()) out += "<div class=\"hint\">" + html_escape(f.hint) + "</div>";
      out += "</td></tr>\n";
    }
    out += "</tbody>\n</table>\n";
  }
  return out + "</section>\n";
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

std::string summary_section(const json& s) {
  const json& props = s["properties"];
  std::string units = text_at(s, "flow_units");
  std::string out =
      "<section id=\"summary\">\n<h2>Whole-crude summary</h2>\n<div class=\"table-box\">\n"
      "<table id=\"summary-table\">\n<thead><tr><th>Entry</th><th>Crude</th><th>Assay file</th>";
  out += "<th>Flow<br><span class=\"unit\">" + html_escape(units) + "</span></th>";
  out +=
      "<th>Volume<br><span class=\"unit\">%</span></th><th>Mass<br><span "
      "class=\"unit\">%</span></th>"
      "<th>Mole<br><span class=\"unit\">%</span></th><th>SG<br><span "
      "class=\"unit\">60/60</span></th>"
      "<th>API<br><span class=\"unit\">&deg;API</span></th><th>MW<br><span "
      "class=\"unit\">kg/kmol</span></th>";
  for (const json& p : props) {
    std::string unit = text_at(p, "unit");
    std::string basis = text_at(p, "basis");
    out += "<th>" + html_escape(p["name"].get<std::string>()) + "<br><span class=\"unit\">" +
           html_escape(unit.empty() ? basis + " basis" : unit + ", " + basis) + "</span></th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  for (const json& c : s["crudes"]) out += summary_row(c, props, false, number_at(c, "flow"));
  out += summary_row(s["blend"], props, true, number_at(s, "total_flow"));
  out += "</tbody>\n</table>\n</div>\n</section>\n";
  return out;
}

std::string chart_sections() {
  return "<section id=\"components\">\n<h2>Pseudocomponents: crudes and blend</h2>\n"
         "<div class=\"charts\" id=\"charts-components\"></div>\n</section>\n"
         "<section id=\"contributions\">\n<h2>What each crude brings to the blend</h2>\n"
         "<div class=\"charts\" id=\"charts-contributions\"></div>\n</section>\n"
         "<section id=\"host\">\n<h2>The host before and after the run</h2>\n"
         "<div class=\"charts\" id=\"charts-host\"></div>\n</section>\n";
}

std::string failure_section(const ReportInputs& in) {
  std::string out =
      "<section id=\"failure\">\n<h2>The run did not blend</h2>\n<p>The run ended with ";
  out += in.outcome == RunOutcome::no_configuration
             ? std::string(
                   "no configuration file: it listed the host's properties and did nothing else.")
             : std::string("a ") + outcome_text(in.outcome) + ". No blend was made.";
  out += "</p>\n";
  if (in.run_messages.empty()) {
    out += "<p>The run wrote no messages to unit 6 (unit6.log).</p>\n";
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
  json data = {{"case", in.case_name},          {"outcome", outcome_text(in.outcome)},
               {"completed", completed},        {"summary", completed ? in.summary : json(nullptr)},
               {"host_before", in.host_before}, {"host_after", in.host_after}};
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:\">\n";
  page += "<title>Blend report: " + html_escape(in.case_name) + "</title>\n";
  page += "<style>\n";
  page += parts.page_css;
  page += "</style>\n</head>\n<body>\n";
  page += header_section(in, parts);
  page += findings_section(in);
  if (completed) {
    page += summary_section(in.summary);
    page += chart_sections();
  } else {
    page += failure_section(in);
  }
  page += "<script type=\"application/json\" id=\"report-data\">" + json_for_script(data) +
          "</script>\n";
  page += "<script>\n";
  page += parts.chart_js;
  page += "\n</script>\n<script>\n";
  page += parts.page_js;
  page += "\n</script>\n</body>\n</html>\n";
  return page;
}

}  // namespace hostsim::report
