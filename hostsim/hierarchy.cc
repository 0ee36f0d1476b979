#include "hierarchy.h"

#include <string>

#include "host/host_api.h"
#include "messages.h"
#include "text_util.h"

namespace hostsim::detail {
namespace {

constexpr std::int64_t kTopContext = 4242;
constexpr std::int64_t kBlockLocationFirst = 300007, kBlockLocationStep = 13;
constexpr std::int64_t kKindBlock = 1, kKindStream = 15;

std::vector<std::int64_t> name_words(const std::string& name) {
  std::string up = to_upper_ascii(name);
  std::int64_t n = static_cast<std::int64_t>(up.size());
  std::vector<std::int64_t> words(static_cast<std::size_t>((n + 3) / 4));
  std::int64_t count = 0;
  PLEX_CS2INT(&n, up.data(), n, &count, words.data());
  return words;
}

// Identifier of the first stream whose name matches, case ignored; 0 when none.
std::int64_t stream_named(const CaseModel& m, const std::vector<std::int64_t>& ids,
                          const std::string& name) {
  for (std::size_t i = 0; i < m.streams.size() && i < ids.size(); ++i) {
    if (iequals_ascii(m.streams[i].name, name)) return ids[i];
  }
  return 0;
}

const HierEntry* find_entry(const std::vector<HierEntry>& entries, const int64_t* words,
                            std::int64_t count) {
  for (const HierEntry& e : entries) {
    if (static_cast<std::int64_t>(e.name_words.size()) != count) continue;
    bool same = true;
    for (std::int64_t w = 0; w < count && same; ++w) same = e.name_words[w] == words[w];
    if (same) return &e;
  }
  return nullptr;
}

bool top_context_pushed() {
  const auto& s = hierarchy().stack;
  return !s.empty() && s.back() == kTopContext;
}

}  // namespace

Hierarchy& hierarchy() {
  static thread_local Hierarchy h;
  return h;
}

void build_hierarchy(const CaseModel& m, const std::vector<std::int64_t>& stream_ids) {
  Hierarchy& h = hierarchy();
  h = Hierarchy{};
  for (std::size_t i = 0; i < m.streams.size() && i < stream_ids.size(); ++i) {
    h.streams.push_back({name_words(m.streams[i].name), stream_ids[i], {}});
  }
  for (std::size_t b = 0; b < m.blocks.size(); ++b) {
    HierEntry e{name_words(m.blocks[b].name),
                kBlockLocationFirst + kBlockLocationStep * static_cast<std::int64_t>(b),
                {}};
    for (const std::string& out : m.blocks[b].outlets) {
      e.outlets.push_back(stream_named(m, stream_ids, out));
    }
    h.blocks.push_back(std::move(e));
  }
}

}  // namespace hostsim::detail

using hostsim::detail::hierarchy;

extern "C" {

void PLEX_FIND_HIER(const int64_t* words, const int64_t* word_count, const int64_t* kind,
                    int64_t* location, int64_t* second) {
  using namespace hostsim::detail;
  std::int64_t found = 0;
  std::int64_t count = word_count == nullptr ? 0 : *word_count;
  if (top_context_pushed() && kind != nullptr && count > 0 && words != nullptr) {
    const HierEntry* e = nullptr;
    if (*kind == kKindBlock) e = find_entry(hierarchy().blocks, words, count);
    if (*kind == kKindStream) e = find_entry(hierarchy().streams, words, count);
    if (e != nullptr) found = e->location;
  }
  if (location != nullptr) *location = found;
  if (second != nullptr) *second = 0;
}

void PDF_BLOCK_OUTLET(const int64_t* block_location, const int64_t* n, int64_t* stream) {
  std::int64_t id = 0;
  bool known = false;
  if (block_location != nullptr && n != nullptr) {
    for (const auto& b : hierarchy().blocks) {
      if (b.location != *block_location) continue;
      known = true;
      if (*n >= 1 && *n <= static_cast<int64_t>(b.outlets.size())) {
        id = b.outlets[static_cast<std::size_t>(*n - 1)];
      }
      break;
    }
  }
  if (!known) {
    hostsim::detail::host_message(
        "PDF_BLOCK_OUTLET: no block has the location " +
        (block_location == nullptr ? std::string("(none)") : std::to_string(*block_location)));
  }
  if (stream != nullptr) *stream = id;
}

int64_t HIER_TOP_CONTEXT(void) {
  return hostsim::detail::kTopContext;
}

void HIER_STACK_PUSH(const int64_t* handle) {
  hierarchy().stack.push_back(handle == nullptr ? 0 : *handle);
}

void HIER_STACK_POP(void) {
  auto& s = hierarchy().stack;
  if (s.empty()) {
    hostsim::detail::host_message("HIER_STACK_POP: the context stack is empty; nothing popped");
    return;
  }
  s.pop_back();
}

}  // extern "C"
