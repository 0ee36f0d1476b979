#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "case_model.h"
#include "hostsim.h"

namespace fuzzsupport {

namespace {

std::string& work_dir() {
  static std::string dir;
  return dir;
}

// The folder goes when the fuzzer exits normally; after a crash it stays,
// with the input that caused it.
void remove_work_dir() {
  std::error_code ec;
  std::filesystem::remove_all(work_dir(), ec);
}

}  // namespace

void enter_work_dir() {
  if (!work_dir().empty()) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "rtx-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) std::abort();
  work_dir() = pattern;
  std::atexit(remove_work_dir);
}

void write_input(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

void load_small_host() {
  hostsim::CaseModel m;
  m.properties = {"SULFUR", "VISC"};
  const char* ids[] = {"H2O", "C3", "PC100F", "PC200F", "PC300F"};
  for (int i = 0; i < 5; ++i) {
    hostsim::Component c;
    c.id = ids[i];
    c.pseudo = i >= 2;
    c.sg = 0.6 + 0.1 * i;
    c.mw = 18.0 + 50.0 * i;
    m.components.push_back(c);
  }
  hostsim::Stream crude;
  crude.name = "CRUDE";
  crude.has_curves = true;
  crude.curves = {{0.1, 0.2, 0.3}, {1.0, 2.0, 3.0}};
  m.streams.push_back(crude);
  m.blocks.push_back({"MIXER", {"CRUDE"}});
  hostsim::load_case(m);
}

}  // namespace fuzzsupport
