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
