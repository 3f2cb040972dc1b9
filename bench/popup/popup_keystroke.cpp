// popup/keystroke: from the last key of a Korean prefix typed into another
// program's classic edit control to the candidate popup being visible, on the
// simulated desktop with the real hooks, text target, starter data set,
// engine on the Qt event loop and the Qt popup (offscreen). Reported as the
// median and the 95th percentile over the iterations, and the median as a
// ratio to the budget: the engine's quiet interval, one tick and one 60 Hz
// frame.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "dictionary/autocomplete_store.h"
#include "engine/clock.h"
#include "engine/inline_assist.h"
#include "foundation/app_paths.h"
#include "qt/desktop_modern_inline.h"
#include "qt/desktop_qt_host.h"
#include "settings/desktop_settings.h"
#include "windows/desktop/engine_text_access.h"
#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using velmora::Json;
namespace store = velmora::autocomplete_store;

constexpr double QUIET_MS = 60;  // typing pause with the local dictionary
constexpr double TICK_MS = 30;   // the engine's tick with the local dictionary
constexpr double FRAME_MS = 16.7;

struct Desk {
  fs::path root;
  std::shared_ptr<win32::SimDesktop> sim = std::make_shared<win32::SimDesktop>();
  win32::HWND edit = nullptr;
  Json settings;
  std::unique_ptr<velmora::desktop_qt_host::QtEventHost> host;
  velmora::desktop_modern_inline::InlineView* popup = nullptr;
  std::unique_ptr<velmora::inline_assist::Inline> engine;

  Desk() {
    char pattern[] = "/tmp/velmora-popup-bench-XXXXXX";
    root = ::mkdtemp(pattern);
    velmora::app_paths::set_root_for_testing(VELMORA_PROGRAM_DIR);
    velmora::app_paths::set_config_for_testing(root / "config");
    fs::create_directories(root / "config");
    store::initialize(fs::path(VELMORA_PROGRAM_DIR) / "data", root / "config" / "autocomplete");
    win32::set_api(sim);
    const win32::DWORD pid = sim->add_program(u"C:\\Program Files\\PharmIT\\pharmit.exe");
    const win32::HWND window = sim->add_window(pid, u"PharmITMain", {100, 100, 900, 700});
    edit = sim->add_edit(window, u"");
    sim->set_caret(edit, win32::RECT{40, 2, 41, 20});
    sim->focus(edit);
    Json record = velmora::desktop_app::DEFAULTS();
    record["enabled"] = true;
    settings = velmora::desktop_app::validate_settings(record);
    host = std::make_unique<velmora::desktop_qt_host::QtEventHost>();
    popup = new velmora::desktop_modern_inline::InlineView();
    velmora::inline_assist::Inline::Neighbours parts;
    parts.uia = std::make_shared<velmora::desktop_win32::EngineTextAccess>();
    engine = std::make_unique<velmora::inline_assist::Inline>(
        *host, [this] { return settings; }, std::make_shared<velmora::inline_assist::StatusValue>(),
        std::move(parts));
    engine->set_modern_view(popup->port());
    engine->set_enabled(true);
  }
  ~Desk() {
    engine.reset();
    host->destroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    store::close_thread();
    store::reset_for_testing();
    fs::remove_all(root);
  }
  template <typename Done>
  bool until(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
    const auto end = Clock::now() + timeout;
    while (!done()) {
      if (Clock::now() > end) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
};

std::unique_ptr<Desk>& desk() {
  static std::unique_ptr<Desk> d;
  return d;
}

void keystroke_to_popup(benchmark::State& state) {
  Desk& d = *desk();
  std::vector<double> samples;
  int round = 0;
  for (auto _ : state) {
    // A new word each time (the same word again would stay dismissed): its
    // first key hides the popup, the last one starts the measurement.
    const std::u16string word = round++ % 2 == 0 ? u"타이" : u"아세";
    d.sim->set_text(d.edit, u"");
    d.sim->set_selection(d.edit, 0, 0);
    d.sim->type(word.substr(0, 1));
    d.until([&] { return !d.popup->isVisible(); });
    d.sim->type(word.substr(1));
    const auto last_key = Clock::now();
    if (!d.until([&] { return d.popup->isVisible() && d.engine->shown(); })) {
      const std::string why = "the popup did not show: " + d.engine->last_error();
      state.SkipWithError(why.c_str());
      return;
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - last_key).count();
    samples.push_back(ms);
    state.SetIterationTime(ms / 1000);
  }
  std::sort(samples.begin(), samples.end());
  const double median = samples[samples.size() / 2];
  const double p95 = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
  const double budget = QUIET_MS + TICK_MS + FRAME_MS;
  state.counters["median_ms"] = median;
  state.counters["p95_ms"] = p95;
  state.counters["budget_ms"] = budget;
  state.counters["ratio_to_budget"] = median / budget;
}

}  // namespace

void register_present_benchmarks();

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  desk() = std::make_unique<Desk>();
  benchmark::RegisterBenchmark("popup/keystroke_to_visible", keystroke_to_popup)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(40);
  register_present_benchmarks();
  benchmark::RunSpecifiedBenchmarks();
  desk().reset();
  benchmark::Shutdown();
  return 0;
}
