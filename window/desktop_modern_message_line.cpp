#include "window/desktop_modern_message_line.h"

#include <QColor>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <algorithm>

namespace velmora::desktop_modern {

MessageLine::MessageLine(QLabel& label, QBoxLayout& layout, QWidget& pages)
    : QObject(&label), label_(label), layout_(layout), pages_(pages) {
  pages_.installEventFilter(this);
}

void MessageLine::show(const QString& text, bool persistent) {
  label_.setText(text);
  const bool laid_out = layout_.indexOf(&label_) >= 0;
  floating_ = !persistent;
  if (floating_ && laid_out) {
    layout_.removeWidget(&label_);
  } else if (!floating_ && !laid_out) {
    layout_.insertWidget(layout_.indexOf(&pages_) + 1, &label_);
  }
  // The fit checks let a floating line lie over the page: that is its place.
  label_.setProperty("overlay", floating_);
  // A floating line casts a light shadow, so it reads as lying over the page
  // rather than cutting into it.
  if (floating_ && label_.graphicsEffect() == nullptr) {
    auto* shadow = new QGraphicsDropShadowEffect;
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(23, 33, 61, 70));
    label_.setGraphicsEffect(shadow);
  } else if (!floating_) {
    label_.setGraphicsEffect(nullptr);
  }
  label_.show();
  if (floating_) place();
}

void MessageLine::refit() {
  if (floating_) place();
}

bool MessageLine::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &pages_ && floating_ &&
      (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    place();
  return QObject::eventFilter(watched, event);
}

void MessageLine::place() {
  // Along the page's bottom edge, as wide as the page and as high as the
  // text needs at that width.
  const QRect page = pages_.geometry();
  const int height =
      std::min(page.height(), label_.hasHeightForWidth() ? label_.heightForWidth(page.width())
                                                         : label_.sizeHint().height());
  label_.setGeometry(page.left(), page.bottom() + 1 - height, page.width(), height);
  label_.raise();
}

}  // namespace velmora::desktop_modern
