// The term page in the fit table, with a lookup and with the catalogue, at
// every width, font step and screen.
#include "pages/desktop_modern_terms_page.h"
#include "tests/fit/page_fit.h"
#include "tests/qt/picture.h"
#include "tests/support/shared_service.h"

namespace velmora::testing {
namespace {

// Any route but catalog-terms gets the two lookup rows, the second without a source. The catalogue
// numbers fit together: 12345 terms at 100 a page make 124 pages, though only four rows are sent.
Json reply(const std::string& route, const Json&) {
  if (route == "catalog-terms") {
    Json rows = Json::array();
    for (const char* display : {"본태성 고혈압", "급성 비인두염 [감기]",
                                "Essential (primary) hypertension", "제2형 당뇨병"})
      rows.push_back(Json{{"display", display}, {"source", "KCD"}, {"code", "I10"}});
    return Json{{"page", 0},  {"pages", 124},     {"total", 12345}, {"start", 1},
                {"end", 100}, {"page_size", 100}, {"rows", rows}};
  }
  return Json::array(
      {Json{{"display", "고혈압"}, {"source", "진료과 사전"}}, Json{{"display", "hypertension"}}});
}

class TermsFitTest : public PageFitTest {
 protected:
  // The service is declared before the page, so its canned replies are in place when the page is
  // built. host() hands the page to the window's stack, which then owns it.
  TermsFitTest() : service(reply), page(new desktop_modern::TermsPage(*window)) { host(page); }

  // Runs a request and waits for its rows.
  void load(const std::function<void()>& request) {
    // Without this, rows left by the previous request would end the wait at once and the old list
    // would be measured.
    page->results->clear();
    request();
    ASSERT_TRUE(until([&] { return page->results->count() > 0; }));
    page->results->setCurrentRow(0);
  }

  SharedService service;
  desktop_modern::TermsPage* page;
};

TEST_F(TermsFitTest, ThePageAtEveryWidthFontStepAndScreen) {
  every_size([&](const QString& where) {
    page->query->setText("고혈압");
    load([&] { page->search(); });
    cell("terms lookup" + where);
    load([&] { page->show_all(); });
    cell("terms catalogue" + where);
  });
  report("terms");
}

TEST_F(TermsFitTest, PictureOnTheLaptopAtTheLargestStep) {
  scale(130);
  window_on(laptop_125());
  load([&] { page->show_all(); });
  // Keeps the event loop running briefly so that pending layout and painting finish before the
  // picture.
  QTest::qWait(60);
  save_picture(*window, picture_name("fit-terms"));
}

}  // namespace
}  // namespace velmora::testing
