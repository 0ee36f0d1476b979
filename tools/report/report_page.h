// The report page: one self-contained HTML file. The tables and texts are
// written here, every text from the case HTML-escaped; the charts are drawn
// by the page's own script from the data embedded in it as JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "report_inputs.h"

namespace hostsim::report {

// Text for HTML content or a quoted attribute: & < > " ' as entities, a
// byte sequence that is not UTF-8 and a control character other than tab,
// LF and CR as U+FFFD.
std::string html_escape(std::string_view text);

// JSON text that can stand inside a <script> element and means the same
// JSON: <, > and & as \u escapes (so no "</script>" or "<!--" can appear),
// U+2028 and U+2029 as \u escapes, bytes that are not UTF-8 as U+FFFD.
std::string json_for_script(const nlohmann::json& value);

// A number for a table cell: four significant digits, exponent form below
// 1e-3 and from 1e6 on; "–" for a missing value.
std::string cell_number(double v);

struct PageParts {
  std::string_view chart_js;  // the charting library, inlined
  std::string_view page_js;   // the page's own drawing script
  std::string_view page_css;
  std::string generated_at;  // when the report is written, UTC
  std::string nonce;         // allows the page's own script and style sheet (page_nonce)
};

// A fresh nonce for the page's Content-Security-Policy: 22 characters of
// base64 (132 bits) from the system's random source.
std::string page_nonce();

std::string render_report_page(const ReportInputs& inputs, const PageParts& parts);

}  // namespace hostsim::report
