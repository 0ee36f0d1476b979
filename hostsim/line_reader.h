// Buffered line reading of an input file: lines end at LF, a CR ending a
// line (before its LF or at the end of the file) is dropped, and a line
// holding a NUL byte is reported as unreadable. Only the first kKeptBytes
// of a line are kept; the rest is counted and checked for NUL, never held,
// so memory stays flat whatever the length of a line.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "hostsim.h"
#include "text_util.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace hostsim::detail {

// error: the line holds a NUL and cannot be read (the next read goes on
// after it); failed: the file could not be read on (a system read error),
// and every later read fails too.
enum class LineStatus { ok, eof, error, failed };

// The bytes of a line that a read hands out. Every reader of the module
// looks at 80 columns at most; the keyword reader needs the 81st to know a
// line is too long (it also has the whole length). 256 leaves a margin.
inline constexpr std::size_t kKeptBytes = 256;

// The first byte of p[0..n) that is neither a blank nor a tab, or NUL;
// first_mark_at is its place (n when there is none).
char first_mark(const char* p, std::size_t n);
std::size_t first_mark_at(const char* p, std::size_t n);

// Bytes after a reader's buffer that a 64-byte step may load (never use).
inline constexpr std::size_t kSearchSlack = 64;

const char* find_lf_slow(const char* p, std::size_t n);

// The first LF of p[0..n), or nullptr (used where a line runs past a
// buffer; the line by line search keeps a mask of LFs instead).
inline const char* find_lf(const char* p, std::size_t n) {
  return find_lf_slow(p, n);
}

// Bit i set when p[i] is LF, for the 64 bytes from p (which the buffer's
// slack keeps readable).
inline std::uint64_t lf_mask64(const char* p) {
#ifdef __SSE2__
  const __m128i lf = _mm_set1_epi8('\n');
  auto mask16 = [&](int at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    return static_cast<std::uint64_t>(
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))));
  };
  return mask16(0) | mask16(16) << 16 | mask16(32) << 32 | mask16(48) << 48;
#else
  std::uint64_t m = 0;
  for (int i = 0; i < 64; ++i) m |= std::uint64_t{p[i] == '\n'} << i;
  return m;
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
  // Adds what is read from now on to read `at` of the record (while that
  // record is the one kept).
  void record_into(InputRecord* record, std::size_t at) {
    record_ = record;
    record_at_ = at;
  }
  // The next line's first kKeptBytes, valid until the next call. On error
  // `line` is the unreadable line and the next call goes on after it.
  // A line that ends inside the buffer is found inline; a refill and a line
  // that spans refills take the call.
  LineStatus next(std::string_view& line) {
    if (const char* lf = next_lf()) return take(line, lf);
    return next_slow(line);
  }
  // The line service's common case: when the next line ends inside the
  // buffer and the buffer holds no NUL, its first min(length, kKeptBytes,
  // cap) bytes go to buf, `whole` is its length and the answer is true (the
  // line is read, as by next(), but length() and mark() still tell the line
  // next() read last). Otherwise false and nothing is read.
  bool next_into(char* buf, std::size_t cap, std::size_t& whole) {
    std::size_t at = 0;
    if (buffer_has_nul_ || !next_lf_at(at)) return false;
    const std::string_view line = step_over(at);
    std::size_t n = line.size() < kKeptBytes ? line.size() : kKeptBytes;
    if (cap < n) n = cap;
    copy_line(buf, line.data(), n);
    whole = line.size();
    return true;
  }
  // The whole length of the line next() read last (its CR dropped).
  std::size_t length() const { return length_; }
  // The first byte of the whole line next() read last that is neither a
  // blank nor a tab, or NUL when there is none.
  char mark() const { return spanned_ ? mark_ : first_mark(last_.data(), last_.size()); }
  // The system's error number of the read that failed, or 0.
  int read_error() const { return read_error_; }

 private:
  bool fill();
  LineStatus next_slow(std::string_view& line);
  // The LF that ends the line at pos_, when it lies in the buffer, or
  // nullptr. lf_bits_ holds the LFs at or after pos_ of the 64-byte block
  // at lf_base_; a line takes its lowest bit. The bytes after end_ are
  // never LF (fill() clears them), so a block needs no cut at end_.
  const char* next_lf() {
    std::size_t at = 0;
    return next_lf_at(at) ? buffer_.data() + at : nullptr;
  }
  // next_lf as the LF's place in the buffer; false when it lies past it.
  bool next_lf_at(std::size_t& at) {
    std::uint64_t bits = lf_bits_;
    if (bits == 0) {
      std::size_t base = lf_base_;
      do {
        base += 64;
        if (base >= end_) {
          lf_base_ = base - 64;
          return false;
        }
        bits = lf_mask64(buffer_.data() + base);
      } while (bits == 0);
      lf_base_ = base;
    }
    at = lf_base_ + static_cast<unsigned>(std::countr_zero(bits));
    lf_bits_ = bits & (bits - 1);
    return true;
  }
  // Sets the mask for a line starting at pos_.
  void sync_lf_mask() {
    lf_base_ = pos_ & ~std::size_t{63};
    lf_bits_ = pos_ < end_ ? lf_mask64(buffer_.data() + lf_base_) &
                                 ~((std::uint64_t{1} << (pos_ - lf_base_)) - 1)
                           : 0;
  }
  // Reads on past the line at pos_, which ends at the LF at lf_at in the
  // buffer; the line without a line-ending CR.
  std::string_view step_over(std::size_t lf_at) {
    const char* start = buffer_.data() + pos_;
    std::size_t n = lf_at - pos_;
    pos_ += n + 1;
    if (n != 0 && start[n - 1] == '\r') --n;
    return std::string_view(start, n);
  }
  // The line ending at the LF at lf; a line holding NUL is an error.
  LineStatus take(std::string_view& line, const char* lf) {
    const std::string_view whole = step_over(static_cast<std::size_t>(lf - buffer_.data()));
    length_ = whole.size();
    last_ = whole;
    spanned_ = false;
    line = whole.substr(0, kKeptBytes);
    if (buffer_has_nul_ && std::memchr(whole.data(), '\0', whole.size()) != nullptr)
      return LineStatus::error;
    return LineStatus::ok;
  }

  int fd_ = -1;
  InputRecord* record_ = nullptr;  // see record_into
  std::size_t record_at_ = 0;
  std::vector<char> buffer_;
  std::size_t pos_ = 0, end_ = 0;
  std::size_t lf_base_ = 0;  // see next_lf
  std::uint64_t lf_bits_ = 0;
  bool buffer_has_nul_ = false;  // some byte of the current buffer is NUL
  int read_error_ = 0;           // the first failed read's error number
  int planted_read_error_ = 0;   // a fault planted for tests
  std::size_t fills_ = 0;        // buffer refills so far
  std::string kept_;             // the kept bytes of a line that spans refills
  // The line next() read last: the whole line when it lay in the buffer (valid
  // until the next read), else its kept bytes (spanned_ set, mark_ its
  // first mark).
  std::string_view last_;
  std::size_t length_ = 0;  // its whole length
  bool spanned_ = false;
  char mark_ = '\0';
};

}  // namespace hostsim::detail
