#include "utf8_text.h"

namespace hostsim {
namespace {

template <class Json>
Json valid_document(const Json& doc) {
  if (doc.is_string()) return Json(valid_utf8(doc.template get_ref<const std::string&>()));
  if (doc.is_array()) {
    Json out = Json::array();
    for (const Json& item : doc) out.push_back(valid_document(item));
    return out;
  }
  if (doc.is_object()) {
    Json out = Json::object();
    for (auto it = doc.begin(); it != doc.end(); ++it)
      out[valid_utf8(it.key())] = valid_document(it.value());
    return out;
  }
  return doc;
}

}  // namespace

std::size_t utf8_length(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(i);
  if (b < 0x80) return 1;
  const std::size_t n = b >= 0xC2 && b <= 0xDF   ? 2
                        : b >= 0xE0 && b <= 0xEF ? 3
                        : b >= 0xF0 && b <= 0xF4 ? 4
                                                 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range
  if (b == 0xE0) lo = 0xA0;            // no overlong form
  if (b == 0xED) hi = 0x9F;            // no surrogate
  if (b == 0xF0) lo = 0x90;            // no overlong form
  if (b == 0xF4) hi = 0x8F;            // nothing above U+10FFFF
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}

std::string valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = utf8_length(s, i);
    if (n == 0) {
      out += kReplacementCharacter;
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

nlohmann::ordered_json valid_utf8_document(const nlohmann::ordered_json& doc) {
  return valid_document(doc);
}

nlohmann::json valid_utf8_document(const nlohmann::json& doc) {
  return valid_document(doc);
}

std::string json_string(std::string_view s) {
  return nlohmann::json(valid_utf8(s)).dump();
}

}  // namespace hostsim
