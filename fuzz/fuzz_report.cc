// The report's page on arbitrary inputs: the bytes are split at NUL bytes
// into the text of blend_summary.json, of unit6.log, the case's name and a
// finding's file, code, message and hint. A summary the report reads gives
// the page of a completed run, any other that of a failed run. Whatever
// they hold, the page holds no element, attribute or script beyond its own:
// every tag is one of the page's, each attribute one of its names with a
// quoted value, three scripts and one style sheet, all of the page's, and
// the data script JSON that holds no '<'.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "report_inputs.h"
#include "report_page.h"

namespace {

constexpr std::string_view kTags[] = {
    "!DOCTYPE", "html",   "head",    "meta",    "title",  "style",   "body",  "header",
    "h1",       "h2",     "dl",      "dt",      "dd",     "section", "p",     "table",
    "thead",    "tbody",  "tr",      "th",      "td",     "span",    "br",    "div",
    "pre",      "script", "details", "summary", "select", "option",  "label", "code"};
constexpr std::string_view kAttributes[] = {
    "lang",       "charset",   "name",       "content", "http-equiv", "id",    "class", "data-key",
    "data-value", "data-code", "data-count", "type",    "nonce",      "value", "for"};

template <std::size_t N>
bool among(std::string_view word, const std::string_view (&list)[N]) {
  return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '!';
}

// One tag from its '<' to its '>': a name of the page's, then attributes
// `name="value"` (a value holds no '"'; "DOCTYPE html" is a word). False
// for anything else.
bool tag_is_the_pages(std::string_view tag) {
  std::size_t i = 1;
  if (i < tag.size() && tag[i] == '/') ++i;
  const std::size_t start = i;
  while (i < tag.size() && is_name_char(tag[i])) ++i;
  if (!among(tag.substr(start, i - start), kTags)) return false;
  if (tag.substr(start, i - start) == "!DOCTYPE") return tag == "<!DOCTYPE html>";
  for (;;) {
    while (i < tag.size() && tag[i] == ' ') ++i;
    if (i < tag.size() && tag[i] == '>') return i + 1 == tag.size();
    const std::size_t name = i;
    while (i < tag.size() && is_name_char(tag[i])) ++i;
    if (!among(tag.substr(name, i - name), kAttributes)) return false;
    if (tag.substr(i, 2) != "=\"") return false;
    const std::size_t end = tag.find('"', i + 2);
    if (end == std::string_view::npos) return false;
    i = end + 1;
  }
}

std::size_t count(std::string_view text, std::string_view word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1))
    ++n;
  return n;
}

// The page's own parts, which hold no '<': the oracle reads every other
// byte of the page.
constexpr std::string_view kChart = "/* chart library */";
constexpr std::string_view kScript = "/* page script */";
constexpr std::string_view kStyle = "/* style sheet */";
constexpr std::string_view kNonce = "Nonce0123456789abcdefg";

// A host of two pseudocomponents and a stream whose curve the run changed.
hostsim::CaseModel small_host(double sulfur) {
  hostsim::CaseModel m;
  m.properties = {"SULFUR"};
  m.components = {{"PC1", true, 0.8, 200.0, 45.0, 0.25, {}},
                  {"PC2", true, 0.9, 300.0, 25.0, 0.33, {}}};
  m.streams = {{"CRUDE", true, {{sulfur, 2.0 * sulfur}}}};
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (std::size_t start = 0; parts.size() < 7;) {
    const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
    parts.push_back(bytes.substr(std::min(start, bytes.size()), end - std::min(start, end)));
    start = end + 1;
  }
  hostsim::report::ReportInputs in;
  in.case_name = std::string(parts[2]);
  in.run_time = "2026-01-01 00:00 UTC";
  in.findings.push_back({std::string(parts[3]), 12, 3, "error", std::string(parts[4]),
                         std::string(parts[5]), std::string(parts[6])});
  in.findings.push_back({"blendcfg.ini", 0, 0, "note", std::string(parts[4]), "again", ""});
  in.host_before = hostsim::report::host_for_page(small_host(1.0));
  in.host_after = hostsim::report::host_for_page(small_host(1.5));
  std::string why;
  if (hostsim::report::parse_summary_text(parts[0], in.summary, why)) {
    in.outcome = hostsim::RunOutcome::completed;
  } else {
    in.outcome = hostsim::RunOutcome::blend_failure;
    in.summary = nullptr;
    in.run_messages = hostsim::report::message_lines(parts[1], false, in.messages_left_out);
  }
  const std::string page = hostsim::report::render_report_page(
      in, {kChart, kScript, kStyle, "2026-01-01 00:00 UTC", std::string(kNonce)});

  const std::string data_open = "<script type=\"application/json\" id=\"report-data\">";
  const std::size_t data_at = page.find(data_open);
  if (data_at == std::string::npos) __builtin_trap();
  const std::size_t data_end = page.find("</script>", data_at);
  const std::string_view json_text = std::string_view(page).substr(
      data_at + data_open.size(), data_end - data_at - data_open.size());
  if (json_text.find('<') != std::string_view::npos ||
      !nlohmann::json::accept(json_text.begin(), json_text.end()))
    __builtin_trap();
  const std::string script_open = "<script nonce=\"" + std::string(kNonce) + "\">\n";
  const std::string scripts = script_open + std::string(kChart) + "\n</script>\n" + script_open +
                              std::string(kScript) + "\n</script>\n</body>\n</html>\n";
  if (count(page, "<script") != 3 || count(page, "<style") != 1 || page.size() < scripts.size() ||
      page.compare(page.size() - scripts.size(), scripts.size(), scripts) != 0 ||
      page.find("<style nonce=\"" + std::string(kNonce) + "\">\n" + std::string(kStyle)) ==
          std::string::npos)
    __builtin_trap();
  for (std::size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
    const std::size_t end = page.find('>', at);
    if (end == std::string::npos ||
        !tag_is_the_pages(std::string_view(page).substr(at, end - at + 1)))
      __builtin_trap();
  }
  return 0;
}
