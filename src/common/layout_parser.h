// Parsing a layout text into the flat node list of a Layout; constexpr, so
// that a layout written in the source is parsed when it is compiled
// (LayoutText in field_format.h) by the same code that parses it at run
// time.
//
// Descriptors are separated by blanks or commas (or nothing where the text
// is unambiguous, as in "2A4/"). Letters may be of either case. Accepted:
// [r]Iw, [r]Fw.d, [r]Gw.d (d >= 1), [r]A, [r]Aw, [n]X, Tn, TLn, TRn, [r]/
// and [r]( ... ). Widths, counts and columns run from 1 to kMaxNumber,
// groups nest at most kMaxDepth deep and repeat counts multiply to at most
// kMaxTimes; anything else makes the layout unusable, and the parser says
// where and why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/fixed_text.h"

namespace rtx::fmt {

// One step of a parsed layout. Groups are held flat: an `open` node carries
// the group's repeat count and the index of its `close` node.
struct LayoutNode {
  enum class Op : std::uint8_t { I, F, G, A, X, T, TL, TR, slash, open, close };
  Op op = Op::X;
  int w = 0;        // field width (A: 0 = the text's own length); X, T, TL, TR: n
  int d = 0;        // decimals (F) or significant digits (G)
  int repeat = 1;   // data descriptors, `/` and groups
  int partner = 0;  // open: index of its close; close: index of its open
  constexpr bool is_data() const {
    return op == Op::I || op == Op::F || op == Op::G || op == Op::A;
  }
};

inline constexpr int kLayoutMaxNumber = 9999;
inline constexpr int kLayoutMaxDepth = 32;
// Most times one descriptor may be used in one pass over the layout (its
// repeat count times those of the groups around it), so that a pass ends
// in reasonable time.
inline constexpr long kLayoutMaxTimes = 1000000;

struct LayoutParser {
  std::string_view text;
  std::size_t at = 0;
  std::vector<LayoutNode>& nodes;
  // The first fault found: what is wrong, and where (an index into text).
  const char* error = nullptr;
  std::size_t error_at = 0;

  using Op = LayoutNode::Op;

  static constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

  // Records the fault at `where` (default: the current position).
  constexpr bool fail(const char* why) { return fail_at(at, why); }
  constexpr bool fail_at(std::size_t where, const char* why) {
    if (error == nullptr) {
      error = why;
      error_at = where;
    }
    return false;
  }
  constexpr char peek() const { return at < text.size() ? upper_ascii(text[at]) : '\0'; }
  constexpr bool digit_next() const { return at < text.size() && is_digit(text[at]); }
  constexpr void skip_separators() {
    while (at < text.size() && (text[at] == ' ' || text[at] == ',' || text[at] == '\t')) ++at;
  }
  // Reads an unsigned number of 1..kLayoutMaxNumber; -1 when there is none
  // or it is out of range.
  constexpr int number() {
    if (!digit_next()) return -1;
    long v = 0;
    while (digit_next()) {
      v = v * 10 + (text[at++] - '0');
      if (v > kLayoutMaxNumber) return -1;
    }
    return static_cast<int>(v);
  }

  constexpr bool push(LayoutNode n) {
    nodes.push_back(n);
    return true;
  }

  constexpr bool data(Op op, int repeat) {
    LayoutNode n;
    n.op = op;
    n.repeat = repeat;
    if (op == Op::A && !digit_next()) return push(n);
    std::size_t start = at;
    n.w = number();
    if (n.w < 1) return fail_at(start, "a field width of 1 to 9999 expected");
    if (op == Op::F || op == Op::G) {
      if (peek() != '.') return fail("'.' and the number of digits expected");
      ++at;
      if (!digit_next()) return fail("the number of digits expected after '.'");
      start = at;
      n.d = number();
      if (n.d < 0) return fail_at(start, "a number of digits of 0 to 9999 expected");
      if (op == Op::G && n.d < 1) return fail_at(start, "G needs at least one significant digit");
    }
    return push(n);
  }

  constexpr bool tab() {
    LayoutNode n;
    n.op = Op::T;
    if (peek() == 'L' || peek() == 'R') {
      n.op = peek() == 'L' ? Op::TL : Op::TR;
      ++at;
    }
    std::size_t start = at;
    n.w = number();
    if (n.w < 1) return fail_at(start, "a column or count of 1 to 9999 expected");
    return push(n);
  }

  // One descriptor or group inside `depth` groups whose repeat counts
  // multiply to `times`; `count` is the number written before it, or -1
  // when there was none.
  constexpr bool item(int depth, long times) {
    const std::size_t start = at;
    const bool counted = digit_next();
    int count = counted ? number() : -1;
    if (counted && count < 1) return fail_at(start, "a repeat count of 1 to 9999 expected");
    int repeat = count < 0 ? 1 : count;
    if (times * repeat > kLayoutMaxTimes)
      return fail_at(start, "repeat counts multiply past 1000000");
    char c = peek();
    if (c == '\0') return fail("a descriptor expected after the repeat count");
    ++at;
    switch (c) {
      case 'I':
        return data(Op::I, repeat);
      case 'F':
        return data(Op::F, repeat);
      case 'G':
        return data(Op::G, repeat);
      case 'A':
        return data(Op::A, repeat);
      case 'X':
        return push({Op::X, repeat, 0, 1, 0});
      case 'T':
        if (count >= 0) return fail_at(start, "T, TL and TR take no repeat count");
        return tab();
      case '/':
        return push({Op::slash, 0, 0, repeat, 0});
      case '(':
        return group(repeat, depth + 1, times * repeat);
      default:
        return fail_at(at - 1, "not a descriptor");
    }
  }

  constexpr bool group(int repeat, int depth, long times) {
    if (depth > kLayoutMaxDepth) return fail_at(at - 1, "groups nest more than 32 deep");
    std::size_t open = nodes.size();
    push({Op::open, 0, 0, repeat, 0});
    if (!items(depth, times)) return false;
    skip_separators();
    if (peek() != ')') return fail("')' expected");
    ++at;
    std::size_t close = nodes.size();
    push({Op::close, 0, 0, 1, static_cast<int>(open)});
    nodes[open].partner = static_cast<int>(close);
    return true;
  }

  // Descriptors up to a ')' or the end of the text.
  constexpr bool items(int depth, long times) {
    for (;;) {
      skip_separators();
      if (at >= text.size() || peek() == ')') return true;
      if (!item(depth, times)) return false;
    }
  }

  // The whole text. A layout in outer parentheses, "(I5 F8.2)", is one
  // group and writes as the same layout without them.
  constexpr bool all() {
    if (!items(0, 1)) return false;
    if (at != text.size()) return fail("')' without '('");
    return true;
  }
};

// Whether text is a valid layout (used when compiling LayoutText).
constexpr bool layout_text_ok(std::string_view text) {
  std::vector<LayoutNode> nodes;
  LayoutParser parser{text, 0, nodes};
  return parser.all();
}

}  // namespace rtx::fmt
