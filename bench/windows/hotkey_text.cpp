// hotkey() on a crafted value of n distinct parts ("K0+K1+…"): every part
// differs from every other, so a check that compares each pair does n²/2
// comparisons before it refuses. The time should grow in line with n.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/errors.h"
#include "windows/win32/hotkeys/desktop_win32_hotkeys.h"

namespace {

using namespace velmora;

std::string distinct_parts(long parts) {
  std::string text;
  for (long i = 0; i < parts; ++i) {
    if (i) text += '+';
    text += 'K' + std::to_string(i);
  }
  return text;
}

void RefuseDistinctParts(benchmark::State& state) {
  const Json value = distinct_parts(state.range(0));
  for (auto _ : state) {
    bool refused = false;
    try {
      desktop_win32::hotkey(value);
    } catch (const ValueError&) {
      refused = true;
    }
    if (!refused) state.SkipWithError("accepted");
    benchmark::DoNotOptimize(refused);
  }
  state.SetComplexityN(state.range(0));
  state.counters["bytes"] = double(value.get_ref<const std::string&>().size());
}
BENCHMARK(RefuseDistinctParts)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
