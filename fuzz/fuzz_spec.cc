// The SPEC reader of assay-host optimize on arbitrary bytes: the reader of
// a text and the reader of a file agree to the byte on what they give;
// every diagnostic is short (no line is echoed whole), there are at most
// fifty of them and one that stops the reading; and a SPEC that reads
// holds only values the optimiser can take.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "spec.h"

namespace {

using hostsim::optimize::BoundKind;
using hostsim::optimize::diagnostic_text;
using hostsim::optimize::Spec;
using hostsim::optimize::SpecRead;

std::string fingerprint(const SpecRead& r) {
  std::string f;
  for (const auto& d : r.diagnostics) f += diagnostic_text(d) + "\n";
  if (!r.spec) return f;
  const Spec& s = *r.spec;
  f += std::to_string(s.total_flow) + " " + std::to_string(static_cast<int>(s.objective)) + " " +
       s.objective_crude + "\n";
  for (const auto& p : s.prices) f += p.crude + " " + std::to_string(p.price) + "\n";
  for (const auto& b : s.bounds) f += b.crude + " " + std::to_string(b.value) + "\n";
  for (const auto& l : s.limits) f += l.component + " " + l.quantity + " " + l.text + "\n";
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::enter_work_dir();
  fuzzsupport::write_input("f.spec", data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const SpecRead from_text = hostsim::optimize::parse_spec(text, "f.spec");
  const SpecRead from_file = hostsim::optimize::read_spec("f.spec");
  // A NUL line reads as one finding in the file and as a control character
  // in the text; otherwise the two agree.
  if (text.find('\0') == std::string_view::npos &&
      fingerprint(from_text) != fingerprint(from_file)) {
    __builtin_trap();
  }
  for (const SpecRead* r : {&from_text, &from_file}) {
    if (r->diagnostics.size() > 51) __builtin_trap();
    for (const auto& d : r->diagnostics) {
      if (diagnostic_text(d).size() > 1024) __builtin_trap();
    }
    if (r->spec.has_value() != r->diagnostics.empty()) __builtin_trap();
    if (!r->spec) continue;
    const Spec& s = *r->spec;
    if (s.total_pos.line > 0 && !(s.total_flow > 0.0 && std::isfinite(s.total_flow)))
      __builtin_trap();
    for (const auto& p : s.prices) {
      if (!(p.price >= 0.0) || p.crude.empty()) __builtin_trap();
    }
    for (const auto& b : s.bounds) {
      const bool share = b.kind == BoundKind::min_share || b.kind == BoundKind::max_share;
      if (!(b.value >= 0.0) || (share && b.value > 1.0) || b.crude.empty()) __builtin_trap();
    }
    for (const auto& l : s.limits) {
      if (!std::isfinite(l.value) || l.quantity.empty()) __builtin_trap();
    }
  }
  return 0;
}
