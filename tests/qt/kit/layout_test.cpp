/*
 * Checks the layout helpers and the reader that grows with its text. The first tests read margins,
 * spacing and ownership straight from the returned objects. Tests that depend on real geometry
 * show the widget and process events first, because Qt lays out and resizes only then. The reader
 * tests go from the pure height formula to a live widget that is narrowed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <memory>

#include "qt/kit/desktop_modern_flow_reader.h"
#include "qt/kit/desktop_modern_layout.h"

namespace velmora::desktop_modern {
namespace {

void expect_margins(const QLayout* layout, int margin) {
  EXPECT_EQ(layout->contentsMargins(), QMargins(margin, margin, margin, margin));
}

TEST(LayoutTest, BoxAndCard) {
  std::unique_ptr<QBoxLayout> plain(box());
  // Without a widget the layout is installed nowhere, so the caller owns it. The row below belongs
  // to its widget instead and must not be deleted here.
  EXPECT_NE(dynamic_cast<QVBoxLayout*>(plain.get()), nullptr);
  EXPECT_EQ(plain->parentWidget(), nullptr);
  expect_margins(plain.get(), 0);
  EXPECT_EQ(plain->spacing(), 12);

  QWidget widget;
  QBoxLayout* row = box(&widget, 12, 8, true);
  EXPECT_NE(dynamic_cast<QHBoxLayout*>(row), nullptr);
  EXPECT_EQ(widget.layout(), row);
  expect_margins(row, 12);
  EXPECT_EQ(row->spacing(), 8);

  auto [frame, layout] = card();
  // Owning the frame is enough, since its layout is deleted with it.
  std::unique_ptr<QFrame> owned(frame);
  EXPECT_EQ(frame->objectName(), "card");
  EXPECT_EQ(frame->layout(), layout);
  EXPECT_NE(dynamic_cast<QVBoxLayout*>(layout), nullptr);
  expect_margins(layout, 22);
  EXPECT_EQ(layout->spacing(), 12);
  // The second argument replaces the margin of 22 and leaves the spacing at 12.
  auto [narrow, narrow_layout] = card("card", 18);
  std::unique_ptr<QFrame> owned_narrow(narrow);
  expect_margins(narrow_layout, 18);
  EXPECT_EQ(narrow_layout->spacing(), 12);
}

TEST(LayoutTest, ScrolledAreaWidensNarrowContentAndNeverScrollsSideways) {
  // Made with plain new because the scroll area takes over its content.
  auto* content = new QLabel("짧은 글");
  std::unique_ptr<QScrollArea> area(scrolled(content));
  EXPECT_EQ(area->widget(), content);
  EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  area->resize(400, 300);
  area->show();
  QApplication::processEvents();
  // The short label is stretched to the full viewport width instead of keeping its own smaller
  // one.
  EXPECT_EQ(content->width(), area->viewport()->width());

  auto* wide = new QWidget;
  wide->setMinimumWidth(2000);
  std::unique_ptr<QScrollArea> wide_area(scrolled(wide));
  wide_area->resize(400, 300);
  wide_area->show();
  QApplication::processEvents();
  // Content 2000 wide in an area of 400 overflows, yet no sideways bar may appear.
  EXPECT_FALSE(wide_area->horizontalScrollBar()->isVisible());
}

TEST(FlowReaderTest, HeightFollowsTheDocumentWithinLimits) {
  struct Case {
    double document;
    int height;
  };
  // The height is the document plus 8, rounded up and kept within 120 and 20000. So 112.5 gives
  // 120.5 and then 121, 200.2 gives 209, and 19992.1 would pass the upper limit and stays at
  // 20000.
  for (const Case& c :
       {Case{0, 120}, Case{50, 120}, Case{112, 120}, Case{112.5, 121}, Case{200.2, 209},
        Case{19992, 20000}, Case{19992.1, 20000}, Case{1e7, 20000}})
    EXPECT_EQ(flow_height(c.document), c.height) << c.document;

  FlowReader empty;
  empty.fit_content();
  EXPECT_EQ(empty.height(), 120);
  // Equal limits mean a fixed height, so a surrounding layout cannot squeeze or stretch the
  // reader.
  EXPECT_EQ(empty.minimumHeight(), empty.maximumHeight());
  EXPECT_EQ(empty.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST(FlowReaderTest, NarrowingRewrapsAndGrowsOnceTheResizeIsProcessed) {
  FlowReader reader;
  QString text;
  for (int i = 0; i < 40; ++i)
    text += "처방 내용을 확인하고 복약 지도를 합니다. ";
  reader.setPlainText(text);
  // Only the width is set by the test; the height is the reader's own business.
  reader.resize(900, reader.height());
  reader.show();
  // Processed twice, since handling the resize may queue a further height change that arrives only
  // in the next round.
  QApplication::processEvents();
  QApplication::processEvents();
  const int wide = reader.height();

  reader.resize(300, reader.height());
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_GT(reader.height(), wide);

  const int narrow = reader.height();
  // The same text at the same width must come to the same height, so refitting does not creep.
  reader.setPlainText(text);
  QApplication::processEvents();
  EXPECT_EQ(reader.height(), narrow);
}

}  // namespace
}  // namespace velmora::desktop_modern
