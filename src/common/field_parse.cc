// Parsing a layout text into the flat node list of a Layout.
//
// Descriptors are separated by blanks or commas (or nothing where the text
// is unambiguous, as in "2A4/"). Letters may be of either case. Accepted:
// [r]Iw, [r]Fw.d, [r]Gw.d (d >= 1), [r]A, [r]Aw, [n]X, Tn, TLn, TRn, [r]/
// and [r]( ... ). Widths, counts and columns run from 1 to kMaxNumber,
// groups nest at most kMaxDepth deep and repeat counts multiply to at most
// kMaxTimes; anything else makes the layout unusable (ok() is false).
#include <cctype>

#include "common/field_format.h"

namespace rtx::fmt {

namespace {
constexpr int kMaxNumber = 9999;
constexpr int kMaxDepth = 32;
// Most times one descriptor may be used in one pass over the layout (its
// repeat count times those of the groups around it), so that a pass ends
// in reasonable time.
constexpr long kMaxTimes = 1000000;
}  // namespace

struct LayoutParser {
  std::string_view text;
  std::size_t at = 0;
  std::vector<Layout::Node>& nodes;

  char peek() const {
    return at < text.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])))
                            : '\0';
  }
  bool digit_next() const {
    return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));
  }
  void skip_separators() {
    while (at < text.size() && (text[at] == ' ' || text[at] == ',' || text[at] == '\t')) ++at;
  }
  // Reads an unsigned number of 1..kMaxNumber; -1 when there is none or it
  // is out of range.
  int number() {
    if (!digit_next()) return -1;
    long v = 0;
    while (digit_next()) {
      v = v * 10 + (text[at++] - '0');
      if (v > kMaxNumber) return -1;
    }
    return static_cast<int>(v);
  }

  bool push(Layout::Node n) {
    nodes.push_back(n);
    return true;
  }

  bool data(Layout::Node::Op op, int repeat) {
    Layout::Node n;
    n.op = op;
    n.repeat = repeat;
    if (op == Layout::Node::Op::A && !digit_next()) return push(n);
    n.w = number();
    if (n.w < 1) return false;
    if (op == Layout::Node::Op::F || op == Layout::Node::Op::G) {
      if (peek() != '.') return false;
      ++at;
      if (!digit_next()) return false;
      n.d = number();
      if (n.d < 0 || (op == Layout::Node::Op::G && n.d < 1)) return false;
    }
    return push(n);
  }

  bool tab() {
    Layout::Node n;
    n.op = Layout::Node::Op::T;
    if (peek() == 'L' || peek() == 'R') {
      n.op = peek() == 'L' ? Layout::Node::Op::TL : Layout::Node::Op::TR;
      ++at;
    }
    n.w = number();
    return n.w >= 1 && push(n);
  }

  // One descriptor or group inside `depth` groups whose repeat counts
  // multiply to `times`; `count` is the number written before it, or -1
  // when there was none.
  bool item(int depth, long times) {
    int count = digit_next() ? number() : -1;
    if (digit_next() || count == 0) return false;
    int repeat = count < 0 ? 1 : count;
    if (times * repeat > kMaxTimes) return false;
    char c = peek();
    if (c == '\0') return false;
    ++at;
    switch (c) {
      case 'I':
        return data(Layout::Node::Op::I, repeat);
      case 'F':
        return data(Layout::Node::Op::F, repeat);
      case 'G':
        return data(Layout::Node::Op::G, repeat);
      case 'A':
        return data(Layout::Node::Op::A, repeat);
      case 'X':
        return push({Layout::Node::Op::X, repeat, 0, 1, 0});
      case 'T':
        return count < 0 && tab();
      case '/':
        return push({Layout::Node::Op::slash, 0, 0, repeat, 0});
      case '(':
        return group(repeat, depth + 1, times * repeat);
      default:
        return false;
    }
  }

  bool group(int repeat, int depth, long times) {
    if (depth > kMaxDepth) return false;
    std::size_t open = nodes.size();
    push({Layout::Node::Op::open, 0, 0, repeat, 0});
    if (!items(depth, times)) return false;
    skip_separators();
    if (peek() != ')') return false;
    ++at;
    std::size_t close = nodes.size();
    push({Layout::Node::Op::close, 0, 0, 1, static_cast<int>(open)});
    nodes[open].partner = static_cast<int>(close);
    return true;
  }

  // Descriptors up to a ')' or the end of the text.
  bool items(int depth, long times) {
    for (;;) {
      skip_separators();
      if (at >= text.size() || peek() == ')') return true;
      if (!item(depth, times)) return false;
    }
  }
};

Layout Layout::parse(std::string_view text) {
  Layout layout;
  LayoutParser parser{text, 0, layout.nodes_};
  // A layout in outer parentheses, "(I5 F8.2)", is one group and writes as
  // the same layout without them.
  if (!parser.items(0, 1) || parser.at != text.size()) {
    layout.nodes_.clear();
    return layout;
  }
  for (const Node& n : layout.nodes_) layout.has_data_ = layout.has_data_ || n.is_data();
  for (std::size_t i = 0; i < layout.nodes_.size(); ++i) {
    const Node& n = layout.nodes_[i];
    if (n.op == Node::Op::open) {
      layout.reversion_ = i;
      i = static_cast<std::size_t>(n.partner);
    }
  }
  layout.ok_ = true;
  return layout;
}

}  // namespace rtx::fmt
