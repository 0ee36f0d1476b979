// A case's crudes as a run reads them: host.json loaded into the emulated
// host, the module's own configuration reader and assay readers run on the
// case folder (the same sources as the module, linked into the runner), and
// what they stored taken out of the property store. Tools that need the
// crudes (the check, the whole-crude summary, the report, the optimiser)
// read them here, so no tool holds a parser of its own.
#pragma once

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/blend_index.h"
#include "common/read_observer.h"

namespace hostsim::casedata {

using ReadObserver = rtx::ReadObserver;

enum class Basis { volume, mass, mole };  // blend basis of a property

struct PropertyInfo {
  std::string name;  // host petroleum property, e.g. "SULFUR"
  Basis basis = Basis::mass;
  std::string index = "linear";  // blending index name (index_text), from the configuration
};

struct CrudeData {       // one active blend entry, as the module's readers read it
  int entry = 0;         // blend entry number 1..50
  int list_entry = 0;    // the crude-list entry it resolved to, 1..200; 0: none
  std::string name;      // crude name from the crude list (blank when it has none)
  std::string file;      // assay file as configured
  double flow = 0.0;     // configured volume flow of the entry
  bool read_ok = false;  // its reader succeeded
  // Per host component, in the host's component order (index 0 = first
  // component); NaN where the assay gives no value.
  std::vector<double> vpct, spgr, molw;
  std::vector<std::vector<double>> props;  // [property][component], NaN = none
};

struct CaseData {
  std::vector<std::string> comp_ids;     // host component ids, host order
  std::vector<bool> pseudo;              // true for pseudocomponents
  std::vector<double> host_sg, host_mw;  // the host's values before the run
  std::vector<PropertyInfo> props;       // host petroleum properties, host order
  std::vector<CrudeData> crudes;         // active entries, entry order
  double total_flow = 0.0;
  std::string flow_units;
  // The configuration as the reader left it.
  bool config_found = false;  // assaycfg.ini or blendcfg.ini exists
  bool config_ok = false;     // read without errors: a run would go on to the assays
  std::string assay_format;   // "PRJ" for the sectioned form
  std::string blend_block, blend_stream, comp_basis, report_format;
};

// Loads CASE/host.json into the emulated host, runs the module's
// configuration reader and, for each active entry, its assay reader, and
// returns what they read. The observer (may be null) hears every finding
// the readers report. Nothing is written into the folder. The emulated
// host is left holding the case as host.json gives it. On failure `data`
// is empty and `error` one line naming the file and what is wrong.
struct LoadResult {
  std::optional<CaseData> data;
  std::string error;
};
LoadResult load_case_data(const std::filesystem::path& case_dir, ReadObserver* observer);

// Whole-crude figures of one crude or the blend.
struct WholeCrude {
  std::string name;                                               // crude name, or "BLEND"
  double volume_share = NAN, mass_share = NAN, mole_share = NAN;  // fractions 0..1 of the blend
  double sg = NAN, api = NAN, mw = NAN;
  std::vector<double> props;  // per CaseData::props, whole-crude value on its basis
};

// The crudes' figures for the given flows (one per crude, same order) and
// the blend's, from the crudes' assays (what the run would blend). A
// missing volume percent counts as 0 and a missing SG or MW is the host's,
// as in a run; a missing property value counts as 0 while its component's
// weight stays, as in a run; a crude that gives a property for no
// component has NaN for it.
struct Summary {
  std::vector<WholeCrude> crudes;
  WholeCrude blend;
  // The blend per host component, as the run's arithmetic forms it (NaN
  // where no crude gives the component volume): volume percent, SG, MW and
  // each property [property][component].
  std::vector<double> blend_vpct, blend_sg, blend_mw;
  std::vector<std::vector<double>> blend_props;
};
Summary summarize(const CaseData& data, const std::vector<double>& flows);

// The flows of the data's crudes, in crude order.
std::vector<double> configured_flows(const CaseData& data);

// The value of a property expressed in its blending index and back, by the
// module's own index arithmetic; the linear index is the value itself. An
// unknown index name is linear. A value outside the index's domain has no
// index: to_index gives NaN, and the summary counts the value as missing,
// as the run does.
double to_index(const std::string& index, double value);
double from_index(const std::string& index, double value);

// The name of an index as PropertyInfo::index and the files write it:
// "linear", "refutas", "pour", "flash", "rvp".
std::string index_text(rtx::BlendIndex index);
// The index of such a name (any case); linear when it is none.
rtx::BlendIndex index_of_text(std::string_view name);

// The index a property's name suggests, by refinery practice: VISC... the
// Refutas index, POUR... the pour-point index, FLASH... the flash-point
// index, RVP... the vapour-pressure index (case ignored); nothing for any
// other name.
std::optional<rtx::BlendIndex> suggested_index(std::string_view name);

// The properties (positions in CaseData::props) whose names suggest an
// index but that the configuration blends linearly.
std::vector<std::size_t> linear_but_suggested(const CaseData& data);

// The one of three values that belongs to a basis.
template <class T>
const T& by_basis(Basis basis, const T& volume, const T& mass, const T& mole) {
  return basis == Basis::volume ? volume : basis == Basis::mole ? mole : mass;
}

// The name of a basis as written in files: "volume", "mass", "mole".
const char* basis_name(Basis basis);

}  // namespace hostsim::casedata
