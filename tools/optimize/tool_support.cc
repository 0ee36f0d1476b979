#include "tool_support.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

#include "check.h"
#include "text_util.h"

namespace hostsim::optimize {

namespace fs = std::filesystem;

void report_failure(std::FILE* err, const std::string& text) {
  std::fprintf(err, "assay-host: %s\n", text.c_str());
}

std::string first_error_line(std::string_view output) {
  constexpr std::string_view kOwn = "assay-host: ";
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    const std::string_view line = output.substr(0, end);
    if (line.starts_with(kOwn)) return std::string(line.substr(kOwn.size()));
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return "";
}

std::optional<rtx::api::CaseData> load_blendable_case(const std::string& case_dir, std::FILE* err,
                                                      const std::vector<int>& idle_entries) {
  rtx::api::Result<rtx::api::CaseData> loaded =
      rtx::api::read_case(case_dir, rtx::api::EntryChoice{idle_entries});
  if (loaded.status() == rtx::api::Status::out_of_memory) throw std::bad_alloc();
  if (!loaded) {
    report_failure(err, loaded.message());
    return std::nullopt;
  }
  std::optional<rtx::api::CaseData> result = std::move(loaded).value();
  if (!is_blendable(*result, case_dir, err)) return std::nullopt;
  return result;
}

bool is_blendable(const rtx::api::CaseData& data, const std::string& case_dir, std::FILE* err) {
  if (!data.config_found || !data.config_ok) {
    report_failure(err, case_dir + ": the configuration " +
                            (data.config_found ? std::string("has errors") : "is missing") +
                            "; assay-host check lists what is wrong");
    return false;
  }
  if (data.crudes.empty()) {
    report_failure(err, case_dir + ": the blend has no entry with a flow above 0");
    return false;
  }
  for (const rtx::api::CrudeData& c : data.crudes) {
    if (!c.read_ok) {
      report_failure(err, case_dir + ": the assay file '" + c.file + "' of blend entry " +
                              std::to_string(c.entry) + " cannot be read");
      return false;
    }
  }
  return true;
}

bool blends_cleanly(const std::string& case_dir, std::FILE* err,
                    std::shared_ptr<const rtx::api::CaseData>* read) {
  check::CheckResult checked =
      check::check_case(case_dir, read != nullptr ? check::KeepRead::yes : check::KeepRead::no);
  if (read != nullptr) *read = checked.data;
  if (!checked.loaded || check::error_count(checked) == 0) return true;
  std::erase_if(checked.findings,
                [](const check::Finding& f) { return f.severity != check::Severity::error; });
  std::fputs(check::format_text(checked).c_str(), err);
  report_failure(err, case_dir +
                          ": the case has errors (above); the optimiser blends only a case that "
                          "assay-host check finds no error in");
  return false;
}

std::string read_case_blendcfg(const fs::path& case_dir) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(case_dir, ec)) {
    if (!detail::iequals_ascii(e.path().filename().string(), "blendcfg.ini")) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  return {};
}

bool write_whole_file(const fs::path& path, const std::string& bytes, std::string& error) {
  std::string temp =
      (path.parent_path() / ("." + path.filename().string() + ".part-XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    error = path.string() + ": cannot be written: " + std::strerror(errno);
    return false;
  }
  // The mode a plain new file gets, not mkstemp's 0600.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  int err = 0;
  std::size_t done = 0;
  while (done < bytes.size() && err == 0) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) err = n < 0 ? errno : EIO;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && std::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    error = path.string() + ": cannot be written: " + std::strerror(err);
    return false;
  }
  return true;
}

std::string shortest_number(double value) {
  char buf[64];
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, ptr) : std::string();
}

}  // namespace hostsim::optimize
