// The accept-key hook procedure's cost per key, called directly on the
// simulated desktop the way the system calls it: an ordinary key while the
// hook is on (posts "changed"), the program's own injected key, and an armed
// Down key pressed and released (swallowed, posts "next"), with and without
// the focused-field check. The armed cases include the simulated facade's
// foreground, focus and key-state queries (each takes the simulated
// desktop's lock) and the UI thread's re-arming before each press.
//
// Medians on the shared 8-core build machine (Release, same run, load ~15),
// before the hooks moved to published records and a fixed ring / after:
//   typed key                 117 ns / 44 ns
//   own input                  12 ns / 12 ns
//   armed Down, down and up   669 ns / 484 ns  (about 240 ns per key event)
//   the same, field checked      -   / 465 ns  (a later, quieter run: the
//                                               unchecked case then took 381 ns)
// The goal of at most 1 us per armed key holds with room to spare.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/clock.h"
#include "engine/inline_assist_keys.h"
#include "windows/win32/sim/sim_desktop.h"

namespace {

using namespace velmora::inline_assist;

struct Desk {
  std::shared_ptr<win32::SimDesktop> sim = std::make_shared<win32::SimDesktop>();
  win32::HWND window = nullptr;
  std::unique_ptr<Keys> keys;
  Desk() {
    win32::set_api(sim);
    win32::DWORD pid = sim->add_program(u"C:\\Program Files\\PharmIT\\pharmit.exe");
    window = sim->add_window(pid, u"PharmIT", {0, 0, 800, 600});
    sim->focus(sim->add_edit(window, u""));
    keys = std::make_unique<Keys>();
    keys->set_enabled(true);
  }
};

Desk& desk() {
  static Desk d;
  return d;
}

win32::LRESULT call(Keys& keys, win32::WPARAM message, win32::KEYINFO& info) {
  return keys.callback(0, message, reinterpret_cast<win32::LPARAM>(&info));
}

void typed_key(benchmark::State& state) {
  Keys& keys = *desk().keys;
  win32::KEYINFO info;
  info.vk = 65;
  std::size_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(call(keys, 256, info));
    if (++n % 256 == 0) {
      while (keys.take_event()) {
      }
    }
  }
  while (keys.take_event()) {
  }
}

void own_input(benchmark::State& state) {
  Keys& keys = *desk().keys;
  win32::KEYINFO info;
  info.vk = 65;
  info.extra = OWN_INPUT;
  for (auto _ : state)
    benchmark::DoNotOptimize(call(keys, 256, info));
}

void armed_down_up(benchmark::State& state) {
  Desk& d = desk();
  Keys& keys = *d.keys;
  win32::KEYINFO info;
  info.vk = 40;
  std::size_t n = 0;
  for (auto _ : state) {
    keys.set_armed(Arming{d.window, monotonic(), 1, true});
    benchmark::DoNotOptimize(call(keys, 256, info));
    benchmark::DoNotOptimize(call(keys, 257, info));
    if (++n % 256 == 0) {
      while (keys.take_event()) {
      }
    }
  }
  while (keys.take_event()) {
  }
}

void armed_field_down_up(benchmark::State& state) {
  Desk& d = desk();
  Keys& keys = *d.keys;
  const Arming arming = arming_for(d.window, monotonic(), 1, true);
  win32::KEYINFO info;
  info.vk = 40;
  std::size_t n = 0;
  for (auto _ : state) {
    Arming fresh = arming;
    fresh.armed_at = monotonic();
    keys.set_armed(fresh);
    benchmark::DoNotOptimize(call(keys, 256, info));
    benchmark::DoNotOptimize(call(keys, 257, info));
    if (++n % 256 == 0) {
      while (keys.take_event()) {
      }
    }
  }
  while (keys.take_event()) {
  }
}

}  // namespace

void register_hook_benchmarks() {
  for (auto [name, fn] :
       {std::pair{"hook/typed_key", &typed_key}, std::pair{"hook/own_input", &own_input},
        std::pair{"hook/armed_down_then_up", &armed_down_up},
        std::pair{"hook/armed_field_down_then_up", &armed_field_down_up}}) {
    benchmark::RegisterBenchmark(name, fn)
        ->Unit(benchmark::kNanosecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
  }
}
