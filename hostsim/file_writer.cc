#include "file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

}  // namespace

FileWriter::~FileWriter() {
  abandon();
}

int FileWriter::open(const std::string& path, Replace replace) {
  abandon();
  path_ = path;
  replace_ = replace;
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
    // An error of the removal (no old file, a folder in the way) is left
    // to the rename to tell.
    if (err == 0 && replace_ == Replace::remove_first) ::unlink(path_.c_str());
    if (err == 0 && std::rename(temp_.c_str(), path_.c_str()) != 0) err = errno;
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
