/*
 * Puts a Qt tray icon beside another mode layer. Hotkey calls go straight to the inner layer,
 * while tooltips and notices go to it first and then to the icon. A null icon_ means the desktop
 * has no tray, so the later calls test it.
 */
#include "window/desktop_modern_desktop_tray.h"

#include <QIcon>
#include <QString>

#include "foundation/release_info.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/qt_paths.h"

namespace velmora::desktop_modern {
namespace {

QString text_of(std::string_view value) {
  // A string_view need not end in a null character, so its length is passed along.
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

}  // namespace

DesktopTray::DesktopTray(std::unique_ptr<ModeLayer> inner, std::function<void()> open,
                         bool available)
    : inner_(std::move(inner)) {
  if (!available) return;
  icon_ = std::make_unique<QSystemTrayIcon>(QIcon(qt_paths::to_qstring(release_info::icon())));
  icon_->setToolTip("벨모라");
  QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                   [open = std::move(open)](QSystemTrayIcon::ActivationReason reason) {
                     // A right click arrives as Context and must not open the window.
                     if (reason == QSystemTrayIcon::Context) return;
                     guarded("the tray icon", [&] { open(); });
                   });
  icon_->show();
}

DesktopTray::~DesktopTray() = default;

void DesktopTray::tooltip(std::string_view text) {
  inner_->tooltip(text);
  if (icon_) icon_->setToolTip(text_of(text));
}

void DesktopTray::notify(std::string_view title, std::string_view message) {
  inner_->notify(title, message);
  if (icon_) icon_->showMessage(text_of(title), text_of(message));
}

void DesktopTray::close() {
  // The icon goes first, so it is gone even if closing the inner layer throws.
  if (icon_) icon_->hide();
  inner_->close();
}

}  // namespace velmora::desktop_modern
