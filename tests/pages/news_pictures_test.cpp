// Pictures of the news page as a pharmacist reads it: the wide newspaper with
// Korean cards in two columns, one article, and the narrow layout at the
// largest font step with the filters open.
#include <QApplication>
#include <QTest>

#include "qt/desktop_modern_style.h"
#include "tests/pages/news_fixture.h"
#include "tests/qt/picture.h"

namespace velmora::testing {
namespace {

Json korean_reply() {
  const char* titles[] = {
      "지역 약국의 복약 상담이 고혈압 환자의 복약 순응도에 미치는 영향: 무작위 대조 시험",
      "노인 다약제 복용 환자에서 약물 상호작용 선별 도구의 정확도",
      "항생제 내성 감시 자료로 본 외래 처방의 변화",
      "당뇨병 환자의 인슐린 보관 교육과 혈당 조절",
      "소아 해열제 용량 오류를 줄이는 약국 안내문의 효과",
  };
  Json result = Json::array();
  int id = 0;
  for (const char* title : titles) {
    ++id;
    result.push_back(news_entry(id, title, id != 3));
  }
  return Json{{"resultList", {{"result", result}}}, {"nextCursorMark", "C2"}};
}

TEST_F(NewsPageTest, PicturesOfTheNewspaperTheArticleAndTheNarrowLayout) {
  Json settings = controller.settings();
  settings["role"] = "pharmacist";
  controller.adopt_settings(settings);
  service.serve(korean_reply());
  window.setObjectName("modernWindow");
  window.setStyleSheet(QString::fromStdString(desktop_modern_style::STYLE()));
  window.resize(1200, 820);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const auto pause = [] { QTest::qWait(60); };

  size(1200, 820);
  enter();
  pause();
  save_picture(window, "news-page-wide");

  page->open_article(page->rows[0]);
  pause();
  save_picture(window, "news-article");

  page->back_to_list();
  size(1000, 700, 130);
  page->toggle_filters();
  pause();
  save_picture(window, "news-page-narrow");

  page->open_article(page->rows[2]);
  pause();
  save_picture(window, "news-article-narrow-closed");
}

}  // namespace
}  // namespace velmora::testing
