// Reading the plex: named parameters, per-component gathers and the
// property list. Every value is read from the plex at the moment of the
// call; nothing is cached.
#include "host/plex_access.h"

#include <cstring>

#include "host/host.h"

namespace rtx {
namespace {

constexpr Int kCurveAreaId = 2;
constexpr Int kCurveTableWord = 112;  // word of area 2 naming the curve tables
constexpr Int kCurveBaseWord = 9;     // word of that area naming the property records
constexpr Int kKindAreaWord = 22;     // word of area 2 naming the component kind area
constexpr Int kKindRealWord = 2;
constexpr Int kKindOffsetWord = 197;
constexpr Int kPropertyRecordWords = 13;
constexpr Int kMwSlot = 306;
constexpr Int kSgSlot = 400;
constexpr Int kCidSlot = 2;

// Word n of the area whose base position is base.
Int area_int(Int base, Int n) {
  return host::word_int(base + n);
}

// Base position C of the property-curve table.
Int curve_table_base() {
  const Int a2 = host::locate_int(kCurveAreaId);
  const Int b = host::locate_int(area_int(a2, kCurveTableWord));
  return host::locate_int(area_int(b, kCurveBaseWord));
}

// Number of components whose kind value is exactly zero (-0.0 included).
Int pseudo_count() {
  const Int a2 = host::locate_int(kCurveAreaId);
  const Int d = host::locate_int(area_int(a2, kKindAreaWord));
  const Int e = host::locate_real(area_int(d, kKindRealWord));
  const Int w = area_int(d, kKindOffsetWord);
  const Int ncc = host::ncomp_word(1);
  Int zero = 0;
  for (Int i = 1; i <= ncc; ++i) {
    if (host::word_real(e + w + i - 1) == 0.0) ++zero;
  }
  return zero;
}

// The key: NAME left-trimmed and upper-cased in 80 characters.
FixedText<80> key_of(std::string_view name) {
  FixedText<80> trimmed, key;
  host::ltrim(trimmed, name);
  host::upper(key, trimmed);
  return key;
}

// The position j = IDX[k] when it names an entry of an array of size n.
bool in_array(Int j, std::size_t n) {
  return j >= 1 && static_cast<std::size_t>(j) <= n;
}

// DEST[j - 1] := word P + j of the slot's area for every j of IDX.
void gather_reals(Int slot, Int N, std::span<const Int> IDX, std::span<Real> DEST) {
  const Int p = host::offsets1(slot);
  for (Int k = 0; k < N && static_cast<std::size_t>(k) < IDX.size(); ++k) {
    const Int j = IDX[static_cast<std::size_t>(k)];
    if (in_array(j, DEST.size())) DEST[static_cast<std::size_t>(j - 1)] = host::word_real(p + j);
  }
}

// NAMES[k - 1] := the name of property record k - 3: its first two words
// as four-character fields, then blanks.
void put_record_name(FixedText<20>& name, Int c, Int k) {
  char first[8], second[8];
  const Int word = c + kPropertyRecordWords * (k - 4) + 1;
  host::word_bytes(word, first);
  host::word_bytes(word + 1, second);
  std::string text(first, 4);
  text.append(second, 4);
  name = text;
}

}  // namespace

Int RTX_PLEXPAR(std::string_view NAME) {
  const FixedText<80> key = key_of(NAME);
  const Int len = host::strlen(key);
  const Int c = curve_table_base();
  const std::string_view word = key.first(static_cast<std::size_t>(len));
  if (len == 2 && word == "NH") return host::global_word(5);
  if (len == 3 && word == "NCC") return host::ncomp_word(1);
  if (len == 4 && (word == "NPCS" || word == "NCLE")) {
    const Int zero = pseudo_count();
    return word == "NPCS" ? zero : host::ncomp_word(1) - zero;
  }
  if (len == 5 && word == "NPROP") return host::word_int(c);
  if (len == 6 && word == "LBPCRV") return c;
  return 0;
}

void RTX_GETMW(Int N, std::span<const Int> IDX, std::span<Real> DEST, Int& /*IERR*/) {
  gather_reals(kMwSlot, N, IDX, DEST);
}

void RTX_GETSG(Int N, std::span<const Int> IDX, std::span<Real> DEST, Int& /*IERR*/) {
  gather_reals(kSgSlot, N, IDX, DEST);
}

void RTX_GETCID(Int N, std::span<const Int> IDX, std::span<CompId> DEST, Int& /*IERR*/) {
  const Int q = host::offsets4(kCidSlot);
  for (Int k = 0; k < N && static_cast<std::size_t>(k) < IDX.size(); ++k) {
    const Int j = IDX[static_cast<std::size_t>(k)];
    if (!in_array(j, DEST.size())) continue;
    CompId& id = DEST[static_cast<std::size_t>(j - 1)];
    host::word_bytes(q + 2 * j - 1, id.bytes);
    host::word_bytes(q + 2 * j, id.bytes + 8);
  }
}

void RTX_PROPLIST(Int N, std::span<const Int> IDX, std::span<FixedText<20>> NAMES, Int& /*IERR*/) {
  for (Int k = 0; k < N && static_cast<std::size_t>(k) < IDX.size(); ++k) {
    const Int j = IDX[static_cast<std::size_t>(k)];
    if (in_array(j, NAMES.size())) NAMES[static_cast<std::size_t>(j - 1)] = "";
  }
  static constexpr const char* standard[3] = {"MOLW", "SPGR", "VPCT"};
  for (std::size_t s = 0; s < 3 && s < NAMES.size(); ++s)
    std::memcpy(NAMES[s].data(), standard[s], 4);
  const Int c = RTX_PLEXPAR("LBPCRV");
  for (Int k = 4; k <= N && in_array(k, NAMES.size()); ++k) {
    put_record_name(NAMES[static_cast<std::size_t>(k - 1)], c, k);
  }
}

}  // namespace rtx
