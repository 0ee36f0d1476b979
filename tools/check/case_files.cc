// The files of a case folder as the emulated host finds them, and places in
// host.json.
#include <algorithm>
#include <cstdio>

#include "check_files.h"

namespace hostsim::check::detail {

// The place in host.json of a quoted name in the list that follows `key`.
Place host_json_place(const std::string& path, const std::string& text, const std::string& key,
                      const std::string& name) {
  std::size_t at = text.find("\"" + key + "\"");
  at = at == std::string::npos ? std::string::npos : text.find("\"" + name + "\"", at);
  if (at == std::string::npos) return {path, 0, 0};
  const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
  const std::size_t lf = text.rfind('\n', at);
  const int column = static_cast<int>(lf == std::string::npos ? at + 1 : at - lf);
  return {path, line, column};
}

std::string read_text(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return {};
  std::string text;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return text;
}

// The lines of a file, without their LF.
std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return lines;
  std::string line;
  for (int c; (c = std::fgetc(f)) != EOF;) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  std::fclose(f);
  return lines;
}

}  // namespace hostsim::check::detail
