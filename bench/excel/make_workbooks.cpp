// Writes the bench workbooks into a folder, or previews one workbook once
// (so an outside timer can take the peak memory of a single preview).
#include <cstdio>
#include <cstring>

#include "bench/excel/bench_workbooks.h"
#include "excel/preview.h"
#include "foundation/errors.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--preview") == 0) {
    try {
      velmora::Json report = velmora::excel_terms::preview(argv[2]);
      std::printf("%zu entries\n", report["entries"].size());
      return 0;
    } catch (const velmora::Error& e) {
      std::fprintf(stderr, "%s\n", e.describe().c_str());
      return 1;
    }
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER | --preview WORKBOOK\n", argv[0]);
    return 2;
  }
  velmora::bench::write_bench_workbooks(argv[1]);
  std::printf("bench.xlsx and bench.xls in %s\n", argv[1]);
  return 0;
}
