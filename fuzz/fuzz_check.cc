// assay-host check over a mutated case: the input is the case's files one
// after the other, each ended by a byte 0x1E (assaycfg.ini, blendcfg.ini,
// crude1.dat, crude2.dat; a file the input does not reach is not there), beside
// a fixed host.json. Whatever the files hold, the check loads the case,
// every finding has a code, a severity and a one-line message of bounded
// length, the text form ends in its count line, and the JSON form is
// well-formed UTF-8 that parses back to as many findings.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "check.h"
#include "fuzz_support.h"
#include "utf8_text.h"

namespace {

namespace fs = std::filesystem;

const char* const kHost = R"({
 "history_unit": 7,
 "properties": ["SULFUR", "VISC"],
 "components": [
  {"id": "H2O", "pseudo": false, "sg": 1.0, "mw": 18.015, "api": 10.0, "vlstd": 0.018},
  {"id": "PC200F", "pseudo": true, "sg": 0.75, "mw": 120.0, "api": 57.2, "vlstd": 0.16},
  {"id": "PC300F", "pseudo": true, "sg": 0.85, "mw": 250.0, "api": 35.0, "vlstd": 0.29}
 ],
 "blocks": [{"name": "MIXER", "outlets": ["CRUDE"]}],
 "streams": [{"name": "CRUDE", "curves": {"SULFUR": [0.1, 0.2], "VISC": [1.0, 2.0]}}]
}
)";

const char* const kFiles[] = {"assaycfg.ini", "blendcfg.ini", "crude1.dat", "crude2.dat"};

// A message longer than this echoes more of a line than any reader keeps.
constexpr std::size_t kLongestMessage = 2048;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::enter_work_dir();
  const fs::path dir = fs::absolute("case");
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directory(dir, ec);
  fuzzsupport::write_input((dir / "host.json").string(),
                           reinterpret_cast<const std::uint8_t*>(kHost),
                           std::string_view(kHost).size());
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (const char* name : kFiles) {
    if (rest.empty()) break;
    const std::size_t end = rest.find('\x1e');
    const std::string_view text = rest.substr(0, end);
    fuzzsupport::write_input((dir / name).string(),
                             reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }

  const hostsim::check::CheckResult r = hostsim::check::check_case(dir);
  if (!r.loaded) __builtin_trap();
  for (const hostsim::check::Finding& f : r.findings) {
    if (f.code.empty() || f.message.empty() || f.file.empty()) __builtin_trap();
    if (f.message.size() > kLongestMessage || f.hint.size() > kLongestMessage) __builtin_trap();
    if (f.message.find('\n') != std::string::npos || f.hint.find('\n') != std::string::npos)
      __builtin_trap();
    if (f.line < 0 || f.column < 0) __builtin_trap();
  }
  const std::string text = hostsim::check::format_text(r);
  const std::size_t last = text.rfind("\ncheck: ");
  if (text.rfind("check: ", 0) != 0 && last == std::string::npos) __builtin_trap();
  const std::string json = hostsim::check::format_json(r);
  if (hostsim::valid_utf8(json) != json) __builtin_trap();
  const nlohmann::json back = nlohmann::json::parse(json, nullptr, false);
  if (!back.is_array() || back.size() != r.findings.size()) __builtin_trap();
  return 0;
}
