// Guards for what the module takes from the host's unit table: a unit
// number, and a file connected to a unit. Each gives back what it holds on
// every way out of its scope, an exception included.
#pragma once

#include <exception>
#include <string_view>

#include "host/host.h"

namespace rtx::host {

// A unit number taken from the host (HOST_LUN "G") and handed back ("F")
// when the guard ends, or earlier by give_back.
class UnitNumber {
 public:
  UnitNumber() : unit_(lun_get()) {}
  ~UnitNumber() { give_back(); }
  UnitNumber(const UnitNumber&) = delete;
  UnitNumber& operator=(const UnitNumber&) = delete;

  Int number() const { return unit_; }
  void give_back() {
    if (!held_) return;
    held_ = false;
    lun_free(unit_);
  }

 private:
  Int unit_;
  bool held_ = true;
};

// A file connected to a unit. close() closes it and gives the host's
// status; a file still connected when the guard ends is closed then. For a
// file the module writes, a scope left by an exception leaves it
// connected: the host abandons it (its temporary copy removed) instead of
// putting a half-written file in place, as a close would.
class ConnectedFile {
 public:
  enum class Kind { input, output };
  // Connects file to unit with the given options; status() is the open's.
  ConnectedFile(Int unit, std::string_view file, std::string_view options, Kind kind)
      : unit_(unit), kind_(kind), exceptions_(std::uncaught_exceptions()) {
    status_ = open(unit, file, options);
  }
  ~ConnectedFile() {
    if (status_ != 0 || closed_) return;
    if (kind_ == Kind::output && std::uncaught_exceptions() > exceptions_) return;
    close(" ");
  }
  ConnectedFile(const ConnectedFile&) = delete;
  ConnectedFile& operator=(const ConnectedFile&) = delete;

  // 0 when the file was connected, else the host's error number.
  Int status() const { return status_; }
  Int close(std::string_view options) {
    closed_ = true;
    return host::close(unit_, options);
  }

 private:
  Int unit_;
  Kind kind_;
  int exceptions_;
  Int status_ = 0;
  bool closed_ = false;
};

}  // namespace rtx::host
