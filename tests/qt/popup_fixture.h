#pragma once
// A popup on the simulated desktop, fed by a real engine whose field and
// lookups are scripted and whose timers the test fires; saved options are
// recorded and merged into the engine's settings like the controller does.
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "qt/desktop_modern_inline.h"
#include "tests/engine/engine_fixture.h"

namespace velmora::testing {

class PopupFixture : public EngineFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the popup (with or without a save callback) and the engine, switched on.
  void start(bool with_callback = true);
  // Ticks until the popup shows; true when it did.
  bool shown();
  // Down as the accept-key hook reports it, then the ticks that follow.
  void press_down();
  int set_window_pos_calls() { return sim->calls("SetWindowPos"); }
  win32::WindowState native_state() { return sim->window_state(popup->native_handle()); }

  QPointer<desktop_modern_inline::InlineView> popup;
  std::vector<Json> saved;
  std::function<void()> save_failure;
};

}  // namespace velmora::testing
