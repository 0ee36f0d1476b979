/*
 * Finds the stream that receives the blend and follows the host's handles from it to the words
 * holding its curve values. The steps build on each other: find gives the stream, integer_area its
 * area, curve_set the base of its curves and curve_values the base of one curve's values.
 * has_curve_set has to be asked before curve_set, which does not check the number itself.
 * Positions are looked up anew on each call and not kept.
 */
#include "update/target_stream.h"

#include <limits>

#include "host/host.h"
#include "update/update_history.h"

namespace rtx::target_stream {
namespace {

constexpr Int kBlockKind = 1;
constexpr Int kStreamKind = 15;
constexpr Int kCurveAreaId = 2;
constexpr Int kCurveTableWord = 112;
constexpr Int kDirectoryWord = 6;
constexpr Int kCurveSetWord = 19;  // of a stream's integer area
constexpr Int kCurveWords = 9;
constexpr Int kValueHandleWord = 8;

// |v|; the one value without a magnitude (the most negative) counts as 0.
Int magnitude(Int v) {
  if (v == std::numeric_limits<Int>::min()) return 0;
  return v < 0 ? -v : v;
}

Int find_entry(std::string_view name, Int kind) {
  return host::find_hier(host::cs2int(static_cast<Int>(name.size()), name), kind);
}

// Base R of the property-curve directory.
Int curve_directory() {
  const Int a2 = host::locate_int(kCurveAreaId);
  const Int b = host::locate_int(host::word_int(a2 + kCurveTableWord));
  return host::locate_int(host::word_int(b + kDirectoryWord));
}

Int curve_set_number(Int integer_area) {
  return magnitude(host::word_int(integer_area + kCurveSetWord));
}

}  // namespace

Int find(std::string_view block, std::string_view stream) {
  Int found = 0;
  // The push is matched by the pop at the end; an early return between them would leave the host
  // in the top context.
  host::hier_push(host::hier_top_context());
  if (!block.empty()) {
    const Int location = find_entry(block, kBlockKind);
    if (location != 0) {
      found = host::block_outlet(location, 1);
    } else {
      update_history::write_block_not_found(block);
    }
  }
  if (!stream.empty()) {
    found = find_entry(stream, kStreamKind);
    if (found == 0) update_history::write_stream_not_found(stream);
  }
  host::hier_pop();
  return found;
}

Int integer_area(Int stream) {
  return host::locate_int(stream);
}

bool has_curve_set(Int integer_area) {
  const Int na = curve_set_number(integer_area);
  // A number too large to address a directory entry names none.
  return na > 0 && na <= (std::numeric_limits<Int>::max() - 6) / 4;
}

Int curve_set(Int integer_area) {
  const Int na = curve_set_number(integer_area);
  // A directory entry takes four words: set number 3 is read from word 4 * 3 + 6 = 18 past the
  // base. A negative handle is used by its magnitude.
  const Int entry = magnitude(host::word_int(curve_directory() + 4 * na + 6));
  return host::locate_int(entry);
}

Int curve_values(Int curve_set, Int j) {
  // j counts from 1: the handle for curve 2 is in word 9 * 1 + 8 = 17 of the set.
  return host::locate_real(host::word_int(curve_set + kCurveWords * (j - 1) + kValueHandleWord));
}

}  // namespace rtx::target_stream
