// The files of a case folder as the emulated host finds them, places in
// them, and the findings' one way of recording a finding.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "check.h"
#include "check_text.h"

namespace hostsim::check::detail {

namespace fs = std::filesystem;

struct Place {
  std::string file;
  int line = 0;
  int column = 0;
};

// The files of a case folder by name without regard to case, as the
// emulated host finds them.
class CaseFiles {
 public:
  // Lookups go through the absolute folder, as the readers change the
  // working folder while they run; paths are shown as `dir` names them.
  explicit CaseFiles(const fs::path& dir) : dir_(dir), absolute_(fs::absolute(dir)) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(absolute_, ec))
      names_.push_back(e.path().filename());
  }
  // The path of `name` in the folder as the user would open it: each part
  // as it is on disk when one entry matches it without regard to case.
  std::string path(std::string_view name) const {
    fs::path shown = dir_, at = absolute_;
    std::string rest(name);
    for (std::size_t slash; !rest.empty();
         rest = slash == std::string::npos ? "" : rest.substr(slash + 1)) {
      slash = rest.find('/');
      const std::string part = on_disk(at, rest.substr(0, slash));
      shown /= part;
      at /= part;
    }
    return shown.string();
  }
  // The same path for opening.
  std::string absolute(const std::string& shown) const {
    const fs::path rel = fs::path(shown).lexically_relative(dir_);
    return (absolute_ / rel).string();
  }
  const std::vector<std::string>& names() const { return names_; }

 private:
  // The case folder's own entries are the ones listed when this was made
  // (nothing is written into it while a check runs); a folder inside it is
  // listed as it is asked about.
  std::string on_disk(const fs::path& folder, const std::string& part) const {
    std::error_code ec;
    if (fs::exists(folder / part, ec)) return part;
    std::string found;
    const std::string want = upper(part);
    auto take = [&](const std::string& n) {
      if (upper(n) != want) return true;
      if (!found.empty()) return false;  // two match: neither is the file
      found = n;
      return true;
    };
    if (folder == absolute_) {
      for (const std::string& n : names_)
        if (!take(n)) return part;
    } else {
      for (const auto& e : fs::directory_iterator(folder, ec))
        if (!take(e.path().filename().string())) return part;
    }
    return found.empty() ? part : found;
  }

  fs::path dir_, absolute_;
  std::vector<std::string> names_;
};

// The place in host.json of a quoted name in the list that follows `key`.
Place host_json_place(const std::string& path, const std::string& text, const std::string& key,
                      const std::string& name);
// A whole file; empty when it cannot be read.
std::string read_text(const std::string& path);
// The lines of a file, without their LF.
std::vector<std::string> file_lines(const std::string& path);

inline void add_finding(std::vector<Finding>& findings, const Place& p, Severity s,
                        const char* code, std::string message, std::string hint) {
  findings.push_back({p.file, p.line, p.column, s, code, std::move(message), std::move(hint)});
}

}  // namespace hostsim::check::detail
