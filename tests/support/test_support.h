// Helpers shared by the tests: small case models, files and folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "case_model.h"

namespace testsupport {

// A fresh empty folder under the system's temporary folder ("" when it
// cannot be made). The caller removes it; TempDir does that itself.
std::string make_temp_dir(const std::string& tag);

// A fresh folder "rtx-TAG-XXXXXX" under the system's temporary folder,
// removed with everything in it when the TempDir goes (also when a test
// ends early on a failed assertion). path() is "" when it cannot be made.
class TempDir {
 public:
  explicit TempDir(const std::string& tag) : path_(make_temp_dir(tag)) {}
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
// Whole file as bytes ("" when it cannot be read).
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

// One component of a case model.
hostsim::Component component(const char* id, bool pseudo, double sg, double mw, double api = 0.0,
                             double vlstd = 0.0);

// A small host: components given as (id, pseudo, sg, mw), the listed
// petroleum properties, no blocks or streams.
hostsim::CaseModel small_case(
    const std::vector<std::string>& properties,
    const std::vector<std::tuple<std::string, bool, double, double>>& components);

// assay-host run in a child process: its exit status (-1 when it did not
// exit) and what it wrote on its two streams.
struct HostRun {
  int rc = -1;
  std::string out, err;
};
// Runs the built assay-host with `args`; `env` entries ("NAME=value") are
// added to the child's environment. With `stdout_path` its standard output
// goes to that file (opened for writing, not truncated: /dev/full works)
// and `out` stays empty. With `address_space` (bytes, 0: none) the child's
// address space is limited to it (RLIMIT_AS); a child too small even to be
// loaded exits 127.
HostRun run_host(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                 const std::string& stdout_path = "", std::uint64_t address_space = 0);

// A case of many blend entries in `dir` (made): examples/three-crudes'
// host and crudes, and a crude list of six whose assays are Arab Light,
// Brent, Maya, a file that is not there (ghost.tbl), a damaged copy of
// Brent that the check finds fault with on many lines, one with a NUL byte
// and a decimal comma among others (quirks.tbl), and locked.tbl (Brent's
// bytes, for a planted open fault); 30 entries cycle through them, Brent's
// file read by several; every entry whose number divides by 7 has flow 0.
// Returns those idle entries.
std::vector<int> write_many_entries_case(const std::string& dir);

// Lines of a text (split at LF, the last line's LF optional).
std::vector<std::string> split_lines(const std::string& text);

}  // namespace testsupport
