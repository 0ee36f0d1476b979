#include "path_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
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

// Which folder a listing was of: a relative folder is the process's,
// which may change between two lookups.
struct FolderId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FolderId&) const = default;
};

bool id_of(const std::string& folder, FolderId& id) {
  struct stat st {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

// The case-blind match an inquiry found, for the lookup after it: the
// module asks whether a file exists and then opens it, and the two resolve
// the name by one listing of the folder. The next lookup takes it, and
// uses it only when it is of the same part in the same folder and the
// entry still exists; an exact name is looked for first, as always. So an
// entry another process adds between the two is seen by the lookup after
// them. The host forgets the match whenever it makes, renames or removes a
// file itself.
struct LastMatch {
  std::string folder, part, match;
  FolderId id;
};
// Behind a pointer: the thread-local storage of a library that is loaded
// into a process (the Python binding) is scarce.
thread_local std::unique_ptr<LastMatch> last_match;  // NOLINT: the emulated host's state

std::string case_match(const std::string& folder, const std::string& part, bool keep) {
  std::unique_ptr<LastMatch> last = std::move(last_match);
  if (last && last->part == part && last->folder == folder) {
    FolderId now;
    if (id_of(folder, now) && now == last->id && entry_exists(join(folder, last->match)))
      return last->match;
  }
  FolderId id;
  const bool known = keep && id_of(folder, id);
  std::string match = unique_case_match(folder, part);
  if (known && !match.empty()) {
    if (!last) last = std::make_unique<LastMatch>();
    *last = {folder, part, match, id};
    last_match = std::move(last);
  }
  return match;
}

// Resolves the first `count` parts; empty when one of them cannot be found.
bool resolve_parts(const std::vector<std::string>& parts, std::size_t count, bool absolute,
                   std::string& path, bool keep = false) {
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
    std::string other = case_match(path, part, keep);
    if (other.empty()) return false;
    path = join(path, other);
  }
  return true;
}

}  // namespace

void forget_case_match() {
  last_match.reset();
}

std::string file_name_of(std::string_view text) {
  text = trim_blanks(text);
  if (text.find('\0') != std::string_view::npos) return {};
  return std::string(text);
}

std::string resolve_existing(const std::string& name, bool for_inquiry) {
  if (name.empty()) return {};
  std::vector<std::string> parts = split_parts(name);
  std::string path;
  if (!resolve_parts(parts, parts.size(), name[0] == '/', path, for_inquiry)) return {};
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
