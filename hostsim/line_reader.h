// Buffered line reading of an input file: lines end at LF, a CR ending a
// line (before its LF or at the end of the file) is dropped, and a line
// holding a NUL byte is reported as unreadable.
#pragma once

#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace hostsim::detail {

enum class LineStatus { ok, eof, error };

// Bytes after a reader's buffer that a 16-byte search may load (never use).
inline constexpr std::size_t kSearchSlack = 16;

const char* find_lf_slow(const char* p, std::size_t n);

// The first LF of p[0..n), or nullptr. Lines are short, so the search is
// inline, 16 bytes a step, instead of a library call per line; a step may
// load up to 15 bytes past p + n, which the buffer's slack keeps readable.
inline const char* find_lf(const char* p, std::size_t n) {
#ifdef __SSE2__
  const __m128i lf = _mm_set1_epi8('\n');
  for (std::size_t i = 0; i < n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
    if (hits != 0) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(hits));
      return at < n ? p + at : nullptr;
    }
  }
  return nullptr;
#else
  return find_lf_slow(p, n);
#endif
}

class LineReader {
 public:
  LineReader() = default;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader();

  // Opens the file for reading; 0 or the system's error number (EISDIR for
  // a folder).
  int open(const std::string& path);
  // The next line, valid until the next call. On error `line` is the
  // unreadable line and the next call goes on after it.
  // A line that ends inside the buffer is found inline; a refill and a line
  // that spans refills take the call.
  LineStatus next(std::string_view& line) {
    if (pos_ < end_) {
      const char* start = buffer_.data() + pos_;
      if (const char* lf = find_lf(start, end_ - pos_)) return take(line, start, lf);
    }
    return next_slow(line);
  }

 private:
  bool fill();
  LineStatus next_slow(std::string_view& line);
  // The line from start to the LF at lf, which lies in the buffer.
  LineStatus take(std::string_view& line, const char* start, const char* lf) {
    line = std::string_view(start, static_cast<std::size_t>(lf - start));
    pos_ += line.size() + 1;
    return finish(line, buffer_has_nul_);
  }
  // Drops a line-ending CR; a line holding NUL is an error. may_hold_nul is
  // false when the line lies in a buffer known to hold no NUL.
  static LineStatus finish(std::string_view& line, bool may_hold_nul) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (may_hold_nul && std::memchr(line.data(), '\0', line.size()) != nullptr)
      return LineStatus::error;
    return LineStatus::ok;
  }

  int fd_ = -1;
  std::vector<char> buffer_;
  std::size_t pos_ = 0, end_ = 0;
  bool buffer_has_nul_ = false;  // some byte of the current buffer is NUL
  std::string long_line_;        // a line that spans buffer refills
};

}  // namespace hostsim::detail
