// The host.json loader: the file is read whole and handed to the direct
// reader (host_json_direct.cc); a text that reader does not take is parsed
// into a document, and every part of the schema is checked while the model
// is filled. The first rule broken ends the load with one line naming the
// file and the key.
#include "host_json.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <new>
#include <string_view>
#include <utility>

#include "host_json_text.h"
#include "json_reader.h"
#include "text_util.h"

namespace hostsim {
namespace {

using nlohmann::json;

using detail::kMaxComponents;
using detail::kMaxIdLength;
using detail::kMaxNameLength;
using detail::kMaxParameters;
using detail::kMaxProperties;
using detail::kMaxUnitLength;
// A case at the limits (650 components, 97 properties, a stream with every
// curve) takes 0.86 MB; this leaves room for some 75 such streams.
constexpr std::size_t kMaxHostJsonBytes = std::size_t{64} << 20;
// Arrays refused while they are parsed, before the document is built.
constexpr detail::ArrayLimit kArrayLimits[] = {{"components", kMaxComponents, "components"},
                                               {"properties", kMaxProperties, "properties"}};

std::string child(const std::string& at, std::string_view name) {
  std::string k = detail::printable_key(name);
  return at.empty() ? k : at + "." + k;
}

std::string item(const std::string& at, std::size_t i) {
  return at + "[" + std::to_string(i) + "]";
}

// The whole file, or false with the reason. Only a regular file (or a link
// to one) of at most kMaxHostJsonBytes is read: the type is checked on a
// descriptor opened without waiting, so a named pipe cannot hold the run.
bool read_whole_file(const std::string& path, std::string& text, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    why = std::string("cannot be read: ") + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
    ok = false;
  } else if (static_cast<std::uintmax_t>(st.st_size) > kMaxHostJsonBytes) {
    why = "larger than " + std::to_string(kMaxHostJsonBytes >> 20) + " MiB (" +
          std::to_string(st.st_size) + " bytes)";
    ok = false;
  }
  if (ok) {
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // One byte more than the size, to see a file that grew meanwhile.
    std::string extra(1, '\0');
    for (;;) {
      char* into = got < text.size() ? text.data() + got : extra.data();
      const std::size_t room = got < text.size() ? text.size() - got : 1;
      const ssize_t n = ::read(fd, into, room);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = std::string("cannot be read: ") + std::strerror(errno);
        ok = false;
        break;
      }
      if (n == 0) break;
      if (got >= text.size()) {
        why = "grew while it was read";
        ok = false;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    text.resize(got);
  }
  ::close(fd);
  return ok;
}

// Checks of single values; the first failure is kept as the error.
class SchemaReader {
 public:
  const std::string& error() const { return error_; }

  bool fail(const std::string& key, const std::string& why) {
    error_ = key.empty() ? why : key + ": " + why;
    return false;
  }

  bool only_keys(const json& obj, const std::string& at,
                 std::initializer_list<std::string_view> allowed) {
    for (const auto& [k, v] : obj.items()) {
      bool known = false;
      for (std::string_view a : allowed) known = known || k == a;
      if (!known) return fail(child(at, k), "unknown key");
    }
    return true;
  }

  bool need(const json& obj, const std::string& at, std::string_view key) {
    return obj.contains(key) || fail(child(at, key), "missing");
  }

  bool object(const json& v, const std::string& key) {
    return v.is_object() || fail(key, "must be an object");
  }

  bool array(const json& v, const std::string& key, std::size_t max, const char* what) {
    if (!v.is_array()) return fail(key, "must be an array");
    if (v.size() > max) return fail(key, "more than " + std::to_string(max) + " " + what);
    return true;
  }

  bool boolean(const json& v, const std::string& key, bool& out) {
    if (!v.is_boolean()) return fail(key, "must be true or false");
    out = v.get<bool>();
    return true;
  }

  // A number, or one of the strings that stand for the values JSON has no
  // number for.
  bool number(const json& v, const std::string& key, double& out) {
    if (v.is_number()) {
      out = v.get<double>();
      return true;
    }
    if (v.is_string()) {
      const std::string& s = v.get_ref<const std::string&>();
      constexpr double kInf = std::numeric_limits<double>::infinity();
      if (s == "nan") return out = std::numeric_limits<double>::quiet_NaN(), true;
      if (s == "inf") return out = kInf, true;
      if (s == "-inf") return out = -kInf, true;
    }
    return fail(key, "must be a number (or \"nan\", \"inf\", \"-inf\")");
  }

  bool numbers(const json& v, const std::string& key, std::size_t max, std::vector<double>& out) {
    if (!array(v, key, max, "entries")) return false;
    out.assign(v.size(), 0.0);
    for (std::size_t i = 0; i < v.size(); ++i) {
      // The entry's key is spelt out only for an entry that is not a plain
      // number: a case at the limits holds some 60,000 numbers.
      if (v[i].is_number()) {
        out[i] = v[i].get<double>();
      } else if (!number(v[i], item(key, i), out[i])) {
        return false;
      }
    }
    return true;
  }

  // A component identifier or property name: 1 to 8 characters of codes
  // 33 to 126.
  bool identifier(const json& v, const std::string& key, std::string& out) {
    if (!v.is_string()) return fail(key, "must be a string");
    const std::string& s = v.get_ref<const std::string&>();
    if (s.empty()) return fail(key, "empty");
    if (s.size() > kMaxIdLength) return fail(key, "more than 8 characters");
    for (char c : s) {
      if (c < 33 || c > 126) {
        return fail(key, "holds a character that is not printable ASCII (codes 33 to 126)");
      }
    }
    out = s;
    return true;
  }

  // A block or stream name: 1 to 80 characters of codes 32 to 126. A blank
  // at either end is refused: the module trims the names it looks for and
  // the hierarchy holds names in blank-padded words, so such a name could
  // never be found, or would be the same as another.
  bool hier_name(const json& v, const std::string& key, std::string& out) {
    return printable_text(v, key, kMaxNameLength, out);
  }

  // A property's unit: 1 to 24 characters of codes 32 to 126, no blank at
  // either end ("wt %", "cSt", "degC").
  bool unit(const json& v, const std::string& key, std::string& out) {
    return printable_text(v, key, kMaxUnitLength, out);
  }

  // 1 to max characters of codes 32 to 126, no blank at either end.
  bool printable_text(const json& v, const std::string& key, std::size_t max, std::string& out) {
    if (!v.is_string()) return fail(key, "must be a string");
    const std::string& s = v.get_ref<const std::string&>();
    if (s.empty()) return fail(key, "empty");
    if (s.size() > max) return fail(key, "more than " + std::to_string(max) + " characters");
    for (char c : s) {
      if (c < 32 || c > 126) {
        return fail(key, "holds a character that is not printable ASCII (codes 32 to 126)");
      }
    }
    if (s.front() == ' ' || s.back() == ' ') return fail(key, "begins or ends with a blank");
    out = s;
    return true;
  }

  // An integer literal (no point, no exponent) from 1 to 99, not 6 or 95.
  bool history_unit(const json& v, const std::string& key, std::int64_t& out) {
    const char* rule = "must be an integer from 1 to 99, not 6 or 95";
    if (!v.is_number_integer()) return fail(key, rule);
    std::int64_t n = 0;
    if (v.is_number_unsigned()) {
      std::uint64_t u = v.get<std::uint64_t>();
      n = u <= 99 ? static_cast<std::int64_t>(u) : 0;
    }
    if (n < 1 || n == 6 || n == 95) return fail(key, rule);
    out = n;
    return true;
  }

  // A name seen before under `fold` (the name itself, or its upper-case
  // form where case is ignored) is refused.
  bool first_time(std::map<std::string, std::string>& seen, const std::string& fold,
                  const std::string& name, const std::string& key, bool case_ignored) {
    auto [at, fresh] = seen.emplace(fold, key);
    if (fresh) return true;
    std::string how =
        case_ignored ? " is given twice, case ignored (first at " : " is given twice (first at ";
    return fail(key, name + how + at->second + ")");
  }

 private:
  std::string error_;
};

bool read_properties(SchemaReader& r, const json& doc, CaseModel& m) {
  const std::string key = "properties";
  if (!r.need(doc, "", key) || !r.array(doc[key], key, kMaxProperties, "properties")) return false;
  std::map<std::string, std::string> seen;
  for (std::size_t i = 0; i < doc[key].size(); ++i) {
    std::string at = item(key, i), name;
    if (!r.identifier(doc[key][i], at, name)) return false;
    if (!r.first_time(seen, detail::to_upper_ascii(name), name, at, true)) return false;
    m.properties.push_back(name);
  }
  return true;
}

// property_units: property name (as in `properties`) -> its unit.
bool read_property_units(SchemaReader& r, const json& doc, CaseModel& m) {
  const std::string key = "property_units";
  if (!doc.contains(key)) return true;
  const json& units = doc[key];
  if (!r.object(units, key)) return false;
  m.property_units.assign(m.properties.size(), std::string());
  for (const auto& [name, value] : units.items()) {
    const std::string at = child(key, name);
    std::size_t p = 0;
    while (p < m.properties.size() && m.properties[p] != name) ++p;
    if (p == m.properties.size()) return r.fail(at, "not a name of properties");
    if (!r.unit(value, at, m.property_units[p])) return false;
  }
  return true;
}

bool read_component(SchemaReader& r, const json& c, const std::string& at, Component& out) {
  if (!r.object(c, at) ||
      !r.only_keys(c, at, {"id", "pseudo", "sg", "mw", "api", "vlstd", "nbp"})) {
    return false;
  }
  for (const char* required : {"id", "pseudo", "sg", "mw"}) {
    if (!r.need(c, at, required)) return false;
  }
  if (!r.identifier(c["id"], child(at, "id"), out.id)) return false;
  if (!r.boolean(c["pseudo"], child(at, "pseudo"), out.pseudo)) return false;
  if (!r.number(c["sg"], child(at, "sg"), out.sg)) return false;
  if (!r.number(c["mw"], child(at, "mw"), out.mw)) return false;
  if (c.contains("api") && !r.number(c["api"], child(at, "api"), out.api)) return false;
  if (c.contains("vlstd") && !r.number(c["vlstd"], child(at, "vlstd"), out.vlstd)) return false;
  if (c.contains("nbp") && !r.number(c["nbp"], child(at, "nbp"), out.nbp.emplace())) return false;
  return true;
}

bool read_components(SchemaReader& r, const json& doc, CaseModel& m) {
  const std::string key = "components";
  if (!r.need(doc, "", key) || !r.array(doc[key], key, kMaxComponents, "components")) return false;
  std::map<std::string, std::string> seen;
  for (std::size_t i = 0; i < doc[key].size(); ++i) {
    std::string at = item(key, i);
    Component c;
    if (!read_component(r, doc[key][i], at, c)) return false;
    if (!r.first_time(seen, c.id, c.id, child(at, "id"), false)) return false;
    m.components.push_back(std::move(c));
  }
  return true;
}

// curves: property name (as in `properties`) -> one value per
// pseudocomponent. Every property gets a curve; one not listed holds 0.0.
bool read_curves(SchemaReader& r, const json& curves, const std::string& at, const CaseModel& m,
                 Stream& s) {
  if (!r.object(curves, at)) return false;
  const std::size_t npcs = pseudo_count(m);
  s.has_curves = true;
  s.curves.assign(m.properties.size(), std::vector<double>(npcs, 0.0));
  for (const auto& [name, values] : curves.items()) {
    std::string key = child(at, name);
    std::size_t p = 0;
    while (p < m.properties.size() && m.properties[p] != name) ++p;
    if (p == m.properties.size()) return r.fail(key, "not a name of properties");
    if (!r.numbers(values, key, std::numeric_limits<std::size_t>::max(), s.curves[p])) return false;
    if (values.size() != npcs) {
      return r.fail(key, std::to_string(values.size()) + " values for " + std::to_string(npcs) +
                             " pseudocomponents");
    }
  }
  return true;
}

bool read_streams(SchemaReader& r, const json& doc, CaseModel& m) {
  const std::string key = "streams";
  if (!doc.contains(key)) return true;
  if (!r.array(doc[key], key, std::numeric_limits<std::size_t>::max(), "streams")) return false;
  std::map<std::string, std::string> seen;
  for (std::size_t i = 0; i < doc[key].size(); ++i) {
    const json& v = doc[key][i];
    std::string at = item(key, i);
    Stream s;
    if (!r.object(v, at) || !r.only_keys(v, at, {"name", "curves"}) || !r.need(v, at, "name")) {
      return false;
    }
    std::string name_key = child(at, "name");
    if (!r.hier_name(v["name"], name_key, s.name)) return false;
    if (!r.first_time(seen, detail::to_upper_ascii(s.name), s.name, name_key, true)) return false;
    if (v.contains("curves") && !read_curves(r, v["curves"], child(at, "curves"), m, s)) {
      return false;
    }
    m.streams.push_back(std::move(s));
  }
  return true;
}

bool known_stream(const CaseModel& m, const std::string& name) {
  for (const Stream& s : m.streams) {
    if (detail::iequals_ascii(s.name, name)) return true;
  }
  return false;
}

bool read_block(SchemaReader& r, const json& v, const std::string& at, const CaseModel& m,
                Block& b) {
  if (!r.object(v, at) || !r.only_keys(v, at, {"name", "outlets"})) return false;
  if (!r.need(v, at, "name") || !r.need(v, at, "outlets")) return false;
  if (!r.hier_name(v["name"], child(at, "name"), b.name)) return false;
  std::string key = child(at, "outlets");
  const json& outlets = v["outlets"];
  if (!r.array(outlets, key, std::numeric_limits<std::size_t>::max(), "outlets")) return false;
  for (std::size_t i = 0; i < outlets.size(); ++i) {
    std::string name;
    if (!r.hier_name(outlets[i], item(key, i), name)) return false;
    if (!known_stream(m, name)) return r.fail(item(key, i), "no stream is named " + name);
    b.outlets.push_back(name);
  }
  return true;
}

bool read_blocks(SchemaReader& r, const json& doc, CaseModel& m) {
  const std::string key = "blocks";
  if (!doc.contains(key)) return true;
  if (!r.array(doc[key], key, std::numeric_limits<std::size_t>::max(), "blocks")) return false;
  std::map<std::string, std::string> seen;
  for (std::size_t i = 0; i < doc[key].size(); ++i) {
    std::string at = item(key, i);
    Block b;
    if (!read_block(r, doc[key][i], at, m, b)) return false;
    if (!r.first_time(seen, detail::to_upper_ascii(b.name), b.name, child(at, "name"), true)) {
      return false;
    }
    m.blocks.push_back(std::move(b));
  }
  return true;
}

struct ParameterList {
  std::string_view name;
  std::vector<double>* values;
};

bool read_parameter_area(SchemaReader& r, const json& doc, std::string_view area,
                         std::initializer_list<ParameterList> lists) {
  if (!doc.contains(area)) return true;
  const json& v = doc[std::string(area)];
  std::string at(area);
  if (!r.object(v, at)) return false;
  for (const auto& [k, unused] : v.items()) {
    bool known = false;
    for (const ParameterList& l : lists) known = known || k == l.name;
    if (!known) return r.fail(child(at, k), "unknown key");
  }
  for (const ParameterList& l : lists) {
    if (!v.contains(l.name)) continue;
    if (!r.numbers(v[std::string(l.name)], child(at, l.name), kMaxParameters, *l.values)) {
      return false;
    }
  }
  return true;
}

bool read_model(SchemaReader& r, const json& doc, CaseModel& m) {
  if (!doc.is_object()) return r.fail("", "the top level must be an object");
  if (!r.only_keys(doc, "",
                   {"history_unit", "properties", "property_units", "components", "blocks",
                    "streams", "liqdens_params", "critprop_params"})) {
    return false;
  }
  if (doc.contains("history_unit") &&
      !r.history_unit(doc["history_unit"], "history_unit", m.history_unit)) {
    return false;
  }
  return read_properties(r, doc, m) && read_property_units(r, doc, m) &&
         read_components(r, doc, m) && read_streams(r, doc, m) && read_blocks(r, doc, m) &&
         read_parameter_area(
             r, doc, "liqdens_params",
             {{"sg", &m.liqdens_sg}, {"api", &m.liqdens_api}, {"vlstd", &m.liqdens_vlstd}}) &&
         read_parameter_area(r, doc, "critprop_params", {{"mw", &m.critprop_mw}});
}

}  // namespace

namespace detail {

bool read_host_json_document(std::string_view text, CaseModel& out, std::string& error) {
  json doc;
  if (!parse_json_text(text, doc, error, kArrayLimits)) return false;
  SchemaReader reader;
  if (!read_model(reader, doc, out)) {
    error = shown_context(reader.error());
    return false;
  }
  return true;
}

}  // namespace detail

bool load_host_json(const std::string& path, CaseModel& model, std::string& error) {
  try {
    std::string text, why;
    if (!read_whole_file(path, text, why)) {
      error = path + ": " + why;
      return false;
    }
    CaseModel m;
    if (!detail::read_host_json_direct(text, m)) {
      m = CaseModel();
      if (!detail::read_host_json_document(text, m, why)) {
        error = path + ": " + why;
        return false;
      }
    }
    model = std::move(m);
    return true;
  } catch (const std::bad_alloc&) {
    error = path + std::string(kHostJsonOutOfMemory);
  }
  return false;
}

}  // namespace hostsim
