// Assay import on arbitrary bytes, as a record or a sheet by the first
// character: the readers refuse with an ImportError or give an assay; an
// assay is characterized onto the standard slate or refused the same way;
// a characterization gives finite, non-negative yields adding to 100 and
// finite, positive SG and MW. Any other exception is a fault.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "characterize.h"
#include "import_error.h"
#include "readers.h"

namespace {

using namespace hostsim::assayimport;

const Slate& slate() {
  static const Slate s = standard_slate();
  return s;
}

const std::vector<TargetProperty>& targets() {
  static const std::vector<TargetProperty> t = [] {
    std::vector<TargetProperty> out;
    out.push_back(*target_of({"SULFUR", rtx::Basis::mass, "linear"}));
    out.push_back(*target_of({"VISC", rtx::Basis::mass, "refutas"}));
    out.push_back(*target_of({"POUR", rtx::Basis::volume, "pour"}));
    out.push_back(*target_of({"FLASH", rtx::Basis::volume, "flash"}));
    return out;
  }();
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  Assay a;
  try {
    a = first != std::string::npos && text[first] == '{' ? read_record(text, "f")
                                                         : read_sheet(text, "f");
  } catch (const ImportError&) {
    return 0;
  }
  for (bool use_cuts : {true, false}) {
    Options o;
    o.use_cuts = use_cuts;
    o.normalize = true;
    Characterized r;
    try {
      r = characterize(a, slate(), targets(), o);
    } catch (const ImportError&) {
      continue;
    }
    double sum = 0.0;
    for (const Pseudo& p : r.pcs) {
      if (!std::isfinite(p.vpct) || p.vpct < 0.0) std::abort();
      if (!(std::isfinite(p.sg) && p.sg > 0.0 && std::isfinite(p.mw) && p.mw > 0.0) &&
          p.vpct > 0.0) {
        std::abort();
      }
      sum += p.vpct;
    }
    if (std::abs(sum - 100.0) > 1e-6) std::abort();
  }
  return 0;
}
