// One line of an assay file as the readers see it: exactly 80 columns (a
// longer line is cut after column 80, a shorter one padded with blanks),
// columns counted from 1.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/comp_id.h"
#include "common/limits.h"
#include "host/host.h"

namespace rtx {

class AssayLine {
 public:
  static constexpr std::size_t kWidth = 80;

  // The byte after column 80 is a blank that no read writes: a part of the
  // line that runs to column 80 may be read with read_number_padded.
  AssayLine() { std::memset(buf_, ' ', sizeof buf_); }

  enum class Read { ok, eof, error };
  // Reads the next line of unit straight into the buffer, so that it holds
  // the line, cut or padded with blanks to 80 columns. The read copies the
  // line's first min(length, 80) bytes and writes nothing after them: only
  // what an earlier, longer line left there is blanked, so lines of one
  // length, as a file's data lines mostly are, cost no blanking at all (a
  // fixed 80-byte blanking before every read, stores that the read's own
  // stores then overlap, cost some 4% of the readers' time). After the end
  // of the file or a line that cannot be read the buffer is blank. A file
  // that cannot be read on reads as its end from then on, and failed()
  // tells it. Inline: it runs for every line.
  Read read_from(Int unit) {
    Int full = 0;
    const host::Read r = host::read_line(unit, buf_, static_cast<Int>(kWidth), full);
    if (r != host::Read::ok) {
      std::memset(buf_, ' ', kWidth);
      written_ = 0;
      if (r == host::Read::eof) return Read::eof;
      ++number_;
      if (r == host::Read::error) return Read::error;
      failed_ = true;
      return Read::eof;
    }
    ++number_;
    if (full < written_) blank_after(full);
    written_ = full;
    return Read::ok;
  }

  std::string_view view() const { return {buf_, kWidth}; }
  // Columns first..last (1-based, inclusive).
  std::string_view cols(std::size_t first, std::size_t last) const {
    return view().substr(first - 1, last - first + 1);
  }
  // Columns from `first` to 80.
  std::string_view from(std::size_t first) const { return view().substr(first - 1); }
  // True when `text` stands at column `first`.
  bool holds(std::size_t first, std::string_view text) const {
    return cols(first, first + text.size() - 1) == text;
  }
  bool blank(std::size_t first, std::size_t last) const {
    return cols(first, last).find_first_not_of(' ') == std::string_view::npos;
  }
  // The component identifier of columns first..first+7, as
  // CompId::from_field gives it. Each word is put together in a register
  // and stored whole, so that the lookup's loads of whole words find them
  // at once (stored in pieces into a blanked identifier, such a load waits
  // for every piece to be written).
  CompId comp_id(std::size_t first) const {
    if constexpr (std::endian::native != std::endian::little)
      return CompId::from_field(cols(first, first + 7));
    constexpr std::uint64_t kBlankHalf = 0x2020202000000000ULL;
    std::uint32_t h0 = 0, h1 = 0;
    std::memcpy(&h0, buf_ + first - 1, 4);
    std::memcpy(&h1, buf_ + first + 3, 4);
    const std::uint64_t w0 = h0 | kBlankHalf, w1 = h1 | kBlankHalf;
    CompId id;
    std::memcpy(id.bytes, &w0, 8);
    std::memcpy(id.bytes + 8, &w1, 8);
    return id;
  }
  // Length of the line without trailing blanks.
  std::size_t length() const;
  // The line's number in its file (from 1; 0 before the first read).
  Int number() const { return number_; }
  // True once a read found that the file could not be read on.
  bool failed() const { return failed_; }

 private:
  // Blanks what the line before left after the first `length` bytes.
  void blank_after(Int length) {
    const Int from = length < 0 ? 0 : length;
    const Int to = written_ < static_cast<Int>(kWidth) ? written_ : static_cast<Int>(kWidth);
    if (from < to) std::memset(buf_ + from, ' ', static_cast<std::size_t>(to - from));
  }

  char buf_[kWidth + 1];
  Int written_ = 0;  // the length of the last line read into buf_ (0 when none)
  Int number_ = 0;
  bool failed_ = false;
};

}  // namespace rtx
