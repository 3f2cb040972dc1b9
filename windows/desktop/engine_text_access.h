#pragma once
// TextTarget as the engine sees it: the engine's small text interface over
// the desktop layer's capture, caret, insertion and diagnostic record.
#include <memory>
#include <optional>
#include <string_view>

#include "engine/inline_ports.h"
#include "windows/desktop/text_target.h"

namespace velmora::desktop_win32 {

// The engine's capture record carrying the desktop layer's own.
struct EngineCapture : inline_assist::CaptureTarget {
  desktop_win32::CaptureTarget target;
};

class EngineTextAccess final : public inline_assist::TextAccess {
 public:
  // Builds its own TextTarget (its failure passes, as the engine's construction would).
  EngineTextAccess();
  explicit EngineTextAccess(std::shared_ptr<TextTarget> target);

  std::shared_ptr<inline_assist::CaptureTarget> capture(win32::HWND hwnd, bool context,
                                                        const Json& policy) override;
  std::optional<win32::POINT> caret_position(inline_assist::CaptureTarget& target) override;
  void insert(const inline_assist::CaptureTarget& target, std::string_view text) override;
  Json diagnostic() const override;

  TextTarget& text_target() { return *target_; }

 private:
  std::shared_ptr<TextTarget> target_;
};

}  // namespace velmora::desktop_win32
