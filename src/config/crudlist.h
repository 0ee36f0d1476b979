// The crude list and the blend list of a run, kept in normal form.
#pragma once

#include <array>
#include <string_view>

#include "common/fixed_text.h"
#include "common/limits.h"

namespace rtx {

// The crude list and the blend list in normal form. Every entry holds the
// filler name until a put replaces it. They outlive a run: a run that puts
// fewer names leaves the earlier run's names behind them.
struct CrudeNameLists {
  CrudeNameLists();
  std::array<FixedText<20>, kMaxCruds> crude;
  std::array<FixedText<20>, kMaxBlend> blend;
};

enum class NameList { crude, blend };

// How a put or a get of a list entry ended: done, refused for an index
// outside the list, or (a put) refused for a normal form longer than an
// entry. A refusal's box goes to the host's unit OUT.
enum class ListStatus { done, bad_index, name_too_long };

// Entry n (1-based) of the list := name in normal form.
ListStatus put_list_name(CrudeNameLists& lists, NameList list, Int n, std::string_view name);
// name := entry n of the list, or the filler name when n is outside it.
ListStatus get_list_name(CrudeNameLists& lists, NameList list, Int n, TextRef name);

// The two above by an action word. ACTION: "PUTLIST", "GETLIST", "PUTBLND",
// "GETBLND" (any case). NAME is read by the puts and written by the gets.
// IERR: 0, or 10/20/30/40/110 by action and refusal.
void RTX_CRUDLIST(CrudeNameLists& lists, std::string_view ACTION, Int INDX, TextRef NAME,
                  Int& IERR);

// DEST := SRC left-trimmed, upper-cased, runs of blanks reduced to one.
void RTX_NORMNAME(std::string_view SRC, TextRef DEST);

}  // namespace rtx
