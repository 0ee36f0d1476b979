// RTX_CUSTPINF: the action word becomes a call of the property registry.
#include "assay/custpinf.h"

#include <string>

#include "common/free_form.h"
#include "host/host.h"

namespace rtx {
namespace {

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

void write_lookup_failure(std::string_view name) {
  FixedText<20> trimmed, key;
  host::ltrim(trimmed, name);
  host::upper(key, trimmed);
  std::string tag = ">>>";
  tag.append(key.trimmed());
  tag.append("<<<");
  const std::string line =
      FreeLine().text("Failed in RTX_CUSTPINF:  PROPINDX   ").num(kMaxProps + 1).text(tag).str();
  host::write_line(host::kStdout, line);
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
void run_action(store::Registry& r, Int& index, std::string_view action, std::string_view name,
                TextRef* out, Int& ierr) {
  ierr = 0;
  const Action act = action_of(action);
  if (act == Action::setup) {
    r.setup();
    return;
  }
  if (act == Action::propindx) {
    if (const std::optional<store::Prop> p = find_property(r, name)) {
      index = p->n;
    } else {
      ierr = 1;
    }
    return;
  }
  const store::Prop prop(index);
  if (!prop.valid()) {
    ierr += 1;
    return;
  }
  switch (act) {
    case Action::setprop:
      r.set_name(prop, name);
      break;
    case Action::setbasis:
      r.set_basis(prop, name);
      break;
    case Action::propname:
      give_text(out, r.name(prop).view());
      break;
    case Action::bldbasis:
      give_text(out, r.basis_code(prop).view());
      break;
    default:
      blank_text(out);
      break;
  }
}

}  // namespace

std::optional<store::Prop> find_property(const store::Registry& registry, std::string_view name) {
  const std::optional<store::Prop> p = registry.find(name);
  if (!p) write_lookup_failure(name);
  return p;
}

void RTX_CUSTPINF(store::Registry& registry, Int& INDEX, std::string_view ACTION, TextRef NAME,
                  Int& IERR) {
  run_action(registry, INDEX, ACTION, NAME.view(), &NAME, IERR);
}

void RTX_CUSTPINF(store::Registry& registry, Int& INDEX, std::string_view ACTION,
                  std::string_view NAME, Int& IERR) {
  run_action(registry, INDEX, ACTION, NAME, nullptr, IERR);
}

}  // namespace rtx
