#include "driver/history_table.h"

#include <string>

#include "common/field_format.h"
#include "driver/rule_text.h"
#include "host/host.h"

namespace rtx::driver {

namespace {

const std::string& table_rule() {
  static const std::string rule = rule_text(2, 76, '=');
  return rule;
}

}  // namespace

void write_history_line(std::string_view content) {
  std::string text(1, '\n');
  text.append(content.substr(0, std::min(content.size(), kHistoryWidth)));
  text.resize(kHistoryWidth + 1, ' ');
  host::history(text);
}

void write_history_head() {
  write_history_line(table_rule());
  write_history_line(
      "     Index  Blend Vol   Sum VPct       SPGR     API      Crude Name            ");
  write_history_line(table_rule());
}

void write_history_row(Int k, Real flow, Real sum_v, Real sg, Real api,
                       std::string_view crude_name) {
  static const fmt::Layout layout = fmt::Layout::parse("I8 F12.3 F12.5 F12.5 F8.2 6X A8");
  const std::string_view name = crude_name.substr(0, host::strlen(crude_name));
  std::string row;
  layout.write({k, flow, sum_v, sg, api, name}, row);
  if (!row.empty() && row.back() == '\n') row.pop_back();
  write_history_line(row);
}

void write_history_foot() {
  write_history_line(table_rule());
  write_history_line(" ");
}

}  // namespace rtx::driver
