// The property registry: names and blending bases of the 100 property slots,
// and the lookup of a slot by its name.
#include "assay/custpinf.h"

#include <array>
#include <string>

#include "common/free_form.h"
#include "host/host.h"

namespace rtx {
namespace {

constexpr Int SLOTS = MAX_PROPS;
constexpr std::string_view FILLER_NAME = "12345678901234567890";

struct Registry {
  std::array<FixedText<20>, SLOTS> name;
  std::array<FixedText<3>, SLOTS> basis;
};

void reset(Registry& r) {
  for (Int s = 0; s < SLOTS; ++s) {
    r.name[s] = FILLER_NAME;
    r.basis[s] = "WGT";
  }
  r.name[0] = "MOLW";
  r.basis[0] = "MOL";
  r.name[1] = "SPGR";
  r.basis[1] = "VOL";
  r.name[2] = "VPCT";
  r.basis[2] = "ONE";
}

// The registry starts in its "setup" state, so that a lookup made before the
// first "setup" sees the standard slots rather than undefined names.
Registry& registry() {
  static Registry r = [] {
    Registry init;
    reset(init);
    return init;
  }();
  return r;
}

enum class Action { setup, setprop, setbasis, propindx, propname, bldbasis, other };

// The action is upper-cased into 20 characters; its first eight characters
// and their length without trailing blanks select the action.
Action action_of(std::string_view action) {
  FixedText<20> up;
  host::upper(up, action);
  const std::string_view word = up.first(8);
  const Int len = host::strlen(word);
  const std::string_view w = word.substr(0, static_cast<std::size_t>(len));
  if (len == 5 && w == "SETUP") return Action::setup;
  if (len == 7 && w == "SETPROP") return Action::setprop;
  if (len == 8 && w == "SETBASIS") return Action::setbasis;
  if (len == 8 && w == "PROPINDX") return Action::propindx;
  if (len == 8 && w == "PROPNAME") return Action::propname;
  if (len == 8 && w == "BLDBASIS") return Action::bldbasis;
  return Action::other;
}

bool index_in_range(Int index) {
  return index >= 1 && index <= SLOTS;
}

// The name left-trimmed and upper-cased into N characters.
template <std::size_t N>
FixedText<N> normalised(std::string_view name) {
  FixedText<N> trimmed, result;
  host::ltrim(trimmed, name);
  host::upper(result, trimmed);
  return result;
}

void write_lookup_failure(const FixedText<20>& key) {
  std::string tag = ">>>";
  tag.append(key.trimmed());
  tag.append("<<<");
  const std::string line =
      FreeLine().text("Failed in RTX_CUSTPINF:  PROPINDX   ").num(SLOTS + 1).text(tag).str();
  host::write_line(host::STDOUT, line);
}

// Registered names are held left-trimmed and upper-cased already, so the
// candidate of each slot is its stored name.
void find_index(Int& index, std::string_view name, Int& ierr) {
  const FixedText<20> key = normalised<20>(name);
  const std::string_view wanted = key.trimmed();
  const Registry& r = registry();
  for (Int s = 0; s < SLOTS; ++s) {
    if (r.name[s].trimmed() == wanted) {
      index = s + 1;
      return;
    }
  }
  write_lookup_failure(key);
  ierr = 1;
}

// OUT := the text left-trimmed and without trailing blanks, padded or cut to
// OUT's length.
void give_text(TextRef* out, std::string_view text) {
  if (out != nullptr) out->assign(trim_right(trim_left(text)));
}

void blank_text(TextRef* out) {
  if (out != nullptr) out->blank();
}

// NAME is the input text; OUT, when given, receives "PROPNAME",
// "BLDBASIS" and the blanking of an unknown action.
void run_action(Int& index, std::string_view action, std::string_view name, TextRef* out,
                Int& ierr) {
  ierr = 0;
  const Action act = action_of(action);
  if (act == Action::setup) {
    reset(registry());
    return;
  }
  if (act == Action::propindx) {
    find_index(index, name, ierr);
    return;
  }
  if (!index_in_range(index)) {
    ierr += 1;
    return;
  }
  Registry& r = registry();
  const std::size_t s = static_cast<std::size_t>(index - 1);
  switch (act) {
    case Action::setprop:
      r.name[s] = normalised<20>(name);
      break;
    case Action::setbasis:
      r.basis[s] = normalised<3>(name);
      break;
    case Action::propname:
      give_text(out, r.name[s].view());
      break;
    case Action::bldbasis:
      give_text(out, r.basis[s].view());
      break;
    default:
      blank_text(out);
      break;
  }
}

}  // namespace

void RTX_CUSTPINF(Int& INDEX, std::string_view ACTION, TextRef NAME, Int& IERR) {
  run_action(INDEX, ACTION, NAME.view(), &NAME, IERR);
}

void RTX_CUSTPINF(Int& INDEX, std::string_view ACTION, std::string_view NAME, Int& IERR) {
  run_action(INDEX, ACTION, NAME, nullptr, IERR);
}

}  // namespace rtx
