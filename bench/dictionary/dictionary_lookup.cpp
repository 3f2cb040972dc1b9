// dictionary_lookup: autocomplete_local::lookup on a synthetic data set of
// 200,000 aliases (100,000 per role, built with the data-set tool at start), cold and
// warm, against the floor of one indexed prefix-range query on the same file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <random>

#include "bench/support/synthetic.h"
#include "dictionary/autocomplete_local.h"
#include "dictionary/autocomplete_local_search.h"
#include "dictionary/autocomplete_store.h"
#include "dictionary/client_terms.h"
#include "foundation/app_paths.h"
#include "foundation/cipher/secure_cipher.h"
#include "foundation/text.h"
#include "tools/velmora-dataset/dataset_builder.h"

namespace {

namespace fs = std::filesystem;
using velmora::Json;
using velmora::bench::fresh_word;
using velmora::bench::hangul_name;
using velmora::bench::latin_name;
namespace store = velmora::autocomplete_store;

// 200,000 aliases in all: 50,000 terms per role, two aliases each (Korean and English names).
constexpr int kTermsPerTable = 50000;
// Stays below the result cache's size, so warm() can look up one key's prefixes in turn and still
// find each of them cached in its timed loop.
constexpr int kQueries = 64;

// State shared by build_data_set and the benchmarks. The keys in queries must match those
// registered in main: the benchmarks read with operator[], which would add an empty vector for an
// unknown key, and the index i++ % queries.size() needs a size above zero.
struct Fixture {
  fs::path root;
  std::map<std::string, std::vector<std::string>> queries;  // "ko/1" -> prefixes
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Must finish before the benchmarks run. The order matters: CSV sources first, then the data-set
// tool that reads them, then the store that opens the tool's output, and last the prefixes cut
// from the names kept on the way.
void build_data_set() {
  Fixture& f = fixture();
  // A writable array, because mkdtemp replaces the six X characters in place.
  char pattern[] = "/tmp/velmora-bench-XXXXXX";
  f.root = ::mkdtemp(pattern);
  // The fixed seed gives each run the same names and prefixes, so timings can be compared. Another
  // draw added in the middle would shift the ones after it.
  std::mt19937 random(20261216);
  const char* kinds[] = {"product", "ingredient", "form",    "pharmacy-term",
                         "quasi",   "additive",   "material"};
  const char* sources[] = {"KCD9", "KOSTOM-V7", "other"};
  std::vector<std::string> korean_names, latin_names;
  fs::create_directories(f.root / "src");
  std::ofstream pharmacy(f.root / "src" / "pharmacy-synthetic.csv");
  std::ofstream clinical(f.root / "src" / "clinical-synthetic.csv");
  pharmacy << "display,korean,english,kind,source,aliases\n";
  clinical << "korean,english,source,code,version,aliases,case_aliases,specialties\n";
  // Each pass writes one row to either table. Term 10, for example, gets kind "pharmacy-term" (10
  // % 7 = 3), source "KOSTOM-V7" (10 % 3 = 1) and "internal-medicine" (10 % 5 = 0). The pharmacy
  // names alone are kept, so physician queries use prefixes of pharmacy names too.
  for (int i = 0; i < kTermsPerTable; ++i) {
    std::string ko = hangul_name(random), en = latin_name(random);
    // The leading and the trailing comma leave display and aliases empty; the fields must stay in
    // step with the six header columns.
    pharmacy << "," << ko << "," << en << "," << kinds[i % 7] << ",synthetic,\n";
    korean_names.push_back(ko);
    latin_names.push_back(en);
    std::string cko = hangul_name(random), cen = latin_name(random);
    clinical << cko << "," << cen << "," << sources[i % 3] << ",C" << i << ",1,,,"
             << (i % 5 == 0 ? "internal-medicine" : "dermatology") << "\n";
  }
  // Closing flushes the buffered rows. Without it the tool below could read a file whose end is
  // missing.
  pharmacy.close();
  clinical.close();
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the rename. The two ids are the specialties written to the clinical rows.
  std::ofstream(f.root / "assets-profiles.json")
      << R"([{"id":"internal-medicine","name":"내과"},{"id":"dermatology","name":"피부과"}])";
  fs::create_directories(f.root / "assets");
  fs::rename(f.root / "assets-profiles.json", f.root / "assets" / "specialty-profiles.json");

  int code = velmora::dataset::run(
      {"--sources", (f.root / "src").string(), "--out", (f.root / "data").string(), "--key-file",
       VELMORA_DICTIONARY_KEY_FILE, "--signing-key", VELMORA_DEV_PRIVATE_KEY, "--sequence", "1",
       "--source-version", "bench"});
  if (code != 0) std::exit(code);
  velmora::app_paths::set_root_for_testing(f.root);
  // Data and state both lie under the temporary root, so the remove_all at the end of main takes
  // them away together.
  store::initialize(f.root / "data", f.root / "state");
  store::ThreadConnection handle = store::connection();
  // SQL cannot bind a table name as a parameter, so it is joined into the text; pass literals.
  // std::get throws if the first column does not hold a 64-bit integer.
  auto count = [&](const char* table) {
    return std::get<std::int64_t>(
        handle.db.query_one(std::string("SELECT count(*) FROM ") + table)->operator[](0));
  };
  // The casts match %lld on platforms where std::int64_t is long.
  std::printf("aliases: clinical %lld, pharmacy %lld; file %lld bytes\n",
              static_cast<long long>(count("clinical_aliases")),
              static_cast<long long>(count("pharmacy_aliases")),
              static_cast<long long>(fs::file_size(f.root / "data" / "autocomplete.cdb")));

  // Three lengths and two scripts give six keys, "ko/1" to "latin/4", the same six that main
  // lists.
  for (int length : {1, 2, 4}) {
    for (const char* script : {"ko", "latin"}) {
      const auto& names = std::string(script) == "ko" ? korean_names : latin_names;
      f.queries[std::string(script) + "/" + std::to_string(length)] =
          velmora::bench::prefixes(names, length, kQueries, random);
    }
  }
}

// Each role keeps its language under a different setting name. Any role other than "pharmacist"
// gets the physician settings.
Json settings_for(const std::string& role) {
  return role == "pharmacist" ? Json{{"role", "pharmacist"}, {"pharmacy_language", "ko"}}
                              : Json{{"role", "physician"}, {"language", "ko"}};
}

// Result cache missed every time: an excluded word that matches nothing makes each key new.
void cold(benchmark::State& state, std::string role, std::string key) {
  const auto& queries = fixture().queries[key];
  Json settings = settings_for(role);
  std::size_t i = 0, rows = 0;
  for (auto _ : state) {
    // Built inside the timed loop, so making the word and the array is part of the cold figure.
    settings["excluded"] = Json::array({"zz-" + std::to_string(fresh_word())});
    rows += velmora::autocomplete_local::lookup(queries[i++ % queries.size()], settings).size();
  }
  // kAvgIterations divides the sum by the iteration count: 640 rows over 10 iterations show as 64.
  state.counters["rows"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

// As cold, and the connection reopened first, so its page cache starts empty too.
void cold_pages(benchmark::State& state, std::string role, std::string key) {
  const auto& queries = fixture().queries[key];
  Json settings = settings_for(role);
  std::size_t i = 0;
  for (auto _ : state) {
    // This runs in the timed loop, so the gap between cold_pages and cold holds the closing and
    // reopening of the connection as well as the page reads.
    store::close_thread();
    settings["excluded"] = Json::array({"zz-" + std::to_string(fresh_word())});
    benchmark::DoNotOptimize(
        velmora::autocomplete_local::lookup(queries[i++ % queries.size()], settings));
  }
}

// Answered from the result cache.
void warm(benchmark::State& state, std::string role, std::string key) {
  const auto& queries = fixture().queries[key];
  Json settings = settings_for(role);
  // Fills the cache before timing starts. The settings must stay the same from here on, since a
  // changed setting would make a new key and turn the hits into misses.
  for (const std::string& q : queries)
    velmora::autocomplete_local::lookup(q, settings);
  std::size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        velmora::autocomplete_local::lookup(queries[i++ % queries.size()], settings));
}

// The floor: the one indexed prefix-range query over the role's alias table.
void floor_query(benchmark::State& state, std::string role, std::string key) {
  const auto& queries = fixture().queries[key];
  std::string sql = std::string("SELECT term_id, normalized FROM ") +
                    (role == "pharmacist" ? "pharmacy_aliases" : "clinical_aliases") +
                    " WHERE normalized >= ?1 AND normalized < ?2";
  // U+10FFFF is the highest code point, so in byte order prefix + end lies above the prefix
  // followed by any other character. For "as" the range takes in "as" itself and "aspirin" but not
  // "at".
  const std::string end = velmora::text::from_code_point(U'\U0010FFFF');
  store::ThreadConnection handle = store::connection();
  std::size_t i = 0, rows = 0;
  for (auto _ : state) {
    // The bound is compared with the normalized column, so the prefix goes through normalization
    // first. That step is timed with the query.
    std::string a = velmora::client_terms::normalized(queries[i++ % queries.size()]);
    rows += handle.db.query(sql, {a, a + end}).size();
  }
  state.counters["rows"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

// The role's search alone (SQL and row building), without the entry's checks and filter.
void search(benchmark::State& state, std::string role, std::string key) {
  const auto& queries = fixture().queries[key];
  store::ThreadConnection handle = store::connection();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& q = queries[i++ % queries.size()];
    // The physician branch searches under "internal-medicine", the specialty given to one clinical
    // row in five.
    benchmark::DoNotOptimize(
        role == "pharmacist"
            ? velmora::autocomplete_local::pharmacy(handle.db, q, "ko", "all", 80)
            : velmora::autocomplete_local::clinical(handle.db, q, "internal-medicine", "ko", 80));
  }
}

// Depends on neither role nor prefix, so main registers it once and leaves it out of the final
// table.
void profiles(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(velmora::client_terms::profiles());
}

// Collects the medians to print lookup / floor at the end.
class Reporter : public benchmark::ConsoleReporter {
 public:
  // Each benchmark runs five repetitions and reports aggregates, of which the median is stored.
  // function_name is the registered name without suffixes such as the repetition count, so
  // "cold/pharmacist/ko/1" can be looked up later. The base call keeps the normal console output.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.aggregate_name == "median")
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  build_data_set();
  std::vector<std::string> names;
  for (const char* role : {"pharmacist", "physician"}) {
    for (const char* key : {"ko/1", "ko/2", "ko/4", "latin/1", "latin/2", "latin/4"}) {
      std::string suffix = std::string(role) + "/" + key;
      auto add = [&](const char* kind, void (*fn)(benchmark::State&, std::string, std::string)) {
        benchmark::RegisterBenchmark((std::string(kind) + "/" + suffix).c_str(), fn, role, key)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
      };
      add("floor", floor_query);
      add("search", search);
      add("cold", cold);
      add("cold_pages", cold_pages);
      add("warm", warm);
      // Keeps the registration order for the rows of the table below.
      names.push_back(suffix);
    }
  }
  benchmark::RegisterBenchmark("profiles", profiles)
      ->Unit(benchmark::kMicrosecond)
      ->Repetitions(5)
      ->ReportAggregatesOnly(true);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-24s %10s %10s %10s %10s %10s %10s\n", "median (us)", "floor", "search", "cold",
              "cold_pages", "warm", "cold/floor");
  for (const std::string& name : names) {
    // A benchmark left out by a command-line filter has no median and shows as 0.0. The check on
    // floor below then avoids a division by zero; with floor 20 and cold 50 the last column reads
    // 2.50.
    auto get = [&](const char* kind) {
      auto found = reporter.medians.find(std::string(kind) + "/" + name);
      return found == reporter.medians.end() ? 0.0 : found->second;
    };
    double floor = get("floor");
    std::printf("%-24s %10.1f %10.1f %10.1f %10.1f %10.2f %10.2f\n", name.c_str(), floor,
                get("search"), get("cold"), get("cold_pages"), get("warm"),
                floor > 0 ? get("cold") / floor : 0.0);
  }
  // The connection is closed before the folder holding its database file is deleted.
  store::close_thread();
  fs::remove_all(fixture().root);
  benchmark::Shutdown();
  return 0;
}
