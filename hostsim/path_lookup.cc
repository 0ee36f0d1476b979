#include "path_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <utility>
#include <vector>

#include "hostsim.h"
#include "text_util.h"

namespace hostsim {
namespace {
// The folder relative names are resolved in; empty: the process's. Per
// thread, as all of the emulated host (hostsim.h).
thread_local std::string working_folder;  // NOLINT: the emulated host's state
}  // namespace

void set_working_folder(std::string folder) {
  working_folder = std::move(folder);
}

const std::string& current_working_folder() {
  return working_folder;
}

}  // namespace hostsim

namespace hostsim::detail {
namespace {

bool entry_exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string join(const std::string& folder, const std::string& part) {
  if (folder.empty()) return part;
  if (folder.back() == '/') return folder + part;
  return folder + "/" + part;
}

// The one entry of `folder` whose name equals `part` without regard to
// ASCII case; empty when none or more than one.
std::string unique_case_match(const std::string& folder, const std::string& part) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return {};
  std::string match;
  int matches = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (iequals_ascii(e->d_name, part)) {
      match = e->d_name;
      ++matches;
    }
  }
  ::closedir(dir);
  return matches == 1 ? match : std::string();
}

std::vector<std::string> split_parts(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    parts.push_back(name.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

// Resolves the first `count` parts; empty when one of them cannot be found.
bool resolve_parts(const std::vector<std::string>& parts, std::size_t count, bool absolute,
                   std::string& path) {
  path = absolute ? "/" : working_folder;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& part = parts[i];
    if (part.empty() || part == "." || part == "..") {
      if (!part.empty()) path = join(path, part);
      continue;
    }
    std::string exact = join(path, part);
    if (entry_exists(exact)) {
      path = exact;
      continue;
    }
    std::string other = unique_case_match(path, part);
    if (other.empty()) return false;
    path = join(path, other);
  }
  return true;
}

}  // namespace

std::string file_name_of(std::string_view text) {
  text = trim_blanks(text);
  if (text.find('\0') != std::string_view::npos) return {};
  return std::string(text);
}

std::string resolve_existing(const std::string& name) {
  if (name.empty()) return {};
  std::vector<std::string> parts = split_parts(name);
  std::string path;
  if (!resolve_parts(parts, parts.size(), name[0] == '/', path)) return {};
  return path;
}

std::string resolve_for_create(const std::string& name) {
  if (name.empty()) return {};
  std::vector<std::string> parts = split_parts(name);
  std::string path;
  if (!resolve_parts(parts, parts.size() - 1, name[0] == '/', path)) {
    // A missing folder: creating the file fails as the system says.
    return name[0] == '/' ? name : join(working_folder, name);
  }
  return join(path, parts.back());
}

}  // namespace hostsim::detail

namespace hostsim {

std::uint64_t file_bytes(std::string_view name) {
  const std::string path = detail::resolve_existing(detail::file_name_of(name));
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace hostsim
