// Pieces both assay readers build their state machines from: searching for a
// line, reading a value and a component, and the limits they share. Values
// go to the entry's crude slot through rows of the pinned store.
#pragma once

#include "assay/assay_line.h"
#include "assay/assay_open.h"
#include "assay/assay_readers.h"
#include "assay/comp_index.h"
#include "assay/property_store.h"
#include "common/cpu.h"
#include "common/free_form_reader.h"

namespace rtx {

// Most data lines one block or table holds; the block ends after them.
inline constexpr Int kMaxDataLines = 1000000;

// The reader's listener (AssayReadArgs::observer) and the file its places
// name. Each reader is built twice: without a listener (a run of the
// module), where active() is false at compile time and every call to the
// listener compiles away, and with one (a checking tool). The reader's
// entry picks one by a single test of the pointer.
template <bool kListening>
class ReadListener {
 public:
  explicit ReadListener(const AssayReadArgs& a) : observer_(a.observer), file_(a.file.trimmed()) {}
  static constexpr bool active() { return kListening; }
  ReadObserver& operator*() const { return *observer_; }
  ReadPlace at(const AssayLine& line, std::size_t column) const {
    return {file_, line.number(), static_cast<Int>(column)};
  }
  // A line passed over: read but not wanted, or not readable.
  void skipped(const AssayLine& line, AssayLine::Read r, AssaySkip why) const {
    observer_->assay_line_skipped(
        at(line, 0), r == AssayLine::Read::error ? AssaySkip::unreadable : why, line.view());
  }
  // A value field at `column` for component comp and property prop (either
  // 0 when unknown): read as v, or not a number. For a line of one value.
  RTX_ALWAYS_INLINE void value(const AssayLine& line, std::size_t column, Int comp, Int prop,
                               bool read, Real v) const {
    const std::string_view field = trim_right(line.given_from(column));
    if (read) {
      observer_->assay_value(at(line, column), comp, prop, v, field);
    } else {
      observer_->assay_value_unread(at(line, column), field);
    }
  }
  // The values of a data line of several for component comp (0 when
  // unknown), read or not: one call for the line, its end trimmed once.
  RTX_ALWAYS_INLINE void values(const AssayLine& line, Int comp,
                                std::span<const AssayValue> got) const {
    observer_->assay_line_values(at(line, 0), comp, got, trim_right(line.given_from(1)));
  }

 private:
  ReadObserver* observer_;
  std::string_view file_;
};

// Runs Reader<true> when the call has a listener, else Reader<false>.
template <template <bool> class Reader>
AssayStatus read_with_or_without_listener(AssayReadArgs& a) {
  if (a.observer != nullptr) return read_assay_file<Reader<true>>(a);
  return read_assay_file<Reader<false>>(a);
}

// Reads lines until `wanted(line)` holds. A line that cannot be read is
// skipped. Returns false at the end of the file.
template <typename Wanted, bool kListening>
bool find_line(Int unit, AssayLine& line, Wanted wanted, const ReadListener<kListening>& heard) {
  for (;;) {
    const AssayLine::Read r = line.read_from(unit);
    if (r == AssayLine::Read::eof) return false;
    if (r == AssayLine::Read::ok && wanted(line)) return true;
    if (heard.active()) heard.skipped(line, r, AssaySkip::searching);
  }
}

// The first item from a column on, when it is a number. The part runs to
// column 80, after which the line keeps a blank.
inline bool value_from(const AssayLine& line, std::size_t column, Real& value) {
  const NumberRead n = read_number_padded(line.from(column));
  if (n.err != ItemError::ok) return false;
  value = n.value;
  return true;
}

// The component number of the name in columns first..first+7; a name the
// run does not have is told to the listener.
// Inline on purpose: it runs for every data line, and as a template the
// compiler otherwise keeps it a call.
template <bool kListening>
RTX_ALWAYS_INLINE Int component_at(const AssayLine& line, std::size_t first, const CompIndex& index,
                                   Int& nerr, const ReadListener<kListening>& heard) {
  const Int comp = component_number(index, line.comp_id(first), nerr);
  if (heard.active() && comp == 0)
    (*heard).assay_component_unknown(heard.at(line, first), line.cols(first, first + 7));
  return comp;
}

}  // namespace rtx
