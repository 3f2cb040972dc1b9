#pragma once
// The bench workbooks: 10,000 data rows under the prescription-list header,
// 20 columns of Korean text and numbers, as .xlsx and as .xls.
#include <filesystem>
#include <string>

namespace velmora::bench {

inline constexpr int kBenchRows = 10000;
inline constexpr int kBenchColumns = 20;

std::string bench_xlsx();
std::string bench_xls();
// Writes bench.xlsx and bench.xls into folder.
void write_bench_workbooks(const std::filesystem::path& folder);

}  // namespace velmora::bench
