// The largest catalog the gate takes: 100,000 products (a third of them
// medicines with item codes) of 1,000 companies, written to a file once.
// Load times the file read, the gate and the search index; its counters give
// the file size and the peak memory the load adds (taken in a fresh run of
// this program, so no memory an earlier run freed hides in the figure). The
// same for the whole-document reading it replaced and for an unpacked synced
// catalog. Find times the product filter over the loaded catalog for
// initial-consonant, text, number and item-code queries.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "bench/support/synthetic.h"
#include "foundation/file_io.h"
#include "foundation/json.h"
#include "showcase/product_showcase.h"
#include "showcase/product_showcase_stream.h"
#include "showcase/showcase_medicines.h"

namespace {

namespace fs = std::filesystem;
using namespace velmora;

constexpr int kProducts = 100'000;
constexpr int kCompanies = 1'000;

const char* const kSupplies[] = {"장갑·보호용품", "주사·처치용품", "소독·위생용품", "조제·포장용품",
                                 "약국·의원 비품"};
const char* const kIngredients[] = {"아세트아미노펜", "이부프로펜",       "세티리진",
                                    "로라타딘",       "덱스트로메토르판", "판토프라졸",
                                    "아스코르브산",   "니코틴산아미드"};

Json product(int i, std::mt19937& random) {
  const bool medicine = i % 3 == 0;
  const std::string maker = "maker-" + std::to_string(random() % kCompanies);
  const std::string name = bench::hangul_name(random) + (medicine ? "정 " : " ") +
                           std::to_string(50 * (1 + random() % 20)) + (medicine ? "mg" : "매");
  Json item = {
      {"id", "p-" + std::to_string(i)},
      {"status", i % 50 == 0 ? "draft" : "published"},
      {"name", name},
      {"manufacturer", maker},
      {"supplier", maker},
      {"section", medicine ? "medicines" : "supplies"},
      {"category", medicine ? "일반의약품" : kSupplies[i % 5]},
      {"audience", i % 4 == 0 ? "physician" : "both"},
      {"classification", medicine ? "otc" : "ordinary"},
      {"sponsored", false},
      {"summary",
       bench::hangul_name(random) + " " + bench::hangul_name(random) + " 제품 설명입니다."},
      {"specification", bench::latin_name(random) + " " + std::to_string(random() % 1000)},
      {"pack", std::to_string(1 + random() % 500) + "개"},
      {"verified", "2026-01-10"},
      {"expires", "2099-12-31"},
      {"url", "https://shop.example-mall.co.kr/p/" + std::to_string(i)},
      {"source_url", "https://www.example-mall.co.kr/info/" + std::to_string(i)},
      {"reviewed", true},
      {"review_note", "자료 사용 허락과 광고 조건 확인"},
  };
  if (medicine) {
    char code[16];
    std::snprintf(code, sizeof code, "2%08d", i);
    item["medicine"] = {{"item_code", code},
                        {"ingredient", kIngredients[random() % 8]},
                        {"strength", std::to_string(50 * (1 + random() % 20)) + "mg"},
                        {"form", "정제"}};
  }
  return item;
}

// Removed when the program ends.
struct TempFile {
  fs::path path;
  ~TempFile() {
    std::error_code ec;
    fs::remove(path, ec);
  }
};

// The catalog file, written member by member so the writer's own memory stays small.
const fs::path& catalog_file() {
  static const TempFile temp = [] {
    const fs::path file =
        fs::temp_directory_path() / ("bench-showcase-" + std::to_string(getpid()) + ".json");
    std::ofstream out(file, std::ios::binary);
    std::mt19937 random(20261217);
    Json companies = Json::array();
    for (int c = 0; c < kCompanies; ++c)
      companies.push_back({{"id", "maker-" + std::to_string(c)},
                           {"kind", "both"},
                           {"name", bench::hangul_name(random) + "제약"}});
    out << "{\"schema\": 1, \"demo\": false, \"updated\": \"2026-12-01\", "
           "\"allowed_hosts\": [\"shop.example-mall.co.kr\", \"www.example-mall.co.kr\"], "
           "\"companies\": "
        << json::dump_compact(companies) << ", \"stores\": [], \"products\": [";
    for (int i = 0; i < kProducts; ++i)
      out << (i ? ",\n" : "\n") << json::dump_compact(product(i, random));
    out << "]}\n";
    return TempFile{file};
  }();
  return temp.path;
}

long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  return -1;
}

// The catalog read one of three ways: the program's load of a file
// ("stream"), the whole document and then the gate ("whole"), or the text
// already in memory as a synced catalog is once unpacked ("text"; the text
// counts in the peak).
ShowcaseCatalog read(const std::string& mode, const fs::path& file) {
  if (mode == "whole") return product_showcase::validate(product_showcase::read_json(file));
  if (mode == "text") {
    const std::string text = file_io::read_file(file, product_showcase::MAX_BYTES);
    return product_showcase::read_catalog_text(text, {});
  }
  return product_showcase::load(file);
}

// Run as "bench_showcase --load-peak=stream|whole|text FILE": loads the file once
// and prints the bytes the load added at its peak. A fresh process, so no
// memory an earlier run freed and kept is reused unseen.
int load_peak_main(const std::string& mode, const fs::path& file) {
  long base = -1;
  // Resets the peak to the present size (Linux 4.0 and later).
  if (std::ofstream("/proc/self/clear_refs") << "5") base = status_kib("VmRSS");
  const ShowcaseCatalog catalog = read(mode, file);
  benchmark::DoNotOptimize(catalog.products.data());
  std::printf("%ld\n", base < 0 ? -1 : (status_kib("VmHWM") - base) * 1024);
  return 0;
}

double load_peak_bytes(const std::string& mode) {
  const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --load-peak=" + mode +
                              " '" + catalog_file().string() + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  long peak = -1;
  if (std::fscanf(pipe, "%ld", &peak) != 1) peak = -1;
  pclose(pipe);
  return double(peak);
}

template <class Load>
void measure(benchmark::State& state, const std::string& mode, Load load) {
  const double bytes = double(fs::file_size(catalog_file()));
  std::size_t rows = 0;
  for (auto _ : state) {
    const ShowcaseCatalog catalog = load();
    rows = catalog.products.size();
  }
  const double peak = load_peak_bytes(mode);
  state.counters["json_bytes"] = bytes;
  state.counters["rows"] = double(rows);
  state.counters["peak_bytes"] = peak;
  state.counters["peak_ratio"] = peak / bytes;
}

// The program's load: the file streamed through the gate.
void BM_Load(benchmark::State& state) {
  measure(state, "stream", [] { return read("stream", catalog_file()); });
}

// A synced compressed catalog once unpacked: the text in memory, two passes.
void BM_LoadUnpackedText(benchmark::State& state) {
  measure(state, "text", [] { return read("text", catalog_file()); });
}
BENCHMARK(BM_LoadUnpackedText)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// For comparison: the whole text, then the whole document, then the gate.
void BM_LoadWholeDocument(benchmark::State& state) {
  measure(state, "whole",
          [] { return product_showcase::validate(product_showcase::read_json(catalog_file())); });
}
BENCHMARK(BM_LoadWholeDocument)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

const ShowcaseCatalog& loaded() {
  static const ShowcaseCatalog catalog = product_showcase::load(catalog_file());
  return catalog;
}

void find(benchmark::State& state, const std::string& section, const std::string& query) {
  product_showcase::Filters filters;
  filters.section = section;
  filters.role = "pharmacist";
  filters.query = query;
  filters.today = "2026-12-17";
  const ShowcaseCatalog& catalog = loaded();
  std::size_t found = 0;
  for (auto _ : state) {
    found = product_showcase::find(catalog, filters).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = double(found);
}

BENCHMARK_CAPTURE(find, initial_one_medicines, std::string("medicines"), std::string("ㄱ"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(find, initials_two_supplies, std::string("supplies"), std::string("ㄴㄷ"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(find, text_supplies, std::string("supplies"), std::string("제품 설명"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(find, ingredient_and_number, std::string("medicines"),
                  std::string("아세트아미노펜 500"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(find, item_code, std::string("medicines"), std::string("200000303"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(find, no_query, std::string("supplies"), std::string())
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const std::string flag = "--load-peak=";
  if (argc == 3 && std::string(argv[1]).rfind(flag, 0) == 0)
    return load_peak_main(std::string(argv[1]).substr(flag.size()), argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
