#pragma once
// What the shortcut dialog needs of a keyboard capture: the engine's
// low-level ShortcutCapture in the program, a scripted one in tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "engine/inline_assist_keys.h"

namespace velmora::desktop_shortcuts {

class CaptureSource {
 public:
  virtual ~CaptureSource() = default;
  // While false every key passes and nothing is posted.
  virtual void set_enabled(bool enabled) = 0;
  // The oldest queued event, without waiting.
  virtual std::optional<inline_assist::KeyEvent> take_event() = 0;
  // Stops the capture; returns when its thread ended (at most 2 s).
  virtual void close() = 0;
};

// Makes a capture for the dialog's native window handle; may fail with an
// OsError or a RuntimeError whose text is a sentence.
using CaptureFactory = std::function<std::unique_ptr<CaptureSource>(std::intptr_t window)>;

// The engine's low-level capture on the platform facade.
std::unique_ptr<CaptureSource> system_capture(std::intptr_t window);

}  // namespace velmora::desktop_shortcuts
