// Shared pieces of the API tests: the example cases and a fingerprint of
// what a read and a blend give, every double by its bits (so NaN equals
// NaN and -0.0 differs from 0.0).
#pragma once

#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "api/rtxassay.h"

namespace api_test {

inline const std::filesystem::path kSourceDir = RTX_SOURCE_DIR;
inline const std::filesystem::path kThreeCrudes = kSourceDir / "examples/three-crudes";

class Fingerprint {
 public:
  Fingerprint& add(double v) {
    text_ += std::to_string(std::bit_cast<std::uint64_t>(v));
    text_ += ' ';
    return *this;
  }
  Fingerprint& add(const std::vector<double>& v) {
    for (double x : v) add(x);
    text_ += '\n';
    return *this;
  }
  Fingerprint& add(const std::string& s) {
    text_ += s;
    text_ += '\n';
    return *this;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

inline std::string fingerprint(const rtx::api::CaseData& d) {
  Fingerprint f;
  for (const std::string& id : d.comp_ids) f.add(id);
  f.add(d.host_sg).add(d.host_mw);
  for (const rtx::api::PropertyInfo& p : d.props)
    f.add(p.name + " " + rtx::api::basis_name(p.basis) + " " + p.index);
  f.add(d.total_flow)
      .add(d.flow_units + "|" + d.assay_format + "|" + d.blend_block + "|" + d.blend_stream + "|" +
           d.comp_basis + "|" + d.report_format);
  f.add(std::to_string(d.config_found) + std::to_string(d.config_ok));
  for (const rtx::api::CrudeData& c : d.crudes) {
    f.add(std::to_string(c.entry) + " " + std::to_string(c.list_entry) + " " + c.name + " " +
          c.file + " " + std::to_string(c.read_ok));
    f.add(c.flow).add(c.vpct).add(c.spgr).add(c.molw);
    for (const std::vector<double>& p : c.props) f.add(p);
  }
  return f.text();
}

inline std::string fingerprint(const rtx::api::Summary& s) {
  Fingerprint f;
  auto whole = [&](const rtx::api::WholeCrude& w) {
    f.add(w.name).add(w.volume_share).add(w.mass_share).add(w.mole_share);
    f.add(w.sg).add(w.api).add(w.mw).add(w.props);
  };
  for (const rtx::api::WholeCrude& w : s.crudes) whole(w);
  whole(s.blend);
  f.add(s.blend_vpct).add(s.blend_sg).add(s.blend_mw);
  for (const std::vector<double>& p : s.blend_props) f.add(p);
  return f.text();
}

inline rtx::api::CaseData read_ok(const std::filesystem::path& dir) {
  rtx::api::Result<rtx::api::CaseData> r = rtx::api::read_case(dir);
  return r.ok() ? std::move(r).value() : rtx::api::CaseData{};
}

inline rtx::api::CaseData three_crudes() {
  return read_ok(kThreeCrudes);
}

}  // namespace api_test
