#include "host/host.h"

#include <bit>
#include <cstring>

namespace rtx::host {
namespace {

Int len_of(std::string_view s) {
  return static_cast<Int>(s.size());
}

// Word n of an area given as (base, count), or 0 outside it.
Int area_word(void (*area)(int64_t**, int64_t*), Int n) {
  int64_t* base = nullptr;
  int64_t count = 0;
  area(&base, &count);
  if (base == nullptr || n < 1 || n > count) return 0;
  return base[n];
}

Real real_area_word(void (*area)(double**, int64_t*), Int n) {
  double* base = nullptr;
  int64_t count = 0;
  area(&base, &count);
  if (base == nullptr || n < 1 || n > count) return 0.0;
  return base[n];
}

void set_real_area_word(void (*area)(double**, int64_t*), Int n, Real v) {
  double* base = nullptr;
  int64_t count = 0;
  area(&base, &count);
  if (base != nullptr && n >= 1 && n <= count) base[n] = v;
}

}  // namespace

Int lun_get() {
  int64_t unit = 0;
  HOST_LUN("G", 1, &unit);
  return unit;
}

void lun_free(Int unit) {
  int64_t u = unit;
  HOST_LUN("F", 1, &u);
}

Int open(Int unit, std::string_view file, std::string_view options) {
  int64_t status = 0;
  HOST_OPEN(&unit, " ", 1, file.data(), len_of(file), " ", 1, options.data(), len_of(options),
            &status);
  return status;
}

Int close(Int unit, std::string_view options) {
  int64_t status = 0;
  HOST_CLOSE(&unit, options.data(), len_of(options), &status);
  return status;
}

bool exists(Int unit, std::string_view file, Int& status) {
  int64_t flag = 0;
  int64_t st = status;
  HOST_INQUIRE(&unit, " ", 1, file.data(), len_of(file), " ", 1, "EXIST", 5, "XXX", 3, &flag, &st);
  status = st;
  return flag != 0;
}

void write_lines(Int unit, std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* stop = lf != nullptr ? static_cast<const char*>(lf) : end;
    write_line(unit, std::string_view(p, static_cast<std::size_t>(stop - p)));
    p = stop + 1;
  }
}

void ltrim(TextRef result, std::string_view text) {
  HOST_LTRIM(result.data(), static_cast<int64_t>(result.size()), text.data(), len_of(text));
}

void upper(TextRef result, std::string_view text) {
  HOST_UPPER(result.data(), static_cast<int64_t>(result.size()), text.data(), len_of(text));
}

Int strlen(std::string_view text) {
  return HOST_STRLEN(text.data(), len_of(text));
}
Int strlenb(std::string_view text) {
  return HOST_STRLENB(text.data(), len_of(text));
}
Int int_param(std::string_view name) {
  return HOST_INT(name.data(), len_of(name));
}
Int atoi(std::string_view word) {
  return HOST_ATOI(word.data(), len_of(word));
}

std::string_view KeywordLine::value() const {
  if (value_first < 1 || value_last < value_first) return {};
  Int last = value_last > 80 ? 80 : value_last;
  if (value_first > last) return {};
  return line.view().substr(static_cast<std::size_t>(value_first - 1),
                            static_cast<std::size_t>(last - value_first + 1));
}

void keyword(Int unit, KeywordLine& kw, Int& line_counter, Int& ierror) {
  int64_t nwords = 4, end = 0, u1 = 0, u2 = 0, u3 = 0, u4 = 0;
  int64_t first = 0, last = 0, kwlen = 0, counter = line_counter, err = ierror;
  HOST_KEYWORD(&unit, &nwords, &kw.words[0][0], &end, kw.line.data(), &first, &last, &u1, &u2, &u3,
               &u4, &kwlen, &counter, &err);
  kw.end = end != 0;
  kw.value_first = first;
  kw.value_last = last;
  kw.keyword_len = kwlen;
  line_counter = counter;
  ierror = err;
}

Int* store_base(Int& count) {
  int64_t* base = nullptr;
  int64_t n = 0;
  PLEX_STORE(&base, &n);
  count = n;
  return base;
}

Int word_int(Int n) {
  return area_word(PLEX_STORE, n);
}
Real word_real(Int n) {
  return std::bit_cast<Real>(word_int(n));
}

void set_word_int(Int n, Int v) {
  Int count = 0;
  Int* base = store_base(count);
  if (base != nullptr && n >= 1 && n <= count) base[n] = v;
}
void set_word_real(Int n, Real v) {
  set_word_int(n, std::bit_cast<Int>(v));
}

void word_bytes(Int n, char out[8]) {
  Int count = 0;
  Int* base = store_base(count);
  if (base != nullptr && n >= 1 && n <= count) {
    std::memcpy(out, &base[n], 8);
  } else {
    std::memset(out, ' ', 8);
  }
}

Int global_word(Int n) {
  return area_word(PLEX_GLOBAL, n);
}
Int ncomp_word(Int n) {
  return area_word(PLEX_NCOMP, n);
}
Int offsets1(Int slot) {
  return area_word(PLEX_OFFSETS1, slot);
}
Int offsets4(Int slot) {
  return area_word(PLEX_OFFSETS4, slot);
}
Int locate_int(Int area_id) {
  return PLEX_LOCATE_INT(&area_id);
}
Int locate_real(Int area_id) {
  return PLEX_LOCATE_REAL(&area_id);
}

std::vector<Int> cs2int(Int n, std::string_view text) {
  if (n < 0) n = 0;
  if (n > len_of(text)) n = len_of(text);
  std::vector<Int> words(static_cast<std::size_t>((n + 3) / 4) + 1, 0);
  int64_t count = 0;
  PLEX_CS2INT(&n, text.data(), len_of(text), &count, words.data());
  if (count < 0) count = 0;
  if (count > static_cast<int64_t>(words.size())) count = static_cast<int64_t>(words.size());
  words.resize(static_cast<std::size_t>(count));
  return words;
}

Int find_hier(const std::vector<Int>& words, Int kind) {
  int64_t count = static_cast<int64_t>(words.size()), location = 0, second = 0;
  PLEX_FIND_HIER(words.data(), &count, &kind, &location, &second);
  return location;
}

Int block_outlet(Int block_location, Int n) {
  int64_t stream = 0;
  PDF_BLOCK_OUTLET(&block_location, &n, &stream);
  return stream;
}

Int hier_top_context() {
  return HIER_TOP_CONTEXT();
}
void hier_push(Int handle) {
  HIER_STACK_PUSH(&handle);
}
void hier_pop() {
  HIER_STACK_POP();
}
Int alloc(Int word_count) {
  return HOST_ALLOC(&word_count);
}
void free_block(Int position) {
  HOST_FREE(&position);
}

void history(std::string_view text) {
  int64_t n = len_of(text);
  HISTORY_WRITE(text.data(), &n);
}

Real liqdens(Int word) {
  return real_area_word(LIQDENS_PARAMS, word);
}
void set_liqdens(Int word, Real v) {
  set_real_area_word(LIQDENS_PARAMS, word, v);
}
Real critprop(Int word) {
  return real_area_word(CRITPROP_PARAMS, word);
}
void set_critprop(Int word, Real v) {
  set_real_area_word(CRITPROP_PARAMS, word, v);
}

}  // namespace rtx::host
