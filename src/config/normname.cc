// The normal form of a crude name: left-trimmed, upper-cased, runs of blanks
// reduced to one blank, so that two spellings of a name compare equal.
#include <cstring>

#include "config/crudlist.h"
#include "host/host.h"

namespace rtx {
namespace {

// Position of the first of two adjacent blanks within s[0, len), or len.
Int first_double_blank(const char* s, Int len) {
  for (Int i = 0; i + 1 < len; ++i) {
    if (s[i] == ' ' && s[i + 1] == ' ') return i;
  }
  return len;
}

// Removes the first blank of every pair in s[0, len); returns the new length.
Int squeeze_blank_runs(char* s, Int len) {
  const Int rounds = len;
  for (Int round = 0; round < rounds; ++round) {
    const Int at = first_double_blank(s, len);
    if (at == len) break;
    std::memmove(s + at, s + at + 1, static_cast<std::size_t>(len - at - 1));
    --len;
  }
  return len;
}

}  // namespace

void RTX_NORMNAME(std::string_view SRC, TextRef DEST) {
  FixedText<80> trimmed;
  host::ltrim(trimmed, SRC);
  FixedText<80> s;
  host::upper(s, trimmed.view());
  Int len = host::strlen(s.view());
  if (len <= 0) {
    DEST.blank();
    return;
  }
  len = squeeze_blank_runs(s.data(), len);
  DEST.assign(s.first(static_cast<std::size_t>(len)));
}

}  // namespace rtx
