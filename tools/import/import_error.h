// The one error type of assay import: a message that already names the
// file and the place in it (JSON path, or line and column of a sheet).
// The commands catch it, print it and write nothing.
#pragma once

#include <stdexcept>
#include <string>

namespace hostsim::assayimport {

class ImportError : public std::runtime_error {
 public:
  explicit ImportError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace hostsim::assayimport
