// The emulated host's data store: PLEX_STORE and the small areas beside it,
// the area identifiers that PLEX_LOCATE_INT / PLEX_LOCATE_REAL resolve, and
// the record of where each case value was laid out, so that the values can
// be read back after a run.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "case_model.h"
#include "store_words.h"

namespace hostsim::detail {

// Where the values of one stream with a curve set were placed.
struct CurveSetPlace {
  std::size_t stream = 0;                 // index into CaseModel::streams
  std::vector<std::int64_t> value_bases;  // per property: plex word of pseudocomponent 1
};

struct Plex {
  // Word n of each area is [n]; [0] is word 0.
  StoreWords store;
  std::vector<std::int64_t> global, ncomp, offsets1, offsets4;
  std::vector<double> liqdens, critprop;

  std::unordered_map<std::int64_t, std::int64_t> int_areas;   // identifier -> base position
  std::unordered_map<std::int64_t, std::int64_t> real_areas;  // identifier -> base position
  std::int64_t zero_base = 0;   // base handed out for an unknown identifier
  std::int64_t layout_end = 0;  // first store position after the laid-out areas

  // Bases of the per-component areas (component k is word base + k).
  std::int64_t sg_base = 0, mw_base = 0, api_base = 0, vlstd_base = 0;
  std::vector<std::int64_t> stream_ids;  // per stream of the model
  std::vector<CurveSetPlace> curve_sets;
};

Plex& plex();

// Lays the model out afresh into plex(); the heap starts after it.
void build_plex(const CaseModel& model);

double real_at(std::int64_t position);

}  // namespace hostsim::detail
