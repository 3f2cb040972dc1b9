// engine_lookup: Inline::lookup, the full merge over the operator priority
// list, the personal phrases and the local dictionary, for short Korean and
// Latin prefixes, on the program's starting data set and on a synthetic set
// of 200,000 pharmacy aliases; warm (the dictionary's result cache holds the
// query) and cold (a never-seen excluded word makes every key new).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "bench/support/synthetic.h"
#include "dictionary/autocomplete_store.h"
#include "engine/inline_assist.h"
#include "foundation/app_paths.h"
#include "foundation/text.h"
#include "phrases/personal_phrases.h"
#include "settings/desktop_settings.h"
#include "tools/velmora-dataset/dataset_builder.h"

namespace {

namespace fs = std::filesystem;
using velmora::Json;
using velmora::bench::fresh_word;
using velmora::bench::hangul_name;
using velmora::bench::latin_name;
using velmora::inline_assist::Inline;
namespace store = velmora::autocomplete_store;

constexpr int kTerms = 100000;  // pharmacy terms, two aliases each (Korean and English)
constexpr int kQueries = 64;    // fits the dictionary's 128-entry cache

// starter points into the program's own folder, while root is the temporary folder and the one
// deleted at the end. active names the data set the store has open; it starts empty, so the first
// use() opens one.
struct Fixture {
  fs::path root;
  fs::path starter = fs::path(VELMORA_PROGRAM_DIR) / "data";
  fs::path synthetic;
  fs::path active;
  Json settings;
  std::map<std::string, std::vector<std::string>> queries;  // "starter/ko/2" -> prefixes
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Adds six keys for one data set, such as "synthetic/latin/3". random is taken by reference, so
// the second call in build carries on the first one's sequence.
void pick_queries(const std::string& set, const std::vector<std::string>& korean,
                  const std::vector<std::string>& latin, std::mt19937& random) {
  for (int length : {1, 2, 3}) {
    for (const char* script : {"ko", "latin"}) {
      const auto& names = std::string(script) == "ko" ? korean : latin;
      fixture().queries[set + "/" + script + "/" + std::to_string(length)] =
          velmora::bench::prefixes(names, length, kQueries, random);
    }
  }
}

// The starting data set's own names, read back from its sources.
void starter_names(std::vector<std::string>& korean, std::vector<std::string>& latin) {
  // A term may lack one of its names, so the two lists can differ in length, unlike the synthetic
  // ones.
  velmora::dataset::Sources sources = velmora::dataset::read_sources(fs::path(VELMORA_SOURCE_DATA));
  for (const auto& term : sources.pharmacy) {
    if (!term.korean.empty()) korean.push_back(term.korean);
    if (!term.english.empty()) latin.push_back(term.english);
  }
}

// Runs once before the benchmarks. It prepares both data sets' files and prefixes but opens
// neither set; use() does that when a benchmark needs one.
void build() {
  Fixture& f = fixture();
  char pattern[] = "/tmp/velmora-engine-bench-XXXXXX";
  f.root = ::mkdtemp(pattern);
  velmora::app_paths::set_root_for_testing(VELMORA_PROGRAM_DIR);
  // The root stays the real program folder, but the config folder is moved to the temporary one,
  // so the priority list written below does not touch a real configuration.
  velmora::app_paths::set_config_for_testing(f.root / "config");
  fs::create_directories(f.root / "config");
  std::mt19937 random(20261216);

  // The synthetic set: 100,000 pharmacy terms with a Korean and a Latin name.
  std::vector<std::string> korean, latin;
  fs::create_directories(f.root / "src");
  {
    // The enclosing block ends the stream's life, which flushes and closes the file before the
    // data-set tool reads it.
    std::ofstream pharmacy(f.root / "src" / "pharmacy-synthetic.csv");
    pharmacy << "display,korean,english,kind,source,aliases\n";
    const char* kinds[] = {"product", "ingredient", "form", "pharmacy-term", "quasi"};
    for (int i = 0; i < kTerms; ++i) {
      std::string ko = hangul_name(random), en = latin_name(random);
      pharmacy << "," << ko << "," << en << "," << kinds[i % 5] << ",synthetic,\n";
      korean.push_back(ko);
      latin.push_back(en);
    }
  }
  int code = velmora::dataset::run(
      {"--sources", (f.root / "src").string(), "--out", (f.root / "synthetic").string(),
       "--key-file", VELMORA_DICTIONARY_KEY_FILE, "--signing-key", VELMORA_DEV_PRIVATE_KEY,
       "--sequence", "1", "--source-version", "bench"});
  if (code != 0) std::exit(code);
  f.synthetic = f.root / "synthetic";
  pick_queries("synthetic", korean, latin, random);

  std::vector<std::string> starter_korean, starter_latin;
  starter_names(starter_korean, starter_latin);
  pick_queries("starter", starter_korean, starter_latin, random);

  // An operator list of 200 entries and 40 personal phrases, as a pharmacy might keep.
  {
    std::ofstream list(f.root / "config" / "priority-pharmacist.csv");
    list << "입력어,완성어,우선순위\n";
    // The appended number keeps inputs apart when fewer than 200 names are available and one is
    // used again. Row 13 gets its name followed by 13 and priority 3 (13 % 10). The modulo needs
    // at least one Korean starter name.
    for (int i = 0; i < 200; ++i)
      list << starter_korean[i % starter_korean.size()] << i << ","
           << "우선 " << starter_korean[i % starter_korean.size()] << " " << i << "," << i % 10
           << "\n";
  }
  // Starting from the defaults gives validate_settings a whole record. The 40 phrases are added
  // after the built-in examples, not in place of them.
  Json record = velmora::desktop_app::DEFAULTS();
  record["phrases"] = velmora::personal_phrases::EXAMPLES;
  for (int i = 0; i < 40; ++i)
    record["phrases"].push_back({{"shortcut", "문구" + std::to_string(i)},
                                 {"body", "복약 안내 문구 " + std::to_string(i)}});
  f.settings = velmora::desktop_app::validate_settings(record);
}

// Switches the store to another data set, outside any timed loop. The early return keeps the open
// set and its cache between benchmarks. Otherwise the store is reset before it is initialized
// again, and each set has its own state folder: "state-data" for the starter, "state-synthetic"
// for the other.
void use(const fs::path& data) {
  Fixture& f = fixture();
  if (f.active == data) return;
  store::reset_for_testing();
  store::initialize(data, f.root / ("state-" + data.filename().string()));
  f.active = data;
}

void merge(benchmark::State& state, std::string set, std::string key, bool warm) {
  Fixture& f = fixture();
  use(set == "starter" ? f.starter : f.synthetic);
  const auto& queries = f.queries[set + "/" + key];
  // A copy, so the excluded words added by a cold run do not reach the shared settings and the
  // next benchmark.
  Json settings = f.settings;
  if (warm) {
    for (const std::string& q : queries)
      Inline::lookup(q, "", settings);
  }
  std::size_t i = 0, rows = 0;
  for (auto _ : state) {
    // Replaces the one excluded word on each pass, so the list does not grow while the loop runs.
    // The cost of building it is timed.
    if (!warm) settings["excluded"] = Json::array({"zz-" + std::to_string(fresh_word())});
    rows += Inline::lookup(queries[i++ % queries.size()], "", settings).rows.size();
  }
  state.counters["rows"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}

}  // namespace

// Defined in hook_procedure.cpp, outside its unnamed namespace, so the two files must be linked
// together.
void register_hook_benchmarks();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  build();
  // The data set is the outermost loop, so benchmarks run in registration order open each set once
  // instead of switching back and forth.
  for (const char* set : {"starter", "synthetic"}) {
    for (const char* key : {"ko/1", "ko/2", "ko/3", "latin/1", "latin/2", "latin/3"}) {
      for (bool warm : {true, false}) {
        std::string name = std::string("merge/") + set + "/" + key + (warm ? "/warm" : "/cold");
        benchmark::RegisterBenchmark(name.c_str(), merge, set, key, warm)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
      }
    }
  }
  register_hook_benchmarks();
  benchmark::RunSpecifiedBenchmarks();
  // The store lets go of its connection and data set before the temporary folder under it is
  // removed.
  store::close_thread();
  store::reset_for_testing();
  fs::remove_all(fixture().root);
  benchmark::Shutdown();
  return 0;
}
