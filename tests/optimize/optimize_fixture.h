// The optimiser's test cases: a two-crude case in a temporary folder, and
// the tools called with their output captured.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "optimize_command.h"
#include "test_support.h"

namespace hostsim::optimize {

using testsupport::read_file;
using testsupport::write_file;

// Standard output and error of one tool call.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

class Captured {
 public:
  Captured() : f_(open_memstream(&buf_, &len_)) {}
  ~Captured() {
    if (f_ != nullptr) std::fclose(f_);
    std::free(buf_);
  }
  std::FILE* file() { return f_; }
  std::string text() {
    std::fflush(f_);
    return std::string(buf_, len_);
  }

 private:
  char* buf_ = nullptr;
  std::size_t len_ = 0;
  std::FILE* f_;
};

inline ModuleRunner module_runner() {
  return {RTX_ASSAY_HOST, RTX_MODULE_FILE};
}

inline ToolRun optimize(const std::string& case_dir, const std::string& spec_file,
                        const std::string& out_file = "") {
  Captured out, err;
  ToolRun r;
  r.status =
      optimize_case({case_dir, spec_file, out_file, module_runner()}, out.file(), err.file());
  r.out = out.text();
  r.err = err.text();
  return r;
}

// One table line of an assay file: "  ** COMP " then the id in 8 columns.
inline std::string comp_line(const std::string& id, double value) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "  ** COMP %-8s%10.4f\n", id.c_str(), value);
  return buf;
}

struct Assay {
  double vpct[2], spgr[2], sulfur[2];
};

inline std::string assay_text(const Assay& a) {
  std::string t;
  const char* ids[] = {"PC1", "PC2"};
  t += "**** PROPERTY (VPCT)\n";
  for (int i = 0; i < 2; ++i) t += comp_line(ids[i], a.vpct[i]);
  t += "\n**** PROPERTY (SPGR)\n";
  for (int i = 0; i < 2; ++i) t += comp_line(ids[i], a.spgr[i]);
  t += "\n**** PROPERTY (MOLW)\n";
  for (int i = 0; i < 2; ++i) t += comp_line(ids[i], 150.0 + 100.0 * i);
  t += "\n**** PROPERTY (SULFUR)\n";
  for (int i = 0; i < 2; ++i) {
    if (!std::isnan(a.sulfur[i])) t += comp_line(ids[i], a.sulfur[i]);  // NaN: no line
  }
  return t;
}

// Two crudes of two pseudocomponents each. Crude A: 50/50 vol% of SG
// 0.8/0.9 and sulfur 0.2/1.0 wt%: mass 0.85 per unit flow, sulfur
// 53/85. Crude B: 20/80 vol% of SG 0.85/0.95 and sulfur 1.5/3.5: mass 0.93,
// sulfur 291.5/93.
constexpr Assay kCrudeA = {{50.0, 50.0}, {0.8, 0.9}, {0.2, 1.0}};
constexpr Assay kCrudeB = {{20.0, 80.0}, {0.85, 0.95}, {1.5, 3.5}};

// The case in a temporary folder of its own, removed with it; the crudes'
// assays and lines added to blendcfg.ini may be given.
class TwoCrudeCase {
 public:
  explicit TwoCrudeCase(double flow_a = 60.0, double flow_b = 40.0, const Assay& a = kCrudeA,
                        const Assay& b = kCrudeB, const std::string& more_blendcfg = "");
  const std::string& dir() const { return tmp_.path(); }

 private:
  testsupport::TempDir tmp_{"optimize-two"};
};

inline TwoCrudeCase::TwoCrudeCase(double flow_a, double flow_b, const Assay& a, const Assay& b,
                                  const std::string& more_blendcfg) {
  const std::string& dir = tmp_.path();
  write_file(dir + "/host.json", R"({
  "properties": ["SULFUR"],
  "components": [
    {"id": "H2O", "pseudo": false, "sg": 1.0, "mw": 18.015},
    {"id": "PC1", "pseudo": true, "sg": 0.8, "mw": 150.0},
    {"id": "PC2", "pseudo": true, "sg": 0.9, "mw": 250.0}
  ],
  "blocks": [{"name": "MIXER", "outlets": ["CRUDE"]}],
  "streams": [{"name": "CRUDE", "curves": {"SULFUR": [0.5, 2.0]}}]
})");
  write_file(dir + "/assaycfg.ini",
             "CRUDE NAME 1 = Crude A\nCRUDE FILE 1 = a.tbl\n"
             "CRUDE NAME 2 = Crude B\nCRUDE FILE 2 = b.tbl\n");
  write_file(dir + "/blendcfg.ini",
             "! the blend\nASSAY BLEND BLOCK = MIXER\nASSAY BLEND COMP = VOLF\n"
             "CRUDE 1 IN BLEND = Crude A\nCRUDE 1 FLOW RATE = " +
                 std::to_string(flow_a) + "\nCRUDE 2 IN BLEND = Crude B\nCRUDE 2 FLOW RATE = " +
                 std::to_string(flow_b) + "\n" + more_blendcfg);
  write_file(dir + "/a.tbl", assay_text(a));
  write_file(dir + "/b.tbl", assay_text(b));
}

inline std::string write_spec(const std::string& dir, const std::string& text) {
  write_file(dir + "/s.spec", text);
  return dir + "/s.spec";
}

// The flow of entry n in a blendcfg.ini text (NaN when it has none).
inline double flow_of(const std::string& blendcfg, int n) {
  const std::string key = "CRUDE " + std::to_string(n) + " FLOW RATE = ";
  const std::size_t at = blendcfg.rfind(key);
  return at == std::string::npos ? NAN : std::strtod(blendcfg.c_str() + at + key.size(), nullptr);
}

}  // namespace hostsim::optimize
