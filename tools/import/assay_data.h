// An assay as import reads it from a public record or an assay sheet,
// every value in the import's units: temperatures K, densities as specific
// gravity 60/60 °F, kinematic viscosity cSt, sulfur and nitrogen wt %.
// NaN is a value the source does not give.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace hostsim::assayimport {

inline constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

struct ViscosityPoint {
  double temp_k = kNone;
  double cst = kNone;
};

// What a sample (the whole crude or one cut) gives.
struct SampleValues {
  double sg = kNone;
  double sulfur = kNone;                  // wt %
  double nitrogen = kNone;                // wt %
  std::vector<ViscosityPoint> viscosity;  // by rising temperature
  double pour_k = kNone, flash_k = kNone;
};

enum class CurveBasis { volume, mass };

struct DistillationCurve {
  CurveBasis basis = CurveBasis::volume;
  std::vector<double> temp_k, fraction;  // fraction 0..1 recovered at temp_k
  double end_point_k = kNone;
};

struct Cut {
  std::string name;
  double from_k = -std::numeric_limits<double>::infinity();  // open below: the initial point
  double to_k = std::numeric_limits<double>::infinity();     // open above: the residue
  double yield_vol = kNone;                                  // volume % of the crude
  double yield_wt = kNone;                                   // mass % of the crude
  SampleValues values;
  std::string where;  // the source's place of the cut, for messages
};

struct Assay {
  std::string file;           // the file read, as named
  std::string name;           // the crude's name in the source
  std::string reference;      // the source's own reference text
  double record_api = kNone;  // an API the source states beside its density
  SampleValues whole;
  bool has_curve = false;
  DistillationCurve curve;
  std::vector<Cut> cuts;           // a cut table, by rising boiling range
  std::vector<std::string> notes;  // what the reader decided (ranges taken, bounds)
};

}  // namespace hostsim::assayimport
