// What both assay readers share around the reading itself: opening the file
// (with the not-found block when it is missing), closing it, the debug line
// of a property lookup and the line for a property the registry lacks.
#pragma once

#include <string_view>

#include "assay/assay_readers.h"
#include "assay/property_store.h"
#include "host/unit_guard.h"

namespace rtx {

// When the file does not exist writes the not-found block to the output
// unit and then the history unit and returns false.
bool assay_file_found(AssayReadArgs& a);
// A file that could not be opened, or not read to its end, failed like a
// missing one: the not-found block on both units.
void fail_unreadable_assay(AssayReadArgs& a);

// One reader call: connects the file read-only to a unit taken from the
// host, runs Reader(a, unit, pin).run() on it with the store pinned, and
// closes it (the file and the number go back on every way out); a file
// that cannot be opened or read to its end fails the reader.
template <class Reader>
AssayStatus read_assay_file(AssayReadArgs& a) {
  if (!assay_file_found(a)) return AssayStatus::failed;
  host::UnitNumber unit;
  host::ConnectedFile file(unit.number(), a.file.trimmed(), "STATUS=OLD,READONLY",
                           host::ConnectedFile::Kind::input);
  if (file.status() != 0) {
    unit.give_back();
    fail_unreadable_assay(a);
    return AssayStatus::failed;
  }
  bool failed = false;
  {
    const store::Pin pin(a.store.values);
    Reader reader(a, unit.number(), pin);
    reader.run();
    failed = reader.read_failed();
  }
  file.close(" ");
  unit.give_back();
  if (!failed) return AssayStatus::read;
  fail_unreadable_assay(a);
  return AssayStatus::failed;
}

// " >>>> " FILE "  PROP = " NAME(20 characters), then INDEX as I8, on unit.
void write_lookup_debug(Int unit, const FixedText<40>& file, const FixedText<20>& name, Int index);

// " Reading Assay File:  Property " NAME " not found in PLEX list", a
// free-form line on standard output.
void write_property_not_found(std::string_view name);

// True when PRNT asks for the debug lines (its first four characters are
// "DEBU").
bool debug_wanted(const FixedText<8>& prnt);

}  // namespace rtx
