// HOST_KEYWORD, the reader of the configuration files' keyword lines:
//   KEYWORD WORDS = value
// The keyword field runs to the first '=', its words are upper-cased and
// cut to four characters; the value runs from the first non-blank after
// the '=' to the last non-blank of the line. Comments and blank lines are
// skipped; over-long lines and lines holding control characters are
// counted as errors and skipped with a message on unit 6.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "host/host_api.h"
#include "keyword_line.h"
#include "text_util.h"
#include "units.h"

namespace {

using hostsim::detail::LineStatus;

constexpr std::size_t kLineWidth = 80;
constexpr std::int64_t kMessageUnit = 6;
constexpr std::int64_t kMaxWords = 1024;

bool holds_control_character(std::string_view line) {
  for (char c : line) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return true;
  }
  return false;
}

// One free-form line: a blank, the text item, the line number as an
// integer item (a blank and its digits), the text item.
void report_skipped(std::int64_t line_number, std::string_view why) {
  std::string msg = " Keyword reader: line";
  msg += ' ';
  msg += std::to_string(line_number);
  msg += why;
  hostsim::detail::write_unit_line(kMessageUnit, " " + msg);
}

struct Delivered {
  std::string line;  // tabs as blanks, at most 80 characters
  std::int64_t value_first = 0, value_last = 0, keyword_len = 0;
};

Delivered split_line(std::string_view line) {
  Delivered d;
  d.line.assign(line);
  std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    d.keyword_len = static_cast<std::int64_t>(line.size());
    d.value_first = d.keyword_len + 1;
    d.value_last = d.keyword_len;
    return d;
  }
  d.keyword_len = static_cast<std::int64_t>(eq);
  std::size_t first = line.find_first_not_of(' ', eq + 1);
  if (first == std::string_view::npos) {
    d.value_first = static_cast<std::int64_t>(eq) + 2;
    d.value_last = static_cast<std::int64_t>(eq) + 1;
  } else {
    d.value_first = static_cast<std::int64_t>(first) + 1;
    d.value_last = static_cast<std::int64_t>(line.find_last_not_of(' ')) + 1;
  }
  return d;
}

// The first `nwords` words of the keyword field, each upper-cased, cut to
// four characters and blank-padded; blank words when there are fewer.
void fill_words(std::string_view field, std::int64_t nwords, char* words) {
  if (words == nullptr) return;
  std::memset(words, ' ', static_cast<std::size_t>(4 * nwords));
  std::size_t i = 0;
  for (std::int64_t w = 0; w < nwords; ++w) {
    i = field.find_first_not_of(' ', i);
    if (i == std::string_view::npos) return;
    std::size_t end = field.find(' ', i);
    if (end == std::string_view::npos) end = field.size();
    for (std::size_t k = 0; k < 4 && i + k < end; ++k) {
      words[4 * w + static_cast<std::int64_t>(k)] = hostsim::detail::upper_ascii(field[i + k]);
    }
    i = end;
  }
}

void put_line(char* out, std::string_view line) {
  if (out == nullptr) return;
  std::memset(out, ' ', kLineWidth);
  if (!line.empty()) std::memcpy(out, line.data(), std::min(line.size(), kLineWidth));
}

void set(int64_t* p, std::int64_t v) {
  if (p != nullptr) *p = v;
}

}  // namespace

namespace hostsim {

bool is_keyword_comment(std::string_view line) {
  std::size_t i = line.find_first_not_of(" \t");
  return i == std::string_view::npos || line[i] == '!' || line[i] == '#';
}

KeywordFields split_keyword_fields(std::string_view line) {
  const Delivered d = split_line(line);
  KeywordFields f;
  f.keyword = line.substr(0, static_cast<std::size_t>(d.keyword_len));
  f.value_column = static_cast<std::size_t>(d.value_first);
  if (d.value_last >= d.value_first) {
    f.value = line.substr(static_cast<std::size_t>(d.value_first - 1),
                          static_cast<std::size_t>(d.value_last - d.value_first + 1));
  }
  return f;
}

std::string keyword_word(std::string_view keyword, std::size_t n) {
  char words[4 * 8];
  if (n >= 8) return {};
  fill_words(keyword, static_cast<std::int64_t>(n + 1), words);
  std::string word(words + 4 * n, 4);
  return std::string(detail::trim_trailing_blanks(word));
}

}  // namespace hostsim

extern "C" void HOST_KEYWORD(const int64_t* unit, const int64_t* nwords, char* words,
                             int64_t* end_flag, char* line, int64_t* value_first,
                             int64_t* value_last, int64_t* unused1, int64_t* unused2,
                             int64_t* unused3, int64_t* unused4, int64_t* keyword_len,
                             int64_t* line_counter, int64_t* ierror) {
  std::int64_t n = nwords == nullptr ? 0 : *nwords;
  if (n < 0) n = 0;
  if (n > kMaxWords) n = kMaxWords;
  for (int64_t* p : {unused1, unused2, unused3, unused4}) set(p, 0);
  std::string text;
  for (;;) {
    std::string_view raw;
    const hostsim::detail::LineReader* reader = nullptr;
    LineStatus s =
        unit == nullptr ? LineStatus::eof : hostsim::detail::read_unit_line(*unit, raw, &reader);
    // A file that cannot be read on ends like its end of file.
    if (s == LineStatus::eof || s == LineStatus::failed) break;
    std::int64_t number = line_counter == nullptr ? 0 : ++*line_counter;
    if (s == LineStatus::error) {
      if (ierror != nullptr) ++*ierror;
      report_skipped(number, " holds a control character; it is skipped.");
      continue;
    }
    // Only the line's first bytes are at hand; its first mark and whole
    // length tell a comment and a line too long.
    const char mark = reader->mark();
    if (mark == '\0' || mark == '!' || mark == '#') continue;
    text.assign(raw);
    for (char& c : text) c = c == '\t' ? ' ' : c;
    const char* why = nullptr;
    if (reader->length() > kLineWidth) {
      why = " is longer than 80 characters; it is skipped.";
    } else if (holds_control_character(text)) {
      why = " holds a control character; it is skipped.";
    }
    if (why != nullptr) {
      if (ierror != nullptr) ++*ierror;
      report_skipped(number, why);
      continue;
    }
    Delivered d = split_line(text);
    fill_words(std::string_view(d.line).substr(0, static_cast<std::size_t>(d.keyword_len)), n,
               words);
    put_line(line, d.line);
    set(end_flag, 0);
    set(value_first, d.value_first);
    set(value_last, d.value_last);
    set(keyword_len, d.keyword_len);
    return;
  }
  if (words != nullptr) std::memset(words, ' ', static_cast<std::size_t>(4 * n));
  put_line(line, {});
  set(end_flag, 1);
  set(value_first, 1);
  set(value_last, 0);
  set(keyword_len, 0);
}
