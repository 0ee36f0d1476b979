// Micro-benchmarks of the pieces that dominate a run: the field writer, the
// free-form number reader, the assay readers per line, and the blend.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "assay/assay_readers.h"
#include "assay/custpinf.h"
#include "assay/custpval.h"
#include "case_model.h"
#include "common/field_format.h"
#include "common/free_form_reader.h"
#include "driver/blend.h"
#include "driver/run_storage.h"
#include "hostsim.h"

namespace {

using namespace rtx;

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
  Int idx = 0, ierr = 0;
  RTX_CUSTPINF(idx, "setup", std::string_view("xxxx"), ierr);
  Int p = 4;
  RTX_CUSTPINF(p, "setprop", std::string_view("SULFUR"), ierr);
  RTX_CUSTPINF(p, "setbasis", std::string_view("WGT"), ierr);
  Real v = 0.0;
  Int info = 0;
  RTX_CUSTPVAL("INI", 1, 1, 1, v, info);
  return names;
}

void enter_temp_dir() {
  static bool done = false;
  if (done) return;
  std::string dir = (std::filesystem::temp_directory_path() / "rtx-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) != nullptr && chdir(dir.c_str()) == 0) done = true;
}

constexpr int kLines = 20000;

// One call of a reader on the file, into crude slot 1.
void read_file_once(void (*reader)(AssayReadArgs&), std::string_view name,
                    const std::vector<CompId>& names) {
  const FixedText<40> file(name);
  const FixedText<8> prnt("FULL");
  std::array<FixedText<20>, 5> work;
  Int info = 0;
  AssayReadArgs a{.ASSAY_FILE = file,
                  .SLOT = 1,
                  .NCOMP = static_cast<Int>(names.size()),
                  .COMPNAME = names,
                  .PRNT = prnt,
                  .DEBUG_ON = false,
                  .LUN_OUT = 6,
                  .LUN_HIS = 7,
                  .NAME_WIDTH = 20,
                  .INFO = info,
                  .NAMES = work};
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
  driver::RunStorage& rs = driver::run_storage();
  if (done) return;
  load_host(650);
  rs.NCOMP = 650;
  rs.NPROP = 100;
  for (Int c = 1; c <= 650; ++c) rs.COMP_ID[c - 1] = c;
  for (Int k = 1; k <= kMaxBlend; ++k) rs.CRFLOW[k - 1] = 5.0 + k;
  Int ierr = 0, info = 0;
  for (Int p = 4; p <= 100; ++p) {
    RTX_CUSTPINF(p, "setprop", std::string_view("P" + std::to_string(p)), ierr);
    RTX_CUSTPINF(p, "setbasis", std::string_view("WGT"), ierr);
  }
  for (Int k = 1; k <= kMaxBlend; ++k)
    for (Int p = 1; p <= 100; ++p)
      for (Int c = 1; c <= 650; ++c) {
        Real v = p == 3 ? 0.15 : 0.5 + 0.001 * c + 0.01 * k;
        RTX_CUSTPVAL("PUT", k, c, p, v, info);
      }
  done = true;
}

// The blend of all 650 components in groups, per component.
void BM_BlendAllComponents(benchmark::State& state) {
  fill_blend_store();
  driver::RunStorage& rs = driver::run_storage();
  const store::Pin pin;
  for (auto _ : state) driver::blend_all_components(rs, pin);
  state.SetItemsProcessed(state.iterations() * 650);
  state.counters["ns_per_component"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 650,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BlendAllComponents)->Unit(benchmark::kMillisecond);

}  // namespace
