#include "json_reader.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace hostsim::detail {
namespace {

using nlohmann::json;

constexpr std::size_t kKeyShown = 40;
constexpr int kNumberOverflowId = 406;

// Builds the document from the parser's events. Each open container is a
// frame; the frame of an object remembers the key whose value comes next,
// the frame of an array the position of its next element.
class TrackingBuilder final : public nlohmann::json_sax<json> {
 public:
  TrackingBuilder(json& root, std::span<const ArrayLimit> limits) : root_(root), limits_(limits) {}

  bool null() override { return add(json(nullptr)); }
  bool boolean(bool v) override { return add(json(v)); }
  bool number_integer(number_integer_t v) override { return add(json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return add(json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return add(json(v)); }
  bool string(string_t& v) override { return add(json(std::move(v))); }
  bool binary(binary_t&) override { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) override { return open(json::object()); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& k) override {
    Frame& f = frames_.back();
    f.key = k;
    f.has_key = true;
    if (f.value->contains(k)) return fail("key given twice");
    return true;
  }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    if (ex.id == kNumberOverflowId) return fail("number beyond the range of a double");
    syntax_error_ = true;
    // The parser counts the offending byte as read.
    error_offset_ = position > 0 ? position - 1 : 0;
    return false;
  }

  // Where the parser stood, e.g. components[3].id; empty at the top. An
  // array that is not the innermost frame already holds the element being
  // read as its last one.
  std::string path() const {
    std::string p;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      if (f.value->is_array()) {
        if (f.refused) break;
        std::size_t n = f.value->size();
        bool inner = i + 1 == frames_.size();
        p += "[" + std::to_string(inner || n == 0 ? n : n - 1) + "]";
      } else if (f.has_key) {
        if (!p.empty()) p += ".";
        p += printable_key(f.key);
      }
    }
    return p;
  }

  const std::string& reason() const { return reason_; }
  bool syntax_error() const { return syntax_error_; }
  std::size_t error_offset() const { return error_offset_; }

 private:
  struct Frame {
    json* value;
    std::string key;
    bool has_key = false;
    std::size_t max = 0;   // most elements of an array, 0 for no limit
    bool refused = false;  // an element beyond max was refused
  };

  // Places v where the parser stands and returns where it was placed.
  json* place(json&& v) {
    if (frames_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Frame& f = frames_.back();
    if (f.value->is_array()) {
      if (f.max != 0 && f.value->size() >= f.max) return nullptr;
      f.value->push_back(std::move(v));
      return &f.value->back();
    }
    json& slot = (*f.value)[f.key];
    slot = std::move(v);
    return &slot;
  }

  bool add(json&& v) { return place(std::move(v)) != nullptr || too_many(); }

  bool open(json&& container) {
    if (frames_.size() >= kMaxDepth)
      return fail("nested more than " + std::to_string(kMaxDepth) + " deep");
    const bool array = container.is_array();
    json* at = place(std::move(container));
    if (at == nullptr) return too_many();
    frames_.push_back(Frame{at, {}, false, array ? limit_here() : 0});
    return true;
  }

  // The limit of an array opened under a key of the top-level object, or 0.
  std::size_t limit_here() const {
    if (frames_.size() != 1 || !frames_[0].has_key) return 0;
    for (const ArrayLimit& l : limits_)
      if (frames_[0].key == l.key) return l.max;
    return 0;
  }

  bool too_many() {
    const Frame& f = frames_.back();
    std::string what = "elements";
    for (const ArrayLimit& l : limits_)
      if (frames_.size() == 2 && frames_[0].key == l.key) what = l.what;
    // The path names the array itself, not the element refused.
    frames_.back().refused = true;
    return fail("more than " + std::to_string(f.max) + " " + what);
  }

  bool close() {
    frames_.pop_back();
    return true;
  }

  bool fail(std::string why) {
    reason_ = std::move(why);
    return false;
  }

  json& root_;
  std::span<const ArrayLimit> limits_;
  std::vector<Frame> frames_;
  std::string reason_;
  bool syntax_error_ = false;
  std::size_t error_offset_ = 0;
};

// Line and column of a byte offset, counted from 1.
std::string position_of(std::string_view text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::string printable_key(std::string_view key) {
  std::string out;
  for (std::size_t i = 0; i < key.size() && i < kKeyShown; ++i) {
    unsigned char c = static_cast<unsigned char>(key[i]);
    out.push_back(c >= 32 && c <= 126 ? static_cast<char>(c) : '?');
  }
  if (key.size() > kKeyShown) out += "...";
  return out;
}

std::string shown_context(std::string_view text) {
  if (text.size() <= kContextShown) return std::string(text);
  return std::string(text.substr(0, kContextShown)) + "...";
}

bool parse_json_text(std::string_view text, nlohmann::json& out, std::string& error,
                     std::span<const ArrayLimit> limits) {
  json doc;
  TrackingBuilder builder(doc, limits);
  if (json::sax_parse(text, &builder)) {
    out = std::move(doc);
    return true;
  }
  std::string reason = builder.reason();
  if (builder.syntax_error()) {
    reason = "not valid JSON (" + position_of(text, builder.error_offset()) + ")";
  }
  std::string where = shown_context(builder.path());
  error = where.empty() ? reason : where + ": " + reason;
  return false;
}

}  // namespace hostsim::detail
