// A component identifier as the plex holds it: two 8-byte words, each holding
// four characters followed by four blanks. Identifiers are compared over all
// 16 bytes; written with the layout 2A4 they give the 8-character identifier.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace rtx {

struct CompId {
  char bytes[16];

  CompId() { std::memset(bytes, ' ', sizeof bytes); }

  // Builds the two words from an 8-character field (cut or padded).
  static CompId from_field(std::string_view eight) {
    CompId c;
    for (std::size_t i = 0; i < 8 && i < eight.size(); ++i) c.bytes[i < 4 ? i : i + 4] = eight[i];
    return c;
  }

  // Word h (0 or 1) written as a four-character field.
  std::string_view half(int h) const { return {bytes + 8 * h, 4}; }
  // The 8-character identifier (layout 2A4).
  std::string text() const {
    std::string s(bytes, 4);
    s.append(bytes + 8, 4);
    return s;
  }

  bool operator==(const CompId& o) const { return std::memcmp(bytes, o.bytes, 16) == 0; }
  bool operator!=(const CompId& o) const { return !(*this == o); }
};

static_assert(sizeof(CompId) == 16);

}  // namespace rtx
