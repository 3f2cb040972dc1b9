#pragma once
// What the controller drives: the Windows layer (mode hotkeys, tray icon)
// and the autocomplete engine, each behind a small interface, with the
// do-nothing substitutes of test mode; and the update button's state.
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json.h"

namespace velmora::desktop_modern {

class ModeLayer {
 public:
  virtual ~ModeLayer() = default;
  virtual bool tray_ok() const = 0;
  // Hotkey texts or null; ValueError when a key is refused.
  virtual void bind_modes(const Json& physician, const Json& pharmacist) = 0;
  virtual void suspend_shortcuts(bool suspended) = 0;
  virtual void tooltip(std::string_view text) = 0;
  virtual void notify(std::string_view title, std::string_view message) = 0;
  virtual std::size_t registered_modes() const = 0;
  virtual void close() = 0;
};

class Engine {
 public:
  virtual ~Engine() = default;
  virtual bool enabled() const = 0;
  virtual void set_enabled(bool enabled) = 0;
  // Whether its phrase-filling dialog is open.
  virtual bool phrase_window_open() const = 0;
  virtual void close() = 0;
};

// Test mode: no hidden window, no tray icon.
class NativeStub final : public ModeLayer {
 public:
  bool tray_ok() const override { return false; }
  void bind_modes(const Json&, const Json&) override {}
  void suspend_shortcuts(bool) override {}
  void tooltip(std::string_view) override {}
  void notify(std::string_view, std::string_view) override {}
  std::size_t registered_modes() const override { return 0; }
  void close() override {}
};

// Test mode: remembers the switch and nothing else.
class EngineStub final : public Engine {
 public:
  bool enabled() const override { return enabled_; }
  void set_enabled(bool enabled) override { enabled_ = enabled; }
  bool phrase_window_open() const override { return false; }
  void close() override {}

 private:
  bool enabled_ = false;
};

// The program-update checker behind the window's update button; it is built
// above the window, so the controller holds it through this interface.
class UpdateChecker {
 public:
  virtual ~UpdateChecker() = default;
  virtual void action() = 0;
};

// The update button as the update checker drives it.
class ButtonAdapter {
 public:
  // "disabled" / "!disabled"; other words change nothing.
  void state(const std::vector<std::string>& states);
  // "Primary.TButton" makes it primary; any other style plain.
  void configure(std::string_view style);

  bool disabled = false;
  bool primary = false;
};

}  // namespace velmora::desktop_modern
