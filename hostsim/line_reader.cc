#include "line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hostsim::detail {
namespace {
constexpr std::size_t kBufferBytes = 1 << 16;
}  // namespace

const char* find_lf_slow(const char* p, std::size_t n) {
  return static_cast<const char*>(std::memchr(p, '\n', n));
}

LineReader::~LineReader() {
  if (fd_ >= 0) ::close(fd_);
}

int LineReader::open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  buffer_.resize(kBufferBytes + kSearchSlack);
  pos_ = end_ = 0;
  return 0;
}

bool LineReader::fill() {
  if (fd_ < 0) return false;
  for (;;) {
    ssize_t got = ::read(fd_, buffer_.data(), kBufferBytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    pos_ = 0;
    end_ = static_cast<std::size_t>(got);
    // One search per refill: a buffer without NUL needs no search per line.
    buffer_has_nul_ = std::memchr(buffer_.data(), '\0', end_) != nullptr;
    return true;
  }
}

LineStatus LineReader::next_slow(std::string_view& line) {
  if (pos_ == end_ && !fill()) return LineStatus::eof;
  const char* start = buffer_.data() + pos_;
  if (const char* lf = find_lf(start, end_ - pos_)) return take(line, start, lf);
  long_line_.assign(start, end_ - pos_);
  pos_ = end_;
  while (fill()) {
    const char* s = buffer_.data();
    const char* hit = find_lf(s, end_);
    if (hit != nullptr) {
      std::size_t n = static_cast<std::size_t>(hit - s);
      long_line_.append(s, n);
      pos_ = n + 1;
      break;
    }
    long_line_.append(s, end_);
    pos_ = end_;
  }
  line = long_line_;
  return finish(line, true);
}

}  // namespace hostsim::detail
