// Pieces both assay readers build their state machines from: searching for a
// line, reading a value and a component, and the limits they share. Values
// go to the entry's crude slot through rows of the pinned store.
#pragma once

#include "assay/assay_line.h"
#include "assay/assay_readers.h"
#include "assay/comp_index.h"
#include "assay/property_store.h"
#include "common/free_form_reader.h"

namespace rtx {

// Most data lines one block or table holds; the block ends after them.
inline constexpr Int MAX_DATA_LINES = 1000000;

// Reads lines until `wanted(line)` holds. A line that cannot be read is
// skipped. Returns false at the end of the file.
template <typename Wanted>
bool find_line(Int unit, AssayLine& line, Wanted wanted) {
  for (;;) {
    const AssayLine::Read r = line.read_from(unit);
    if (r == AssayLine::Read::eof) return false;
    if (r == AssayLine::Read::ok && wanted(line)) return true;
  }
}

// The first item from a column on, when it is a number.
inline bool value_from(const AssayLine& line, std::size_t column, Real& value) {
  const NumberRead n = read_number(line.from(column));
  if (n.err != ItemError::ok) return false;
  value = n.value;
  return true;
}

// The component number of the name in columns first..first+7.
inline Int component_at(const AssayLine& line, std::size_t first, const CompIndex& index,
                        Int& nerr) {
  return component_number(index, CompId::from_field(line.cols(first, first + 7)), nerr);
}

}  // namespace rtx
