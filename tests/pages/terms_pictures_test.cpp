// Pictures of the term page: a lookup and the catalogue, at the normal and
// the compact size.
#include <QTest>

#include "qt/desktop_modern_style.h"
#include "tests/pages/terms_fixture.h"
#include "tests/qt/picture.h"

namespace velmora::testing {
namespace {

TEST_F(TermsPageTest, PicturesAtTheNormalAndTheCompactSize) {
  // The stub answers by route: the catalogue gets one page of six rows, and any other request gets
  // the three lookup entries.
  answer([](const std::string& route, const Json&) -> Json {
    if (route == "catalog-terms") {
      Json rows = Json::array();
      // One row has no source and another has no code, so the catalogue picture also shows how
      // gaps are drawn.
      for (const auto& [display, source, code] :
           {std::tuple{"본태성 고혈압", "KCD", "I10"}, std::tuple{"제2형 당뇨병", "KCD", "E11"},
            std::tuple{"급성 비인두염 [감기]", "KCD", "J00"},
            std::tuple{"Essential (primary) hypertension", "KCD", "I10"},
            std::tuple{"위식도역류병", "", "K21"}, std::tuple{"편두통", "증상", ""}})
        rows.push_back(catalogue_row(display, source, code));
      return term_catalogue(rows, 0, 124, 12345);
    }
    return Json::array({Json{{"display", "고혈압"}, {"source", "진료과 사전"}},
                        Json{{"display", "고혈압성 심장병"}, {"source", "진료과 사전"}},
                        Json{{"display", "hypertension"}}});
  });
  window.setObjectName("modernWindow");
  window.setStyleSheet(QString::fromStdString(desktop_modern_style::STYLE()));
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (const auto& [size, name] :
       {std::pair{QSize(1200, 820), "normal"}, std::pair{QSize(1000, 700), "compact"}}) {
    window.resize(size);
    // Only the second size passes true here: 820 is not below 780, but 700 is.
    page->adapt(size.height() < 780);
    page->query->setText("고혈압");
    page->search();
    // The answer must have arrived before a row can be selected, so the pending jobs are finished
    // first.
    window.finish_jobs();
    page->results->setCurrentRow(0);
    // This wait runs the event loop, giving the selection time to be painted before the picture is
    // taken.
    QTest::qWait(60);
    save_picture(window, std::string("terms-page-lookup-") + name);
    page->show_all();
    window.finish_jobs();
    // Rows count from zero, so this selects the third one.
    page->results->setCurrentRow(2);
    QTest::qWait(60);
    save_picture(window, std::string("terms-page-catalogue-") + name);
  }
}

}  // namespace
}  // namespace velmora::testing
