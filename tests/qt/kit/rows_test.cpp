/*
 * Checks list rows that a delegate paints from a data map. add_row stores the record on the item,
 * listing() supplies the list with its delegate, and the delegate scales its sizes by the
 * font_scale property of the list's window. Sizes and stored data are read directly, while colours
 * are sampled from a row painted into an image, without showing a window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>
#include <memory>

#include "qt/desktop_modern_style.h"
#include "qt/kit/desktop_modern_rows.h"

namespace velmora::desktop_modern {
namespace {

TEST(RowsTest, SizesFollowTheFontStepWithHalvesToEven) {
  struct Step {
    int scale, row, title, subtitle, title_box, subtitle_top, subtitle_box;
  };
  // Each base size is multiplied by step/100 and rounded, with exact halves going to the even
  // number. The subtitle size 15 shows it: 16.5 at step 110 becomes 16, where rounding halves up
  // would give 17, and 19.5 at step 130 becomes 20.
  for (const Step& s : {Step{80, 73, 14, 12, 22, 27, 21}, Step{85, 77, 14, 13, 24, 29, 22},
                        Step{90, 82, 15, 14, 25, 31, 23}, Step{95, 86, 16, 14, 27, 32, 25},
                        Step{100, 91, 17, 15, 28, 34, 26}, Step{105, 96, 18, 16, 29, 36, 27},
                        Step{110, 100, 19, 16, 31, 37, 29}, Step{115, 105, 20, 17, 32, 39, 30},
                        Step{120, 109, 20, 18, 34, 41, 31}, Step{130, 118, 22, 20, 36, 44, 34}}) {
    EXPECT_EQ(scaled(91, s.scale), s.row) << s.scale;
    EXPECT_EQ(scaled(17, s.scale), s.title) << s.scale;
    EXPECT_EQ(scaled(15, s.scale), s.subtitle) << s.scale;
    EXPECT_EQ(scaled(28, s.scale), s.title_box) << s.scale;
    EXPECT_EQ(scaled(34, s.scale), s.subtitle_top) << s.scale;
    EXPECT_EQ(scaled(26, s.scale), s.subtitle_box) << s.scale;
  }
}

TEST(RowsTest, TheWindowsFontStepSetsTheRowHeight) {
  QWidget window;
  window.setProperty("font_scale", 110);
  auto* layout = new QVBoxLayout(&window);
  QListWidget* list = listing();
  // Adding the list to the layout makes it a child of the window, which is how the delegate
  // reaches the property set above.
  layout->addWidget(list);
  add_row(list, "제목");
  auto* rows = dynamic_cast<Rows*>(list->itemDelegate());
  ASSERT_NE(rows, nullptr);
  // A view does not own its delegate, so the list has to be the parent for the delegate to be
  // deleted with it.
  EXPECT_EQ(rows->parent(), list);
  // 91 at step 110 is 100.1, hence 100. The width of 200 stays the same at both steps tested.
  EXPECT_EQ(rows->sizeHint({}, list->model()->index(0, 0)), QSize(200, 100));

  // A list in a dialog: no property there, so step 100.
  QDialog dialog;
  auto* dialog_layout = new QVBoxLayout(&dialog);
  QListWidget* plain = listing();
  dialog_layout->addWidget(plain);
  // An empty option and an invalid index suffice, because the hint does not depend on the row.
  EXPECT_EQ(plain->itemDelegate()->sizeHint({}, {}), QSize(200, 91));
  // The property is read again on each request, so a later change counts. Zero is no usable step
  // and falls back to 100.
  window.setProperty("font_scale", 0);
  EXPECT_EQ(rows->font_scale(), 100);

  EXPECT_EQ(list->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
  EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(list->minimumWidth(), 245);
}

TEST(RowsTest, RowItemsCarryTheRecord) {
  std::unique_ptr<QListWidget> list(listing());
  // The extra values share one map with title and subtitle, so a handler gets the whole record
  // from Qt::UserRole.
  QListWidgetItem* item =
      add_row(list.get(), "타이레놀", "해열 진통제", {{"phrase", QVariantMap{{"id", 7}}}});
  const QVariantMap data = item->data(Qt::UserRole).toMap();
  EXPECT_EQ(data.value("title"), "타이레놀");
  EXPECT_EQ(data.value("subtitle"), "해열 진통제");
  EXPECT_EQ(data.value("phrase").toMap().value("id"), 7);
  // The item's own text stays empty because the row is painted from the map. Screen readers
  // therefore need the accessible text.
  EXPECT_EQ(item->text(), "");
  EXPECT_EQ(item->data(Qt::AccessibleTextRole), "타이레놀, 해열 진통제");
  QListWidgetItem* empty = add_row(list.get(), "혈압약");
  // An empty subtitle keeps the separator, and in the tool tip the line break.
  EXPECT_EQ(empty->data(Qt::AccessibleTextRole), "혈압약, ");
  EXPECT_EQ(empty->toolTip(), "혈압약\n");
  QListWidgetItem* markup = add_row(list.get(), "<b>약</b> & \"a\"", "<i>x</i>");
  QTextDocument shown;
  // Qt may read a tool tip as rich text. Rendering it as HTML must give back the literal
  // characters, so titles with tags have to be escaped.
  shown.setHtml(markup->toolTip());
  EXPECT_EQ(shown.toPlainText(), "<b>약</b> & \"a\"\n<i>x</i>");
  EXPECT_EQ(list->count(), 3);
}

// Calls the delegate directly with a chosen state and returns the picture. No window, style or
// mouse takes part, so the state passed in is the only thing that varies between calls with the
// same data.
QImage paint_row(QStyle::State state, const QVariantMap& data) {
  std::unique_ptr<QListWidget> list(listing());
  list->addItem(new QListWidgetItem);
  list->item(0)->setData(Qt::UserRole, data);
  QImage image(300, 91, QImage::Format_ARGB32);
  // Black marks every pixel the delegate leaves alone.
  image.fill(Qt::black);
  QPainter painter(&image);
  QStyleOptionViewItem option;
  option.rect = QRect(0, 0, 300, 91);
  option.state = state;
  list->itemDelegate()->paint(&painter, option, list->model()->index(0, 0));
  // Painting has to be finished before the image is handed out.
  painter.end();
  return image;
}

TEST(RowsTest, PaintsCardColoursByState) {
  const QPoint inside(200, 80);  // in the card, below the subtitle line
  // The expected colour goes through edition_style because the painted colour follows the edition,
  // not this literal. The empty map keeps text out of the sampled pixel.
  EXPECT_EQ(paint_row(QStyle::State_Selected, {}).pixelColor(inside).name().toStdString(),
            desktop_modern_style::edition_style("#eaf0ff"));
  EXPECT_EQ(paint_row(QStyle::State_MouseOver, {}).pixelColor(inside), QColor("#f4f5f7"));
  EXPECT_EQ(paint_row(QStyle::State_None, {}).pixelColor(inside), QColor("#ffffff"));
  // The card leaves the option's edges unpainted.
  EXPECT_EQ(paint_row(QStyle::State_None, {}).pixelColor(150, 1), QColor(Qt::black));
  // The focus ring: a one-pixel line in the accent colour (antialiased).
  const QColor ring =
      paint_row(QStyle::State_HasFocus | QStyle::State_Selected, {}).pixelColor(150, 4);
  const QColor accent(QString::fromStdString(desktop_modern_style::GREEN()));
  // The antialiased line blends with what lies beneath, so hue and lightness are compared instead
  // of the exact colour. The last check shows that the same pixel is light without focus.
  EXPECT_LT(ring.lightness(), 200);
  EXPECT_NEAR(ring.hue(), accent.hue(), 3);
  EXPECT_GT(paint_row(QStyle::State_Selected, {}).pixelColor(150, 4).lightness(), 200);
}

}  // namespace
}  // namespace velmora::desktop_modern
