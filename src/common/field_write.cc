// Writing items with a parsed layout, record by record.
//
// The current line is the tail of the output from line_start on; fields go
// straight into it. The output string is grown ahead in steps (room), and
// `size` is where the written text ends; the string is cut there at the end. X, T, TL and TR only
// move the column: the blanks they leave are written when a later field (even an empty text) lands
// beyond the line's end, and positions left pending at the end of a record write nothing, as
// gfortran does ("A 5X" of "ab" is "ab"). A field placed before the line's end by T or TL
// overwrites what is there.
//
// An item whose kind does not suit its descriptor is converted rather than
// refused: an integer for F or G is written as a real; a real for I is
// rounded to the nearest integer (asterisks when it is not finite or out of
// the 64-bit range); a number for A or Aw is written as its free-form text
// (without the leading blank); a text for I, F or G fills the field with
// asterisks.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/field_format.h"
#include "common/free_form.h"

namespace rtx::fmt {

namespace {
// Positioning stops at this column: a line is at most this long, plus the
// last field placed.
constexpr std::size_t kMaxColumn = std::size_t{1} << 20;
}  // namespace

struct LayoutWriter {
  // How far ahead of the text the output string is grown at least.
  static constexpr std::size_t kAhead = 128;

  const std::vector<Layout::Node>& nodes;
  std::span<const Item> items;
  std::string& out;
  std::size_t size = 0;        // the end of the written text in out
  std::size_t next = 0;        // index of the next item
  std::size_t line_start = 0;  // where the current line begins in out
  std::size_t col = 0;         // column of the next character, from 0
  std::string scratch;         // a field that is not of fixed width, or
                               // written before the line's end

  std::size_t line_length() const { return size - line_start; }

  // Room for n characters from the end of the text on: at least kAhead
  // more, and all the string's capacity, so that a reused string is grown
  // once.
  char* room(std::size_t n) {
    if (size + n > out.size())
      out.resize(std::max({size + n + kAhead, out.capacity(), out.size() * 2}));
    return out.data() + size;
  }

  void end_record() {
    *room(1) = '\n';
    ++size;
    line_start = size;
    col = 0;
  }

  // I, F and G, and A of a text with a width: exactly w columns, written
  // in place.
  static bool fixed_width(const Layout::Node& n, const Item& it) {
    if (n.w < 1) return false;
    return n.op != Layout::Node::Op::A || it.kind == Item::Kind::text;
  }

  static void integer_field(char* dst, const Layout::Node& n, const Item& it) {
    switch (it.kind) {
      case Item::Kind::integer:
        write_I(dst, it.i, n.w);
        return;
      case Item::Kind::real:
        // 2^63 is the first magnitude outside the range.
        if (std::isfinite(it.r) && std::fabs(it.r) < 9223372036854775808.0) {
          write_I(dst, std::llround(it.r), n.w);
          return;
        }
        break;
      case Item::Kind::text:
        break;
    }
    std::fill_n(dst, n.w, '*');
  }

  static void real_field(char* dst, const Layout::Node& n, const Item& it) {
    if (it.kind == Item::Kind::text) {
      std::fill_n(dst, n.w, '*');
      return;
    }
    double v = it.kind == Item::Kind::real ? it.r : static_cast<double>(it.i);
    if (n.op == Layout::Node::Op::F) {
      write_F(dst, v, n.w, n.d);
    } else {
      write_G(dst, v, n.w, n.d);
    }
  }

  // A field for which fixed_width holds, into its w columns at dst.
  static void fixed_field(char* dst, const Layout::Node& n, const Item& it) {
    switch (n.op) {
      case Layout::Node::Op::I:
        integer_field(dst, n, it);
        return;
      case Layout::Node::Op::F:
      case Layout::Node::Op::G:
        real_field(dst, n, it);
        return;
      default:
        write_A(dst, it.s, n.w);
        return;
    }
  }

  static void text_field(std::string& dst, const Layout::Node& n, const Item& it) {
    std::string number;
    std::string_view s = it.s;
    if (it.kind != Item::Kind::text) {
      if (it.kind == Item::Kind::integer) {
        number = std::to_string(it.i);
      } else {
        append_real(number, it.r);
      }
      s = number;
    }
    if (n.w == 0) {
      dst.append(s);
    } else {
      put_A(dst, s, n.w);
    }
  }

  static void field(std::string& dst, const Layout::Node& n, const Item& it) {
    if (!fixed_width(n, it)) {
      text_field(dst, n, it);
      return;
    }
    std::size_t at = dst.size();
    dst.resize(at + static_cast<std::size_t>(n.w));
    fixed_field(dst.data() + at, n, it);
  }

  void place(const Layout::Node& n, const Item& it) {
    const std::size_t len = line_length();
    if (col >= len) {
      // The blanks up to the column, then the field.
      const std::size_t gap = col - len;
      if (fixed_width(n, it)) {
        const auto w = static_cast<std::size_t>(n.w);
        char* at = room(gap + w);
        if (gap != 0) std::memset(at, ' ', gap);
        fixed_field(at + gap, n, it);
        size += gap + w;
      } else {
        scratch.clear();
        field(scratch, n, it);
        char* at = room(gap + scratch.size());
        std::fill_n(at, gap, ' ');
        std::copy(scratch.begin(), scratch.end(), at + gap);
        size += gap + scratch.size();
      }
      col = line_length();
      return;
    }
    // Over what the line holds from the column on, and beyond its end.
    scratch.clear();
    field(scratch, n, it);
    const std::size_t at = line_start + col;
    if (at + scratch.size() > size) {
      room(at + scratch.size() - size);
      size = at + scratch.size();
    }
    std::copy(scratch.begin(), scratch.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    col += scratch.size();
  }

  // Writes nodes [begin, end); false when a data descriptor found no item.
  bool run(std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const Layout::Node& n = nodes[i];
      switch (n.op) {
        case Layout::Node::Op::open:
          for (int r = 0; r < n.repeat; ++r) {
            if (!run(i + 1, static_cast<std::size_t>(n.partner))) return false;
          }
          i = static_cast<std::size_t>(n.partner);
          break;
        case Layout::Node::Op::close:
          break;
        case Layout::Node::Op::X:
        case Layout::Node::Op::TR:
          col = std::min(col + static_cast<std::size_t>(n.w), kMaxColumn);
          break;
        case Layout::Node::Op::T:
          col = static_cast<std::size_t>(n.w) - 1;
          break;
        case Layout::Node::Op::TL:
          col = col > static_cast<std::size_t>(n.w) ? col - static_cast<std::size_t>(n.w) : 0;
          break;
        case Layout::Node::Op::slash:
          for (int r = 0; r < n.repeat; ++r) end_record();
          break;
        default:
          for (int r = 0; r < n.repeat; ++r) {
            if (next == items.size()) return false;
            place(n, items[next++]);
          }
          break;
      }
    }
    return true;
  }
};

void Layout::write(std::span<const Item> items, std::string& out) const {
  if (!ok_) return;
  LayoutWriter writer{nodes_, items, out, out.size(), 0, out.size(), 0, {}};
  bool more = writer.run(0, nodes_.size());
  // Reversion: a new line, and on from the last top-level group. A pass
  // that takes no item would never end, so it ends the writing.
  while (more && has_data_ && writer.next < items.size()) {
    std::size_t before = writer.next;
    writer.end_record();
    more = writer.run(reversion_, nodes_.size());
    if (writer.next == before) break;
  }
  writer.end_record();
  out.resize(writer.size);
}

std::vector<std::string> Layout::lines(std::span<const Item> items) const {
  std::string text;
  write(items, text);
  std::vector<std::string> result;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      result.emplace_back(text, start, i - start);
      start = i + 1;
    }
  }
  return result;
}

}  // namespace rtx::fmt
