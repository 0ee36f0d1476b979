// What went wrong with the files the emulated host writes, and faults that a
// test can plant in its file operations.
//
// Every output that cannot be opened, written, closed or renamed into place
// is recorded with the step and the system's error number, so that the
// runner can report it; the module itself only sees the status of the
// service it called.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hostsim::detail {

// `grow`: the heap's store growing for a HOST_ALLOC request (the name is
// "heap"); it fails as when memory runs out.
enum class FileStep { open, write, close, rename, read, grow };

const char* step_name(FileStep step);

// A planted fault: the step on any file whose last path part is `name`
// (compared ignoring ASCII case) fails with `error`.
struct PlantedFault {
  std::string name;
  FileStep step = FileStep::write;
  int error = 0;
};

// Replaces the planted faults.
void plant_faults(std::vector<PlantedFault> faults);
// The error the step on `path` must fail with, or 0.
int planted_error(std::string_view path, FileStep step);

// Records that an output failed; a failure already recorded (same file,
// step and error) is not recorded twice.
void record_output_failure(const std::string& path, FileStep step, int error);
void clear_output_failures();

}  // namespace hostsim::detail
