// Buffered line reading of an input file: lines end at LF, a CR ending a
// line (before its LF or at the end of the file) is dropped, and a line
// holding a NUL byte is reported as unreadable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hostsim::detail {

enum class LineStatus { ok, eof, error };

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
  LineStatus next(std::string_view& line);

 private:
  bool fill();
  // Drops a line-ending CR; a line holding NUL is an error. may_hold_nul is
  // false when the line lies in a buffer known to hold no NUL.
  static LineStatus finish(std::string_view& line, bool may_hold_nul);

  int fd_ = -1;
  std::vector<char> buffer_;
  std::size_t pos_ = 0, end_ = 0;
  bool buffer_has_nul_ = false;  // some byte of the current buffer is NUL
  std::string long_line_;        // a line that spans buffer refills
};

}  // namespace hostsim::detail
