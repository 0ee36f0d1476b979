// Micro-benchmarks of the pieces that dominate a run: the field writer, the
// free-form number reader, the assay readers per line, and the blend.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "assay/assay_readers.h"
#include "assay/comp_index.h"
#include "assay/custpinf.h"
#include "assay/custpval.h"
#include "assay_read_setup.h"
#include "case_model.h"
#include "common/field_format.h"
#include "common/free_form_reader.h"
#include "driver/blend.h"
#include "driver/run_storage.h"
#include "hostsim.h"

namespace {

using namespace rtx;

// The run storage the benchmarks read into and blend from (kept to the
// end of the program: the host it holds a block of goes first).
driver::RunStorage& bench_storage() {
  static driver::RunStorage* const rs = new driver::RunStorage;
  return *rs;
}

std::vector<double> sample_values() {
  std::vector<double> v;
  double x = 0.000123456;
  for (int i = 0; i < 1024; ++i) {
    v.push_back((i % 7 == 0 ? -x : x));
    x *= 1.037;
    if (x > 1e7) x = 0.000123456;
  }
  return v;
}

void BM_WriteG12_5(benchmark::State& state) {
  auto values = sample_values();
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (double v : values) fmt::put_G(out, v, 12, 5);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_WriteG12_5);

// G12.5 written in place as the blend tables write it: the inline path,
// checked against the general path before it is timed.
void BM_WriteG12_5InPlace(benchmark::State& state) {
  auto values = sample_values();
  std::vector<char> text(values.size() * 12);
  for (std::size_t i = 0; i < values.size(); ++i) {
    char want[12];
    fmt::write_G_general(want, values[i], 12, 5);
    fmt::write_G<12, 5>(text.data() + 12 * i, values[i]);
    if (std::memcmp(want, text.data() + 12 * i, 12) != 0)
      throw std::runtime_error("BM_WriteG12_5InPlace: wrong field for " +
                               std::to_string(values[i]));
  }
  for (auto _ : state) {
    char* p = text.data();
    for (double v : values) {
      fmt::write_G<12, 5>(p, v);
      p += 12;
    }
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_WriteG12_5InPlace);

void BM_WriteF12_5(benchmark::State& state) {
  auto values = sample_values();
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (double v : values) fmt::put_F(out, v, 12, 5);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_WriteF12_5);

void BM_WriteI8(benchmark::State& state) {
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (int64_t i = 0; i < 1024; ++i) fmt::put_I(out, i * 9973 - 5000000, 8);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_WriteI8);

// The layout writer on a record of the blend tables' shape (the tables
// themselves now compose it in place): the component's identifier, then
// 51 values in G12.5, six to a line.
void BM_LayoutBlendRecord(benchmark::State& state) {
  static const fmt::Layout layout = fmt::Layout::parse("1X 2A4 / (9X 6G12.5)");
  std::vector<fmt::Item> items{"PC13", "5F  "};
  for (int i = 1; i <= 51; ++i) items.emplace_back(i * 0.37);
  std::string out;
  layout.write(items, out);
  // The fields as gfortran writes them: G12.5 is F8.d then four blanks.
  const std::string head = std::string(" PC135F  \n") + std::string(9, ' ') + " 0.37000    " +
                           " 0.74000    " + "  1.1100    " + "  1.4800    " + "  1.8500    " +
                           "  2.2200    " + "\n";
  if (out.compare(0, head.size(), head) != 0 || std::count(out.begin(), out.end(), '\n') != 10)
    throw std::runtime_error("BM_LayoutBlendRecord: wrong record:\n" + out);
  for (auto _ : state) {
    out.clear();
    layout.write(items, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 51);
}
BENCHMARK(BM_LayoutBlendRecord);

void BM_ReadNumber(benchmark::State& state) {
  const std::array<std::string, 4> parts = {"      12.345678", " 0.1234567E+02,", "  -7.5D-3 ",
                                            "        100"};
  double sum = 0;
  for (auto _ : state) {
    for (const auto& p : parts) sum += read_number(p).value;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(parts.size()));
}
BENCHMARK(BM_ReadNumber);

// A host of n pseudocomponents PC0001.. and one petroleum property.
std::vector<CompId> load_host(int n) {
  hostsim::CaseModel m;
  m.properties = {"SULFUR"};
  std::vector<CompId> names;
  for (int i = 0; i < n; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "PC%04d", i + 1);
    hostsim::Component c;
    c.id = id;
    c.pseudo = true;
    c.sg = 0.8;
    c.mw = 200.0;
    m.components.push_back(c);
    names.push_back(CompId::from_field(id));
  }
  hostsim::load_case(m);
  testsupport::ready_store(bench_storage().store, {"SULFUR"});
  return names;
}

// The benchmarks' files live in a folder of their own, removed when the
// program ends.
std::string& bench_dir() {
  static std::string dir;
  return dir;
}

void enter_temp_dir() {
  if (!bench_dir().empty()) return;
  std::string dir = (std::filesystem::temp_directory_path() / "rtx-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) return;
  bench_dir() = dir;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::temp_directory_path(ec), ec);
    std::filesystem::remove_all(bench_dir(), ec);
  });
}

constexpr int kLines = 20000;

// One call of a reader on the file, into crude slot 1.
void read_file_once(AssayStatus (*reader)(AssayReadArgs&), std::string_view name,
                    const std::vector<CompId>& names) {
  const FixedText<40> file(name);
  const FixedText<8> prnt("FULL");
  AssayReadArgs a =
      testsupport::slot_one_read(file, names, prnt, bench_storage().store, bench_storage().readers);
  reader(a);
}

// The table-form reader over kLines component lines naming the host's
// components in turn: the time per line must not grow with the number of
// components.
void BM_TableReaderPerLine(benchmark::State& state) {
  enter_temp_dir();
  const int n = static_cast<int>(state.range(0));
  std::vector<CompId> names = load_host(n);
  {
    std::FILE* f = std::fopen("TABLE.DAT", "w");
    std::fprintf(f, "**** PROPERTY (SULFUR)\n");
    for (int i = 0; i < kLines; ++i)
      std::fprintf(f, "  ** COMP PC%04d    %14.6f\n", i % n + 1, 0.5 + i * 1e-5);
    std::fclose(f);
  }
  for (auto _ : state) read_file_once(RTX_ASSAYTBL, "TABLE.DAT", names);
  state.SetItemsProcessed(state.iterations() * kLines);
  state.counters["ns_per_line"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kLines,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TableReaderPerLine)->Arg(10)->Arg(650)->Unit(benchmark::kMillisecond);

// The sectioned reader: section 3 lines of five values each.
void BM_SectionedReaderPerLine(benchmark::State& state) {
  enter_temp_dir();
  const int n = 650;
  std::vector<CompId> names = load_host(n);
  {
    std::FILE* f = std::fopen("SECTION.DAT", "w");
    std::fprintf(f, " PSEUDOCOMPONENT BREAKDOWN\n COMPONENT\n\n");
    std::fprintf(f, " PSEUDOCOMPONENT PHYSICAL PROPERTIES\n COMPONENT\n\n");
    std::fprintf(f, " PETROLEUM PROPERTIES SUMMARY\n COMPONENT   SULFUR       SULFUR\n");
    for (int i = 0; i < kLines; ++i)
      std::fprintf(f, " PC%04d      %12.5f %12.5f\n", i % n + 1, 0.5 + i * 1e-5, 1.5);
    std::fprintf(f, "\n END OF PETROLEUM PROPERTIES SUMMARY\n");
    std::fclose(f);
  }
  for (auto _ : state) read_file_once(RTX_ASSAYSEC, "SECTION.DAT", names);
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_SectionedReaderPerLine)->Unit(benchmark::kMillisecond);

// A store at the limits for the blend: 650 components, 100 properties and
// 50 active entries, every value present.
void fill_blend_store() {
  static bool done = false;
  driver::RunStorage& rs = bench_storage();
  if (done) return;
  load_host(650);
  rs.component_count = 650;
  rs.property_count = 100;
  for (Int c = 1; c <= 650; ++c) rs.component_ids[c - 1] = c;
  for (Int k = 1; k <= kMaxBlend; ++k) rs.crude_flow[k - 1] = 5.0 + k;
  Int ierr = 0, info = 0;
  for (Int p = 4; p <= 100; ++p) {
    RTX_CUSTPINF(bench_storage().store.registry, p, "setprop",
                 std::string_view("P" + std::to_string(p)), ierr);
    RTX_CUSTPINF(bench_storage().store.registry, p, "setbasis", std::string_view("WGT"), ierr);
  }
  for (Int k = 1; k <= kMaxBlend; ++k)
    for (Int p = 1; p <= 100; ++p)
      for (Int c = 1; c <= 650; ++c) {
        Real v = p == 3 ? 0.15 : 0.5 + 0.001 * c + 0.01 * k;
        RTX_CUSTPVAL(bench_storage().store.values, "PUT", k, c, p, v, info);
      }
  done = true;
}

// The blend of all 650 components, per component; every 37th value of the
// blend checked against the general form.
void BM_BlendAllComponents(benchmark::State& state) {
  fill_blend_store();
  driver::RunStorage& rs = bench_storage();
  const store::Pin pin(rs.store.values);
  for (auto _ : state) driver::blend_all_components(rs, pin);
  for (Int i = 0; i < 650 * 100; i += 37) {
    const store::Comp c(1 + i % 650);
    const store::Prop p(1 + i / 650);
    Int outside = 0, info = 0;
    Real got = 0.0;
    RTX_CUSTPVAL(bench_storage().store.values, "GET", kBlendSlot, c.n, p.n, got, info);
    if (got != driver::blend_one(rs, c, p, outside))
      throw std::runtime_error("BM_BlendAllComponents: wrong blend of component " +
                               std::to_string(c.n) + ", property " + std::to_string(p.n));
  }
  state.SetItemsProcessed(state.iterations() * 650);
  state.counters["ns_per_component"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 650,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BlendAllComponents)->Unit(benchmark::kMillisecond);

// 650 component names, and 650 more the list does not hold: ordinary ones
// (PC100F, ...), or names crafted so that all land in one slot of the
// index under its first key (X0000000, ... picked by their slot).
void lookup_names(bool crafted, std::vector<CompId>& held, std::vector<CompId>& not_held) {
  held.clear();
  not_held.clear();
  for (std::uint32_t k = 0; not_held.size() < 650; ++k) {
    char id[16];
    if (crafted) {
      std::snprintf(id, sizeof id, "X%07X", k);
      if (CompIndex::slot_of(CompId::from_field(id), 0) != 0) continue;
    } else {
      std::snprintf(id, sizeof id, "PC%04uF", 100 + k);
    }
    (held.size() < 650 ? held : not_held).push_back(CompId::from_field(id));
  }
}

// The component lookup of the assay readers: one index build and 1300
// lookups out of list order (every seventh name, then names not held), so
// that each goes through the table. Crafted names must cost no more than
// ordinary ones.
void BM_CompIndexLookup(benchmark::State& state) {
  std::vector<CompId> held, not_held;
  lookup_names(state.range(0) != 0, held, not_held);
  CompIndex index;
  for (auto _ : state) {
    index.build(650, held);
    Int found = 0;
    for (std::size_t i = 0, k = 0; i < 650; ++i, k = (k + 7) % 650) {
      if (index.find(held[k]) != static_cast<Int>(k + 1))
        throw std::runtime_error("wrong position");
      ++found;
    }
    for (const CompId& name : not_held)
      if (index.find(name) != 0) throw std::runtime_error("found a name not held");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * 1300);
  state.SetLabel(state.range(0) != 0 ? "crafted names" : "ordinary names");
}
BENCHMARK(BM_CompIndexLookup)->Arg(0)->Arg(1);

}  // namespace
