/*
 * Shows a small frameless card with a title and a hint, and takes it away by timer. The
 * constructor sets window flags, fixed width, layout and timer once; each present() then restyles
 * the card, replaces both texts, fits the height, places it and restarts the timer. Texts and
 * position come from free functions without state.
 */
#include "qt/desktop_modern_inline_notice.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <string>
#include <string_view>

#include "qt/desktop_modern_style.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"

namespace velmora::desktop_modern_inline {
namespace style = desktop_modern_style;
using desktop_modern::box;
using desktop_modern::label;

constexpr std::string_view NOTICE_RULE =
    "QFrame#modeNotice { background: #f2f6ff; border: 1px solid #a9b1c6; border-radius: 13px; }";
// The same rule without blanks, as present() sets it.
constexpr std::string_view COMPACT_NOTICE_RULE =
    "QFrame#modeNotice { background:#f2f6ff;border:1px solid #a9b1c6;border-radius:13px; }";

ModeNotice::ModeNotice()
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus),
      title(label("", "sectionTitle")),
      hint(label("", "muted", true)),
      timer(new QTimer(this)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setFixedWidth(390);
  setObjectName("modeNotice");
  QBoxLayout* layout = box(this, 20, 7);
  layout->addWidget(title);
  layout->addWidget(hint);
  timer->setSingleShot(true);
  // The timer only hides the card, so the same object can be presented again.
  connect(timer, &QTimer::timeout, this, &QWidget::hide);
  setStyleSheet(QString::fromStdString(style::STYLE() + std::string(NOTICE_RULE)));
}

QString mode_title(const std::string& role, bool enabled) {
  return QString(role == "pharmacist" ? "약사용" : "의사용") + " 자동완성 " +
         (enabled ? "켜짐" : "꺼짐");
}

QString mode_hint(const QString& shortcut, bool enabled) {
  return shortcut + (enabled ? " 한 번 더 누르면 끕니다." : " 누르면 다시 켭니다.");
}

// QRect::right() is left + width − 1, so a work area from 0 with width 1920 puts a 390 px card at
// x = 1919 − 390 − 24 = 1505.
QPoint notice_position(const QRect& available, int width) {
  return {available.right() - width - 24, available.top() + 24};
}

void ModeNotice::present(const std::string& role, bool enabled, const QString& shortcut,
                         int font_scale) {
  setStyleSheet(
      QString::fromStdString(style::scaled_style(font_scale) + std::string(COMPACT_NOTICE_RULE)));
  title->setText(mode_title(role, enabled));
  hint->setText(mode_hint(shortcut, enabled));
  // Must follow the sheet and the texts, which decide the height; the width stays fixed.
  adjustSize();
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  // No screen lies under the pointer in some layouts. Without a primary screen either, the card is
  // shown where it last was.
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) move(notice_position(screen->availableGeometry(), width()));
  show();
  // Starting a running timer restarts it, so a second hotkey press gives the card its full time
  // again.
  timer->start(2300);
}

}  // namespace velmora::desktop_modern_inline
