// Lines written with a layout of edit descriptors (field notation):
// Iw, Fw.d, Gw.d, A, Aw, nX, Tn (and TLn, TRn), "/", and parenthesised
// groups with an optional repeat count, e.g. "1X 2A4 / (9X 6G12.5)". A
// layout is parsed once and written many times; every detail follows what
// gfortran writes for the same descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

class Layout {
 public:
  // Parses a layout such as "I8 F12.3 F12.5 F12.5 F8.2 6X A8" (blanks or
  // commas between descriptors). A layout that cannot be parsed gives a
  // Layout whose ok() is false and whose writes produce nothing.
  static Layout parse(std::string_view text);

  bool ok() const { return ok_; }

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

  // One step of a parsed layout. Groups are held flat: an `open` node
  // carries the group's repeat count and the index of its `close` node.
  struct Node {
    enum class Op : std::uint8_t { I, F, G, A, X, T, TL, TR, slash, open, close };
    Op op = Op::X;
    int w = 0;        // field width (A: 0 = the text's own length); X, T, TL, TR: n
    int d = 0;        // decimals (F) or significant digits (G)
    int repeat = 1;   // data descriptors, `/` and groups
    int partner = 0;  // open: index of its close; close: index of its open
    bool is_data() const { return op == Op::I || op == Op::F || op == Op::G || op == Op::A; }
  };

 private:
  bool ok_ = false;
  std::vector<Node> nodes_;
  // Where writing goes on when the layout is used up and items remain: the
  // `open` node of the last top-level group, or 0 when there is none.
  std::size_t reversion_ = 0;
  bool has_data_ = false;
  friend struct LayoutWriter;
  friend struct LayoutParser;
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

}  // namespace rtx::fmt
