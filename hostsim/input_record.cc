#include "input_record.h"

#include <utility>

namespace hostsim {
namespace {
// The emulated host's state, one per process, as the rest of it.
InputRecord* kept = nullptr;
const InputRecord* answering = nullptr;
}  // namespace

void record_inputs(InputRecord* record) {
  kept = record;
}

void replay_inputs(const InputRecord* record) {
  answering = record;
}

bool InputRecord::consistent() const {
  return changed.empty() && unread.empty();
}

namespace detail {

InputRecord* recording() {
  return kept;
}

const InputRecord* replaying() {
  return answering;
}

namespace {
void note_change(InputRecord& record, const std::string& name) {
  for (const std::string& n : record.changed)
    if (n == name) return;
  record.changed.push_back(name);
}
}  // namespace

void record_opened(InputRecord& record, const std::string& name, int error,
                   std::shared_ptr<const std::string> bytes) {
  if (error == 0 && !bytes) {
    record.unread.push_back(name);
    return;
  }
  auto [it, added] = record.opened.try_emplace(name);
  InputRecord::File& f = it->second;
  if (!added) {
    const bool same = f.error == error && (f.bytes == bytes || (f.bytes && bytes && *f.bytes == *bytes));
    if (!same) note_change(record, name);
  }
  f.error = error;
  f.bytes = std::move(bytes);
}

void record_exists(InputRecord& record, const std::string& name, bool exists) {
  auto [it, added] = record.exists.try_emplace(name, exists);
  if (!added && it->second != exists) {
    note_change(record, name);
    it->second = exists;
  }
}

bool replayed_exists(const InputRecord& record, const std::string& name) {
  if (const auto it = record.exists.find(name); it != record.exists.end()) return it->second;
  const auto it = record.opened.find(name);
  return it != record.opened.end() && it->second.error == 0;
}

}  // namespace detail
}  // namespace hostsim
