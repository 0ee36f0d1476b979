// A case as the library sees it: the host's data (host.json), the
// configuration (assaycfg.ini, blendcfg.ini) and each active blend entry's
// crude, all read by the module's own readers.
//
// Units: flows in the configuration's flow units (FLOW UNITS, as given);
// volume percents 0..100 of the crude; SG relative to water at 60 °F; MW in
// kg/kmol; API in degrees; VLSTD the host's standard liquid molar volume
// (m3/kmol); property values in whatever unit the assay gives them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/result.h"
#include "common/assay_columns.h"
#include "common/basis.h"
#include "common/blend_index.h"
#include "common/crude_name.h"
#include "common/limits.h"
#include "common/read_observer.h"

namespace rtx::api {

using rtx::Basis;
using rtx::BlendIndex;
using rtx::by_basis;
inline constexpr int kMaxCrudeList = static_cast<int>(rtx::kMaxCruds);       // crude-list entries
inline constexpr int kMaxEntries = static_cast<int>(rtx::kMaxBlend);         // blend entries
inline constexpr int kMaxComponents = static_cast<int>(rtx::kMaxComps);      // host components
inline constexpr int kMaxProperties = static_cast<int>(rtx::kMaxProps) - 3;  // host properties

// ---- the host's data (host.json) ----------------------------------------

struct Component {
  std::string id;  // 1 to 8 printable ASCII characters
  bool pseudo = false;
  double sg = 0.0, mw = 0.0, api = 0.0, vlstd = 0.0;  // the host's values
  std::optional<double> nbp;  // normal boiling point, K (optional in host.json)
};

struct Stream {
  std::string name;
  bool has_curves = false;
  // curves[p][i]: property p (host order) at pseudocomponent i
  // (pseudocomponent order); only when has_curves.
  std::vector<std::vector<double>> curves;
};

struct Block {
  std::string name;
  std::vector<std::string> outlets;  // stream names; outlet 1 first
};

struct HostData {
  int history_unit = 7;
  std::vector<std::string> properties;  // petroleum property names, host order
  std::vector<Component> components;    // host order
  std::vector<Block> blocks;
  std::vector<Stream> streams;
  // Parameter areas by component number (index 0 is component 1).
  std::vector<double> liqdens_sg, liqdens_api, liqdens_vlstd, critprop_mw;
};

// Reads a host.json. Status invalid (with file and key) for a file that
// breaks its schema, not_found for one that cannot be opened.
Result<HostData> read_host(const std::filesystem::path& host_json);

// ---- the configuration and the crudes, as the readers read them ---------

// How the configuration blends one host property.
struct PropertyInfo {
  std::string name;  // host petroleum property, e.g. "SULFUR"
  Basis basis = Basis::mass;
  std::string index = "linear";  // blending index: index_text() of index_of_text(index)
};

// One active blend entry (flow above 0) and its crude as the assay reader
// stored it.
struct CrudeData {
  int entry = 0;         // blend entry number 1..50
  int list_entry = 0;    // the crude-list entry it resolved to, 1..200; 0: none
  std::string name;      // crude name from the crude list (blank when it has none)
  std::string file;      // assay file as configured
  double flow = 0.0;     // configured volume flow of the entry
  bool read_ok = false;  // its reader succeeded
  // Per host component, in host order (index 0 = first component); NaN
  // where the assay gives no value.
  std::vector<double> vpct, spgr, molw;
  std::vector<std::vector<double>> props;  // [property][component], NaN = none
  // Per host property (as props): whether the assay gives it a value for
  // any component. Filled by read_case, also when props is left out.
  std::vector<bool> gives;
};

// What a read took of the case's files: each open of a file for reading
// (the name the module gave it, the open's error number, the number and a
// 64-bit digest of the bytes read from it) and each existence inquiry's
// answer by name. Two reads of the same bytes give equal inputs; a run of
// the module keeps the same record (the runner's), so that a summary can
// show it was made from what the run read.
struct InputFile {
  std::string name;
  int error = 0;  // 0: opened
  std::uint64_t bytes = 0, digest = 0;
};
struct CaseInputs {
  std::vector<InputFile> reads;        // in the order of the opens
  std::map<std::string, bool> exists;  // by name
  std::vector<std::string> changed;    // names whose inquiries were answered both ways
};

struct CaseData {
  HostData host;                         // the host's data as read
  std::vector<std::string> comp_ids;     // host component ids, host order
  std::vector<bool> pseudo;              // true for pseudocomponents
  std::vector<double> host_sg, host_mw;  // the host's values before the run
  std::vector<PropertyInfo> props;       // host petroleum properties, host order
  std::vector<CrudeData> crudes;         // active entries, entry order
  std::vector<CrudeData> idle_crudes;    // entries of flow 0 asked for (EntryChoice), entry order
  double total_flow = 0.0;               // TOTAL FLOW of the configuration
  std::string flow_units;
  bool config_found = false;  // assaycfg.ini or blendcfg.ini exists
  bool config_ok = false;     // read without errors: a run would go on to the assays
  std::string assay_format;   // "PRJ" for the sectioned form
  std::string blend_block, blend_stream, comp_basis, report_format;
  CaseInputs inputs;  // what the read took of the files
};

// An observer that can hear the assay files of several entries at once.
// read_case reads the entries' assay files in several threads only when
// its observer is none or one of these; any other observer hears a read
// in the calling thread, one file after the other.
class ForkingObserver : public rtx::ReadObserver {
 public:
  // A fresh observer for one entry's assay file, made in the calling
  // thread once the configuration is read and before any assay is: it
  // hears that file's read alone, in whichever thread reads it. A fork may
  // be made again for an entry whose first read was not finished.
  virtual std::unique_ptr<rtx::ReadObserver> fork_entry() = 0;
  // Takes back what a fork heard, in the calling thread, every fork in
  // entry order (after all of them have heard their files): afterwards
  // this observer holds what it would hold had it heard the entries'
  // files itself, one after the other.
  virtual void join_entry(rtx::ReadObserver& fork) = 0;
  // Told, in the thread that read it, that a fork's file has been read:
  // the fork may give back what it needed only while it heard the file
  // (the forks of a large case are all held until they are joined).
  virtual void entry_read(rtx::ReadObserver& /*fork*/) {}
};

// The environment variable that sets the number of threads a read takes
// when EntryChoice::reader_threads does not: a number from 1 (one thread,
// the calling one).
inline constexpr const char* kReaderThreadsVariable = "RTX_READER_THREADS";

// Reads a case folder: CASE/host.json, then the module's configuration
// reader and, for each active entry, its assay reader, with every file
// name resolved against the folder (the process's working folder is never
// changed). `observer` (may be null) hears every finding of the readers,
// during the call only. Nothing is written. A case whose configuration or
// assays do not read cleanly is still a value (config_ok, read_ok); a
// failure is a host.json that cannot be read or a case too large.
// Safe to call from several threads at once: a read works on the calling
// thread's own emulated host (hostsim.h), so reads in different threads
// run at the same time. It replaces what that thread's host held.
// The configuration is read in the calling thread; the entries' assay
// files in up to min(entries, hardware threads, 8, one for each 6 MB of
// the files) threads (see EntryChoice::reader_threads), the calling one
// among them, each other one with an emulated host of its own
// loaded with the same case, the calling thread's working folder and its
// planted faults, and a store of its own. The result (every value, the
// inputs record, what the observer hears and in which order) is what one
// thread gives; a thread or a store that cannot be had leaves its entries
// to the calling thread.
Result<CaseData> read_case(const std::filesystem::path& case_dir,
                           rtx::ReadObserver* observer = nullptr);

// Entries a read takes besides the active ones: those of `idle_entries`
// (entry numbers 1..50) whose flow is exactly 0, read into
// CaseData::idle_crudes without telling the observer (a run never reads
// them): the crudes an optimiser may give flow.
// `record_inputs` false leaves CaseData::inputs empty: the record digests
// every byte read, which a caller that never compares it with a run's
// (assay-host check alone) need not pay for. `property_values` false
// leaves each crude's props empty (its vpct, spgr, molw and gives are
// filled): a caller that only asks which properties an assay gives need
// not copy every value of the store. `reader_threads` is the number of
// threads that read the assay files (at most 8 and one a file, whatever
// their size); 1 reads them in the calling thread alone; 0 takes
// RTX_READER_THREADS or, without it, one thread for each 6 MB of the
// files, at most the machine's hardware threads.
struct EntryChoice {
  std::vector<int> idle_entries;
  bool record_inputs = true;
  bool property_values = true;
  int reader_threads = 0;
};
Result<CaseData> read_case(const std::filesystem::path& case_dir, const EntryChoice& choice,
                           rtx::ReadObserver* observer = nullptr);

// As read_case(case_dir, choice, observer) with CASE/host.json already
// read into `host` (read_host), so that a caller that needs the host's
// data first does not have it read twice.
Result<CaseData> read_case(const std::filesystem::path& case_dir, const HostData& host,
                           const EntryChoice& choice, rtx::ReadObserver* observer = nullptr);

// As above with the host's data given instead of CASE/host.json; `folder`
// holds the configuration files and the assays.
Result<CaseData> read_case(const HostData& host, const std::filesystem::path& folder,
                           rtx::ReadObserver* observer = nullptr);

// The flows of the data's crudes, in crude order.
std::vector<double> configured_flows(const CaseData& data);

}  // namespace rtx::api
