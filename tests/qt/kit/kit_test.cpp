/*
 * Exercises the small widget factories and helpers that pages and dialogs are built from: labels,
 * notes, buttons, readers, dialog sizing and the page header. Factories hand out raw pointers, so
 * a test either wraps the widget in a unique_ptr or gives it to a parent or layout. Looks hang on
 * object names matched by the stylesheet, which is why names and resulting colours are checked
 * together. The last test also assembles these parts into one sample page and saves a picture of
 * it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QTextBlock>
#include <memory>
#include <optional>
#include <stdexcept>

#include "foundation/errors.h"
#include "qt/desktop_modern_style.h"
#include "qt/kit/desktop_modern_flow_reader.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "qt/kit/desktop_modern_page.h"
#include "qt/kit/desktop_modern_rows.h"
#include "tests/qt/picture.h"

namespace velmora::desktop_modern {
namespace {

// The colour of the icon's stroke: the first opaque pixel of the image.
QColor stroke_of(const QIcon& icon) {
  // A ratio of 2.0 asks for 42 by 42 device pixels for a 21 by 21 icon, so even a thin stroke has
  // fully opaque pixels. Half-transparent edge pixels are skipped because their colour may be
  // rounded.
  const QImage image = icon.pixmap(QSize(21, 21), 2.0).toImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).alpha() == 255) return image.pixelColor(x, y);
  // An invalid colour differs from white, so a null or fully transparent icon cannot pass that
  // comparison by accident.
  return {};
}

TEST(KitTest, LabelsShowPlainTextAndTakeTheirKind) {
  std::unique_ptr<QLabel> markup(label("<b>굵게</b> & 1 < 2", "muted", true));
  EXPECT_EQ(markup->textFormat(), Qt::PlainText);
  EXPECT_EQ(markup->text(), "<b>굵게</b> & 1 < 2");
  EXPECT_EQ(markup->objectName(), "muted");
  EXPECT_TRUE(markup->wordWrap());
  std::unique_ptr<QLabel> plain(label());
  EXPECT_EQ(plain->objectName(), "");
  EXPECT_FALSE(plain->wordWrap());
}

// Our own sentences stand as they are; a library's message is never shown
// after a Korean sentence (it goes to the log).
TEST(KitTest, FailureMessagesAreKorean) {
  // The exception decides which text is shown: the ValueError's own sentence wins over the
  // fallback, while the runtime_error and the OsError give way to it. The OsError text has Hangul
  // inside its path, so merely containing Korean is not enough to let a message through.
  EXPECT_EQ(failure_message(ValueError("글자 크기를 확인하세요."), "저장하지 못했습니다."),
            "글자 크기를 확인하세요.");
  EXPECT_EQ(failure_message(std::runtime_error("Permission denied"), "저장하지 못했습니다."),
            "저장하지 못했습니다.");
  EXPECT_EQ(failure_message(OsError("Permission denied: '/home/김약사/a.json'", 13),
                            "저장하지 못했습니다."),
            "저장하지 못했습니다.");
  // An empty message also falls back, so the user never faces a blank line.
  EXPECT_EQ(failure_message(std::runtime_error(""), "저장하지 못했습니다."),
            "저장하지 못했습니다.");
  // With nothing fit to append, the prefix stands alone and loses its trailing space.
  EXPECT_EQ(message_after("목록을 불러오지 못했습니다. ",
                          std::make_exception_ptr(DatabaseError("file is not a database"))),
            "목록을 불러오지 못했습니다.");
}

// A note and an error in the same line take their own looks in turn.
TEST(KitTest, NotesAndErrorsTakeTheirLook) {
  QWidget host;
  // The stylesheet sits on the host, so the label takes its colours only once it is a child of
  // that host. The host then also deletes it.
  host.setStyleSheet(QString::fromStdString(desktop_modern_style::scaled_style(100)));
  QLabel* line = label({}, "muted", true);
  line->setParent(&host);
  show_note(line, "저장하지 못했습니다.", true);
  EXPECT_EQ(line->objectName(), "error");
  // Qt does not re-evaluate name selectors by itself when an object name changes. Reading the
  // palette shows that show_note made the new look take effect, beyond storing the name.
  EXPECT_EQ(line->palette().color(QPalette::WindowText), QColor("#a12622"));
  show_note(line, "저장했습니다.");
  EXPECT_EQ(line->objectName(), "muted");
  EXPECT_EQ(line->text(), "저장했습니다.");
  // Going back to a note must drop the error red; the exact muted colour is left open here.
  EXPECT_NE(line->palette().color(QPalette::WindowText), QColor("#a12622"));
}

TEST(KitTest, ButtonsCarryGlyphCursorAndAction) {
  std::unique_ptr<QPushButton> import(button("가져오기", {}, "excelImport", "spreadsheet"));
  EXPECT_EQ(import->objectName(), "excelImport");
  EXPECT_EQ(import->iconSize(), QSize(21, 21));
  // The glyph is drawn in a colour chosen by the button's object name: white for excelImport, the
  // accent colour for danger.
  EXPECT_EQ(stroke_of(import->icon()), QColor("white"));
  std::unique_ptr<QPushButton> danger(button("삭제", {}, "danger", "copy"));
  EXPECT_EQ(stroke_of(danger->icon()).name().toStdString(), desktop_modern_style::GREEN());
  std::unique_ptr<QPushButton> bare(button("닫기"));
  EXPECT_TRUE(bare->icon().isNull());
  EXPECT_EQ(bare->objectName(), "");
  EXPECT_EQ(bare->cursor().shape(), Qt::PointingHandCursor);
  // An unknown glyph name throws instead of giving a button without an icon; leaving the name out,
  // as for the bare button above, is allowed.
  EXPECT_THROW(button("?", {}, "", "nope"), KeyError);

  int clicks = 0;
  std::optional<bool> state;
  // An action may take no argument or the checked state; both forms are wired to the click.
  std::unique_ptr<QPushButton> plain(button("저장", [&] { ++clicks; }));
  std::unique_ptr<QPushButton> checkable(button("칩", [&](bool checked) { state = checked; }));
  // Without this, click() would report false, and the state check below could not tell a passed-on
  // value from a default one.
  checkable->setCheckable(true);
  plain->click();
  checkable->click();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(state, true);

  // An action's failure is reported and goes no further.
  std::unique_ptr<QPushButton> failing(
      button("실패", [] { throw ValueError("저장하지 못했습니다."); }));
  ::testing::internal::CaptureStderr();
  // Exceptions must not travel through Qt's signal delivery, so the button has to catch the
  // action's error itself. If it did not, this click would throw out of the test.
  failing->click();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("ValueError: 저장하지 못했습니다."),
            std::string::npos);
}

TEST(KitTest, ReadersOpenNoLinks) {
  std::unique_ptr<QTextBrowser> plain(reader());
  std::unique_ptr<QTextBrowser> flowing(reader({.flow = true}));
  // The flow option picks the subclass that sizes itself to its text; the plain reader must not be
  // one.
  EXPECT_EQ(dynamic_cast<FlowReader*>(plain.get()), nullptr);
  EXPECT_NE(dynamic_cast<FlowReader*>(flowing.get()), nullptr);
  for (QTextBrowser* widget : {plain.get(), flowing.get()}) {
    EXPECT_EQ(widget->objectName(), "reader");
    // openLinks covers navigation inside the browser, openExternalLinks the hand-over to the
    // desktop, so both have to be off.
    EXPECT_FALSE(widget->openLinks());
    EXPECT_FALSE(widget->openExternalLinks());
    EXPECT_EQ(widget->document()->defaultStyleSheet(),
              "body { font-family: \"Malgun Gothic\", sans-serif; } p { line-height: 140%; "
              "margin: 0 0 10px; }");
  }
}

TEST(KitTest, ReadableTextMakesEscapedParagraphs) {
  struct Case {
    std::string text, body;
  };
  // Text is cut at each "\n\n" from the left and a leftover "\n" becomes a break. Three line feeds
  // therefore give one cut plus a "<br>" at the start of the second paragraph. In "\r\n\r\n" no
  // two line feeds touch, so nothing is cut. Empty text still yields one empty paragraph.
  for (const Case& c : {
           Case{"", "<p></p>"},
           Case{"a\n\nb", "<p>a</p><p>b</p>"},
           Case{"a\n\n\nb", "<p>a</p><p><br>b</p>"},
           Case{"a\nb", "<p>a<br>b</p>"},
           Case{"a\r\n\r\nb", "<p>a\r<br>\r<br>b</p>"},  // Windows line ends never split
           Case{"1 < 2 & \"x\" 'y' >", "<p>1 &lt; 2 &amp; &quot;x&quot; &#x27;y&#x27; &gt;</p>"},
       })
    EXPECT_EQ(readable_html(c.text).toStdString(), "<html><body>" + c.body + "</body></html>")
        << c.text;

  std::unique_ptr<QTextBrowser> widget(reader());
  readable_text(widget.get(), "<b>복용</b> & 주의\n\n둘째 문단");
  // Two blocks match the two paragraphs, and the tags come back as literal characters, so they
  // were escaped before the HTML was set.
  EXPECT_EQ(widget->document()->blockCount(), 2);
  EXPECT_EQ(widget->document()->firstBlock().text(), "<b>복용</b> & 주의");
}

TEST(KitTest, DialogSizeKeepsToScreenOwnerAndFloors) {
  struct Case {
    QRect screen;
    std::optional<QSize> owner;
    QSize size;
  };
  // The wanted size is 700 by 620. A screen 600 high leaves 600 - 48 = 552, and an owner of 500 by
  // 400 caps both sides. The floor of 360 by 280 is applied last, so it wins even over a screen of
  // 300 by 200.
  for (const Case& c : {Case{QRect(0, 0, 1366, 728), std::nullopt, QSize(700, 620)},
                        Case{QRect(0, 0, 800, 600), std::nullopt, QSize(700, 552)},
                        Case{QRect(0, 0, 2560, 1400), QSize(500, 400), QSize(500, 400)},
                        Case{QRect(0, 0, 2560, 1400), QSize(300, 200), QSize(360, 280)},
                        Case{QRect(0, 0, 300, 200), std::nullopt, QSize(360, 280)}})
    EXPECT_EQ(dialog_size(c.screen, c.owner, 700, 620), c.size);

  QWidget owner;
  owner.resize(500, 400);
  QDialog dialog;
  // Moved beforehand to show that fitting changes the size and leaves the position alone.
  dialog.move(10, 20);
  fit_dialog(&dialog, &owner);
  EXPECT_EQ(dialog.size(), QSize(500, 400));
  EXPECT_EQ(dialog.pos(), QPoint(10, 20));
}

TEST(KitTest, PageHeaderAndSample) {
  QWidget window;
  Page page(&window, "개인 상용구",
            "자주 쓰는 문장을 짧은 입력어로 불러옵니다. 빈칸은 삽입할 때 채웁니다.");
  EXPECT_EQ(page.main_window, &window);
  // The member named layout hides QWidget::layout(), hence the qualified call.
  EXPECT_EQ(page.layout, page.QWidget::layout());
  EXPECT_EQ(page.layout->spacing(), 16);
  EXPECT_EQ(page.layout->contentsMargins(), QMargins());
  EXPECT_FALSE(page.title->wordWrap());
  EXPECT_TRUE(page.subtitle->wordWrap());
  EXPECT_EQ(page.title->objectName(), "title");
  EXPECT_EQ(page.subtitle->objectName(), "muted");
  // The header is a nested layout, the page's first item. The check is fatal because the pointer
  // is used right after it.
  auto* header = page.layout->itemAt(0)->layout();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->itemAt(0)->widget(), page.title);
  EXPECT_EQ(header->itemAt(1)->widget(), page.subtitle);

  // A sample page for the pictures: card, buttons, rows and a reader.
  auto [panel, panel_layout] = card();
  // A layout without a parent, with margin 0 and spacing 8, laid out as a row. The card's layout
  // adopts it below, and its buttons get their parent that way.
  QBoxLayout* buttons = box(nullptr, 0, 8, true);
  buttons->addWidget(button("새 상용구", {}, "primary", "plus"));
  buttons->addWidget(button("복사", {}, "", "copy"));
  buttons->addWidget(button("삭제", {}, "danger"));
  buttons->addStretch();
  panel_layout->addLayout(buttons);
  QListWidget* rows = listing();
  add_row(rows, "아목시실린 500mg", "식후 30분, 하루 3회 복용하세요.");
  // Title and subtitle are both too long for a page 620 wide, so the picture shows how a row cuts
  // them off.
  add_row(rows,
          "복약 지도: 항생제는 처방된 기간 동안 끝까지 복용합니다 (증상이 나아져도 중단하지 않음)",
          "긴 부제목도 줄임표로 끝납니다. 긴 부제목도 줄임표로 끝납니다. 긴 부제목도 줄임표로");
  add_row(rows, "혈압약", "");
  rows->setCurrentRow(0);
  panel_layout->addWidget(rows);
  QTextBrowser* text = reader({.flow = true});
  readable_text(text, "보관: 실온 (1~30℃)\n\n어린이의 손이 닿지 않는 곳에 보관하세요.");
  panel_layout->addWidget(text);
  page.layout->addWidget(panel);
  // Named before the stylesheet is set, so that a rule for this name applies from the first
  // polish.
  page.setObjectName("shell");
  page.setStyleSheet(QString::fromStdString(desktop_modern_style::STYLE()));
  page.resize(620, 720);
  page.show();
  testing::save_picture(page, "kit_sample");
}

}  // namespace
}  // namespace velmora::desktop_modern
