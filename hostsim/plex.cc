// Layout of a case in the plex. Every chain the module follows is built
// from distinct, non-trivial identifiers and positions with filler words
// between and around the areas, so that a reader that takes a neighbouring
// word gets a value that cannot pass for the right one.
#include "plex.h"

#include <bit>
#include <cstdlib>
#include <string>

#include "host/host_api.h"
#include "messages.h"
#include "text_util.h"

namespace hostsim::detail {
namespace {

// Filler of unused words: a NaN as a real, a huge number (no area) as an
// integer.
constexpr std::int64_t kFiller = 0x7FF4DEADBEEF0000LL;

constexpr std::int64_t kRootId = 2;  // area identifier the module starts from
constexpr std::int64_t kSectionId = 731;
constexpr std::int64_t kPropTableId = 1187;
constexpr std::int64_t kCurveDirId = 1433;
constexpr std::int64_t kCompAreaId = 2069;
constexpr std::int64_t kKindAreaId = 2503;  // a real area
constexpr std::int64_t kKindOffset = 37;    // word 197 of the component area
constexpr std::int64_t kStreamIdFirst = 100003, kStreamIdStep = 17;
constexpr std::int64_t kCurveSetIdFirst = 500009, kCurveSetIdStep = 29;
constexpr std::int64_t kCurveValueIdFirst = 900001, kCurveValueIdStep = 101;

constexpr std::int64_t kZeroWords = 8192;
constexpr std::int64_t kGap = 3;  // filler words after every area
constexpr std::int64_t kOffsets1Slots = 500;
constexpr std::int64_t kOffsets4Slots = 10;

std::int64_t bits(double v) {
  return std::bit_cast<std::int64_t>(v);
}

// Appends areas to the store one after the other.
class Layout {
 public:
  explicit Layout(StoreWords& store) : store_(store) {
    store_.assign(41, kFiller);  // words 1..40 are filler; the first area starts at 41
  }
  // Reserves words 0..words-1 of a new area (filled with `fill`) and the gap
  // after it; returns the area's base position.
  std::int64_t place(std::int64_t words, std::int64_t fill = kFiller) {
    std::int64_t base = static_cast<std::int64_t>(store_.size());
    store_.resize(static_cast<std::size_t>(base + words), fill);
    store_.resize(store_.size() + kGap, kFiller);
    return base;
  }
  std::int64_t& at(std::int64_t position) { return store_[static_cast<std::size_t>(position)]; }

 private:
  StoreWords& store_;
};

std::size_t count_pseudo(const CaseModel& m) {
  return pseudo_count(m);
}

void lay_root_chain(Plex& p, Layout& L, const CaseModel& m) {
  std::int64_t root = L.place(200);
  std::int64_t section = L.place(20);
  L.at(root + 112) = kSectionId;
  L.at(root + 22) = kCompAreaId;
  L.at(section + 9) = kPropTableId;
  L.at(section + 6) = kCurveDirId;
  p.int_areas[kRootId] = root;
  p.int_areas[kSectionId] = section;

  // Property-curve table: word 0 the property count, then 13-word records.
  const std::int64_t nprop = static_cast<std::int64_t>(m.properties.size());
  std::int64_t table = L.place(1 + 13 * nprop);
  L.at(table) = nprop;
  for (std::int64_t q = 0; q < nprop; ++q) {
    std::string name = m.properties[static_cast<std::size_t>(q)];
    name.resize(8, ' ');
    std::int64_t rec = table + 13 * q;
    L.at(rec + 1) = text_word(std::string_view(name).substr(0, 4));
    L.at(rec + 2) = text_word(std::string_view(name).substr(4, 4));
    for (std::int64_t w = 3; w <= 13; ++w) L.at(rec + w) = 7000 + 100 * q + w;
  }
  p.int_areas[kPropTableId] = table;
}

void lay_component_kinds(Plex& p, Layout& L, const CaseModel& m) {
  std::int64_t comp_area = L.place(200);
  L.at(comp_area + 2) = kKindAreaId;
  L.at(comp_area + 197) = kKindOffset;
  p.int_areas[kCompAreaId] = comp_area;

  const std::int64_t n = static_cast<std::int64_t>(m.components.size());
  std::int64_t kinds = L.place(kKindOffset + n);
  for (std::int64_t i = 1; i <= n; ++i) {
    bool pseudo = m.components[static_cast<std::size_t>(i - 1)].pseudo;
    L.at(kinds + kKindOffset + i - 1) = bits(pseudo ? 0.0 : 1.0);
  }
  p.real_areas[kKindAreaId] = kinds;
}

// A per-component area: word k is component k's value.
std::int64_t lay_component_values(Layout& L, const CaseModel& m, double Component::*field) {
  std::int64_t base = L.place(1 + static_cast<std::int64_t>(m.components.size()));
  for (std::size_t k = 0; k < m.components.size(); ++k) {
    L.at(base + 1 + static_cast<std::int64_t>(k)) = bits(m.components[k].*field);
  }
  return base;
}

void lay_component_areas(Plex& p, Layout& L, const CaseModel& m) {
  const std::int64_t n = static_cast<std::int64_t>(m.components.size());
  p.api_base = lay_component_values(L, m, &Component::api);
  p.mw_base = lay_component_values(L, m, &Component::mw);
  p.sg_base = lay_component_values(L, m, &Component::sg);
  p.vlstd_base = lay_component_values(L, m, &Component::vlstd);
  std::int64_t decoy = L.place(1 + 2 * n);

  std::int64_t ids = L.place(1 + 2 * n);
  for (std::int64_t k = 1; k <= n; ++k) {
    std::string id = m.components[static_cast<std::size_t>(k - 1)].id;
    id.resize(8, ' ');
    L.at(ids + 2 * k - 1) = text_word(std::string_view(id).substr(0, 4));
    L.at(ids + 2 * k) = text_word(std::string_view(id).substr(4, 4));
  }

  p.offsets1.assign(kOffsets1Slots + 1, decoy);
  p.offsets1[2] = p.api_base;
  p.offsets1[306] = p.mw_base;
  p.offsets1[400] = p.sg_base;
  p.offsets1[457] = p.vlstd_base;
  p.offsets4.assign(kOffsets4Slots + 1, decoy);
  p.offsets4[2] = ids;
}

// Value of property q for pseudocomponent i of a stream's curves (0.0 when
// the model gives none).
double curve_value(const Stream& s, std::size_t q, std::size_t i) {
  if (q >= s.curves.size() || i >= s.curves[q].size()) return 0.0;
  return s.curves[q][i];
}

void lay_streams(Plex& p, Layout& L, const CaseModel& m) {
  const std::size_t nprop = m.properties.size();
  const std::int64_t npcs = static_cast<std::int64_t>(count_pseudo(m));
  std::int64_t with_curves = 0;
  for (const Stream& s : m.streams) with_curves += s.has_curves ? 1 : 0;

  // Curve set k (0-based) has the number NA = 2k + 1; its entry is word
  // 4 NA + 6 of the directory. The first curve set has both its number and
  // its handle held negative, later ones vary, so a reader must take abs().
  std::int64_t dir = L.place(4 * (2 * with_curves + 1) + 6 + 4);
  p.int_areas[kCurveDirId] = dir;

  std::int64_t k = 0;
  for (std::size_t si = 0; si < m.streams.size(); ++si) {
    const Stream& s = m.streams[si];
    std::int64_t id = kStreamIdFirst + kStreamIdStep * static_cast<std::int64_t>(si);
    p.stream_ids.push_back(id);
    std::int64_t area = L.place(40);
    p.int_areas[id] = area;
    L.at(area + 19) = 0;
    if (!s.has_curves) continue;

    std::int64_t na = 2 * k + 1;
    L.at(area + 19) = (k % 2 == 0) ? -na : na;
    std::int64_t set_id = kCurveSetIdFirst + kCurveSetIdStep * k;
    L.at(dir + 4 * na + 6) = (k % 3 != 1) ? -set_id : set_id;
    std::int64_t set = L.place(1 + 9 * static_cast<std::int64_t>(nprop));
    p.int_areas[set_id] = set;

    CurveSetPlace place;
    place.stream = si;
    for (std::size_t q = 0; q < nprop; ++q) {
      std::int64_t j = static_cast<std::int64_t>(q) + 1;
      std::int64_t value_id = kCurveValueIdFirst + kCurveValueIdStep * k + j;
      L.at(set + 9 * (j - 1) + 8) = value_id;
      std::int64_t values = L.place(npcs);
      for (std::int64_t i = 0; i < npcs; ++i) {
        L.at(values + i) = bits(curve_value(s, q, static_cast<std::size_t>(i)));
      }
      p.real_areas[value_id] = values;
      place.value_bases.push_back(values);
    }
    p.curve_sets.push_back(std::move(place));
    ++k;
  }
}

void fill_parameters(std::vector<double>& area, std::size_t offset,
                     const std::vector<double>& given) {
  for (std::size_t i = 0; i < given.size() && i < 650; ++i) area[1 + offset + i] = given[i];
}

}  // namespace

Plex& plex() {
  static thread_local Plex p;
  return p;
}

double real_at(std::int64_t position) {
  const auto& s = plex().store;
  if (position < 0 || position >= static_cast<std::int64_t>(s.size())) return 0.0;
  return std::bit_cast<double>(s[static_cast<std::size_t>(position)]);
}

void build_plex(const CaseModel& m) {
  Plex& p = plex();
  p = Plex{};
  Layout L(p.store);
  p.zero_base = L.place(kZeroWords, 0);
  lay_root_chain(p, L, m);
  lay_component_kinds(p, L, m);
  lay_component_areas(p, L, m);
  lay_streams(p, L, m);
  p.layout_end = static_cast<std::int64_t>(p.store.size());

  p.global.assign(21, kFiller);
  p.global[5] = m.history_unit;
  p.ncomp.assign(6, kFiller);
  p.ncomp[1] = static_cast<std::int64_t>(m.components.size());

  p.liqdens.assign(1 + 1950, 0.0);
  fill_parameters(p.liqdens, 0, m.liqdens_sg);
  fill_parameters(p.liqdens, 650, m.liqdens_api);
  fill_parameters(p.liqdens, 1300, m.liqdens_vlstd);
  p.critprop.assign(1 + 650, 0.0);
  fill_parameters(p.critprop, 0, m.critprop_mw);
}

}  // namespace hostsim::detail

using hostsim::detail::plex;

namespace {

template <typename Words>
void hand_out(Words& area, int64_t** base, int64_t* count) {
  if (area.empty()) area.assign(1, 0);
  if (base != nullptr) *base = area.data();
  if (count != nullptr) *count = static_cast<int64_t>(area.size()) - 1;
}

void hand_out_reals(std::vector<double>& area, double** base, int64_t* count) {
  if (area.empty()) area.assign(1, 0.0);
  if (base != nullptr) *base = area.data();
  if (count != nullptr) *count = static_cast<int64_t>(area.size()) - 1;
}

// The base of the area with the identifier; an unknown identifier gets the
// base of words that all hold 0 (and a host message).
int64_t locate(const std::unordered_map<std::int64_t, std::int64_t>& areas, const int64_t* id,
               const char* service) {
  auto it = id == nullptr ? areas.end() : areas.find(*id);
  if (it != areas.end()) return it->second;
  hostsim::detail::host_message(std::string(service) + ": no area has the identifier " +
                                (id == nullptr ? std::string("(none)") : std::to_string(*id)) +
                                "; its words read as 0");
  return plex().zero_base;
}

}  // namespace

extern "C" {

void PLEX_STORE(int64_t** base, int64_t* count) {
  hand_out(plex().store, base, count);
}
void PLEX_GLOBAL(int64_t** base, int64_t* count) {
  hand_out(plex().global, base, count);
}
void PLEX_NCOMP(int64_t** base, int64_t* count) {
  hand_out(plex().ncomp, base, count);
}
void PLEX_OFFSETS1(int64_t** base, int64_t* count) {
  hand_out(plex().offsets1, base, count);
}
void PLEX_OFFSETS4(int64_t** base, int64_t* count) {
  hand_out(plex().offsets4, base, count);
}

int64_t PLEX_LOCATE_INT(const int64_t* area_id) {
  return locate(plex().int_areas, area_id, "PLEX_LOCATE_INT");
}
int64_t PLEX_LOCATE_REAL(const int64_t* area_id) {
  return locate(plex().real_areas, area_id, "PLEX_LOCATE_REAL");
}

void LIQDENS_PARAMS(double** base, int64_t* count) {
  hand_out_reals(plex().liqdens, base, count);
}
void CRITPROP_PARAMS(double** base, int64_t* count) {
  hand_out_reals(plex().critprop, base, count);
}

void PLEX_CS2INT(const int64_t* n, const char* text, int64_t text_len, int64_t* word_count,
                 int64_t* words) {
  std::string_view t = hostsim::detail::text_arg(text, text_len);
  int64_t chars = n == nullptr ? 0 : *n;
  if (chars < 0) chars = 0;
  if (chars > static_cast<int64_t>(t.size())) chars = static_cast<int64_t>(t.size());
  int64_t count = (chars + 3) / 4;
  for (int64_t w = 0; w < count && words != nullptr; ++w) {
    std::size_t from = static_cast<std::size_t>(4 * w);
    std::size_t len = static_cast<std::size_t>(chars - 4 * w < 4 ? chars - 4 * w : 4);
    words[w] = hostsim::detail::text_word(t.substr(from, len));
  }
  if (word_count != nullptr) *word_count = count;
}

}  // extern "C"
