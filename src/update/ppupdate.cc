// The petroleum property update: the blended SG, API, MW and molar volume
// of every pseudocomponent into the plex and the parameter areas, then the
// blended property curves into the target stream. The outcome goes to the
// run history; "update_blend.rpt" holds the old and new values.
#include <algorithm>
#include <array>
#include <string>

#include "assay/custpval.h"
#include "assay/property_store.h"
#include "common/field_format.h"
#include "common/free_form.h"
#include "common/gravity.h"
#include "host/host.h"
#include "host/plex_access.h"
#include "host/unit_guard.h"
#include "update/target_stream.h"
#include "update/update.h"
#include "update/update_history.h"

namespace rtx {
namespace {

constexpr Int kSgSlot = 400;
constexpr Int kApiSlot = 2;
constexpr Int kMwSlot = 306;
constexpr Int kVlstdSlot = 457;
// Density of water at standard conditions, kg/m3.
constexpr Real kWaterDensity = 997.947;
constexpr Int kStandardProperties = 3;  // MOLW, SPGR, VPCT head the property list

// Where the run's texts go: unit NH, the report file, and the switches.
struct Outputs {
  store::PropertyStore* store = nullptr;  // the store the blend is in
  Int nh = 0;
  Int report = 0;
  bool debug = false;
  bool full = false;
};

// The four values of one pseudocomponent.
struct Properties {
  Real sg = 0.0;
  Real api = 0.0;
  Real mw = 0.0;
  Real vlstd = 0.0;
};

const CompId& id_of(std::span<const CompId> names, Int k) {
  static const CompId blank;
  if (k < 1 || static_cast<std::size_t>(k) > names.size()) return blank;
  return names[static_cast<std::size_t>(k - 1)];
}

std::string_view property_name(std::span<const FixedText<20>> names, Int n) {
  if (n < 1 || static_cast<std::size_t>(n) > names.size()) return "                    ";
  return names[static_cast<std::size_t>(n - 1)].view();
}

Int slot_word(Int slot, Int k) {
  return host::offsets1(slot) + k;
}

// The store's value, or fallback after the failed GET's block. A component
// outside 1..650 gives the missing-value mark, as a GET of it does.
Real stored_value(const Outputs& out, Int blend_slot, Int k, Int prop, Real fallback, bool& ok) {
  const store::Slot slot(blend_slot);
  const store::Comp comp(k);
  const store::Prop p(prop);
  ok = true;
  if (!slot.valid() || !p.valid()) return fallback;
  if (!comp.valid()) return kMissingValue;
  const std::optional<Real> v = get_or_report(out.store->values, slot, comp, p);
  ok = v.has_value();
  return v.value_or(fallback);
}

void write_count_lines(Int unit, Int ncle, Int npcs, Int ncomp, Int ncurves) {
  host::write_line(unit, FreeLine().text(" ... ncle  = ").num(ncle).str());
  host::write_line(unit, FreeLine().text(" ... npcs  = ").num(npcs).str());
  host::write_line(unit, FreeLine().text(" ... ncomp = ").num(ncomp).str());
  host::write_line(unit, FreeLine().text(" ... nprop = ").num(ncurves).str());
}

const std::string& equals_line() {
  static const std::string line = FreeLine().text(std::string(46, '=')).str();
  return line;
}

void write_header(Int unit) {
  host::write_line(unit, equals_line());
  host::write_line(unit, FreeLine().text(" In RTX_PPUPDATE:").str());
  host::write_line(unit, FreeLine().text("    (old,new) values for:  SG  API  MW  VLSTD").str());
}

// Both debug (unit NH) and full (report) output of one kind of line.
void write_to_outputs(const Outputs& out, const std::string& text) {
  if (out.debug) host::write_lines(out.nh, text);
  if (out.full) host::write_lines(out.report, text);
}

Properties held_properties(Int k) {
  return {host::word_real(slot_word(kSgSlot, k)), host::word_real(slot_word(kApiSlot, k)),
          host::word_real(slot_word(kMwSlot, k)), host::word_real(slot_word(kVlstdSlot, k))};
}

// SG and MW as the store gives them (the missing mark when a GET fails),
// API and the molar volume derived from them. A zero SG or MW gives the
// infinities or NaN of the arithmetic, which are stored as they are.
Properties blended_properties(const Outputs& out, Int blend_slot, Int k, Int mw_index,
                              Int sg_index) {
  bool ok = true;
  Properties p;
  p.mw = stored_value(out, blend_slot, k, mw_index, kMissingValue, ok);
  p.sg = stored_value(out, blend_slot, k, sg_index, kMissingValue, ok);
  p.vlstd = (p.mw / p.sg) / kWaterDensity;
  p.api = api_of_sg(p.sg);
  return p;
}

std::string comparison_line(const CompId& id, const Properties& old, const Properties& now) {
  static const fmt::Layout layout =
      fmt::Layout::parse("1X 2A4 1X 2F10.5 5X 2F10.2 5X 2F10.2 5X 2F12.7");
  std::string text;
  layout.write({id.half(0), id.half(1), old.sg, now.sg, old.api, now.api, old.mw, now.mw, old.vlstd,
                now.vlstd},
               text);
  return text;
}

void store_properties(Int k, const Properties& p) {
  host::set_word_real(slot_word(kSgSlot, k), p.sg);
  host::set_word_real(slot_word(kApiSlot, k), p.api);
  host::set_word_real(slot_word(kMwSlot, k), p.mw);
  host::set_word_real(slot_word(kVlstdSlot, k), p.vlstd);
}

void update_pseudocomponents(const Outputs& out, Int blend_slot, Int ncle, Int npcs,
                             std::span<const CompId> compname) {
  const Int mw_index = store::standard_property(out.store->registry, "MOLW").n;
  const Int sg_index = store::standard_property(out.store->registry, "SPGR").n;
  for (Int i = 1; i <= npcs; ++i) {
    const Int k = ncle + i;
    const Properties now = blended_properties(out, blend_slot, k, mw_index, sg_index);
    write_to_outputs(out, comparison_line(id_of(compname, k), held_properties(k), now));
    store_properties(k, now);
    RTX_CPUPDATE(k, now.sg, now.api, now.mw, now.vlstd, out.debug);
  }
}

// A curve line as the layout "1X A8 2X 2A4 2X I10 2G15.4" writes it,
// composed in place: the report has one for every property and
// pseudocomponent.
class PropertyLine {
 public:
  PropertyLine(std::string_view name, const CompId& id, Int word, Real old_value, Real new_value) {
    char* p = text_.data();
    *p++ = ' ';
    fmt::write_A<8>(p, name.substr(0, 8));
    p += 8;
    *p++ = ' ';
    *p++ = ' ';
    fmt::write_A<4>(p, id.half(0));
    fmt::write_A<4>(p + 4, id.half(1));
    p += 8;
    *p++ = ' ';
    *p++ = ' ';
    fmt::write_I<10>(p, word);
    p += 10;
    fmt::write_G<15, 4>(p, old_value);
    fmt::write_G<15, 4>(p + 15, new_value);
    p += 30;
    *p = '\n';
  }
  // The line with its line end.
  std::string_view text() const { return {text_.data(), text_.size()}; }

 private:
  std::array<char, 1 + 8 + 2 + 8 + 2 + 10 + 15 + 15 + 1> text_{};
};

// Curve j's values for the pseudocomponents. A value the store never held
// for the blend is not written: the curve keeps what it held. That is a GET
// that fails (the property was never stored) and a GET that gives the
// store's missing mark (a component that no entry gave volume, so the blend
// stored nothing for it): writing the mark would put -9999.0 into the
// stream's curve as if it were a blended value.
void update_curve(const Outputs& out, Int blend_slot, Int ncle, Int npcs, std::string_view name,
                  Int prop, Int values, std::span<const CompId> compname) {
  // The blend's values straight from the property's row where it gives
  // them; where it does not, the GET (and its failure block) as before.
  const store::Pin pin(out.store->values);
  const store::Row row = pin.row(store::Slot(blend_slot), store::Prop(prop));
  for (Int i = 1; i <= npcs; ++i) {
    const Int word = values + i - 1;
    const Real held = host::word_real(word);
    bool ok = true;
    const std::optional<Real> direct = row.get(store::Comp(ncle + i));
    Real value = direct ? *direct : stored_value(out, blend_slot, ncle + i, prop, held, ok);
    if (ok && value == kMissingValue) {
      ok = false;
      value = held;
    }
    if (out.full) {
      host::write_lines(out.report,
                        PropertyLine(name, id_of(compname, ncle + i), word, held, value).text());
    }
    if (ok) host::set_word_real(word, value);
  }
}

void update_curves(const Outputs& out, Int blend_slot, Int ncle, Int npcs, Int nprop,
                   std::span<const CompId> compname, std::span<const FixedText<20>> propname,
                   Int stream, Int lias) {
  const Int u = target_stream::curve_set(lias);
  for (Int j = 1; j <= nprop - kStandardProperties; ++j) {
    const std::string_view name = property_name(propname, j + kStandardProperties);
    if (out.debug) {
      host::write_line(out.nh, FreeLine().text("===ppupdate- property").num(j).text(name).str());
    }
    if (out.full) {
      host::write_line(out.report,
                       FreeLine().text(" NBSOUT=").num(stream).text("    LIAS = ").num(lias).str());
    }
    const Int values = target_stream::curve_values(u, j);
    update_curve(out, blend_slot, ncle, npcs, name, j + kStandardProperties, values, compname);
  }
}

}  // namespace

std::string update::curve_line(std::string_view name, const CompId& id, Int word, Real old_value,
                               Real new_value) {
  return std::string(PropertyLine(name, id, word, old_value, new_value).text());
}

void update::update_host_from_blend(const BlendUpdate& u) {
  const Int ncomp = static_cast<Int>(u.components.size());
  const Int nprop = static_cast<Int>(u.properties.size());
  const Int slot = u.blend_slot.n;
  const Int ncle = RTX_PLEXPAR("NCLE");
  const Int npcs = RTX_PLEXPAR("NPCS");
  Outputs out;
  out.store = &u.store;
  out.nh = RTX_PLEXPAR("NH");
  out.debug = u.debug;
  out.full = u.full_report;
  // The unit number is handed back at once, as the host expects; the
  // connection stays until the close below.
  out.report = host::UnitNumber().number();
  host::ConnectedFile report(out.report, "update_blend.rpt", "status=new",
                             host::ConnectedFile::Kind::output);

  write_count_lines(out.nh, ncle, npcs, ncomp, nprop - kStandardProperties);
  if (out.debug) write_count_lines(host::kStdout, ncle, npcs, ncomp, nprop - kStandardProperties);
  if (out.debug) write_header(out.nh);
  if (out.full) write_header(out.report);
  update_pseudocomponents(out, slot, ncle, npcs, u.components);
  update_history::write_properties_written();
  if (out.debug || out.full) host::write_line(out.nh, equals_line());

  const std::string_view block = u.block.first(static_cast<std::size_t>(host::strlen(u.block)));
  const std::string_view stream = u.stream.first(static_cast<std::size_t>(host::strlen(u.stream)));
  const Int target = target_stream::find(block, stream);
  const Int lias = target != 0 ? target_stream::integer_area(target) : 0;
  if (target != 0 && target_stream::has_curve_set(lias)) {
    update_curves(out, slot, ncle, npcs, nprop, u.components, u.properties, target, lias);
    update_history::write_curves_written(block, stream);
  } else {
    update_history::write_curves_not_written(block, stream);
  }
  report.close(" ");
}

void RTX_PPUPDATE(store::PropertyStore& STORE, Int SLOT, Int NCOMP, Int NPROP,
                  std::span<const CompId> COMPNAME, std::span<const FixedText<20>> PROPNAME,
                  const FixedText<80>& BLEND_BLOCK, const FixedText<80>& BLEND_STREAM,
                  bool DEBUG_ON, bool FULL) {
  const auto first = [](auto list, Int n) {
    return list.first(static_cast<std::size_t>(std::clamp<Int>(n, 0, Int(list.size()))));
  };
  update::update_host_from_blend({.store = STORE,
                                  .blend_slot = store::Slot(SLOT),
                                  .components = first(COMPNAME, NCOMP),
                                  .properties = first(PROPNAME, NPROP),
                                  .block = BLEND_BLOCK,
                                  .stream = BLEND_STREAM,
                                  .debug = DEBUG_ON,
                                  .full_report = FULL});
}

}  // namespace rtx
