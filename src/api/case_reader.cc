// Reading a case's crudes through the module's own readers, against the
// calling thread's emulated host: the host's data is loaded into it, its file services
// resolve the configuration's names in the case folder, and what the
// readers stored is taken out of the property store.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "api/blend.h"
#include "api/case_data.h"
#include "api/host_bridge.h"
#include "assay/property_store.h"
#include "driver/run_steps.h"
#include "driver/run_storage.h"
#include "host/host.h"
#include "host/plex_access.h"
#include "host_json.h"
#include "hostsim.h"

namespace rtx::api {
namespace {

namespace fs = std::filesystem;
using rtx::Int;
using rtx::Real;
using rtx::driver::RunStorage;

// The emulated host's working folder for as long as this lives.
class HostFolder {
 public:
  explicit HostFolder(const fs::path& dir) : old_(hostsim::current_working_folder()) {
    hostsim::set_working_folder(dir.empty() ? std::string(".") : dir.string());
  }
  ~HostFolder() { hostsim::set_working_folder(old_); }
  HostFolder(const HostFolder&) = delete;
  HostFolder& operator=(const HostFolder&) = delete;

 private:
  std::string old_;
};

// The emulated host keeping a record of what is read for as long as this
// lives.
class HostRecord {
 public:
  HostRecord() { hostsim::record_inputs(&record_); }
  ~HostRecord() { hostsim::record_inputs(nullptr); }
  HostRecord(const HostRecord&) = delete;
  HostRecord& operator=(const HostRecord&) = delete;
  CaseInputs inputs() const { return case_inputs_of(record_); }
  hostsim::InputRecord* record() { return &record_; }

 private:
  hostsim::InputRecord record_;
};

std::string trimmed(std::string_view text) {
  return std::string(rtx::trim_right(rtx::trim_left(text)));
}

// A host property's basis as the store's registry holds it: volume, mass
// or mole (mass for a code the rules never give).
Basis basis_of_slot(const RunStorage& rs, Int slot) {
  const Basis b = rs.store.registry.basis(rtx::store::Prop(slot));
  return b == Basis::volume || b == Basis::mole ? b : Basis::mass;
}

Int property_slot(const RunStorage& rs, std::string_view name) {
  const std::optional<rtx::store::Prop> p = rs.store.registry.find(name);
  return p ? p->n : 0;
}

// The values of one property of a crude slot, NaN where the store holds
// none (a property never stored, or the missing-value mark).
// The row is read under a pin, so no value asks the host where its store is.
std::vector<double> stored_row(RunStorage& rs, Int slot, Int prop) {
  std::vector<double> row(static_cast<std::size_t>(rs.component_count), NAN);
  if (prop == 0) return row;
  const rtx::store::Pin pin(rs.store.values);
  const rtx::store::Values v = pin.row(rtx::store::Slot(slot), rtx::store::Prop(prop)).values();
  if (!v) return row;
  for (Int i = 1; i <= rs.component_count; ++i) {
    const Real x = v[rs.component_ids[i - 1] - 1];
    if (x != rtx::kMissingValue) row[i - 1] = x;
  }
  return row;
}

// Whether the store holds a value of property `prop` of a crude slot for
// any of the run's components.
bool any_stored(RunStorage& rs, Int slot, Int prop) {
  if (prop == 0) return false;
  const rtx::store::Pin pin(rs.store.values);
  const rtx::store::Values v = pin.row(rtx::store::Slot(slot), rtx::store::Prop(prop)).values();
  if (!v) return false;
  for (Int i = 1; i <= rs.component_count; ++i)
    if (const Real x = v[rs.component_ids[i - 1] - 1]; x != rtx::kMissingValue && !std::isnan(x))
      return true;
  return false;
}

// The basis and index the configuration's blending rules give each
// property (property j of the run is props[j - 4]).
void take_rules(const RunStorage& rs, CaseData& data) {
  for (std::size_t p = 0; p < data.props.size(); ++p) {
    const rtx::PropertyRule& rule = rs.blend_rules.of[p + 3];
    if (rule.basis) data.props[p].basis = *rule.basis;
    data.props[p].index = index_text(rule.index_or_linear());
  }
}

void take_settings(const RunStorage& rs, CaseData& data) {
  data.total_flow = rs.blend_flow;
  data.flow_units = trimmed(rs.flow_units.view());
  data.assay_format = trimmed(rs.assay_format.view());
  data.blend_block = trimmed(rs.blend_block.view());
  data.blend_stream = trimmed(rs.blend_stream.view());
  data.comp_basis = trimmed(rs.composition_basis.view());
  data.report_format = trimmed(rs.report_format.view());
}

// The property slots a read takes of each crude: the standard ones and,
// in host order, the host's.
struct EntrySlots {
  Int vpct = 0, spgr = 0, molw = 0;
  std::vector<Int> props;
};

EntrySlots entry_slots(const RunStorage& rs, const CaseData& data) {
  const rtx::store::Registry& registry = rs.store.registry;
  EntrySlots s;
  s.vpct = rtx::store::standard_property(registry, "VPCT").n;
  s.spgr = rtx::store::standard_property(registry, "SPGR").n;
  s.molw = rtx::store::standard_property(registry, "MOLW").n;
  for (std::size_t p = 0; p < data.props.size(); ++p)
    s.props.push_back(property_slot(rs, data.props[p].name));
  return s;
}

// Whether blend entry k is read: an active entry, or an entry of flow 0
// that was asked for (idle: read without telling the observer, as a run
// never reads it).
bool entry_read(const RunStorage& rs, Int k, const EntryChoice& choice, bool& idle) {
  idle = rs.crude_flow[k - 1] == 0.0 &&
         std::find(choice.idle_entries.begin(), choice.idle_entries.end(), static_cast<int>(k)) !=
             choice.idle_entries.end();
  return rs.crude_flow[k - 1] > 0.0 || idle;
}

// Reads blend entry k's assay into its crude slot of the store and takes
// its rows out.
CrudeData read_entry(RunStorage& rs, Int k, bool idle, const EntrySlots& slots,
                     const EntryChoice& choice, ReadObserver* observer) {
  CrudeData crude;
  crude.entry = static_cast<int>(k);
  const Int index = rs.crude_index[k - 1];
  crude.list_entry = index >= 1 && index <= rtx::kMaxCruds ? static_cast<int>(index) : 0;
  crude.name = trimmed(rtx::driver::crude_name_of(rs, k).view());
  crude.file = trimmed(rtx::driver::crude_file_of(rs, k).view());
  crude.flow = rs.crude_flow[k - 1];
  crude.read_ok =
      rtx::driver::read_assay(rs, k, idle ? nullptr : observer) == rtx::AssayStatus::read;
  crude.vpct = stored_row(rs, k, slots.vpct);
  crude.spgr = stored_row(rs, k, slots.spgr);
  crude.molw = stored_row(rs, k, slots.molw);
  for (Int slot : slots.props) {
    if (choice.property_values) {
      crude.props.push_back(stored_row(rs, k, slot));
      const std::vector<double>& row = crude.props.back();
      crude.gives.push_back(
          std::any_of(row.begin(), row.end(), [](double x) { return !std::isnan(x); }));
    } else {
      crude.gives.push_back(any_stored(rs, k, slot));
    }
  }
  return crude;
}

// ---- the entries read in several threads ----
//
// Each reading thread has an emulated host of its own, loaded with the
// case, and a run storage holding what the configuration gave, with a
// store of its own; the calling thread is one of them. Entries are taken
// one at a time as a thread comes free; each one's crude, its record of
// the files and its fork of the observer are kept apart and put together
// in entry order afterwards, so that the read gives what one thread gives.
// A crude slot is written only by its own entry's read, so a store that
// read other entries, or none, gives the same rows; and what the table
// reader leaves for its next file (AssayReaderState) names only the
// property of a debug line that the read throws away.

// At most this many threads read a case's assay files: each holds a host
// and a store of its own (the store's value block is some 26.5 MB).
constexpr int kMaxReaderThreads = 8;

// Unless the count is forced, a read takes one thread for each
// kThreadBytes of its assay files: a reading thread's host and store take
// about as long to make as the readers take over that many bytes (some
// 2 MB a millisecond), which a case of small files would only lose.
constexpr std::uint64_t kThreadBytes = 6'000'000;

struct ThreadCount {
  int threads = 1;
  bool forced = false;  // by EntryChoice or RTX_READER_THREADS
};

// The threads a read of `files` assay files takes at most: EntryChoice's
// count, else RTX_READER_THREADS, else the machine's; at most one a file
// and kMaxReaderThreads.
ThreadCount reader_threads(const EntryChoice& choice, std::size_t files) {
  ThreadCount count;
  int want = choice.reader_threads;
  if (want <= 0) {
    if (const char* forced = std::getenv(kReaderThreadsVariable)) {
      char* end = nullptr;
      const long n = std::strtol(forced, &end, 10);
      if (end != forced && *end == '\0' && n > 0) want = static_cast<int>(std::min(n, 1000L));
    }
  }
  count.forced = want > 0;
  if (want <= 0) want = static_cast<int>(std::thread::hardware_concurrency());
  want = std::min({want, kMaxReaderThreads, static_cast<int>(files)});
  count.threads = std::max(want, 1);
  return count;
}

// What a reading thread's host is made of: the case, the working folder
// and the faults planted in the calling thread's host.
struct ReaderHost {
  const hostsim::CaseModel& model;
  std::string folder;
  std::string faults;
};

// A run storage holding what the configuration gave a read of the
// entries; its store holds no block.
std::unique_ptr<RunStorage> configured_copy(const RunStorage& rs) {
  auto c = std::make_unique<RunStorage>();
  c->component_count = rs.component_count;
  c->property_count = rs.property_count;
  c->component_ids = rs.component_ids;
  c->component_names = rs.component_names;
  c->property_ids = rs.property_ids;
  c->property_names = rs.property_names;
  c->crude_names = rs.crude_names;
  c->crude_files = rs.crude_files;
  c->flow_variables = rs.flow_variables;
  c->crude_index = rs.crude_index;
  c->crude_flow = rs.crude_flow;
  c->assay_format = rs.assay_format;
  c->blend_block = rs.blend_block;
  c->blend_stream = rs.blend_stream;
  c->composition_basis = rs.composition_basis;
  c->blend_flow = rs.blend_flow;
  c->flow_units = rs.flow_units;
  c->run_title = rs.run_title;
  c->report_format = rs.report_format;
  c->blend_rules = rs.blend_rules;
  c->debug = rs.debug;
  c->full_report = rs.full_report;
  c->config_unit = rs.config_unit;
  c->history_unit = rs.history_unit;
  c->config_file = rs.config_file;
  c->blend_file = rs.blend_file;
  c->store.registry = rs.store.registry;
  c->name_lists = rs.name_lists;
  c->readers = rs.readers;
  return c;
}

// One entry's read, apart from the others'.
struct EntryRead {
  Int k = 0;
  bool idle = false;
  std::unique_ptr<ReadObserver> heard;  // the observer's fork; null: none
  CrudeData crude;
  hostsim::InputRecord record;
  bool done = false;
};

class EntriesInThreads {
 public:
  EntriesInThreads(RunStorage& rs, const EntrySlots& slots, const EntryChoice& choice,
                   ForkingObserver* observer, hostsim::InputRecord* record, const ReaderHost& host,
                   std::vector<EntryRead>& entries)
      : rs_(rs),
        slots_(slots),
        choice_(choice),
        observer_(observer),
        record_(record),
        host_(host),
        entries_(entries) {}

  // Reads every entry in `threads` threads, the calling one among them. A
  // thread that cannot start, or whose host cannot give it a store or
  // fails it while it reads, leaves its entries to the calling thread.
  void run(int threads) {
    for (EntryRead& e : entries_)
      if (observer_ != nullptr && !e.idle) e.heard = observer_->fork_entry();
    // Copied while no other thread reads: a read changes the storage it
    // reads with (the readers' state, the registry's index).
    std::vector<std::unique_ptr<RunStorage>> copies;
    for (int t = 1; t < threads; ++t) copies.push_back(configured_copy(rs_));
    std::vector<std::thread> helpers;
    for (std::unique_ptr<RunStorage>& copy : copies) {
      try {
        helpers.emplace_back([this, &copy] { help(*copy); });
      } catch (...) {  // no thread to be had (std::system_error, std::bad_alloc)
        break;
      }
    }
    try {
      take_entries(rs_, record_);
    } catch (...) {
      next_ = entries_.size();  // the helpers take no further entry
      for (std::thread& h : helpers) h.join();
      throw;
    }
    for (std::thread& h : helpers) h.join();
    for (EntryRead& e : entries_) {
      if (e.done) continue;
      if (observer_ != nullptr && !e.idle) e.heard = observer_->fork_entry();
      e.record = {};
      read_one(rs_, e, record_);
    }
  }

 private:
  // Reads entries as long as any is left.
  void take_entries(RunStorage& rs, hostsim::InputRecord* restore) {
    for (std::size_t i = next_++; i < entries_.size(); i = next_++) {
      EntryRead& e = entries_[i];
      // A helper's store is filled a slot at a time, as its entries come.
      if (&rs != &rs_) rs.store.values.fill_slot(rtx::store::Slot(e.k));
      read_one(rs, e, restore);
      // A heap that could not meet a request gave the readers a store
      // holding nothing: the calling thread reads the entry again.
      if (&rs != &rs_ && hostsim::alloc_refused_for_memory() > 0) return;
      e.done = true;
    }
  }

  void read_one(RunStorage& rs, EntryRead& e, hostsim::InputRecord* restore) {
    if (record_ != nullptr) hostsim::record_inputs(&e.record);
    e.crude = read_entry(rs, e.k, e.idle, slots_, choice_, e.heard.get());
    if (e.heard) observer_->entry_read(*e.heard);
    if (record_ != nullptr) hostsim::record_inputs(restore);
  }

  // A reading thread besides the calling one.
  // Its store's block is given back to its own host before it ends.
  void help(RunStorage& rs) {
    try {
      hostsim::set_working_folder(host_.folder);
      std::string error;
      if (!hostsim::plant_faults(host_.faults, error)) return;
      hostsim::load_case(host_.model);
      if (rs.store.values.create(rtx::store::ValueStore::Fill::by_slot)) take_entries(rs, nullptr);
    } catch (...) {  // out of memory: what it did not finish is read again
    }
    rs.store.values.release();
  }

  RunStorage& rs_;
  const EntrySlots& slots_;
  const EntryChoice& choice_;
  ForkingObserver* observer_;
  hostsim::InputRecord* record_;
  const ReaderHost& host_;
  std::vector<EntryRead>& entries_;
  std::atomic<std::size_t> next_{0};
};

// Reads the entries into data: in the calling thread one after the other,
// or in several threads, which give the same (see above). `record` is the
// calling thread's record of the files (null: none is kept).
void read_entries(RunStorage& rs, CaseData& data, const EntryChoice& choice, ReadObserver* observer,
                  hostsim::InputRecord* record, const ReaderHost& host) {
  const bool created = rs.store.values.create();
  const EntrySlots slots = entry_slots(rs, data);
  std::vector<EntryRead> entries;
  for (Int k = 1; k <= rtx::kMaxBlend; ++k) {
    bool idle = false;
    if (!entry_read(rs, k, choice, idle)) continue;
    EntryRead& e = entries.emplace_back();
    e.k = k;
    e.idle = idle;
  }
  ForkingObserver* forking = dynamic_cast<ForkingObserver*>(observer);
  ThreadCount threads = reader_threads(choice, entries.size());
  if (!threads.forced && threads.threads > 1) {
    std::uint64_t bytes = 0;
    for (const EntryRead& e : entries)
      bytes += hostsim::file_bytes(rtx::driver::crude_file_of(rs, e.k).view());
    threads.threads = static_cast<int>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(threads.threads), 1 + bytes / kThreadBytes));
  }
  if (threads.threads > 1 && created && (observer == nullptr || forking != nullptr)) {
    EntriesInThreads(rs, slots, choice, forking, record, host, entries).run(threads.threads);
    for (EntryRead& e : entries) {
      if (record != nullptr) hostsim::append_record(*record, e.record);
      if (e.heard) forking->join_entry(*e.heard);
      (e.idle ? data.idle_crudes : data.crudes).push_back(std::move(e.crude));
    }
  } else {
    for (const EntryRead& e : entries)
      (e.idle ? data.idle_crudes : data.crudes)
          .push_back(read_entry(rs, e.k, e.idle, slots, choice, observer));
  }
  rs.store.values.release();
}

hostsim::CaseModel case_model_of(const HostData& h) {
  hostsim::CaseModel m;
  m.history_unit = h.history_unit;
  m.properties = h.properties;
  for (const Component& c : h.components)
    m.components.push_back({c.id, c.pseudo, c.sg, c.mw, c.api, c.vlstd, c.nbp});
  for (const Block& b : h.blocks) m.blocks.push_back({b.name, b.outlets});
  for (const Stream& s : h.streams) m.streams.push_back({s.name, s.has_curves, s.curves});
  m.liqdens_sg = h.liqdens_sg;
  m.liqdens_api = h.liqdens_api;
  m.liqdens_vlstd = h.liqdens_vlstd;
  m.critprop_mw = h.critprop_mw;
  return m;
}

// The readers on the case now loaded in the emulated host; `where` names
// the host's data in messages.
Result<CaseData> read_loaded_case(const HostData& host, const std::string& where,
                                  const EntryChoice& choice, ReadObserver* observer,
                                  hostsim::InputRecord* record, const ReaderHost& reader_host) {
  auto rs = std::make_unique<RunStorage>();
  rs->component_count = rtx::RTX_PLEXPAR("NCC");
  rs->history_unit = rtx::RTX_PLEXPAR("NH");
  rs->property_count = rtx::RTX_PLEXPAR("NPROP") + 3;
  if (!rtx::driver::counts_fit(*rs)) {
    return Result<CaseData>::failure(
        Status::too_large,
        where + ": " + std::to_string(host.components.size()) + " components and " +
            std::to_string(host.properties.size()) + " properties; the module takes at most " +
            std::to_string(rtx::kMaxComps) + " and " + std::to_string(rtx::kMaxProps - 3));
  }
  rtx::driver::read_component_list(*rs);
  rtx::driver::read_property_list(*rs);
  rtx::driver::register_properties(*rs);

  CaseData data;
  data.host = host;
  for (const Component& c : host.components) {
    data.comp_ids.push_back(c.id);
    data.pseudo.push_back(c.pseudo);
    data.host_sg.push_back(c.sg);
    data.host_mw.push_back(c.mw);
  }
  for (Int j = 4; j <= rs->property_count; ++j) {
    PropertyInfo info_j;
    info_j.name = host.properties[static_cast<std::size_t>(j - 4)];
    info_j.basis = basis_of_slot(*rs, j);
    data.props.push_back(info_j);
  }

  rs->config_unit = rtx::host::lun_get();
  data.config_found = rtx::driver::a_config_file_exists(*rs);
  rtx::ConfigStatus config;
  if (data.config_found) {
    config = rtx::driver::read_configuration(*rs, observer);
    rtx::driver::set_report_switches(*rs);
  }
  rtx::host::lun_free(rs->config_unit);
  if (data.config_found) {
    data.config_ok = !config.ends_run();
    take_settings(*rs, data);
    take_rules(*rs, data);
    read_entries(*rs, data, choice, observer, record, reader_host);
  }
  return Result<CaseData>::success(std::move(data));
}

Result<CaseData> read_case_with(const HostData& host, const hostsim::CaseModel& model,
                                const fs::path& folder, const std::string& where,
                                const EntryChoice& choice, ReadObserver* observer) {
  const HostFolder in_folder(folder);
  hostsim::load_case(model);
  std::optional<HostRecord> record;
  if (choice.record_inputs) record.emplace();
  const ReaderHost reader_host{model, hostsim::current_working_folder(),
                               hostsim::planted_fault_list()};
  Result<CaseData> r = read_loaded_case(host, where, choice, observer,
                                        record ? record->record() : nullptr, reader_host);
  if (r && record) r.value().inputs = record->inputs();
  hostsim::clear_captured();
  // The readers see a heap request that memory could not meet only as a
  // store that holds nothing: what they read is not the case.
  if (const std::int64_t words = hostsim::alloc_refused_for_memory(); words > 0)
    return Result<CaseData>::failure(
        Status::out_of_memory, where +
                                   ": out of memory: the host's heap could not give the readers " +
                                   std::to_string(words) + " words");
  return r;
}

// What a host.json that could not be loaded is: out of memory, there but
// refused, or not there.
Status load_failure(const fs::path& host_json, const std::string& error) {
  std::error_code ec;
  if (error.ends_with(hostsim::kHostJsonOutOfMemory)) return Status::out_of_memory;
  return fs::exists(host_json, ec) ? Status::invalid : Status::not_found;
}

}  // namespace

HostData host_data_of(const hostsim::CaseModel& m) {
  HostData h;
  h.history_unit = static_cast<int>(m.history_unit);
  h.properties = m.properties;
  for (const hostsim::Component& c : m.components)
    h.components.push_back({c.id, c.pseudo, c.sg, c.mw, c.api, c.vlstd, c.nbp});
  for (const hostsim::Block& b : m.blocks) h.blocks.push_back({b.name, b.outlets});
  for (const hostsim::Stream& s : m.streams) h.streams.push_back({s.name, s.has_curves, s.curves});
  h.liqdens_sg = m.liqdens_sg;
  h.liqdens_api = m.liqdens_api;
  h.liqdens_vlstd = m.liqdens_vlstd;
  h.critprop_mw = m.critprop_mw;
  return h;
}

CaseInputs case_inputs_of(const hostsim::InputRecord& record) {
  CaseInputs in;
  for (const hostsim::InputRecord::Read& r : record.reads)
    in.reads.push_back({r.name, r.error, r.bytes, r.digest});
  in.exists = record.exists;
  in.changed = record.changed;
  return in;
}

hostsim::InputRecord input_record_of(const CaseInputs& inputs) {
  hostsim::InputRecord record;
  for (const InputFile& f : inputs.reads)
    record.reads.push_back({f.name, f.error, f.bytes, f.digest});
  record.exists = inputs.exists;
  record.changed = inputs.changed;
  return record;
}

Result<HostData> read_host(const fs::path& host_json) {
  hostsim::CaseModel model;
  std::string error;
  if (!hostsim::load_host_json(host_json.string(), model, error)) {
    return Result<HostData>::failure(load_failure(host_json, error), error);
  }
  return Result<HostData>::success(host_data_of(model));
}

Result<CaseData> read_case(const fs::path& case_dir, ReadObserver* observer) {
  return read_case(case_dir, EntryChoice{}, observer);
}

Result<CaseData> read_case(const fs::path& case_dir, const EntryChoice& choice,
                           ReadObserver* observer) {
  const fs::path host_json = case_dir / "host.json";
  hostsim::CaseModel model;
  std::string error;
  if (!hostsim::load_host_json(host_json.string(), model, error)) {
    return Result<CaseData>::failure(load_failure(host_json, error), error);
  }
  return read_case_with(host_data_of(model), model, case_dir, host_json.string(), choice, observer);
}

Result<CaseData> read_case(const fs::path& case_dir, const HostData& host,
                           const EntryChoice& choice, ReadObserver* observer) {
  return read_case_with(host, case_model_of(host), case_dir, (case_dir / "host.json").string(),
                        choice, observer);
}

Result<CaseData> read_case(const HostData& host, const fs::path& folder, ReadObserver* observer) {
  return read_case_with(host, case_model_of(host), folder, "the host's data", EntryChoice{},
                        observer);
}

std::vector<double> configured_flows(const CaseData& data) {
  std::vector<double> flows;
  for (const CrudeData& c : data.crudes) flows.push_back(c.flow);
  return flows;
}

}  // namespace rtx::api
