#include "line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "input_record.h"
#include "output_faults.h"

namespace hostsim::detail {
namespace {
constexpr std::size_t kBufferBytes = 1 << 16;
}  // namespace

const char* find_lf_slow(const char* p, std::size_t n) {
  return static_cast<const char*>(std::memchr(p, '\n', n));
}

std::size_t first_mark_at(const char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && (p[i] == ' ' || p[i] == '\t')) ++i;
  return i;
}

char first_mark(const char* p, std::size_t n) {
  const std::size_t i = first_mark_at(p, n);
  return i < n ? p[i] : '\0';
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
  record_ = nullptr;
  buffer_.resize(kBufferBytes + kSearchSlack);
  pos_ = end_ = 0;
  lf_base_ = 0;
  lf_bits_ = 0;
  read_error_ = 0;
  planted_read_error_ = planted_error(path, FileStep::read);
  fills_ = 0;
  return 0;
}

bool LineReader::fill() {
  if (fd_ < 0 || read_error_ != 0) return false;
  if (planted_read_error_ != 0 && fills_ > 0) {
    read_error_ = planted_read_error_;  // a planted fault fails the reads after the first
    return false;
  }
  ++fills_;
  bool file_start = fills_ == 1;
  for (;;) {
    ssize_t got = ::read(fd_, buffer_.data(), kBufferBytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) read_error_ = errno != 0 ? errno : EIO;
    if (got <= 0) return false;
    if (record_ != nullptr && record_ == recording()) {
      InputRecord::Read& r = record_->reads[record_at_];
      r.bytes += static_cast<std::uint64_t>(got);
      r.digest =
          add_to_digest(r.digest, std::string_view(buffer_.data(), static_cast<std::size_t>(got)));
    }
    pos_ = 0;
    end_ = static_cast<std::size_t>(got);
    // A UTF-8 byte order mark at the start of the file is no text: an
    // editor's invisible bytes never change what a line says.
    const bool mark =
        file_start && end_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0;
    file_start = false;
    if (mark) {
      pos_ = 3;
      if (pos_ == end_) continue;  // nothing after it yet
    }
    // No LF after the bytes read, for the 64-byte blocks of next_lf.
    std::memset(buffer_.data() + end_, 0, kSearchSlack);
    sync_lf_mask();
    // One search per refill: a buffer without NUL needs no search per line.
    buffer_has_nul_ = std::memchr(buffer_.data(), '\0', end_) != nullptr;
    return true;
  }
}

LineStatus LineReader::next_slow(std::string_view& line) {
  if (pos_ == end_ && !fill()) return read_error_ != 0 ? LineStatus::failed : LineStatus::eof;
  if (const char* lf = next_lf()) return take(line, lf);
  const char* start = buffer_.data() + pos_;
  // The line runs past the buffer: its first bytes are kept, the rest is
  // only counted, searched for NUL and for its first mark.
  kept_.clear();
  length_ = 0;
  mark_ = '\0';
  bool nul = false;
  char last = '\0';
  std::size_t mark_at = 0;
  auto add = [&](const char* p, std::size_t n) {
    if (n == 0) return;
    if (kept_.size() < kKeptBytes) kept_.append(p, std::min(n, kKeptBytes - kept_.size()));
    if (!nul && buffer_has_nul_) nul = std::memchr(p, '\0', n) != nullptr;
    if (mark_ == '\0') {
      const std::size_t i = first_mark_at(p, n);
      if (i < n) {
        mark_ = p[i];
        mark_at = length_ + i;
      }
    }
    last = p[n - 1];
    length_ += n;
  };
  add(start, end_ - pos_);
  pos_ = end_;
  while (fill()) {
    const char* s = buffer_.data();
    const char* hit = find_lf(s, end_);
    if (hit != nullptr) {
      std::size_t n = static_cast<std::size_t>(hit - s);
      add(s, n);
      pos_ = n + 1;
      break;
    }
    add(s, end_);
    pos_ = end_;
  }
  sync_lf_mask();
  if (read_error_ != 0) return LineStatus::failed;
  if (last == '\r') {
    --length_;
    if (mark_ != '\0' && mark_at >= length_) mark_ = '\0';  // the mark was the dropped CR
  }
  if (kept_.size() > length_) kept_.resize(length_);
  spanned_ = true;
  line = last_ = kept_;
  return nul ? LineStatus::error : LineStatus::ok;
}

}  // namespace hostsim::detail
