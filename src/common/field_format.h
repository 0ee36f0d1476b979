// Lines written with a layout of edit descriptors (field notation):
// Iw, Fw.d, Gw.d, A, Aw, nX, Tn (and TLn, TRn), "/", and parenthesised
// groups with an optional repeat count, e.g. "1X 2A4 / (9X 6G12.5)". A
// layout is parsed once and written many times; every detail follows what
// gfortran writes for the same descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/cpu.h"
#include "common/field_fast.h"
#include "common/layout_parser.h"

namespace rtx::fmt {

// One item of an output list.
struct Item {
  enum class Kind { integer, real, text };
  Kind kind;
  std::int64_t i = 0;
  double r = 0.0;
  std::string_view s;

  Item(std::int64_t v) : kind(Kind::integer), i(v) {}     // NOLINT
  Item(int v) : kind(Kind::integer), i(v) {}              // NOLINT
  Item(double v) : kind(Kind::real), r(v) {}              // NOLINT
  Item(std::string_view v) : kind(Kind::text), s(v) {}    // NOLINT
  Item(const char* v) : kind(Kind::text), s(v) {}         // NOLINT
  Item(const std::string& v) : kind(Kind::text), s(v) {}  // NOLINT
};

// A layout written in the source, parsed when it is compiled: an invalid
// one does not compile (the compiler reports a call of
// this_layout_text_is_invalid in a constant expression).
class LayoutText {
 public:
  template <std::size_t N>
  consteval LayoutText(const char (&text)[N]) : text_(text, N - 1) {  // NOLINT
    if (!layout_text_ok(text_)) this_layout_text_is_invalid();
  }
  constexpr std::string_view text() const { return text_; }

 private:
  static void this_layout_text_is_invalid();  // not constexpr, never defined
  std::string_view text_;
};

class Layout {
 public:
  // Parses a layout of the source such as "I8 F12.3 F12.5 F12.5 F8.2 6X A8"
  // (blanks or commas between descriptors); it was checked when compiled.
  static Layout parse(LayoutText text) { return parse_text(text.text()); }
  // Parses a layout text known only at run time. One that cannot be parsed
  // gives a Layout whose ok() is false, whose error() says where and why,
  // and whose writes produce nothing.
  static Layout parse_text(std::string_view text);

  bool ok() const { return ok_; }
  // "" for a valid layout, else e.g. "layout \"I5 )\", column 4: ')' without '('".
  const std::string& error() const { return error_; }

  // Appends the record(s) for the items to out, each line ended by '\n'.
  // Output stops at the first data descriptor met when no item is left,
  // or at the layout's end; a parenthesised group is used again on a new
  // line while items remain (the last group, as in Fortran reversion).
  // An item of the wrong kind for its descriptor is converted, never
  // refused (field_write.cc says how).
  void write(std::span<const Item> items, std::string& out) const;
  void write(std::initializer_list<Item> items, std::string& out) const {
    write(std::span<const Item>(items.begin(), items.size()), out);
  }
  // The same, one string per line, without line ends.
  std::vector<std::string> lines(std::span<const Item> items) const;
  std::vector<std::string> lines(std::initializer_list<Item> items) const {
    return lines(std::span<const Item>(items.begin(), items.size()));
  }

  using Node = LayoutNode;

 private:
  bool ok_ = false;
  std::string error_;
  std::vector<Node> nodes_;
  // Where writing goes on when the layout is used up and items remain: the
  // `open` node of the last top-level group, or 0 when there is none.
  std::size_t reversion_ = 0;
  bool has_data_ = false;
  friend struct LayoutWriter;
};

// Single descriptors, each appending exactly w characters (none when
// w < 1); a value that does not fit fills the field with asterisks.
void put_I(std::string& out, std::int64_t v, int w);      // Iw
void put_F(std::string& out, double v, int w, int d);     // Fw.d
void put_G(std::string& out, double v, int w, int d);     // Gw.d
void put_A(std::string& out, std::string_view s, int w);  // Aw

// The same descriptors written in place: exactly w characters (w >= 1) at
// dst, where the caller has made room for them.
void write_I(char* dst, std::int64_t v, int w);
void write_F(char* dst, double v, int w, int d);
void write_G(char* dst, double v, int w, int d);
void write_A(char* dst, std::string_view s, int w);

// write_A for a width known when compiled: a text of at least w
// characters is copied inline.
template <int W>
RTX_ALWAYS_INLINE void write_A(char* dst, std::string_view s) {
  static_assert(W >= 1);
  if (s.size() >= static_cast<std::size_t>(W)) {
    std::memcpy(dst, s.data(), W);
  } else {
    write_A(dst, s, W);
  }
}

// write_I for a width known when compiled: the usual values inline.
template <int W>
RTX_ALWAYS_INLINE void write_I(char* dst, std::int64_t v) {
  static_assert(W >= 1);
  if (!detail::write_integer_fast(dst, v, W)) write_I(dst, v, W);
}

// Fw.d of the general path alone, as write_G_general is to write_G.
void write_F_general(char* dst, double v, int w, int d);

// write_F for a width and decimals known when compiled.
template <int W, int D>
RTX_ALWAYS_INLINE void write_F(char* dst, double v) {
  static_assert(W >= 1 && D >= 0);
  if (!detail::write_fixed_fast(dst, v, W, D)) write_F_general(dst, v, W, D);
}

// Gw.d of the general path alone: every value, without the inline path
// for the usual ones (field_fast.h) that write_G takes first. The same
// text as write_G; the reference the fast path is tested against.
void write_G_general(char* dst, double v, int w, int d);

// write_G for a width and digit count known when compiled (the blend
// tables' G12.5, the curve lines' G15.4): the usual values are written
// inline, with every test of the shape folded away.
template <int W, int D>
RTX_ALWAYS_INLINE void write_G(char* dst, double v) {
  static_assert(W >= 1 && D >= 1);
  if constexpr (W == 12 && D == 5) {
    // The blend tables' field: the usual values by the tables of G12_5,
    // the rest by the call (whose inline path takes the exponent form).
    if (!detail::write_g12_5_fast(dst, v)) write_G(dst, v, W, D);
  } else if (!detail::write_general_fast(dst, v, W, D)) {
    write_G_general(dst, v, W, D);
  }
}

}  // namespace rtx::fmt
