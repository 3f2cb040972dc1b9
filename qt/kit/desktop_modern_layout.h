#pragma once
// Layout containers every screen builds from: box layouts with uniform
// margins, white panels ("card" frames) and vertically scrolling areas.
#include <QBoxLayout>
#include <QFrame>
#include <QScrollArea>
#include <QString>
#include <utility>

namespace velmora::desktop_modern {

// A vertical (or horizontal) box layout on parent with margin on every side.
QBoxLayout* box(QWidget* parent = nullptr, int margin = 0, int spacing = 12,
                bool horizontal = false);
// A parentless frame named kind with its vertical layout (spacing 12).
std::pair<QFrame*, QBoxLayout*> card(const QString& kind = "card", int margin = 22);
// A parentless area that scrolls content vertically only.
QScrollArea* scrolled(QWidget* content);

}  // namespace velmora::desktop_modern
