// The flowsheet hierarchy of the emulated host: one top context holding
// the case's blocks and streams under their upper-cased names.
#pragma once

#include <cstdint>
#include <vector>

#include "case_model.h"

namespace hostsim::detail {

struct HierEntry {
  std::vector<std::int64_t> name_words;  // the upper-cased name as plex text words
  std::int64_t location = 0;             // block location or stream plex identifier
  std::vector<std::int64_t> outlets;     // blocks: outlet stream identifiers
};

struct Hierarchy {
  std::vector<HierEntry> blocks, streams;
  std::vector<std::int64_t> stack;  // pushed context handles
};

Hierarchy& hierarchy();

// Builds the hierarchy of the model; stream_ids are the streams' plex
// identifiers in model order.
void build_hierarchy(const CaseModel& model, const std::vector<std::int64_t>& stream_ids);

}  // namespace hostsim::detail
