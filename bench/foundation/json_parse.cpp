// The strict reader on one flat object of n members of about 10 bytes each
// ("k0a3f": 1,), so 200,000 members make a 2 MB file such as a crafted
// backup. The time per parse should grow in line with n.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/json.h"

namespace {

using namespace velmora;

std::string flat_object(long members) {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string raw = "{";
  raw.reserve(std::size_t(members) * 10 + 2);
  for (long i = 0; i < members; ++i) {
    if (i) raw += ',';
    raw += '"';
    long n = i;
    for (int place = 0; place < 5; ++place, n /= 36)
      raw += digits[n % 36];
    raw += "\":1";
  }
  raw += '}';
  return raw;
}

void ParseFlatObject(benchmark::State& state) {
  const std::string raw = flat_object(state.range(0));
  json::ReadOptions options;
  options.maximum = raw.size();
  for (auto _ : state) {
    Json value = json::parse(raw, options);
    benchmark::DoNotOptimize(value);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(raw.size()));
  state.counters["bytes"] = double(raw.size());
}
BENCHMARK(ParseFlatObject)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
