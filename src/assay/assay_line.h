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
#include "common/cpu.h"
#include "common/limits.h"
#include "host/host.h"

namespace rtx {

class AssayLine {
 public:
  static constexpr std::size_t kWidth = 80;

  // The byte after column 80 of each buffer is a blank and the one after
  // it a NUL, neither of which a read writes: a part of the line that runs
  // to column 80 may be read with read_number_padded.
  AssayLine() {
    for (Buffer& b : buffers_) {
      std::memset(b.text, ' ', kWidth + 1);
      b.text[kWidth + 1] = '\0';
    }
  }
  // Not copied: it points into its own buffers.
  AssayLine(const AssayLine&) = delete;
  AssayLine& operator=(const AssayLine&) = delete;

  enum class Read { ok, eof, error };
  // Hands out the next line of unit, cut or padded with blanks to 80
  // columns. The line after it is read at once into the other buffer, so
  // that the bytes the host copies for a line have long been stored when
  // the reader looks at them: read straight after the copy, a load that
  // spans two of the copy's stores waits for both (the readers' per-line
  // time was bound by that wait). Each read copies the line's first
  // min(length, 80) bytes and writes nothing after them: only what an
  // earlier, longer line left in that buffer is blanked, so lines of one
  // length, as a file's data lines mostly are, cost no blanking at all.
  // After the end of the file or a line that cannot be read the line is
  // blank. A file that cannot be read on reads as its end from then on, and
  // failed() tells it. The host's statuses come in the order of the file's
  // lines, one line ahead of the reader; nothing reads the unit between two
  // calls. Inline: it runs for every line.
  RTX_ALWAYS_INLINE Read read_from(Int unit) {
    if (ahead_ != nullptr) {
      line_ = ahead_;
    } else {
      fetch(unit, *line_);
    }
    const host::Read r = line_->status;
    // A read after the end of the file or a failed read would only say so
    // again; the next call asks afresh.
    ahead_ = nullptr;
    if (r == host::Read::ok || r == host::Read::error) {
      ahead_ = line_ == &buffers_[0] ? &buffers_[1] : &buffers_[0];
      fetch(unit, *ahead_);
    }
    if (r == host::Read::eof) return Read::eof;
    ++number_;
    if (r == host::Read::ok) return Read::ok;
    if (r == host::Read::error) return Read::error;
    failed_ = true;
    return Read::eof;
  }

  std::string_view view() const { return {text(), kWidth}; }
  // Columns first..last (1-based, inclusive).
  std::string_view cols(std::size_t first, std::size_t last) const {
    return view().substr(first - 1, last - first + 1);
  }
  // Columns from `first` to 80.
  std::string_view from(std::size_t first) const { return view().substr(first - 1); }
  // Columns from `first` to the end of what the line gave (at most 80):
  // the same text as from() without the blanks that pad it.
  std::string_view given_from(std::size_t first) const {
    const std::size_t given = line_->written < 0 ? 0
                              : static_cast<std::size_t>(line_->written) < kWidth
                                  ? static_cast<std::size_t>(line_->written)
                                  : kWidth;
    return given < first ? std::string_view() : view().substr(first - 1, given - (first - 1));
  }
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
    if constexpr (std::endian::native != std::endian::little || !cpu::kFastPaths)
      return CompId::from_field(cols(first, first + 7));
    constexpr std::uint64_t kBlankHalf = 0x2020202000000000ULL;
    std::uint32_t h0 = 0, h1 = 0;
    std::memcpy(&h0, text() + first - 1, 4);
    std::memcpy(&h1, text() + first + 3, 4);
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
  struct Buffer {
    char text[kWidth + 2];
    Int written = 0;  // the length of the last line read into text (0 when none)
    host::Read status = host::Read::eof;
  };

  const char* text() const { return line_->text; }

  // Reads the next line of unit into b, padded as read_from tells.
  static void fetch(Int unit, Buffer& b) {
    Int full = 0;
    b.status = host::read_line(unit, b.text, static_cast<Int>(kWidth), full);
    if (b.status != host::Read::ok) {
      std::memset(b.text, ' ', kWidth);
      b.written = 0;
      return;
    }
    if (full < b.written) blank_after(b, full);
    b.written = full;
  }
  // Blanks what the line before left in b after the first `length` bytes.
  static void blank_after(Buffer& b, Int length) {
    const Int from = length < 0 ? 0 : length;
    const Int to = b.written < static_cast<Int>(kWidth) ? b.written : static_cast<Int>(kWidth);
    if (from < to) std::memset(b.text + from, ' ', static_cast<std::size_t>(to - from));
  }

  Buffer buffers_[2];
  Buffer* line_ = &buffers_[0];  // the buffer of the line handed out last
  Buffer* ahead_ = nullptr;      // the other buffer, when it holds the line after it
  Int number_ = 0;
  bool failed_ = false;
};

}  // namespace rtx
