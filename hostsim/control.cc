// Control of the emulated host around the module's calls: building the
// host from a case model, reading its state back, the heap counters.
#include <algorithm>
#include <bit>

#include "channels.h"
#include "heap.h"
#include "hierarchy.h"
#include "hostsim.h"
#include "messages.h"
#include "output_faults.h"
#include "plex.h"
#include "units.h"

namespace hostsim {
namespace {

using detail::plex;
using detail::real_at;

// max(given, ncomp) entries of a parameter array starting at word offset+1.
std::vector<double> parameter_list(const std::vector<double>& area, std::size_t offset,
                                   std::size_t given, std::size_t ncomp) {
  std::size_t n = std::min<std::size_t>(std::max(given, ncomp), 650);
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = area[1 + offset + i];
  return out;
}

CaseModel& loaded() {
  static thread_local CaseModel m;
  return m;
}

}  // namespace

void load_case(const CaseModel& model) {
  loaded() = model;
  detail::reset_channels();
  detail::reset_units(model.history_unit);
  detail::clear_host_messages();
  detail::clear_output_failures();
  detail::build_plex(model);
  detail::build_hierarchy(model, plex().stream_ids);
  detail::heap().reset(plex().layout_end);
}

CaseModel save_case() {
  CaseModel m = loaded();
  const detail::Plex& p = plex();
  for (std::size_t k = 0; k < m.components.size(); ++k) {
    std::int64_t word = static_cast<std::int64_t>(k) + 1;
    Component& c = m.components[k];
    c.sg = real_at(p.sg_base + word);
    c.mw = real_at(p.mw_base + word);
    c.api = real_at(p.api_base + word);
    c.vlstd = real_at(p.vlstd_base + word);
  }
  const std::size_t n = m.components.size();
  m.liqdens_sg = parameter_list(p.liqdens, 0, m.liqdens_sg.size(), n);
  m.liqdens_api = parameter_list(p.liqdens, 650, m.liqdens_api.size(), n);
  m.liqdens_vlstd = parameter_list(p.liqdens, 1300, m.liqdens_vlstd.size(), n);
  m.critprop_mw = parameter_list(p.critprop, 0, m.critprop_mw.size(), n);

  const std::size_t npcs = pseudo_count(m);
  for (const detail::CurveSetPlace& set : p.curve_sets) {
    Stream& s = m.streams[set.stream];
    s.curves.assign(set.value_bases.size(), std::vector<double>(npcs, 0.0));
    for (std::size_t q = 0; q < set.value_bases.size(); ++q) {
      for (std::size_t i = 0; i < npcs; ++i) {
        s.curves[q][i] = real_at(set.value_bases[q] + static_cast<std::int64_t>(i));
      }
    }
  }
  return m;
}

std::int64_t heap_words_in_use() {
  return detail::heap().words_in_use();
}
std::int64_t alloc_calls() {
  return detail::heap().alloc_calls();
}
std::int64_t free_calls() {
  return detail::heap().free_calls();
}
std::int64_t alloc_refused_for_memory() {
  return detail::heap().refused_for_memory();
}
std::int64_t connected_units() {
  return detail::connected_units();
}

}  // namespace hostsim
