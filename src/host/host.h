// The module's C++ view of the host services: thin wrappers over
// host_api.h that take texts as string_view / TextRef and check plex
// positions, so that a bad handle reads 0 and writes nothing instead of
// touching memory outside an area.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/fixed_text.h"
#include "common/limits.h"
#include "host/host_api.h"

namespace rtx::host {

inline constexpr Int kStdout = HOST_STDOUT_UNIT;

// ---- units and files ----
Int lun_get();
void lun_free(Int unit);
Int open(Int unit, std::string_view file, std::string_view options);
Int close(Int unit, std::string_view options);
bool exists(Int unit, std::string_view file, Int& status);

// Inline: a DEBUG run's blend tables write some 690,000 lines.
inline void write_line(Int unit, std::string_view line) {
  const int64_t n = static_cast<int64_t>(line.size());
  HOST_WRITE_LINE(&unit, line.data(), &n);
}
// Writes text holding one or more lines, each ended by '\n'.
void write_lines(Int unit, std::string_view text);

// error: this line cannot be read; failed: the file cannot be read on.
enum class Read { ok, eof, error, failed };
// Reads the next line of unit into buf (at most cap bytes); full_length is
// the line's whole length. Inline: the readers call it for every line.
inline Read read_line(Int unit, char* buf, Int cap, Int& full_length) {
  int64_t length = 0, status = 0, capacity = cap;
  HOST_READ_LINE(&unit, buf, &capacity, &length, &status);
  full_length = length;
  if (status == HOST_READ_OK) return Read::ok;
  if (status == HOST_READ_EOF) return Read::eof;
  if (status == HOST_READ_FAILED) return Read::failed;
  return Read::error;
}

// ---- text utilities ----
void ltrim(TextRef result, std::string_view text);
void upper(TextRef result, std::string_view text);
Int strlen(std::string_view text);
Int strlenb(std::string_view text);
Int int_param(std::string_view name);
Int atoi(std::string_view word);

// One keyword line as HOST_KEYWORD delivers it.
struct KeywordLine {
  char words[4][4];
  bool end = false;
  FixedText<80> line;
  Int value_first = 0;
  Int value_last = 0;
  Int keyword_len = 0;
  std::string_view word(int i) const { return {words[i], 4}; }
  // The value: characters value_first..value_last of line (1-based), empty
  // when the last lies before the first.
  std::string_view value() const;
};
void keyword(Int unit, KeywordLine& kw, Int& line_counter, Int& ierror);

// ---- the plex ----
Int word_int(Int n);                // plex word n as an integer (0 outside the store)
Real word_real(Int n);              // plex word n as a real (0.0 outside)
void set_word_real(Int n, Real v);  // dropped outside the store
void set_word_int(Int n, Int v);
// The raw 8 bytes of plex word n (blanks outside the store).
void word_bytes(Int n, char out[8]);
Int global_word(Int n);  // word n of PLEX_GLOBAL
Int ncomp_word(Int n);   // word n of PLEX_NCOMP
Int offsets1(Int slot);  // slot of PLEX_OFFSETS1
Int offsets4(Int slot);  // slot of PLEX_OFFSETS4
Int locate_int(Int area_id);
Int locate_real(Int area_id);
// The first n characters of text as plex text words.
std::vector<Int> cs2int(Int n, std::string_view text);
Int find_hier(const std::vector<Int>& words, Int kind);
Int block_outlet(Int block_location, Int n);
Int hier_top_context();
void hier_push(Int handle);
void hier_pop();
Int alloc(Int word_count);
void free_block(Int position);
// Base pointer of PLEX_STORE such that word n is base[n], and its count;
// for the store's own index arithmetic on a block HOST_ALLOC handed out.
Int* store_base(Int& count);

// ---- run history and parameter areas ----
void history(std::string_view text);
Real liqdens(Int word);
void set_liqdens(Int word, Real v);
Real critprop(Int word);
void set_critprop(Int word, Real v);

}  // namespace rtx::host
