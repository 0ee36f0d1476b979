// The tools' names for the library API (src/api): a case's crudes read by
// the module's own readers and their blend. Kept while the tools move onto
// rtx::api directly.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "api/rtxassay.h"

namespace hostsim::casedata {

using rtx::api::Basis;
using rtx::api::basis_name;
using rtx::api::by_basis;
using rtx::api::CaseData;
using rtx::api::configured_flows;
using rtx::api::CrudeData;
using rtx::api::from_index;
using rtx::api::index_of_text;
using rtx::api::index_text;
using rtx::api::linear_but_suggested;
using rtx::api::PropertyInfo;
using rtx::api::suggested_index;
using rtx::api::summarize;
using rtx::api::Summary;
using rtx::api::to_index;
using rtx::api::WholeCrude;
using ReadObserver = rtx::ReadObserver;

struct LoadResult {
  std::optional<CaseData> data;
  std::string error;
};
inline LoadResult load_case_data(const std::filesystem::path& case_dir, ReadObserver* observer) {
  rtx::api::Result<CaseData> r = rtx::api::read_case(case_dir, observer);
  LoadResult out;
  if (r)
    out.data = std::move(r).value();
  else
    out.error = r.message();
  return out;
}

}  // namespace hostsim::casedata
