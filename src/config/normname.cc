// RTX_NORMNAME: a crude name's normal form (common/crude_name.h) in a text,
// the leading blanks removed and the name upper-cased by the host's text
// services first.
#include "common/crude_name.h"
#include "config/crudlist.h"
#include "host/host.h"

namespace rtx {

void RTX_NORMNAME(std::string_view SRC, TextRef DEST) {
  FixedText<80> trimmed;
  host::ltrim(trimmed, SRC);
  FixedText<80> s;
  host::upper(s, trimmed.view());
  const std::string normal = normal_crude_name(s.view());
  if (normal.empty()) {
    DEST.blank();
    return;
  }
  DEST.assign(normal);
}

}  // namespace rtx
