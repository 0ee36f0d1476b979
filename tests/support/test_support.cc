#include "test_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

namespace testsupport {

std::string make_temp_dir(const std::string& tag) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / ("rtx-" + tag + "-XXXXXX")).string();
  char* made = mkdtemp(pattern.data());
  return made ? std::string(made) : std::string();
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::vector<int> write_many_entries_case(const std::string& dir) {
  namespace fs = std::filesystem;
  const fs::path from = fs::path(RTX_SOURCE_DIR) / "examples/three-crudes";
  fs::create_directories(dir);
  for (const char* f : {"host.json", "arablt.tbl", "brent.tbl", "maya.tbl"})
    fs::copy_file(from / f, fs::path(dir) / f, fs::copy_options::overwrite_existing);
  const std::string brent = read_file((from / "brent.tbl").string());
  const char nul_line[] = "  ** COMP IC5    \0  0.9\n";
  write_file(dir + "/locked.tbl", brent);
  write_file(dir + "/quirks.tbl",
             brent +
                 "\n**** PROPERTY (NOSUCH)\n  ** COMP C1           1.0\n"
                 "\n**** PROPERTY (VPCT)\n  ** COMP C1           0,5\n  ** COMP XX9          1.0\n"
                 "  ** COMP C2  0.3\n  ** COMP C3\t     0.4\n  ** COMP C4     abc\n"
                 "  ** COMP NC4          1.350\n  ** COMP NC4          1.360\n" +
                 std::string(nul_line, sizeof nul_line - 1) + "**** PROPERTY (SPGR\n");
  const char* names[] = {"Arab Light", "Brent", "Maya", "Ghost", "Quirks", "Locked"};
  const char* files[] = {"arablt.tbl", "brent.tbl",  "maya.tbl",
                         "ghost.tbl",  "quirks.tbl", "locked.tbl"};
  std::string cfg = "ASSAY DATA FORMAT = HIS1\n";
  for (int i = 0; i < 6; ++i)
    cfg += "CRUDE NAME " + std::to_string(i + 1) + " = " + names[i] + "\nCRUDE FILE " +
           std::to_string(i + 1) + " = " + files[i] + "\n";
  write_file(dir + "/assaycfg.ini", cfg);
  std::string blend = "ASSAY BLEND BLOCK = MIXER\nASSAY BLEND COMP = VOLF\n";
  std::vector<int> idle;
  for (int k = 1; k <= 30; ++k) {
    // Brent's file at every other entry besides its own turn.
    const int crude = k % 2 == 0 ? 1 : (k / 2) % 6;
    blend += "CRUDE " + std::to_string(k) + " IN BLEND = " + names[crude] + "\nCRUDE " +
             std::to_string(k) + " FLOW RATE = " + (k % 7 == 0 ? "0" : std::to_string(k)) + "\n";
    if (k % 7 == 0) idle.push_back(k);
  }
  blend += "TOTAL CRUDE FLOW = 250\nTOTAL CRUDE FLOW UNITS = 'KMOL/HR'\nREPORT FORMAT = FULL\n";
  write_file(dir + "/blendcfg.ini", blend);
  return idle;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

HostRun run_host(const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const std::string& stdout_path, std::uint64_t address_space) {
  std::string io = make_temp_dir("runner-io");
  std::string out_path = io + "/out", err_path = io + "/err";
  pid_t pid = ::fork();
  if (pid == 0) {
    int out = stdout_path.empty() ? ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                                  : ::open(stdout_path.c_str(), O_WRONLY | O_CREAT, 0644);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    if (address_space > 0) {
      const struct rlimit limit = {address_space, address_space};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    std::vector<char*> argv{const_cast<char*>(RTX_ASSAY_HOST)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(RTX_ASSAY_HOST, argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  HostRun r;
  r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  std::filesystem::remove_all(io);
  return r;
}

bool file_exists(const std::string& path) {
  return std::filesystem::exists(path);
}

hostsim::Component component(const char* id, bool pseudo, double sg, double mw, double api,
                             double vlstd) {
  hostsim::Component c;
  c.id = id;
  c.pseudo = pseudo;
  c.sg = sg;
  c.mw = mw;
  c.api = api;
  c.vlstd = vlstd;
  return c;
}

hostsim::CaseModel small_case(
    const std::vector<std::string>& properties,
    const std::vector<std::tuple<std::string, bool, double, double>>& components) {
  hostsim::CaseModel m;
  m.properties = properties;
  for (const auto& [id, pseudo, sg, mw] : components) {
    hostsim::Component c;
    c.id = id;
    c.pseudo = pseudo;
    c.sg = sg;
    c.mw = mw;
    m.components.push_back(c);
  }
  return m;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace testsupport
