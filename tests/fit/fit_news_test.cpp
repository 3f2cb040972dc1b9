// The news page in the fit table: in the main window's page stack at every
// width and font step and on both screens, with Korean cards, with an
// article open and with the filters shown.
#include <QApplication>
#include <QScreen>
#include <QTest>

#include "pages/desktop_news_page.h"
#include "tests/excel/ui/dialog_fixture.h"
#include "tests/qt/fit_check.h"
#include "tests/qt/picture.h"

namespace velmora::testing {
namespace {

constexpr int WIDTHS[] = {820, 840, 900, 1000, 1050, 1100, 1180, 1200, 1366};
constexpr int SCALES[] = {100, 115, 130};
constexpr int WINDOW_HEIGHT = 690;

Json korean_reply() {
  const char* titles[] = {
      "지역 약국의 복약 상담이 고혈압 환자의 복약 순응도에 미치는 영향: 무작위 대조 시험",
      "노인 다약제 복용 환자에서 약물 상호작용 선별 도구의 정확도",
      "항생제 내성 감시 자료로 본 외래 처방의 변화",
      "소아 해열제 용량 오류를 줄이는 약국 안내문의 효과",
  };
  Json result = Json::array();
  int id = 0;
  for (const char* title : titles) {
    ++id;
    result.push_back(Json{
        {"source", "MED"},
        {"id", std::to_string(id)},
        {"title", title},
        {"firstPublicationDate", "2025-03-0" + std::to_string(id)},
        {"abstractText",
         "<p>지역 약국 12곳에서 6개월 동안 환자 480명을 추적하여 약사 상담이 복약 순응도와 "
         "혈압 조절에 미치는 영향을 평가하였다. 상담군에서 복약 순응도가 유의하게 높았다.</p>"},
        {"pubTypeList", {{"pubType", {"Randomized Controlled Trial"}}}},
        {"authorString", "김민지, 이서준, 박하늘, 최유진, 정다은, 한지후"},
        {"doi", "10.1000/velmora." + std::to_string(id)},
        {"journalInfo", {{"journal", {{"title", "대한약학회지"}}}}},
        {"isOpenAccess", id == 3 ? "N" : "Y"},
        {"license", "cc by 4.0"}});
  }
  return Json{{"resultList", {{"result", result}}}, {"nextCursorMark", "C2"}};
}

class NewsFitTest : public DialogTest {
 protected:
  NewsFitTest() {
    page = new desktop_modern::NewsPage(*window);
    page->fetch = [raw = korean_reply().dump()](const medical_news::FeedRequest&) { return raw; };
    window->stack->addWidget(page);
    window->stack->setCurrentWidget(page);
  }

  void scale(int percent) { ASSERT_TRUE(window->set_font_scale(percent)); }

  void resize(QSize size) {
    window->resize(size);
    QTRY_COMPARE(window->size(), size);
    page->adapt(size.height() < 780);
    QApplication::processEvents();
  }

  void load() {
    page->on_enter();
    ASSERT_TRUE(until([&] { return page->loaded; }));
  }

  // The list with the filters open, then the first article.
  void page_cells(const QString& where) {
    page->back_to_list();
    if (page->filters_fields->isHidden()) page->toggle_filters();
    QApplication::processEvents();
    cell("news list" + where, fit_violations(*window));
    page->open_article(page->rows[0]);
    QApplication::processEvents();
    cell("news article" + where, fit_violations(*window));
  }

  void cell(const QString& name, const QStringList& found) {
    ++cells;
    if (!found.isEmpty())
      failures << name + ": " + QString::number(found.size()) + " findings\n    " +
                      found.mid(0, 6).join("\n    ");
  }

  void report() {
    std::printf("news fit table: %d cells, %lld failing\n", cells,
                static_cast<long long>(failures.size()));
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
  }

  void window_on(QScreen* screen) {
    const QRect area = screen->availableGeometry();
    const QRect outer = window->frameGeometry(), inner = window->geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    window->setGeometry(area.marginsRemoved(frame));
    QTRY_COMPARE(window->size(), area.marginsRemoved(frame).size());
    page->adapt(window->height() < 780);
    QApplication::processEvents();
  }

  desktop_modern::NewsPage* page;
  int cells = 0;
  QStringList failures;
};

TEST_F(NewsFitTest, ThePageAtEveryWidthFontStepAndScreen) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  load();
  for (int percent : SCALES) {
    scale(percent);
    for (int width : WIDTHS) {
      resize({width, WINDOW_HEIGHT});
      page_cells(QString(" at %1 px, %2 %").arg(width).arg(percent));
    }
    for (QScreen* screen : QGuiApplication::screens()) {
      window_on(screen);
      page_cells(QString(" on %1, %2 %").arg(screen->name()).arg(percent));
    }
  }
  report();
}

TEST_F(NewsFitTest, PicturesOnTheLaptopAtTheLargestStep) {
  scale(130);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window_on(QGuiApplication::screens().front());
  load();
  QTest::qWait(60);
  save_picture(*window, "fit-news-list-1366-step10");
  page->open_article(page->rows[0]);
  QTest::qWait(60);
  save_picture(*window, "fit-news-article-1366-step10");
}

}  // namespace
}  // namespace velmora::testing
