// The drug search page in the fit table: the page in the real main window's
// page stack at every width and font step, with the list, with a product
// open (in the wide view where the window is small) and in the DUR section,
// and on both screens. The window's own job pool and back step run it.
#include <QScreen>
#include <QTest>

#include "pages/desktop_modern_search_page.h"
#include "tests/fit/page_fit.h"
#include "tests/qt/picture.h"
#include "tests/support/shared_service.h"

namespace velmora::testing {
namespace {

constexpr int WIDTHS[] = {820, 900, 979, 980, 1050, 1200, 1366};

Json reply(const std::string& route, const Json& payload) {
  const auto page_of = [](int total, int size, Json extra) {
    Json value{{"page", 0},  {"pages", (total + size - 1) / size}, {"total", total},
               {"start", 1}, {"end", std::min(total, size)},       {"page_size", size}};
    value.update(extra);
    return value;
  };
  if (route == "products") {
    Json rows = Json::array();
    const char* names[] = {"타이레놀정500밀리그램(아세트아미노펜)", "어린이타이레놀현탁액",
                           "타이레놀콜드-에스정(아세트아미노펜·클로르페니라민말레산염)"};
    int id = 0;
    for (const char* name : names)
      rows.push_back(Json{{"id", "20000000" + std::to_string(++id)},
                          {"name", name},
                          {"status", id == 2 ? "취하" : "정상"},
                          {"product_type", "완제의약품"},
                          {"description_available", id != 3},
                          {"match_excerpt", "아세트아미노펜 500밀리그램"},
                          {"form", "필름코팅정"},
                          {"supplier", "한국존슨앤드존슨판매유한회사"}});
    return page_of(1234, 100, {{"rows", rows}, {"search_kind", "name"}});
  }
  if (route == "product") {
    const std::string id = payload["id"];
    return Json{{"id", id},
                {"url", "https://nedrug.mfds.go.kr/pbp/CCBBB01/getItemDetail?itemSeq=" + id},
                {"_remote", true},
                {"fetched_at", "2024-03-01T15:30:00Z"},
                {"product",
                 {{"제품명", "타이레놀정500밀리그램(아세트아미노펜)"},
                  {"업체명", "한국존슨앤드존슨판매유한회사"},
                  {"전문의약품", "일반의약품"}}},
                {"sections", {"기본정보", "효능", "DUR 수록정보"}},
                {"dur_kinds", {{"병용금기", 12}, {"노인주의", 1}}}};
  }
  if (route == "section")
    return page_of(30, 10,
                   {{"text",
                     "효능·효과: 감기로 인한 발열 및 동통(통증), 두통, 신경통, 근육통, 월경통, "
                     "염좌통(삔 통증)\n\n용법·용량: 만 12세 이상 소아 및 성인은 1회 1~2정씩 "
                     "1일 3~4회(4~6시간 마다) 필요시 복용합니다."}});
  return page_of(80, 25,
                 {{"all_total", 1234},
                  {"text",
                   "병용금기 · 와파린나트륨\n출혈 위험이 커질 수 있습니다.\n\n노인주의 · "
                   "아세트아미노펜\n간 기능을 확인하세요."}});
}

class SearchFitTest : public PageFitTest {
 protected:
  SearchFitTest() : service(reply) { page = new desktop_modern::SearchPage(*window); }

  void load() {
    page->query->setText("타이레놀");
    page->search();
    ASSERT_TRUE(until([&] { return page->products()->count() == 3; }));
  }

  void open_product() {
    page->products()->setCurrentRow(0);
    ASSERT_TRUE(until([&] { return page->body->toPlainText().contains("효능·효과"); }));
  }

  // The list, a product open, then its DUR section; the back step between.
  void page_cells(const QString& where) {
    page->collapse();
    page->products()->setCurrentItem(nullptr);
    cell("search list" + where);
    open_product();
    cell("search detail" + where);
    page->sections->setCurrentText("DUR 수록정보");
    ASSERT_TRUE(until([&] { return page->body->toPlainText().contains("와파린"); }));
    cell("search DUR" + where);
    page->collapse();
    EXPECT_FALSE(page->expanded());
  }

  SharedService service;
  desktop_modern::SearchPage* page;
};

TEST_F(SearchFitTest, ThePageAtEveryWidthFontStepAndScreen) {
  host(page);
  load();
  // 979 and 980 either side of the wide view's switch.
  every_size([&](const QString& where) { page_cells(where); }, WIDTHS);
  report("search");
}

// Before a product is opened the split view's card offers its chips
// disabled, "공식 설명 가져오기" the longest of them: whole at every size,
// with the card as narrow as the splitter lets it be (where a fresh page or
// a drag of the handle may leave it).
TEST_F(SearchFitTest, TheCardBeforeAProductIsOpened) {
  host(page);
  load();
  every_size(
      [&](const QString& where) {
        ASSERT_EQ(page->fetch_reference->text(), "공식 설명 가져오기");
        page->split->setSizes({page->split->width(), 0});
        // The window's check takes the page stack as a whole: the card's
        // buttons on their own.
        QApplication::processEvents();
        QStringList found;
        if (page->detail->isVisible())
          for (QWidget* each : std::initializer_list<QWidget*>{
                   page->favorite, page->fetch_reference, page->official, page->more,
                   page->find_toggle, page->expand})
            found << fit_violations(*each);
        cell("search list before a product" + where, found);
      },
      WIDTHS);
  report("search before a product");
}

// The real main window as the host: its job pool, its preferences file and
// its browser step.
TEST_F(SearchFitTest, TheMainWindowHostsThePage) {
  host(page);
  resize({1200, 820});
  load();
  open_product();
  page->favorite->click();
  EXPECT_EQ(page->favorite->text(), "즐겨찾기 해제");
  EXPECT_EQ(window->preferences().value()["favorites"], Json::array({"200000001"}));
  EXPECT_EQ(window->message->text(), "즐겨찾기를 변경했습니다.");
  prompts.answer(true);
  page->official->click();
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].title,
            "https://nedrug.mfds.go.kr/pbp/CCBBB01/getItemDetail?itemSeq=200000001");
  // The menu's supply search opens the product site's supply page, short name.
  prompts.answer(true);
  page->product_menu()->actions()[2]->trigger();
  ASSERT_EQ(prompts.asked.size(), 2u);
  EXPECT_TRUE(prompts.asked[1].title.contains("supply.html?q="));
}

// The laptop at the largest font step: the product in the wide view.
TEST_F(SearchFitTest, PicturesOnTheLaptopAtTheLargestStep) {
  scale(130);
  host(page);
  window_on(laptop_125());
  load();
  QTest::qWait(60);
  save_picture(*window, picture_name("fit-search-list"));
  open_product();
  QTest::qWait(60);
  save_picture(*window, picture_name("fit-search-detail"));
}

}  // namespace
}  // namespace velmora::testing
