/*
 * Fills and draws lists of two-line cards. listing() makes a list with a Rows delegate, add_row()
 * stores title and subtitle in the item's user data, and paint() reads them back from there. Row
 * height, font sizes and line boxes all go through scaled() with the same font step, so they grow
 * together.
 */
#include "qt/kit/desktop_modern_rows.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

#include "foundation/text.h"
#include "foundation/text_number.h"
#include "qt/desktop_modern_style.h"

namespace velmora::desktop_modern {
namespace style = desktop_modern_style;

int scaled(double value, int scale) {
  // Examples: 91 at 110 gives 100.1, so 100; 15 at 110 gives 16.5, which goes to the even 16.
  return static_cast<int>(text::round_half_even(value * scale / 100.0));
}

Rows::Rows(QObject* parent) : QStyledItemDelegate(parent) {}

int Rows::font_scale() const {
  // The parent doubles as the link to the window: listing() passes the list itself. A parent that
  // is no widget falls back to 100.
  auto* list = qobject_cast<QWidget*>(parent());
  if (list == nullptr) return 100;
  const int scale = list->window()->property("font_scale").toInt();
  return scale == 0 ? 100 : scale;
}

QSize Rows::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return {200, scaled(91, font_scale())};
}

void Rows::paint(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const {
  const int scale = font_scale();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // At scale 100 a 91 pixel row leaves a card of 85 and a text area of 67; the title takes 0 to 28
  // and the subtitle 34 to 60. Change these offsets together with the height in sizeHint().
  const QRect card = option.rect.adjusted(2, 3, -2, -3);
  QColor background("#ffffff");
  // Selection is tested first, so a selected row keeps its colour under the mouse.
  if (option.state & QStyle::State_Selected) {
    background = QColor(QString::fromStdString(style::edition_style("#eaf0ff")));
  } else if (option.state & QStyle::State_MouseOver) {
    background = QColor("#f4f5f7");
  }
  painter->setPen(Qt::NoPen);
  painter->setBrush(background);
  painter->drawRoundedRect(card, 9, 9);

  const QVariantMap data = index.data(Qt::UserRole).toMap();
  QFont font("맑은 고딕");
  font.setPixelSize(scaled(17, scale));
  font.setBold(true);
  painter->setFont(font);
  painter->setPen(QColor(QString::fromUtf8(style::INK.data(), style::INK.size())));
  const QRect area = card.adjusted(14, 10, -14, -8);
  const QString title = painter->fontMetrics().elidedText(data.value("title").toString(),
                                                          Qt::ElideRight, area.width());
  painter->drawText(QRect(area.left(), area.top(), area.width(), scaled(28, scale)),
                    Qt::AlignLeft | Qt::AlignVCenter, title);

  font.setPixelSize(scaled(15, scale));
  font.setBold(false);
  painter->setFont(font);
  painter->setPen(QColor("#526171"));
  // One line: a subtitle's line breaks become spaces before it is cut.
  const QString subtitle = painter->fontMetrics().elidedText(
      data.value("subtitle").toString().simplified(), Qt::ElideRight, area.width());
  painter->drawText(
      QRect(area.left(), area.top() + scaled(34, scale), area.width(), scaled(26, scale)),
      Qt::AlignLeft | Qt::AlignVCenter, subtitle);

  // Drawn last, over the card, and inset by one pixel to keep the outline within the card's edge.
  if (option.state & QStyle::State_HasFocus) {
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QColor(QString::fromStdString(style::GREEN())));
    painter->drawRoundedRect(card.adjusted(1, 1, -1, -1), 9, 9);
  }
  painter->restore();
}

QListWidget* listing() {
  auto* widget = new QListWidget;
  // The view does not take ownership of a delegate; the list as parent deletes it and also lets
  // font_scale() find the window.
  widget->setItemDelegate(new Rows(widget));
  widget->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  widget->setMinimumWidth(245);
  return widget;
}

QListWidgetItem* add_row(QListWidget* widget, const QString& title, const QString& subtitle,
                         const QVariantMap& further) {
  auto* item = new QListWidgetItem;
  QVariantMap data{{"title", title}, {"subtitle", subtitle}};
  // A further value named "title" or "subtitle" replaces the drawn text, while the accessible text
  // and the tool tip keep the arguments.
  for (auto it = further.begin(); it != further.end(); ++it)
    data.insert(it.key(), it.value());
  item->setData(Qt::UserRole, data);
  item->setData(Qt::AccessibleTextRole, title + ", " + subtitle);
  // Qt shows a tool tip that looks like markup as rich text; a name from the
  // service such as "<b>…" must stay literal.
  const QString tip = title + "\n" + subtitle;
  // Once escaped into markup, the line break between title and subtitle survives through pre-wrap.
  item->setToolTip(Qt::mightBeRichText(tip)
                       ? "<p style=\"white-space:pre-wrap\">" + tip.toHtmlEscaped() + "</p>"
                       : tip);
  widget->addItem(item);
  return item;
}

}  // namespace velmora::desktop_modern
