// RTX_CUSTPVAL: the action word becomes a call of the value block.
#include "assay/custpval.h"

#include <string>

#include "common/cpu.h"
#include "common/free_form.h"
#include "host/host.h"

namespace rtx {

// Each text is one item of a free-form line, leading blanks included. Out
// of line, so that the GET that calls it stays small.
namespace {

RTX_NOINLINE void write_not_stored_block(store::Prop prop) {
  static const std::string rule = FreeLine().text(" " + std::string(77, '=')).str();
  host::write_line(host::kStdout, rule);
  host::write_line(
      host::kStdout,
      FreeLine().text(" RTX_CUSTPVAL:  Attempting to retrieve a custom assay property").str());
  host::write_line(host::kStdout,
                   FreeLine().text("                which has not been initialized.").str());
  host::write_line(host::kStdout, FreeLine().text("                PROPIDX = ").num(prop.n).str());
  host::write_line(host::kStdout, rule);
}

}  // namespace

std::optional<Real> get_or_report(const store::ValueStore& values, store::Slot s, store::Comp c,
                                  store::Prop p) {
  const std::optional<Real> v = values.get(s, c, p);
  if (!v) write_not_stored_block(p);
  return v;
}

void RTX_CUSTPVAL(store::ValueStore& v, std::string_view ACTION, Int SLOT, Int COMP, Int PROP,
                  Real& VALUE, Int& STATUS) {
  const store::Slot slot(SLOT);
  const store::Comp comp(COMP);
  const store::Prop prop(PROP);
  if (!slot.valid() || !prop.valid()) return;
  if (!comp.valid()) {
    VALUE = kMissingValue;
    return;
  }
  if (ACTION.empty()) return;
  switch (ACTION[0]) {
    case 'P':
    case 'p':
      v.put(slot, comp, prop, VALUE);
      break;
    case 'G':
    case 'g':
      if (const std::optional<Real> got = get_or_report(v, slot, comp, prop)) {
        VALUE = *got;
      } else {
        STATUS = -1;
      }
      break;
    case 'I':
    case 'i':
      v.create();
      break;
    case 'F':
    case 'f':
      v.release();
      break;
    default:
      break;
  }
}

}  // namespace rtx
