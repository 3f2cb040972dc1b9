// Pictures of the drug search page as a pharmacist sees it: the list with
// Korean rows and a product open, and the DUR section, at the normal and at
// the compact size.
#include <QApplication>
#include <QTest>

#include "qt/desktop_modern_style.h"
#include "tests/pages/search_fixture.h"
#include "tests/qt/picture.h"

namespace velmora::testing {
namespace {

// Builds five rows whose ids run from 200000001 to 200000005. The index is appended as a single
// digit, so a tenth row would make the id longer. The two arrays are read in parallel, and the
// loop's 5 must match both.
Json korean_rows() {
  Json rows = Json::array();
  const char* names[] = {"타이레놀정500밀리그램(아세트아미노펜)", "타이레놀8시간이알서방정",
                         "어린이타이레놀현탁액", "타이레놀콜드-에스정", "우먼스타이레놀정"};
  const char* suppliers[] = {"한국얀센", "한국얀센", "한국존슨앤드존슨", "한국얀센", "한국얀센"};
  for (int index = 0; index < 5; ++index) {
    Json row = product_row("20000000" + std::to_string(index + 1), names[index], suppliers[index]);
    // One row with another status and one without a description put those two cases in the list
    // picture too.
    if (index == 2) row["status"] = "취하";
    if (index == 3) row["description_available"] = false;
    row["match_excerpt"] = "아세트아미노펜";
    rows.push_back(row);
  }
  return rows;
}

TEST_F(SearchPageTest, PicturesAtTheNormalAndTheCompactSize) {
  answer("products", [](const Json&) {
    Json result = product_page(korean_rows(), 0, 3);
    // Set after the page is built, so the reply claims 214 products and a range ending at 100
    // although it carries only five rows.
    result["total"] = 214;
    result["end"] = 100;
    return result;
  });
  answer("product", [](const Json& payload) {
    Json record = product_reply(payload["id"], "타이레놀정500밀리그램(아세트아미노펜)");
    record["product"]["업체명"] = "한국얀센";
    return record;
  });
  answer("section", [](const Json& payload) {
    // The text begins with the section that was asked for, so the picture shows which request was
    // answered.
    return text_page(payload["section"].get<std::string>() +
                         "\n\n성상: 흰색의 장방형 필름코팅정제\n\n효능·효과: 감기로 인한 발열 및 "
                         "동통(통증), 두통, 신경통, 근육통, 월경통, 염좌통(삔 통증)\n\n용법·용량: "
                         "만 12세 이상 소아 및 성인은 1회 1~2정씩 1일 3~4회(4~6시간 마다) "
                         "필요시 복용합니다.",
                     0, 1, 10);
  });
  answer("dur", [](const Json&) {
    return text_page(
        "병용금기 · 와파린나트륨\n출혈 위험이 커질 수 있습니다.\n\n노인주의 · 아세트아미노펜\n"
        "65세 이상 고령자는 간 기능을 확인하고 최소 용량부터 시작합니다.\n\n임부금기 · "
        "해당 없음",
        0, 3, 25);
  });
  window.setObjectName("modernWindow");
  window.setStyleSheet(QString::fromStdString(desktop_modern_style::STYLE()));
  window.resize(1200, 820);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Runs the event loop for 60 ms so that pending layout and painting can finish before a picture
  // is taken.
  const auto pause = [] { QTest::qWait(60); };

  size(1200, 820);
  search();
  open(0);
  pause();
  save_picture(window, "search-page-wide");
  page->sections->setCurrentText("DUR 수록정보");
  settle();
  page->find_toggle->click();
  pause();
  save_picture(window, "search-page-wide-dur");

  // The compact pass searches again and takes the list before any product is opened, so list and
  // DUR section become separate pictures.
  size(960, 700);
  search();
  pause();
  save_picture(window, "search-page-compact-list");
  open(0);
  page->sections->setCurrentText("DUR 수록정보");
  settle();
  pause();
  save_picture(window, "search-page-compact-dur");
  window.hide();
}

}  // namespace
}  // namespace velmora::testing
