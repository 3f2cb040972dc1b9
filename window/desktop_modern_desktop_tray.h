#pragma once
// Away from Windows the Windows layer is simulated and its tray icon shows on
// no screen. Where the desktop has a system tray, a Qt tray icon stands in for
// it, so a hidden window can be brought back; without one the layer reports
// no tray, and hiding the window minimises it instead.
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

#include "window/desktop_modern_controller_parts.h"

namespace velmora::desktop_modern {

class DesktopTray final : public ModeLayer {
 public:
  // open runs on a click of the icon; available: the desktop has a tray.
  DesktopTray(std::unique_ptr<ModeLayer> inner, std::function<void()> open, bool available);
  ~DesktopTray() override;

  bool tray_ok() const override { return icon_ != nullptr && inner_->tray_ok(); }
  void bind_modes(const Json& physician, const Json& pharmacist) override {
    inner_->bind_modes(physician, pharmacist);
  }
  void suspend_shortcuts(bool suspended) override { inner_->suspend_shortcuts(suspended); }
  void tooltip(std::string_view text) override;
  void notify(std::string_view title, std::string_view message) override;
  std::size_t registered_modes() const override { return inner_->registered_modes(); }
  void close() override;

  // The stand-in icon, none without a tray.
  QSystemTrayIcon* icon() const { return icon_.get(); }

 private:
  std::unique_ptr<ModeLayer> inner_;
  std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace velmora::desktop_modern
