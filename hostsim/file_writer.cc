#include "file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "path_lookup.h"

namespace hostsim::detail {
namespace {

constexpr std::size_t kBufferBytes = 1 << 20;

// Permissions a newly created file gets: 0666 less the process's umask.
mode_t new_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

std::string temp_pattern(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + ".part-XXXXXX";
}

// An old file of at least this many bytes gives its pages back to the
// system in a thread of its own: the last close of a removed file frees
// them (some 3 ms for a listing of 48 MB), which the run need not wait for.
constexpr off_t kLargeOldFile = off_t{8} << 20;

// Removed files still held open, each by a thread that closes it; waited
// for by settle_removed_files, at the latest when the host's thread ends,
// and before another is handed over (so that no more than one such thread
// is ever left to be joined, however many runs one thread makes).
class ClosingFiles {
 public:
  ClosingFiles() = default;
  ClosingFiles(const ClosingFiles&) = delete;
  ClosingFiles& operator=(const ClosingFiles&) = delete;
  ~ClosingFiles() { settle(); }
  void close_later(int fd) {
    settle();
    try {
      threads_.emplace_back([fd] { ::close(fd); });
    } catch (...) {  // no thread to be had: closed here
      ::close(fd);
    }
  }
  void settle() {
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

 private:
  std::vector<std::thread> threads_;
};

thread_local std::unique_ptr<ClosingFiles> closing_files;

// Removes the file at `name`, a regular file of `bytes`; a large one is
// held open first, and its last close is left to a thread of its own.
void remove_old_file(const std::string& name, off_t bytes) {
  const int fd = bytes >= kLargeOldFile ? ::open(name.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  ::unlink(name.c_str());
  if (fd < 0) return;
  try {
    if (closing_files == nullptr) closing_files = std::make_unique<ClosingFiles>();
  } catch (...) {
    ::close(fd);
    return;
  }
  closing_files->close_later(fd);
}

// Puts the temporary in place of path; 0 or the rename's error number. An
// old regular file is exchanged with the temporary in one step
// (RENAME_EXCHANGE), where the system offers it, and then removed under
// the temporary's name. Renamed over, it would cost twice on ext4: the
// rename forces the new file's write-back (auto_da_alloc) before it
// returns, and the old file, its write-back forced in turn by the run
// before, cannot be dropped until that write-back is done (some 2.5 ms for
// a report of 3.7 MB written a run earlier). Exchanged, the name holds the
// old file or the new one at every moment, as with the rename, and neither
// cost comes. Anything else at path (none, a link, a folder) takes the
// plain rename, which tells what is wrong.
int put_in_place(const std::string& temp, const std::string& path) {
#ifdef RENAME_EXCHANGE
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
    // What was at path (still a regular file, unless it was replaced in
    // between) is now at the temporary name.
    if (::lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      remove_old_file(temp, st.st_size);
      return 0;
    }
    // Put back, and the rename decides.
    ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE);
  }
#endif
  return std::rename(temp.c_str(), path.c_str()) != 0 ? errno : 0;
}

}  // namespace

void settle_removed_files() {
  if (closing_files != nullptr) closing_files->settle();
}

FileWriter::~FileWriter() {
  abandon();
}

int FileWriter::open(const std::string& path) {
  abandon();
  path_ = path;
  failed_step_ = FileStep::open;
  if (int planted = planted_error(path, FileStep::open)) return planted;
  temp_ = temp_pattern(path);
  // Entries come and go in the folder: a lookup lists it afresh.
  forget_case_match();
  int fd = ::mkstemp(temp_.data());
  if (fd < 0) {
    int err = errno;
    temp_.clear();
    return err;
  }
  ::fchmod(fd, new_file_mode());
  fd_ = fd;
  // Not value-initialised: pages are touched only as bytes arrive.
  if (!buffer_) buffer_.reset(new char[kBufferBytes]);
  used_ = 0;
  room_ = kBufferBytes;
  error_ = 0;
  return 0;
}

void FileWriter::flush() {
  write_through(buffer_.get(), used_);
  room_ += used_;
  used_ = 0;
}

void FileWriter::release_buffer() {
  buffer_.reset();
  used_ = room_ = 0;
}

void FileWriter::write_through(const char* p, std::size_t left) {
  while (left > 0 && error_ == 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Bytes gather in the writer's own buffer, a line and its LF in one
// append, and go to the file a buffer at a time.
void FileWriter::write(std::string_view bytes) {
  if (fd_ < 0 || bytes.empty()) return;
  if (bytes.size() > room_) flush();
  if (bytes.size() > kBufferBytes) {
    write_through(bytes.data(), bytes.size());
    return;
  }
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
  room_ -= bytes.size();
}

// A line that does not fit the buffer's room (or no file open).
void FileWriter::write_line_through(std::string_view line) {
  if (fd_ < 0) return;
  if (line.size() >= kBufferBytes) {
    write(line);
    write("\n");
    return;
  }
  flush();
  write_line(line);
}

int FileWriter::commit() {
  if (fd_ < 0) return EBADF;
  flush();
  if (error_ == 0) error_ = planted_error(path_, FileStep::write);
  int err = error_;
  failed_step_ = FileStep::write;
  const int closed = ::close(fd_) != 0 ? errno : planted_error(path_, FileStep::close);
  fd_ = -1;
  if (err == 0 && closed != 0) {
    err = closed;
    failed_step_ = FileStep::close;
  }
  if (err == 0) {
    failed_step_ = FileStep::rename;
    err = planted_error(path_, FileStep::rename);
    if (err == 0) err = put_in_place(temp_, path_);
  }
  if (err != 0) ::unlink(temp_.c_str());
  forget_case_match();
  temp_.clear();
  release_buffer();
  return err;
}

void FileWriter::abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  release_buffer();
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    forget_case_match();
  }
  temp_.clear();
}

}  // namespace hostsim::detail
