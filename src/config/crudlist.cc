// The crude list and the blend list: names in normal form, reached through
// one entry with an action word.
#include "config/crudlist.h"

#include <algorithm>
#include <array>

#include "config/config_boxes.h"
#include "host/host.h"

namespace rtx {
namespace {

constexpr std::string_view kFillerName = "12345678901234567890";
constexpr Int kNameLength = 20;
constexpr Int kCrudeEntries = 200;
constexpr Int kBlendEntries = 50;
static_assert(kCrudeEntries == kMaxCruds && kBlendEntries == kMaxBlend);

enum class Action { put_list, get_list, put_blend, get_blend, other };

// The action without its trailing blanks, upper-cased into seven characters
// (a longer word is cut). Leading blanks are kept, so such a word is not
// recognised.
FixedText<7> action_word(std::string_view action) {
  const Int last = host::strlenb(action);
  const Int len = host::strlen(action);
  Int start = last - len;
  if (start < 0) start = 0;
  const Int count = last - start < 0 ? 0 : last - start;
  const std::string_view word = action.substr(
      std::min(static_cast<std::size_t>(start), action.size()), static_cast<std::size_t>(count));
  FixedText<7> up;
  host::upper(up, word);
  return up;
}

Action action_of(const FixedText<7>& word) {
  const std::string_view w = word.first(static_cast<std::size_t>(host::strlen(word.view())));
  if (same_text(w, "PUTLIST")) return Action::put_list;
  if (same_text(w, "GETLIST")) return Action::get_list;
  if (same_text(w, "PUTBLND")) return Action::put_blend;
  if (same_text(w, "GETBLND")) return Action::get_blend;
  return Action::other;
}

struct Target {
  FixedText<20>* entries;
  Int size;
  Int bad_index_code;
  Int long_name_code;
};

Target target_of(CrudeNameLists& l, Action a) {
  if (a == Action::put_list || a == Action::get_list) {
    return {l.crude.data(), kCrudeEntries, a == Action::put_list ? 10 : 110, 20};
  }
  return {l.blend.data(), kBlendEntries, a == Action::put_blend ? 30 : 110, 40};
}

bool index_ok(const Target& t, const FixedText<7>& word, Int indx, Int unit) {
  if (indx >= 1 && indx <= t.size) return true;
  config::write_box(unit, config::list_index_box(word.view(), indx, t.size));
  return false;
}

ListStatus put_name(const Target& t, const FixedText<7>& word, Int indx, std::string_view name,
                    Int unit) {
  if (!index_ok(t, word, indx, unit)) return ListStatus::bad_index;
  FixedText<80> normal;
  RTX_NORMNAME(name, normal);
  const Int len = host::strlen(normal.view());
  const std::string_view form = normal.first(static_cast<std::size_t>(len));
  if (len > kNameLength) {
    config::write_box(unit, config::list_name_box(word.view(), indx, form, kNameLength));
    return ListStatus::name_too_long;
  }
  t.entries[indx - 1] = form;
  return ListStatus::done;
}

ListStatus get_name(const Target& t, const FixedText<7>& word, Int indx, TextRef name, Int unit) {
  name.assign(kFillerName);
  if (!index_ok(t, word, indx, unit)) return ListStatus::bad_index;
  name.assign(t.entries[indx - 1].view());
  return ListStatus::done;
}

// The historical status word of a refusal, by action and list.
Int refusal_code(const Target& t, ListStatus status) {
  switch (status) {
    case ListStatus::done:
      return 0;
    case ListStatus::bad_index:
      return t.bad_index_code;
    case ListStatus::name_too_long:
      break;
  }
  return t.long_name_code;
}

Action put_action(NameList list) {
  return list == NameList::crude ? Action::put_list : Action::put_blend;
}
Action get_action(NameList list) {
  return list == NameList::crude ? Action::get_list : Action::get_blend;
}
FixedText<7> word_of(Action action) {
  switch (action) {
    case Action::put_list:
      return FixedText<7>("PUTLIST");
    case Action::get_list:
      return FixedText<7>("GETLIST");
    case Action::put_blend:
      return FixedText<7>("PUTBLND");
    default:
      break;
  }
  return FixedText<7>("GETBLND");
}

}  // namespace

ListStatus put_list_name(CrudeNameLists& lists, NameList list, Int n, std::string_view name) {
  const Action action = put_action(list);
  return put_name(target_of(lists, action), word_of(action), n, name, host::int_param("OUT"));
}

ListStatus get_list_name(CrudeNameLists& lists, NameList list, Int n, TextRef name) {
  const Action action = get_action(list);
  return get_name(target_of(lists, action), word_of(action), n, name, host::int_param("OUT"));
}

CrudeNameLists::CrudeNameLists() {
  crude.fill(FixedText<20>(kFillerName));
  blend.fill(FixedText<20>(kFillerName));
}

void RTX_CRUDLIST(CrudeNameLists& lists, std::string_view ACTION, Int INDX, TextRef NAME,
                  Int& IERR) {
  IERR = 0;
  const Int unit = host::int_param("OUT");
  const FixedText<7> word = action_word(ACTION);
  const Action action = action_of(word);
  switch (action) {
    case Action::put_list:
    case Action::put_blend: {
      const Target t = target_of(lists, action);
      IERR = refusal_code(t, put_name(t, word, INDX, NAME.view(), unit));
      break;
    }
    case Action::get_list:
    case Action::get_blend: {
      const Target t = target_of(lists, action);
      IERR = refusal_code(t, get_name(t, word, INDX, NAME, unit));
      break;
    }
    case Action::other:
      break;
  }
}

}  // namespace rtx
