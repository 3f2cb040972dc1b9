// The preview of a 10,000-row, 20-column workbook with Korean text, as .xlsx
// and as .xls. bench/excel/compare.py sets these times beside Debian's
// python3-openpyxl and python3-xlrd doing the same on the same files.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/excel/bench_workbooks.h"
#include "excel/preview.h"

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path path = [] {
    auto p = std::filesystem::temp_directory_path() / "velmora-excel-bench";
    velmora::bench::write_bench_workbooks(p);
    return p;
  }();
  return path;
}

void preview_of(benchmark::State& state, const char* name) {
  std::filesystem::path path = folder() / name;
  std::size_t entries = 0;
  for (auto _ : state) {
    velmora::Json report = velmora::excel_terms::preview(path);
    entries = report["entries"].size();
    benchmark::DoNotOptimize(entries);
  }
  state.counters["entries"] = static_cast<double>(entries);
}

// The reader alone, to tell its share of the preview.
void read_of(benchmark::State& state, const char* name) {
  std::filesystem::path path = folder() / name;
  for (auto _ : state)
    benchmark::DoNotOptimize(velmora::excel_terms::read_rows(path).rows.size());
}

void BM_PreviewXlsx(benchmark::State& state) {
  preview_of(state, "bench.xlsx");
}
void BM_PreviewXls(benchmark::State& state) {
  preview_of(state, "bench.xls");
}
BENCHMARK(BM_PreviewXlsx)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PreviewXls)->Unit(benchmark::kMillisecond)->MinTime(2.0);
void BM_ReadXlsx(benchmark::State& state) {
  read_of(state, "bench.xlsx");
}
void BM_ReadXls(benchmark::State& state) {
  read_of(state, "bench.xls");
}
BENCHMARK(BM_ReadXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadXls)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
