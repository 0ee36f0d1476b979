// What the fuzz targets share: a private working folder and a small host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

// Makes a private temporary folder the working folder (once per process).
void enter_work_dir();
// Writes the bytes to a file of the working folder.
void write_input(const std::string& name, const std::uint8_t* data, std::size_t size);
// Loads a small host: a few conventional components and pseudocomponents,
// two petroleum properties, a block and a stream with curves.
void load_small_host();

}  // namespace fuzzsupport
