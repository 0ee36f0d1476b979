// The keyword reader and the configuration reader on arbitrary bytes given
// as "assaycfg.ini".
#include <array>
#include <cstdint>

#include "common/fixed_text.h"
#include "common/limits.h"
#include "config/assayini.h"
#include "fuzz_support.h"
#include "ini_storage.h"

using namespace rtx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::enter_work_dir();
  fuzzsupport::load_small_host();
  fuzzsupport::write_input("assaycfg.ini", data, size);

  static testing_config::IniStorage s(testing_config::IniStorage::Start::empty);
  s.lun_cfg = 50;
  static std::array<FixedText<20>, kMaxProps> propname;
  // Two host properties after the three standard ones, so that blending
  // rule lines can name them.
  propname[3] = "SULFUR";
  propname[4] = "VISC";
  static BlendRules rules;
  AssayIniArgs a = s.args(5, propname, &rules);
  RTX_ASSAYINI(a);
  // Rules go to the host's properties only.
  for (std::size_t j = 0; j < rules.of.size(); ++j) {
    const bool host_property = j == 3 || j == 4;
    if (!host_property && (rules.of[j].basis || rules.of[j].index)) __builtin_trap();
  }
  for (Int n : s.crindx)
    if (n < 0 || n > kMaxCruds) __builtin_trap();
  return 0;
}
