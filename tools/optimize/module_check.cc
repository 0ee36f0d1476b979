#include "module_check.h"

#include <cmath>
#include <cstdio>

#include "text_util.h"

namespace hostsim::optimize {
namespace {

constexpr double kTolerance = 1e-6;
constexpr std::size_t kShown = 10;

// The stream the module writes the blended curves into: the configured
// stream, else the configured block's first outlet; nullptr for none.
const rtx::api::Stream* target_stream(const rtx::api::CaseData& data,
                                      const rtx::api::HostData& after) {
  std::string name = data.blend_stream;
  if (name.empty()) {
    for (const rtx::api::Block& b : after.blocks) {
      if (detail::iequals_ascii(b.name, data.blend_block) && !b.outlets.empty())
        name = b.outlets.front();
    }
  }
  if (name.empty()) return nullptr;
  for (const rtx::api::Stream& s : after.streams) {
    if (detail::iequals_ascii(s.name, name)) return s.has_curves ? &s : nullptr;
  }
  return nullptr;
}

}  // namespace

ModuleCheck check_module_values(const rtx::api::CaseData& data, const rtx::api::Summary& predicted,
                                const std::filesystem::path& host_after) {
  ModuleCheck c;
  const rtx::api::Result<rtx::api::HostData> after = rtx::api::read_host(host_after);
  if (!after) {
    c.error = after.message();
    return c;
  }
  c.read = true;
  const rtx::api::HostData& h = *after;
  const rtx::api::Stream* stream = target_stream(data, h);
  // The value's name ("PC650F SG") is made only for a difference shown.
  auto compare = [&](const std::string& id, const char* quantity, double module, double optimiser) {
    if (!std::isfinite(optimiser)) return;
    ++c.compared;
    if (std::abs(module - optimiser) <= kTolerance * std::max(1.0, std::abs(optimiser))) return;
    if (++c.disagreeing > kShown) return;
    char line[200];
    std::snprintf(line, sizeof line, "%s %s: module %.10g, optimiser %.10g", id.c_str(), quantity,
                  module, optimiser);
    c.disagree.push_back(line);
  };
  std::size_t pseudo = 0;
  for (std::size_t i = 0; i < data.comp_ids.size(); ++i) {
    if (!data.pseudo[i]) continue;
    const std::size_t at = pseudo++;
    if (!(predicted.blend_vpct[i] > 0.0)) continue;
    const std::string& id = data.comp_ids[i];
    compare(id, "SG", i < h.liqdens_sg.size() ? h.liqdens_sg[i] : NAN, predicted.blend_sg[i]);
    compare(id, "MW", i < h.critprop_mw.size() ? h.critprop_mw[i] : NAN, predicted.blend_mw[i]);
    if (stream == nullptr) continue;
    for (std::size_t p = 0; p < data.props.size() && p < stream->curves.size(); ++p) {
      const std::vector<double>& curve = stream->curves[p];
      compare(id, data.props[p].name.c_str(), at < curve.size() ? curve[at] : NAN,
              predicted.blend_props[p][i]);
    }
  }
  return c;
}

}  // namespace hostsim::optimize
