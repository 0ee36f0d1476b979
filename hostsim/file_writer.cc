#include "file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

int FileWriter::open(const std::string& path) {
  abandon();
  path_ = path;
  temp_ = temp_pattern(path);
  int fd = ::mkstemp(temp_.data());
  if (fd < 0) {
    int err = errno;
    temp_.clear();
    return err;
  }
  ::fchmod(fd, new_file_mode());
  file_ = ::fdopen(fd, "w");
  if (file_ == nullptr) {
    int err = errno;
    ::close(fd);
    ::unlink(temp_.c_str());
    temp_.clear();
    return err;
  }
  buffer_.resize(kBufferBytes);
  std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
  error_ = 0;
  return 0;
}

void FileWriter::write(std::string_view bytes) {
  if (file_ == nullptr || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() && error_ == 0) {
    error_ = errno != 0 ? errno : EIO;
  }
}

void FileWriter::write_line(std::string_view line) {
  write(line);
  write("\n");
}

int FileWriter::commit() {
  if (file_ == nullptr) return EBADF;
  int err = error_;
  if (std::fflush(file_) != 0 && err == 0) err = errno;
  if (std::fclose(file_) != 0 && err == 0) err = errno;
  file_ = nullptr;
  if (err == 0 && std::rename(temp_.c_str(), path_.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temp_.c_str());
  temp_.clear();
  buffer_.clear();
  buffer_.shrink_to_fit();
  return err;
}

void FileWriter::abandon() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

}  // namespace hostsim::detail
