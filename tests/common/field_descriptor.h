// One edit descriptor named by its text ("F12.5"), and writing a value
// given as 64 bits (an integer for I, a double's bits otherwise) with it.
// Shared by the gfortran comparison and the table of gfortran's answers.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/field_format.h"

namespace testfield {

struct Descriptor {
  std::string text;
  char letter = 'I';
  int w = 0;
  int d = 0;
};

inline Descriptor parse_descriptor(const std::string& text) {
  Descriptor d;
  d.text = text;
  d.letter = text[0];
  char* end = nullptr;
  d.w = static_cast<int>(std::strtol(text.c_str() + 1, &end, 10));
  if (*end == '.') d.d = static_cast<int>(std::strtol(end + 1, nullptr, 10));
  return d;
}

inline std::string write_field(const Descriptor& d, std::uint64_t bits) {
  std::string out;
  switch (d.letter) {
    case 'I':
      rtx::fmt::put_I(out, static_cast<std::int64_t>(bits), d.w);
      break;
    case 'F':
      rtx::fmt::put_F(out, std::bit_cast<double>(bits), d.w, d.d);
      break;
    default:
      rtx::fmt::put_G(out, std::bit_cast<double>(bits), d.w, d.d);
      break;
  }
  return out;
}

}  // namespace testfield
