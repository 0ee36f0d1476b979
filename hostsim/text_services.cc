// The host's text utilities: trimming, upper-casing (ASCII letters only),
// lengths without trailing blanks, named integers and word-to-integer.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "host/host_api.h"
#include "text_util.h"

namespace {

using hostsim::detail::text_arg;

// Copies `text` into the result, blank-padded or cut to result_len. The
// text is copied first, as result and text may be the same storage.
void put_result(char* result, int64_t result_len, std::string_view text) {
  if (result == nullptr || result_len <= 0) return;
  std::string copy(text.substr(0, std::min<std::size_t>(text.size(), result_len)));
  std::memset(result, ' ', static_cast<std::size_t>(result_len));
  std::memcpy(result, copy.data(), copy.size());
}

}  // namespace

extern "C" {

void HOST_LTRIM(char* result, int64_t result_len, const char* text, int64_t text_len) {
  std::string_view t = text_arg(text, text_len);
  std::size_t first = t.find_first_not_of(' ');
  put_result(result, result_len,
             first == std::string_view::npos ? std::string_view() : t.substr(first));
}

void HOST_UPPER(char* result, int64_t result_len, const char* text, int64_t text_len) {
  put_result(result, result_len, hostsim::detail::to_upper_ascii(text_arg(text, text_len)));
}

int64_t HOST_STRLEN(const char* text, int64_t text_len) {
  return static_cast<int64_t>(
      hostsim::detail::trim_trailing_blanks(text_arg(text, text_len)).size());
}

int64_t HOST_STRLENB(const char* text, int64_t text_len) {
  return HOST_STRLEN(text, text_len);
}

int64_t HOST_INT(const char* name, int64_t name_len) {
  std::string n =
      hostsim::detail::to_upper_ascii(hostsim::detail::trim_blanks(text_arg(name, name_len)));
  return n == "OUT" ? 6 : 0;
}

// An optional sign and digits, blanks around allowed; anything else is 0,
// as is a value beyond the 64-bit range.
int64_t HOST_ATOI(const char* word, int64_t word_len) {
  std::string_view w = hostsim::detail::trim_blanks(text_arg(word, word_len));
  bool negative = false;
  if (!w.empty() && (w[0] == '+' || w[0] == '-')) {
    negative = w[0] == '-';
    w.remove_prefix(1);
  }
  if (w.empty()) return 0;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t value = 0;
  for (char c : w) {
    if (c < '0' || c > '9') return 0;
    int digit = c - '0';
    if (value > (kMax - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

}  // extern "C"
