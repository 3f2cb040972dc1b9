#pragma once
// The short card that confirms a mode hotkey near the top-right corner of
// the screen under the mouse pointer. It never takes the focus or the mouse,
// is not activated when shown, and hides 2.3 s after the last present().
#include <QFrame>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QTimer>
#include <string>

namespace velmora::desktop_modern_inline {

class ModeNotice : public QFrame {
 public:
  ModeNotice();

  // role: the settings' role; shortcut: that role's hotkey in display form.
  void present(const std::string& role, bool enabled, const QString& shortcut,
               int font_scale = 100);

  QLabel* title;
  QLabel* hint;
  QTimer* timer;
};

// "약사용 자동완성 켜짐" and its reminder line.
QString mode_title(const std::string& role, bool enabled);
QString mode_hint(const QString& shortcut, bool enabled);
// Top-left corner of a card of that width in a work area: 24 px in from its
// right edge and below its top.
QPoint notice_position(const QRect& available, int width);

}  // namespace velmora::desktop_modern_inline
