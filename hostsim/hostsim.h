// Control of the emulated host: what a runner or a test does around the
// module's calls. The services the module calls are the C functions of
// src/host/host_api.h, which this library defines.
//
// Ownership: every thread has an emulated host of its own. All of the
// host's state (plex, heap, hierarchy, units, channels and their watches,
// messages, output failures, planted faults, the loaded model, the working
// folder, the input record) belongs to the thread that uses it, and every
// function here and every host service works on the calling thread's host.
// The module reaches the host through the services, so a call of the module
// in a thread, or of its readers, works on that thread's host; two threads
// never see each other's. The runner calls the module in one thread and
// so on one host, as a real simulator gives the module one (its summary,
// made meanwhile in a second thread, reads on that thread's). A thread's
// host is made on its first use and ends with the thread; what one thread
// sets up (a load_case, a working folder, planted faults) another does not
// see.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "case_model.h"

namespace hostsim {

// Builds the whole emulated host afresh from a model: plex (with every
// chain the module follows), heap, hierarchy, curve sets, parameter areas,
// unit table, run history. Log capture is reset to in-memory capture.
void load_case(const CaseModel& model);

// The folder in which the file services resolve relative names (the
// run's working folder); empty, the default, is the process's working
// folder. Kept across load_case.
void set_working_folder(std::string folder);
const std::string& current_working_folder();

// The size of the regular file that the host's services would open for
// reading as `name` (resolved in the working folder as an open resolves
// it); 0 when there is none. Nothing is recorded.
std::uint64_t file_bytes(std::string_view name);

// What the module read of its input files. While a record is kept
// (record_inputs), every open of a file for reading adds an entry: the
// name the module gave, the open's error, and the number and a digest of
// the bytes read from it (as the reader takes them from the file, 64 kB at
// a time), with every existence inquiry's answer by name. Two reads of the
// same files give equal entries; a file changed in what was read gives
// another digest. Nothing of a file's content is kept.
struct InputRecord {
  struct Read {
    std::string name;  // as the module gave it
    int error = 0;     // the open's error number; 0: opened
    std::uint64_t bytes = 0, digest = 0;
  };
  std::vector<Read> reads;             // in the order of the opens
  std::map<std::string, bool> exists;  // existence inquiries' answers, by name
  std::vector<std::string> changed;    // names whose inquiries were answered both ways
};
// Keeps a record (null: stops keeping it); the caller owns it.
void record_inputs(InputRecord* record);

// Adds to `record` what `later` recorded after it, as one record kept
// across both would hold it: later's reads after record's, and later's
// inquiries' answers as given after record's (a name answered both ways,
// in either or between the two, is changed). Reads made in several
// threads, each on its own host with its own record, are put together so
// in the order one thread would have made them.
void append_record(InputRecord& record, const InputRecord& later);

// The first name whose reads differ between two records (`again` read
// what `run` read when every read of a name in either equals every other:
// same error, bytes and digest; and every inquiry was answered alike);
// empty when there is none.
std::string first_difference(const InputRecord& run, const InputRecord& again);

// The host's state now (plex values, parameter areas, curves), with names as
// the model that load_case received gave them.
CaseModel save_case();

// The output channels the module writes to besides its own files.
enum class Channel { unit6, listing, history, stdout_, unit95 };

// By default every channel is captured in memory (captured() returns it).
// stream_logs_to(folder) instead streams each channel to its log file in
// that folder (unit6.log, listing.log, history.log, stdout.log,
// unit95.log), written under a temporary name; finish_logs() flushes and
// renames them into place. Streaming keeps memory flat on large runs. A
// log that cannot be created, written or renamed is an output failure
// (output_failures()); finish_logs() is false when any log failed, with the
// first such failure's text in *error.
void stream_logs_to(const std::string& folder);
bool finish_logs(std::string* error = nullptr);

// A watch hears every line written to its channel while the module writes
// it, wherever the channel goes (memory or log): hear(context, line); an
// empty watch removes it. A plain function and its context, so that the
// line the module writes (a DEBUG run writes some 700,000 to the listing)
// costs one direct test and one call. Watches outlast load_case.
struct LineWatch {
  void (*hear)(void* context, std::string_view line) = nullptr;
  void* context = nullptr;
  explicit operator bool() const { return hear != nullptr; }
};
void watch_channel(Channel ch, LineWatch watch);

// In-memory capture of a channel: lines end with LF; the history channel is
// the HISTORY_WRITE texts concatenated byte for byte.
const std::string& captured(Channel ch);
void clear_captured();

// Words of PLEX_STORE in use by the heap right now (blocks not freed), and
// the number of HOST_ALLOC and HOST_FREE calls since load_case.
std::int64_t heap_words_in_use();
std::int64_t alloc_calls();
std::int64_t free_calls();
// Words of the largest HOST_ALLOC request since load_case that could not be
// met because memory ran out (not a request out of range); 0 when none.
std::int64_t alloc_refused_for_memory();

// Units with a file connected right now: a file opened by HOST_OPEN and
// not yet closed by HOST_CLOSE.
std::int64_t connected_units();

// An output file that could not be written: its path, the step that failed
// ("open", "write", "close" or "rename") and the system's error number.
// Every file the module writes through a unit and every log is recorded,
// from load_case on; the module only sees the status of its call.
struct OutputFailure {
  std::string path;
  std::string step;
  int error = 0;
};
const std::vector<OutputFailure>& output_failures();
// "PATH: cannot STEP: the error's text".
std::string failure_text(const OutputFailure& f);

// Faults planted for tests of fault handling: a list of NAME:STEP:ERROR
// separated by commas, where NAME is a file's last path part (ASCII case
// ignored), STEP open, write, close, rename or read (an input file's reads
// after its first 64 kB), and ERROR an error number or one of ENOSPC, EIO,
// EACCES, EROFS, EDQUOT, ENOMEM. Every such step on such a file fails with
// that error. "heap:grow:ENOMEM" makes every HOST_ALLOC request that needs
// the store to grow fail as when memory runs out. False, with the reason, on a list that cannot be
// read (then nothing is planted).
bool plant_faults(std::string_view list, std::string& error);
// The faults planted in this thread's host, as a list plant_faults reads
// (errors as numbers); empty when none is. Another thread's host given it
// fails as this one does, but for "reader-heap:grow:ENOMEM", which is
// "heap:grow:ENOMEM" there and nothing here: a read that hands entries to
// other threads' hosts (the case reader) is tested with those alone
// failing.
std::string planted_fault_list();

// Messages the host itself raised (a refused HOST_FREE, a bad handle),
// one per line.
const std::string& host_messages();

}  // namespace hostsim
