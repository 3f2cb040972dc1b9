#pragma once
// Lists of records drawn as two-line cards (bold title over a muted
// subtitle, both cut with an ellipsis) whose height follows the main
// window's font step. The record travels with the item as its user data.
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QVariantMap>

namespace velmora::desktop_modern {

class Rows : public QStyledItemDelegate {
 public:
  explicit Rows(QObject* parent);
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

  // The "font_scale" property of the list's top-level window; 100 when absent or 0.
  int font_scale() const;
};

// Brings value x scale / 100 to the nearest integer, halves to even.
int scaled(double value, int scale);

QListWidget* listing();
// Appends a row; further values join title and subtitle in its user data.
QListWidgetItem* add_row(QListWidget* widget, const QString& title, const QString& subtitle = {},
                         const QVariantMap& further = {});

}  // namespace velmora::desktop_modern
