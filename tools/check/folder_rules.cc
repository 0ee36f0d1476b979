// The rules over the case as a whole: the order they run in, the case
// folder the run writes into, host.json's components, and the byte order
// marks of the files read.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "check_rules.h"
#include "runner.h"

namespace hostsim::check::detail {

Rules::Rules(const fs::path& dir, const CaseFiles& files, const HostData& host,
             const CaseData& data, const Listener& heard, std::vector<Finding>& findings)
    : dir_(dir), files_(files), host_(host), data_(data), heard_(heard), findings_(findings) {
  host_path_ = (dir / "host.json").string();
  host_text_ = read_text(host_path_);
}

void Rules::run() {
  outputs();
  host_order();
  if (!data_.config_found) {
    add({dir_.string(), 0, 0}, Severity::warning, "C017",
        "no configuration file (assaycfg.ini or blendcfg.ini): a run only lists the "
        "properties",
        "write the crude list and the blend into assaycfg.ini and blendcfg.ini");
    return;
  }
  byte_order_marks();
  crude_list();
  flows();
  blend_entries();
  script_settings();
  blending_rules();
  for (const CrudeData& c : data_.crudes)
    if (c.read_ok) crude_values(c);
  across_crudes();
}

Place Rules::config_file_place() const {
  for (const char* name : {"blendcfg.ini", "assaycfg.ini"}) {
    const std::string p = files_.path(name);
    std::error_code ec;
    if (fs::is_regular_file(files_.absolute(p), ec)) return {p, 0, 0};
  }
  return {files_.path("assaycfg.ini"), 0, 0};
}

namespace {

// Why the folder takes no new file (a folder without write permission for
// this process, on a read-only file system, or immutable); empty when it
// would. Asked of the system without writing into the folder: the check
// writes nothing, not even a probe that a copy of the folder made at the
// same time could see half-way.
std::string folder_refuses_files(const fs::path& folder) {
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return {};
  return std::strerror(errno);
}

}  // namespace

// What the run writes must find room in the folder.
void Rules::outputs() {
  if (const std::string why = folder_refuses_files(fs::absolute(dir_)); !why.empty()) {
    add({dir_.string(), 0, 0}, Severity::error, "C022",
        "the case folder takes no new file (" + why + "): a run could write none of its outputs",
        "make the folder writable, or run a copy of the case");
    return;
  }
  for (const char* name : kRunOutputs) {
    std::error_code ec;
    if (!fs::is_directory(dir_ / name, ec)) continue;
    add({(dir_ / name).string(), 0, 0}, Severity::error, "C022",
        std::string(name) + " is a folder: a run cannot write its " + name,
        "move the folder out of the case");
  }
}

// The update writes the blend into the components after the conventional
// ones, counted from the end of the conventional count.
void Rules::host_order() {
  std::size_t conventional = 0;
  for (const Component& c : host_.components) conventional += c.pseudo ? 0 : 1;
  for (std::size_t i = conventional; i < host_.components.size(); ++i) {
    if (host_.components[i].pseudo) continue;
    const Component& c = host_.components[i];
    add(host_json_place(host_path_, host_text_, "components", c.id), Severity::error, "H001",
        "conventional component '" + c.id +
            "' comes after a pseudocomponent: the update writes the blended pseudocomponent "
            "values into components " +
            std::to_string(conventional + 1) + ".." + std::to_string(host_.components.size()) +
            ", over '" + c.id + "'",
        "list every conventional component before the pseudocomponents");
    return;
  }
}

// A UTF-8 byte order mark opening a file: the readers take it as no
// text, so it changes nothing; named because other tools may not.
void Rules::byte_order_marks() {
  auto marked = [&](const std::string& shown) {
    std::FILE* f = std::fopen(files_.absolute(shown).c_str(), "rb");
    if (f == nullptr) return false;
    unsigned char head[3] = {0, 0, 0};
    const std::size_t n = std::fread(head, 1, 3, f);
    std::fclose(f);
    return n == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
  };
  for (const char* name : {"assaycfg.ini", "blendcfg.ini"}) {
    const std::string shown = files_.path(name);
    if (marked(shown))
      add({shown, 1, 1}, Severity::note, "C027",
          "file begins with a UTF-8 byte order mark: the keyword reader takes it as no text", "");
  }
  std::set<std::string> seen;
  for (const CrudeData& c : data_.crudes) {
    if (c.file.empty() || !seen.insert(c.file).second) continue;
    const std::string shown = files_.path(c.file);
    if (marked(shown))
      add({shown, 1, 1}, Severity::note, "A020",
          "file begins with a UTF-8 byte order mark: the assay reader takes it as no text", "");
  }
}

}  // namespace hostsim::check::detail
