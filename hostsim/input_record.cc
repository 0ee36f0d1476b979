#include "input_record.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace hostsim {
namespace {
// The emulated host's state, per thread, as the rest of it.
constinit thread_local InputRecord* kept = nullptr;

bool same_read(const InputRecord::Read& a, const InputRecord::Read& b) {
  return a.error == b.error && a.bytes == b.bytes && a.digest == b.digest;
}

// The first read of `r` whose name has a different read in `in` (or none).
const InputRecord::Read* unmatched(const InputRecord& r, const InputRecord& in) {
  for (const InputRecord::Read& a : r.reads) {
    bool found = false;
    for (const InputRecord::Read& b : in.reads) {
      if (b.name != a.name) continue;
      if (!same_read(a, b)) return &a;
      found = true;
    }
    if (!found) return &a;
  }
  return nullptr;
}
}  // namespace

void record_inputs(InputRecord* record) {
  kept = record;
}

std::string first_difference(const InputRecord& run, const InputRecord& again) {
  if (!run.changed.empty()) return run.changed.front();
  if (!again.changed.empty()) return again.changed.front();
  // Every read within one record must agree too: compare each with itself.
  for (const InputRecord* r : {&run, &again})
    if (const InputRecord::Read* a = unmatched(*r, *r)) return a->name;
  if (const InputRecord::Read* a = unmatched(again, run)) return a->name;
  if (const InputRecord::Read* a = unmatched(run, again)) return a->name;
  for (const auto& [name, exists] : again.exists) {
    const auto it = run.exists.find(name);
    if (it == run.exists.end() || it->second != exists) return name;
  }
  for (const auto& [name, exists] : run.exists)
    if (again.exists.count(name) == 0) return name;
  return {};
}

void append_record(InputRecord& record, const InputRecord& later) {
  record.reads.insert(record.reads.end(), later.reads.begin(), later.reads.end());
  auto note_changed = [&record](const std::string& name) {
    if (std::find(record.changed.begin(), record.changed.end(), name) == record.changed.end())
      record.changed.push_back(name);
  };
  for (const std::string& name : later.changed) note_changed(name);
  for (const auto& [name, exists] : later.exists) {
    auto [it, added] = record.exists.try_emplace(name, exists);
    if (!added && it->second != exists) {
      note_changed(name);
      it->second = exists;
    }
  }
}

namespace detail {

InputRecord* recording() {
  return kept;
}

std::size_t record_open(InputRecord& record, const std::string& name, int error) {
  record.reads.push_back({name, error, 0, 0});
  return record.reads.size() - 1;
}

void record_exists(InputRecord& record, const std::string& name, bool exists) {
  auto [it, added] = record.exists.try_emplace(name, exists);
  if (!added && it->second != exists) {
    bool noted = false;
    for (const std::string& n : record.changed) noted = noted || n == name;
    if (!noted) record.changed.push_back(name);
    it->second = exists;
  }
}

// Four lanes of eight bytes at a time, each lane's step (h ^ word) * K a
// bijection of h: a change in any one word always changes the digest.
std::uint64_t add_to_digest(std::uint64_t digest, std::string_view bytes) {
  constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ULL;
  std::uint64_t lane[4] = {digest, digest ^ 1, digest ^ 2, digest ^ 3};
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  for (; n >= 32; p += 32, n -= 32) {
    for (int j = 0; j < 4; ++j) {
      std::uint64_t w;
      std::memcpy(&w, p + 8 * j, 8);
      lane[j] = (lane[j] ^ w) * kOdd;
    }
  }
  for (int j = 0; n > 0; j = (j + 1) % 4) {
    std::uint64_t w = 0;
    const std::size_t k = n < 8 ? n : 8;
    std::memcpy(&w, p, k);
    lane[j] = (lane[j] ^ w ^ (k << 56)) * kOdd;
    p += k;
    n -= k;
  }
  std::uint64_t h = lane[0];
  for (int j = 1; j < 4; ++j) h = (std::rotl(h, 23) ^ lane[j]) * kOdd;
  return h ^ (h >> 29);
}

}  // namespace detail
}  // namespace hostsim
