// The direct reader of host.json: one pass over the text, each value read
// where the schema expects it and put straight into the model, numbers
// through an exact division or from_chars. It gives no messages: whatever
// it does not take, the document reader reads again and explains.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host_json_text.h"
#include "text_util.h"

namespace hostsim::detail {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Which of an object's known keys have been seen: a key given twice is
// refused, as the document reader refuses it.
class KeysSeen {
 public:
  // False when key `k` (its index in the object's list) was seen before.
  bool first(std::size_t k) {
    const std::uint32_t bit = std::uint32_t{1} << k;
    if ((seen_ & bit) != 0) return false;
    seen_ |= bit;
    return true;
  }
  bool has(std::size_t k) const { return (seen_ & (std::uint32_t{1} << k)) != 0; }

 private:
  std::uint32_t seen_ = 0;
};

// The index of `key` in `names`, or N.
template <std::size_t N>
std::size_t key_index(std::string_view key, const std::string_view (&names)[N]) {
  std::size_t i = 0;
  while (i < N && names[i] != key) ++i;
  return i;
}

// A component identifier or property name: 1 to 8 characters of codes 33
// to 126 (the string reader has already kept to 32..126).
bool is_identifier(std::string_view s) {
  return !s.empty() && s.size() <= kMaxIdLength && s.find(' ') == std::string_view::npos;
}

// A block or stream name: 1 to 80 characters of codes 32 to 126, no blank
// at either end.
bool is_hier_name(std::string_view s) {
  return !s.empty() && s.size() <= kMaxNameLength && s.front() != ' ' && s.back() != ' ';
}

// True when two of the items' names are the same, case ignored.
template <class Item, class NameOf>
bool has_twin_ignoring_case(const std::vector<Item>& items, NameOf name_of) {
  std::vector<std::string> folded;
  folded.reserve(items.size());
  for (const Item& item : items) folded.push_back(to_upper_ascii(name_of(item)));
  std::sort(folded.begin(), folded.end());
  return std::adjacent_find(folded.begin(), folded.end()) != folded.end();
}

class DirectReader {
 public:
  explicit DirectReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool read(CaseModel& m) {
    if (!top_level(m)) return false;
    blank();
    return p_ == end_ && outlets_known(m);
  }

 private:
  // ---- tokens ---------------------------------------------------------

  void blank() {
    // Most calls stand on a character above the blank already.
    while (p_ < end_ && static_cast<unsigned char>(*p_) <= ' ' &&
           (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
      ++p_;
    }
  }

  // Takes `c` after blanks.
  bool take(char c) {
    blank();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  // The next character after blanks, without taking it ('\0' at the end).
  char peek() {
    blank();
    return p_ < end_ ? *p_ : '\0';
  }

  // A string of bytes 32 to 126 without escapes.
  bool string(std::string_view& out) {
    if (!take('"')) return false;
    const char* const start = p_;
    for (; p_ < end_; ++p_) {
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out = std::string_view(start, static_cast<std::size_t>(p_ - start));
        ++p_;
        return true;
      }
      if (c < 32 || c > 126 || c == '\\') return false;
    }
    return false;
  }

  bool literal(std::string_view word) {
    blank();
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::string_view(p_, word.size()) != word) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  // A block or stream name.
  bool hier_name(std::string& out) {
    std::string_view s;
    if (!string(s) || !is_hier_name(s)) return false;
    out.assign(s);
    return true;
  }

  bool boolean(bool& out) {
    if (peek() == 't') return out = true, literal("true");
    return out = false, literal("false");
  }

  // A JSON number token, converted to the nearest double. A result out of
  // range (beyond a double, or below the least one and not zero) is left to
  // the document reader. The integer -0 is the integer 0, as the document
  // reader has it. Blanks before it are skipped already.
  bool number_token(double& out) {
    const char* q = p_;
    const bool negative = q < end_ && *q == '-';
    if (negative) ++q;
    if (q == end_ || !is_digit(*q)) return false;
    // The digits as one integer (while it can hold them), how many there
    // are, and the power of ten they are scaled by.
    std::uint64_t digits = 0;
    int count = 0, scale = 0;
    auto digit_run = [&](bool fraction) {
      for (; q < end_ && is_digit(*q); ++q) {
        if (++count <= kMostDigits) digits = digits * 10 + static_cast<std::uint64_t>(*q - '0');
        scale -= fraction ? 1 : 0;
      }
    };
    if (*q == '0') {
      ++q;
    } else {
      digit_run(false);
    }
    bool integer = true;
    if (q < end_ && *q == '.') {
      ++q;
      if (q == end_ || !is_digit(*q)) return false;
      digit_run(true);
      integer = false;
    }
    if (q < end_ && (*q == 'e' || *q == 'E')) {
      ++q;
      const bool down = q < end_ && *q == '-';
      if (q < end_ && (*q == '+' || *q == '-')) ++q;
      if (q == end_ || !is_digit(*q)) return false;
      int exponent = 0;
      for (; q < end_ && is_digit(*q); ++q) exponent = std::min(exponent * 10 + (*q - '0'), 9999);
      scale += down ? -exponent : exponent;
      integer = false;
    }
    if (!exact_quotient(count, digits, scale, out)) {
      const auto res = std::from_chars(p_, q, out);
      if (res.ec != std::errc() || res.ptr != q) return false;
    } else if (negative) {
      out = -out;
    }
    if (integer && out == 0.0) out = 0.0;
    p_ = q;
    return true;
  }

  // digits * 10^scale when the digits are all held (`count` of them), fit
  // in 53 bits and the power of ten is exact (up to 10^22): both are then
  // doubles exactly, and one multiplication or division, rounded once,
  // gives the nearest double, as from_chars would.
  static bool exact_quotient(int count, std::uint64_t digits, int scale, double& out) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int kMostPower = 22;
    if (count > kMostDigits || digits > (std::uint64_t{1} << 53) || scale < -kMostPower ||
        scale > kMostPower) {
      return false;
    }
    const double d = static_cast<double>(digits);
    out = scale < 0 ? d / kPowers[-scale] : d * kPowers[scale];
    return true;
  }

  // The most digits gathered into one 64-bit integer.
  static constexpr int kMostDigits = 19;

  // A number, or one of the strings that stand for the values JSON has no
  // number for.
  bool number(double& out) {
    if (peek() != '"') return number_token(out);
    std::string_view s;
    if (!string(s)) return false;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    if (s == "nan") return out = std::numeric_limits<double>::quiet_NaN(), true;
    if (s == "inf") return out = kInf, true;
    if (s == "-inf") return out = -kInf, true;
    return false;
  }

  // ---- containers -----------------------------------------------------

  // [e, e, ...]; element() reads one.
  template <class Element>
  bool array(Element element) {
    if (!take('[')) return false;
    if (peek() == ']') return ++p_, true;
    do {
      if (!element()) return false;
    } while (take(','));
    return take(']');
  }

  // {"k": v, ...}; member(key) reads the value of one.
  template <class Member>
  bool object(Member member) {
    if (!take('{')) return false;
    if (peek() == '}') return ++p_, true;
    do {
      std::string_view key;
      if (!string(key) || !take(':') || !member(key)) return false;
    } while (take(','));
    return take('}');
  }

  // An object whose keys are among `names`, each at most once; member(k)
  // reads the value of key names[k].
  template <std::size_t N, class Member>
  bool known_object(const std::string_view (&names)[N], KeysSeen& seen, Member member) {
    return object([&](std::string_view key) {
      const std::size_t k = key_index(key, names);
      return k < N && seen.first(k) && member(k);
    });
  }

  // A list of at most `max` numbers.
  bool numbers(std::vector<double>& out, std::size_t max) {
    out.clear();
    return array([&] {
      double v;
      if (out.size() >= max || !number(v)) return false;
      out.push_back(v);
      return true;
    });
  }

  // ---- the schema -----------------------------------------------------

  bool top_level(CaseModel& m) {
    static constexpr std::string_view kKeys[] = {
        "history_unit", "properties",     "components",      "blocks",
        "streams",      "liqdens_params", "critprop_params", "property_units"};
    enum { kHistory, kProperties, kComponents, kBlocks, kStreams, kLiqdens, kCritprop, kUnits };
    KeysSeen seen;
    const bool ok = known_object(kKeys, seen, [&](std::size_t k) {
      switch (k) {
        case kHistory:
          return history_unit(m.history_unit);
        case kProperties:
          return properties(m);
        case kComponents:
          return components(m);
        case kBlocks:
          return blocks(m);
        case kStreams:
          return streams(m);
        case kLiqdens:
          return liqdens(m);
        case kUnits:
          return property_units(m);
        default:
          return critprop(m);
      }
    });
    return ok && seen.has(kProperties) && seen.has(kComponents);
  }

  // An integer literal from 1 to 99, not 6 or 95.
  bool history_unit(std::int64_t& out) {
    blank();
    const char* q = p_;
    std::int64_t n = 0;
    while (q < end_ && is_digit(*q) && q - p_ < 3) n = n * 10 + (*q++ - '0');
    if (q == p_ || (q < end_ && (is_digit(*q) || *q == '.' || *q == 'e' || *q == 'E'))) {
      return false;
    }
    if ((*p_ == '0') || n == 6 || n == 95 || n > 99) return false;
    p_ = q;
    out = n;
    return true;
  }

  bool properties(CaseModel& m) {
    std::vector<std::string_view> names;
    const bool ok = array([&] {
      std::string_view s;
      if (names.size() >= kMaxProperties || !string(s) || !is_identifier(s)) return false;
      names.push_back(s);
      return true;
    });
    if (!ok || has_twin_ignoring_case(names, [](std::string_view n) { return n; })) return false;
    m.properties.assign(names.begin(), names.end());
    properties_read_ = true;
    return true;
  }

  // Each property's unit, after the properties: a name of them, at most
  // once, with 1 to 24 characters and no blank at either end.
  bool property_units(CaseModel& m) {
    if (!properties_read_) return false;
    m.property_units.assign(m.properties.size(), std::string());
    std::vector<bool> given(m.properties.size(), false);
    return object([&](std::string_view key) {
      std::size_t p = 0;
      while (p < m.properties.size() && m.properties[p] != key) ++p;
      std::string_view unit;
      if (p == m.properties.size() || given[p] || !string(unit) || unit.empty() ||
          unit.size() > kMaxUnitLength || unit.front() == ' ' || unit.back() == ' ') {
        return false;
      }
      given[p] = true;
      m.property_units[p].assign(unit);
      return true;
    });
  }

  bool component(Component& c) {
    static constexpr std::string_view kKeys[] = {"id", "pseudo", "sg", "mw", "api", "vlstd", "nbp"};
    KeysSeen seen;
    const bool ok = known_object(kKeys, seen, [&](std::size_t k) {
      std::string_view id;
      switch (k) {
        case 0:
          if (!string(id) || !is_identifier(id)) return false;
          c.id.assign(id);
          return true;
        case 1:
          return boolean(c.pseudo);
        case 2:
          return number(c.sg);
        case 3:
          return number(c.mw);
        case 4:
          return number(c.api);
        case 5:
          return number(c.vlstd);
        default:
          return number(c.nbp.emplace());
      }
    });
    return ok && seen.has(0) && seen.has(1) && seen.has(2) && seen.has(3);
  }

  bool components(CaseModel& m) {
    m.components.clear();
    const bool ok = array([&] {
      if (m.components.size() >= kMaxComponents) return false;
      m.components.emplace_back();
      return component(m.components.back());
    });
    if (!ok) return false;
    std::vector<std::string_view> ids;
    ids.reserve(m.components.size());
    for (const Component& c : m.components) ids.push_back(c.id);
    std::sort(ids.begin(), ids.end());
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) return false;
    pseudo_count_ = pseudo_count(m);
    components_read_ = true;
    return true;
  }

  // One curve per property, one value per pseudocomponent; a property not
  // given holds 0.0. Read only once the properties and components are.
  bool curves(const CaseModel& m, Stream& s) {
    if (!properties_read_ || !components_read_) return false;
    s.has_curves = true;
    s.curves.assign(m.properties.size(), std::vector<double>(pseudo_count_, 0.0));
    std::vector<bool> given(m.properties.size(), false);
    return object([&](std::string_view key) {
      std::size_t p = 0;
      while (p < m.properties.size() && m.properties[p] != key) ++p;
      if (p == m.properties.size() || given[p]) return false;
      given[p] = true;
      std::vector<double>& curve = s.curves[p];
      std::size_t i = 0;
      return array([&] { return i < curve.size() && number(curve[i++]); }) && i == curve.size();
    });
  }

  // Blocks or streams: each read by read_item, their names unique, case
  // ignored.
  template <class Item, class ReadItem>
  bool named_list(std::vector<Item>& out, ReadItem read_item) {
    out.clear();
    return array([&] { return read_item(out.emplace_back()); }) &&
           !has_twin_ignoring_case(out, [](const Item& x) -> const std::string& { return x.name; });
  }

  bool streams(CaseModel& m) {
    static constexpr std::string_view kKeys[] = {"name", "curves"};
    return named_list(m.streams, [&](Stream& s) {
      KeysSeen seen;
      return known_object(
                 kKeys, seen,
                 [&](std::size_t k) { return k == 1 ? curves(m, s) : hier_name(s.name); }) &&
             seen.has(0);
    });
  }

  bool blocks(CaseModel& m) {
    static constexpr std::string_view kKeys[] = {"name", "outlets"};
    return named_list(m.blocks, [&](Block& b) {
      KeysSeen seen;
      return known_object(kKeys, seen,
                          [&](std::size_t k) {
                            if (k == 0) return hier_name(b.name);
                            return array([&] { return hier_name(b.outlets.emplace_back()); });
                          }) &&
             seen.has(0) && seen.has(1);
    });
  }

  // Every outlet names a stream, case ignored; checked at the end, as the
  // streams may come after the blocks.
  static bool outlets_known(const CaseModel& m) {
    for (const Block& b : m.blocks) {
      for (const std::string& outlet : b.outlets) {
        const bool known = std::any_of(m.streams.begin(), m.streams.end(), [&](const Stream& s) {
          return iequals_ascii(s.name, outlet);
        });
        if (!known) return false;
      }
    }
    return true;
  }

  bool liqdens(CaseModel& m) {
    static constexpr std::string_view kKeys[] = {"sg", "api", "vlstd"};
    std::vector<double>* const lists[] = {&m.liqdens_sg, &m.liqdens_api, &m.liqdens_vlstd};
    KeysSeen seen;
    return known_object(kKeys, seen,
                        [&](std::size_t k) { return numbers(*lists[k], kMaxParameters); });
  }

  bool critprop(CaseModel& m) {
    static constexpr std::string_view kKeys[] = {"mw"};
    KeysSeen seen;
    return known_object(kKeys, seen,
                        [&](std::size_t) { return numbers(m.critprop_mw, kMaxParameters); });
  }

  const char* p_;
  const char* const end_;
  bool properties_read_ = false;
  bool components_read_ = false;
  std::size_t pseudo_count_ = 0;
};

}  // namespace

bool read_host_json_direct(std::string_view text, CaseModel& out) {
  return DirectReader(text).read(out);
}

}  // namespace hostsim::detail
