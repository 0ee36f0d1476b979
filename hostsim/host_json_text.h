// The two readers of a host.json text behind load_host_json.
//
// The direct reader goes through the text once, straight into the model,
// and takes only what it is sure of: a valid document in the plain form
// the saver writes (and hand-written files like it). Anything else, a rule
// broken or a form it leaves alone (an escape in a string, a byte outside
// printable ASCII, a byte order mark, a number that underflows to zero),
// it hands back without a word. The document reader then parses the text
// into a document and checks it part by part; it gives every refusal its
// message. On a text both accept, both give the same model.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "case_model.h"

namespace hostsim::detail {

// The bounds of host.json's schema.
inline constexpr std::size_t kMaxComponents = 650;
inline constexpr std::size_t kMaxProperties = 97;
inline constexpr std::size_t kMaxParameters = 650;  // entries of a parameter list
inline constexpr std::size_t kMaxIdLength = 8;      // a component id or property name
inline constexpr std::size_t kMaxNameLength = 80;   // a block or stream name
inline constexpr std::size_t kMaxUnitLength = 24;   // a property's unit

// True, with `out` filled, only for a text that read_host_json_document
// accepts, and with the model it gives; false otherwise (`out` is then
// unspecified).
bool read_host_json_direct(std::string_view text, CaseModel& out);

// Parses and checks `text`. On failure returns false and sets `error` to
// one line, "KEY: reason" (without the file's name).
bool read_host_json_document(std::string_view text, CaseModel& out, std::string& error);

}  // namespace hostsim::detail
