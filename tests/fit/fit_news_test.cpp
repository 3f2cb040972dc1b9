// The news page in the fit table: in the main window's page stack at every
// width and font step and on both screens, with Korean cards, with an
// article open and with the filters shown.
#include <QDate>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QUrl>

#include "pages/desktop_news_page.h"
#include "tests/fit/page_fit.h"
#include "tests/qt/picture.h"

namespace velmora::testing {
namespace {

// The date window a request filters on: FIRST_PDATE:[from TO to] of its
// query (form-encoded: a space is "+").
std::pair<QDate, QDate> requested_window(const medical_news::FeedRequest& request) {
  const QString url = QUrl::fromPercentEncoding(QByteArray::fromStdString(request.url));
  const auto found =
      QRegularExpression(R"(FIRST_PDATE:\[([0-9-]+)[ +]TO[ +]([0-9-]+)\])").match(url);
  return {QDate::fromString(found.captured(1), Qt::ISODate),
          QDate::fromString(found.captured(2), Qt::ISODate)};
}

// Four Korean articles published inside the window asked for, newest first,
// as the service answers.
Json korean_reply(const std::pair<QDate, QDate>& window) {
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
        {"firstPublicationDate",
         std::max(window.first, window.second.addDays(1 - id)).toString(Qt::ISODate).toStdString()},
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

class NewsFitTest : public PageFitTest {
 protected:
  NewsFitTest() {
    page = new desktop_modern::NewsPage(*window);
    page->fetch = [this](const medical_news::FeedRequest& request) {
      asked = requested_window(request);
      return korean_reply(asked).dump();
    };
  }

  void load() {
    page->on_enter();
    ASSERT_TRUE(until([&] { return page->loaded; }));
  }

  // The list with the filters open, then the first article.
  void page_cells(const QString& where) {
    page->back_to_list();
    if (page->filters_fields->isHidden()) page->toggle_filters();
    cell("news list" + where);
    page->open_article(page->rows[0]);
    cell("news article" + where);
  }

  desktop_modern::NewsPage* page;
  std::pair<QDate, QDate> asked;
};

TEST_F(NewsFitTest, ThePageAtEveryWidthFontStepAndScreen) {
  host(page);
  load();
  every_size([&](const QString& where) { page_cells(where); });
  report("news");
}

TEST_F(NewsFitTest, PicturesOnTheLaptopAtTheLargestStep) {
  scale(130);
  host(page);
  window_on(laptop_125());
  load();
  // The header's range is the one the list was filtered on.
  ASSERT_TRUE(asked.first.isValid());
  EXPECT_TRUE(page->status->text().contains(asked.first.toString("MM-dd") + " ~ " +
                                            asked.second.toString("MM-dd") + " 발표"))
      << page->status->text().toStdString();
  QTest::qWait(60);
  save_picture(*window, picture_name("fit-news-list"));
  page->open_article(page->rows[0]);
  QTest::qWait(60);
  save_picture(*window, picture_name("fit-news-article"));
}

}  // namespace
}  // namespace velmora::testing
