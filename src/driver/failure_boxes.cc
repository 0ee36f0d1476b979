#include "driver/failure_boxes.h"

#include <string>
#include <vector>

#include "common/free_form.h"
#include "driver/rule_text.h"
#include "driver/run_outcome.h"
#include "host/host.h"

namespace rtx::driver {

namespace {

constexpr Int kUnit6 = 6;
// Every box ends its run: the status word it shows is that of a failed run.
constexpr Int kFailedInfo = info_word(RunStatus::failed);

std::string star_rule(std::size_t stars) {
  return FreeLine().text(rule_text(1, stars, '*')).str();
}

void write_box(Int NH, const std::vector<std::string>& lines) {
  for (const Int unit : {kUnit6, NH}) {
    for (const std::string& line : lines) host::write_line(unit, line);
  }
}

// A box of a title, counted items and the run status between two rules.
struct CountLine {
  std::string_view label;
  Int value;
};

void write_count_box(Int NH, std::size_t stars, std::string_view title,
                     std::initializer_list<CountLine> counts) {
  std::vector<std::string> lines;
  lines.push_back(star_rule(stars));
  lines.push_back(FreeLine().text(title).str());
  for (const CountLine& c : counts) lines.push_back(FreeLine().text(c.label).num(c.value).str());
  lines.push_back(star_rule(stars));
  lines.push_back(FreeLine().str());
  write_box(NH, lines);
}

}  // namespace

void write_config_failure_box(Int NH, Int errors) {
  write_count_box(NH, 32, " Error returned from RTX_ASSAYINI",
                  {{"      IERROR = ", errors}, {"        INFO = ", kFailedInfo}});
}

void write_blend_failure_box(Int NH) {
  write_count_box(NH, 36, " RTX_ASSAYRTI: Error blending assays.",
                  {{"        INFO = ", kFailedInfo}});
}

void write_component_limit_box(Int NH, Int components) {
  write_count_box(NH, 46, " RTX_ASSAYRTI: Too many components in the plex.",
                  {{"       NCOMP = ", components},
                   {"   MAX_COMPS = ", kMaxComps},
                   {"        INFO = ", kFailedInfo}});
}

void write_property_limit_box(Int NH, Int properties) {
  write_count_box(NH, 46, " RTX_ASSAYRTI: Too many properties in the plex.",
                  {{"       NPROP = ", properties},
                   {"   MAX_PROPS = ", kMaxProps},
                   {"        INFO = ", kFailedInfo}});
}

void write_unexpected_failure_box(Int NH, std::string_view what) {
  std::vector<std::string> lines;
  lines.push_back(star_rule(36));
  lines.push_back(FreeLine().text(" RTX_ASSAYRTI: Unexpected failure: ").text(what).str());
  lines.push_back(FreeLine().text("        INFO = ").num(kFailedInfo).str());
  lines.push_back(star_rule(36));
  lines.push_back(FreeLine().str());
  write_box(NH, lines);
}

}  // namespace rtx::driver
