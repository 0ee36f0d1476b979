#include "units.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "channels.h"
#include "file_writer.h"
#include "host/host_api.h"
#include "input_record.h"
#include "messages.h"
#include "output_faults.h"
#include "path_lookup.h"
#include "text_util.h"

namespace hostsim::detail {
namespace {

constexpr std::int64_t kFirstFreeUnit = 50;
constexpr std::int64_t kMessageUnit = 6;
constexpr std::int64_t kUnit95 = 95;

// Once in the table, an entry has exactly one of the two set, since HOST_OPEN stores it only after
// a successful open; which one it is tells the direction.
struct Connection {
  std::unique_ptr<LineReader> reader;  // a file opened for reading
  std::unique_ptr<FileWriter> writer;  // a file opened for writing
};

// Unit NH, asked for every line written.
constinit thread_local std::int64_t listing_unit = 7;

// The two records are independent: a unit may be handed out with no file, and a file may be opened
// on a number HOST_LUN never gave.
struct UnitTable {
  std::set<std::int64_t> handed_out;
  std::map<std::int64_t, Connection> open;
};

// The unit read last and its reader, so that reading a file line by line
// does not search the table for every line. Forgotten whenever the table's
// connections change. Trivially destroyed and of the initial-exec model,
// so that the per-line path reaches it with no guard and no call (it is a
// few words of the static thread-local block, also where the host is linked
// into a loaded library).
struct ReadCache {
  bool valid = false;
  std::int64_t unit = 0;
  LineReader* reader = nullptr;  // null: the unit has no file to read (or not valid)
  void forget() {
    valid = false;
    reader = nullptr;
  }
};
[[gnu::tls_model("initial-exec")]] constinit thread_local ReadCache read_cache;

UnitTable& units() {
  static thread_local UnitTable t;
  return t;
}

// The order matters when listing_unit equals a fixed number: with a history unit of 6, lines for
// unit 6 still go to Channel::unit6.
std::optional<Channel> channel_of(std::int64_t unit) {
  if (unit == kMessageUnit) return Channel::unit6;
  if (unit == HOST_STDOUT_UNIT) return Channel::stdout_;
  if (unit == kUnit95) return Channel::unit95;
  if (unit == listing_unit) return Channel::listing;
  return std::nullopt;
}

// A number whose file is still open counts as taken even after HOST_LUN has released it, so its
// next owner cannot inherit the old connection.
bool unit_in_use(std::int64_t unit) {
  const UnitTable& t = units();
  return unit == kMessageUnit || unit == kUnit95 || unit == listing_unit ||
         t.handed_out.count(unit) != 0 || t.open.count(unit) != 0;
}

// The words of an option text: upper-cased, blanks removed, split at commas.
std::set<std::string> option_words(std::string_view options) {
  // Blanks go inside words too, and empty items vanish: "status = old,,ReadOnly" gives STATUS=OLD
  // and READONLY.
  std::set<std::string> words;
  std::string word;
  for (char c : options) {
    if (c == ',') {
      if (!word.empty()) words.insert(word);
      word.clear();
    } else if (c != ' ') {
      word.push_back(upper_ascii(c));
    }
  }
  if (!word.empty()) words.insert(word);
  return words;
}

enum class OpenMode { read, write, invalid };

OpenMode mode_of(const std::set<std::string>& words) {
  bool old_file = false, new_file = false;
  for (const std::string& w : words) {
    if (w == "STATUS=OLD") {
      old_file = true;
    } else if (w == "STATUS=NEW" || w == "STATUS=REPLACE") {
      new_file = true;
    } else if (w != "READONLY" && w != "ACTION=READ") {
      return OpenMode::invalid;
    }
  }
  // Equal flags mean neither or both were given: "READONLY" alone is invalid, and so is
  // "STATUS=OLD,STATUS=NEW". READONLY and ACTION=READ are accepted but do not decide the mode.
  if (old_file == new_file) return OpenMode::invalid;
  return old_file ? OpenMode::read : OpenMode::write;
}

int open_for_reading(Connection& c, const std::string& name) {
  InputRecord* record = recording();
  std::string path = resolve_existing(name);
  int err = path.empty() ? ENOENT : planted_error(path, FileStep::open);
  auto reader = std::make_unique<LineReader>();
  if (err == 0) err = reader->open(path);
  if (record != nullptr) {
    const std::size_t at = record_open(*record, name, err);
    if (err == 0) reader->record_into(record, at);
  }
  if (err == 0) c.reader = std::move(reader);
  return err;
}

// A file that cannot be created is recorded as a failed output.
int open_for_writing(Connection& c, const std::string& name) {
  std::string path = resolve_for_create(name);
  int err = path.empty() ? ENOENT : 0;
  struct stat st {};
  // A failed stat is no error here, as the file may not exist yet; only a directory standing at
  // the path is refused.
  if (err == 0 && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) err = EISDIR;
  if (err == 0) {
    auto writer = std::make_unique<FileWriter>();
    err = writer->open(path);
    if (err == 0) c.writer = std::move(writer);
  }
  // With no resolved path to report, the failure is recorded under the name the caller gave.
  if (err != 0) record_output_failure(path.empty() ? name : path, FileStep::open, err);
  return err;
}

// A file that cannot be written or put in place is recorded as a failed
// output.
int close_unit(std::int64_t unit) {
  auto it = units().open.find(unit);
  // Closing a unit with no file succeeds, so a second close does no harm.
  if (it == units().open.end()) return 0;
  int err = 0;
  if (FileWriter* w = it->second.writer.get()) {
    // Must come before the erase, which destroys the writer: an uncommitted file is abandoned. The
    // entry is erased even when the commit fails, so the unit can be opened again.
    err = w->commit();
    if (err != 0) record_output_failure(w->path(), w->failed_step(), err);
  }
  units().open.erase(it);
  read_cache.forget();
  return err;
}

}  // namespace

std::int64_t connected_units() {
  return static_cast<std::int64_t>(units().open.size());
}

void reset_units(std::int64_t history_unit) {
  UnitTable& t = units();
  t.open.clear();
  read_cache.forget();
  // Numbering starts afresh: the next HOST_LUN "G" gives 50, or 51 when 50 is the new history
  // unit.
  t.handed_out.clear();
  listing_unit = history_unit;
}

namespace {
// The reader of a unit, or null when it has no file to read.
LineReader* reader_of(std::int64_t unit) {
  ReadCache& c = read_cache;
  if (!c.valid || c.unit != unit) {
    auto it = units().open.find(unit);
    // A unit open for writing gives null as well, so reading from it reports end of file. The
    // table keeps ownership; the pointer holds only until the next forget().
    c.reader = it == units().open.end() ? nullptr : it->second.reader.get();
    c.unit = unit;
    c.valid = true;
  }
  return c.reader;
}

// HOST_READ_LINE past its common case: any unit, any status, any argument.
[[gnu::noinline]] void read_line_in_full(const int64_t* unit, char* buf, const int64_t* capacity,
                                         int64_t* length, int64_t* status) {
  std::string_view line;
  LineReader* reader = unit == nullptr ? nullptr : reader_of(*unit);
  LineStatus s = reader == nullptr ? LineStatus::eof : reader->next(line);
  // A missing buffer or capacity counts as room for 0 bytes: the line is still consumed and its
  // length reported, but nothing is copied.
  std::int64_t cap = capacity == nullptr || buf == nullptr ? 0 : *capacity;
  if (s == LineStatus::ok) {
    // A negative capacity is raised to 0 before the cast, which would otherwise turn it into a
    // huge size. A line of 100 bytes with capacity 80 copies 80.
    std::size_t n = line.size() < static_cast<std::size_t>(cap < 0 ? 0 : cap)
                        ? line.size()
                        : static_cast<std::size_t>(cap < 0 ? 0 : cap);
    copy_line(buf, line.data(), n);
  }
  if (length != nullptr) *length = s == LineStatus::ok ? static_cast<int64_t>(reader->length()) : 0;
  if (status != nullptr) {
    *status = s == LineStatus::ok      ? HOST_READ_OK
              : s == LineStatus::eof   ? HOST_READ_EOF
              : s == LineStatus::error ? HOST_READ_ERROR
                                       : HOST_READ_FAILED;
  }
}
}  // namespace

LineStatus read_unit_line(std::int64_t unit, std::string_view& line, const LineReader** from) {
  LineReader* reader = reader_of(unit);
  if (from != nullptr) *from = reader;
  if (reader == nullptr) return LineStatus::eof;
  return reader->next(line);
}

namespace {
// A line for a unit that is not a host channel.
[[gnu::noinline]] void write_file_line(std::int64_t unit, std::string_view line) {
  auto it = units().open.find(unit);
  if (it == units().open.end()) return;  // no file connected: the line is dropped
  if (it->second.writer) {
    it->second.writer->write_line(line);
  } else {
    host_message("HOST_WRITE_LINE: unit " + std::to_string(unit) +
                 " is open for reading; line dropped");
  }
}
}  // namespace

void write_unit_line(std::int64_t unit, std::string_view line) {
  // No file can be hidden behind a channel: HOST_OPEN refuses channel numbers, and reset_units
  // empties the table before it moves listing_unit.
  if (auto ch = channel_of(unit)) return channel_line(*ch, line);
  write_file_line(unit, line);
}

}  // namespace hostsim::detail

using namespace hostsim::detail;
using hostsim::InputRecord;

extern "C" {

void HOST_LUN(const char* code, int64_t code_len, int64_t* unit) {
  if (unit == nullptr) return;
  std::string c = to_upper_ascii(trim_blanks(text_arg(code, code_len)));
  if (c == "G") {
    // Takes the lowest free number: with 50 handed out and 51 the listing, the result is 52.
    std::int64_t u = kFirstFreeUnit;
    while (unit_in_use(u)) ++u;
    units().handed_out.insert(u);
    *unit = u;
  } else if (c == "F") {
    // Only the number is given back; a file on it stays connected until HOST_CLOSE. Releasing a
    // number that was not handed out changes nothing.
    units().handed_out.erase(*unit);
  } else {
    host_message("HOST_LUN: unknown code \"" + c + "\"; nothing done");
  }
}

void HOST_OPEN(const int64_t* unit, const char*, int64_t, const char* file, int64_t file_len,
               const char*, int64_t, const char* options, int64_t options_len, int64_t* status) {
  int err = 0;
  if (unit == nullptr) {
    err = EINVAL;
  } else if (channel_of(*unit)) {
    host_message("HOST_OPEN: unit " + std::to_string(*unit) + " is a host channel; refused");
    err = EBUSY;
  } else {
    OpenMode mode = mode_of(option_words(text_arg(options, options_len)));
    std::string name = file_name_of(text_arg(file, file_len));
    if (mode == OpenMode::invalid) {
      host_message("HOST_OPEN: options \"" + std::string(text_arg(options, options_len)) +
                   "\" not understood; refused");
      err = EINVAL;
    } else if (name.empty()) {
      err = ENOENT;
    } else {
      // The refusals above leave an earlier connection untouched. From here on the old file is
      // closed first, even if opening the new one then fails.
      if (units().open.count(*unit) != 0) {
        host_message("HOST_OPEN: unit " + std::to_string(*unit) +
                     " was still connected; its file is closed first");
        close_unit(*unit);
      }
      Connection c;
      err = mode == OpenMode::read ? open_for_reading(c, name) : open_for_writing(c, name);
      if (err == 0) units().open[*unit] = std::move(c);
      // Needed even when no file was closed: an earlier read of this unit may have cached a null
      // reader, which would go on reporting end of file.
      read_cache.forget();
    }
  }
  if (status != nullptr) *status = err;
}

void HOST_CLOSE(const int64_t* unit, const char*, int64_t, int64_t* status) {
  int err = unit == nullptr ? EINVAL : close_unit(*unit);
  if (status != nullptr) *status = err;
}

void HOST_INQUIRE(const int64_t*, const char*, int64_t, const char* file, int64_t file_len,
                  const char*, int64_t, const char* what, int64_t what_len, const char*, int64_t,
                  int64_t* flag, int64_t* status) {
  bool exists = false;
  if (to_upper_ascii(trim_blanks(text_arg(what, what_len))) == "EXIST") {
    const std::string name = file_name_of(text_arg(file, file_len));
    std::string path = resolve_existing(name, true);
    struct stat st {};
    exists = !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (InputRecord* record = recording()) record_exists(*record, name, exists);
  }
  if (flag != nullptr) *flag = exists ? 1 : 0;
  if (status != nullptr) *status = 0;
}

void HOST_WRITE_LINE(const int64_t* unit, const char* text, const int64_t* length) {
  if (unit == nullptr) return;
  // A null text or length still writes a line, an empty one.
  write_unit_line(*unit, text_arg(text, length == nullptr ? 0 : *length));
}

void HOST_READ_LINE(const int64_t* unit, char* buf, const int64_t* capacity, int64_t* length,
                    int64_t* status) {
  // The common case, the next line of the unit read last lying in its
  // reader's buffer, is taken here without a call; the rest in full.
  const ReadCache& c = read_cache;
  // valid need not be tested: forget() clears reader along with it, so a non-null reader belongs
  // to c.unit.
  if (c.reader != nullptr && unit != nullptr && *unit == c.unit && buf != nullptr &&
      capacity != nullptr && length != nullptr && status != nullptr) {
    std::size_t whole = 0;
    // When this returns false it must have left the line unconsumed, since read_line_in_full then
    // asks the same reader for it.
    if (c.reader->next_into(buf, *capacity < 0 ? 0 : static_cast<std::size_t>(*capacity), whole)) {
      *length = static_cast<int64_t>(whole);
      *status = HOST_READ_OK;
      return;
    }
  }
  read_line_in_full(unit, buf, capacity, length, status);
}

}  // extern "C"
