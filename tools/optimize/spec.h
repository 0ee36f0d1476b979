// The blend specification of `assay-host optimize`: a keyword file in the
// configuration's style, one setting a line:
//
//   TOTAL FLOW = 100                      sum of the entries' flows
//   OBJECTIVE = COST                      lowest cost (the default), or
//   OBJECTIVE = MOST 'Maya'               the most of one crude
//   CRUDE PRICE = 'Arab Light' 71.5       price per unit of flow
//   CRUDE MIN FLOW = Brent 10             also MAX FLOW, MIN SHARE, MAX SHARE
//   LIMIT = SULFUR <= 1.2                 whole blend: SG, API, MW or a property
//   CUT LIMIT = PC650F SULFUR <= 2.5      one pseudocomponent's blended value
//
// Keyword words compare on their first four characters, in upper case;
// blank lines and lines starting with '!' or '#' are comments. Reading the
// file checks its form only; the names are checked against the case later.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hostsim::optimize {

// One finding about an input file, printed in the compiler style:
//   FILE:LINE:COL: error: message [code]
struct Diagnostic {
  std::string file;
  int line = 0;
  int column = 0;
  std::string code;
  std::string message;
};
std::string diagnostic_text(const Diagnostic& d);

struct SourcePos {
  int line = 0;
  int column = 0;
};

enum class Relation { at_most, at_least, equal };
const char* relation_text(Relation r);  // "<=", ">=", "="

enum class ObjectiveKind { lowest_cost, most_of_crude };

enum class BoundKind { min_flow, max_flow, min_share, max_share };
const char* bound_text(BoundKind k);  // "MIN FLOW", ...

struct CrudePrice {
  std::string crude;  // as written
  double price = 0.0;
  SourcePos pos;  // of the crude name
};

struct CrudeBound {
  std::string crude;
  BoundKind kind = BoundKind::min_flow;
  double value = 0.0;  // a flow, or a share 0..1
  SourcePos pos;       // of the crude name
};

struct Limit {
  std::string component;  // a pseudocomponent id for a cut limit, else empty
  std::string quantity;   // SG, API, MW or a petroleum property, as written
  Relation relation = Relation::at_most;
  double value = 0.0;
  SourcePos pos;           // of the value field
  SourcePos quantity_pos;  // of the quantity (or the component of a cut limit)
  std::string text;        // the value field as written, for reports
};

struct Spec {
  std::string file;  // as named on the command line
  double total_flow = 0.0;
  SourcePos total_pos;
  ObjectiveKind objective = ObjectiveKind::lowest_cost;
  std::string objective_crude;
  SourcePos objective_pos;
  std::vector<CrudePrice> prices;
  std::vector<CrudeBound> bounds;
  std::vector<Limit> limits;
};

struct SpecRead {
  std::optional<Spec> spec;  // set when there are no diagnostics
  std::vector<Diagnostic> diagnostics;
};

// Reads the text of a SPEC file named `file`.
SpecRead parse_spec(std::string_view text, const std::string& file);
// Reads the SPEC file at `path`.
SpecRead read_spec(const std::filesystem::path& path);

}  // namespace hostsim::optimize
