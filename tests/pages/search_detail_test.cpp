// The drug search page's detail card: loading a product, the meta and source
// lines, escaping, sections read page by page, DUR pages, find, favourites,
// the product menu and late results.
#include <QApplication>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "tests/pages/search_fixture.h"
#include "tests/qt/wheel.h"

namespace velmora::testing {
namespace {

using desktop_modern::SearchPage;

TEST_F(SearchPageTest, OpeningAProductFillsTheCard) {
  size(1200, 820);
  search();
  open(0);
  ASSERT_TRUE(page->record.has_value());
  EXPECT_EQ(page->selected_id, "200000001");
  EXPECT_EQ(page->product_title->text(), "타이레놀정500밀리그램");
  EXPECT_EQ(page->product_meta->text(), "한국제약 · 일반의약품");
  EXPECT_EQ(page->source->text(), "식약처 제품 목록 · 2024-03-02 기준");
  EXPECT_EQ(page->fetch_reference->text(), "서버 자료 다시 확인");
  EXPECT_TRUE(page->fetch_reference->isEnabled());
  EXPECT_TRUE(page->more->isEnabled());
  EXPECT_EQ(page->sections->currentText(), "기본정보");
  // Kinds sorted by name, counts grouped.
  ASSERT_EQ(page->dur_kind->count(), 3);
  EXPECT_EQ(page->dur_kind->itemText(1), "노인주의 (3)");
  EXPECT_EQ(page->dur_kind->itemText(2), "병용금기 (1,234)");
  // Sections the record lacks cannot be chosen.
  auto* model = qobject_cast<QStandardItemModel*>(page->sections->model());
  EXPECT_TRUE(model->item(1)->isEnabled());
  EXPECT_FALSE(model->item(2)->isEnabled());
  EXPECT_EQ(shown(),
            "타이레놀정500밀리그램\n한국제약 · 일반의약품 · 제품 목록 수집 2024-03-02\n기본정보 첫 "
            "문단\n아세트아미노펜 500mg\n두통, 치통에 씁니다.");
  EXPECT_EQ(sent("section"),
            std::vector<std::string>{
                R"({"id":"200000001","section":"기본정보","page":0,"version":"v7"})"});
  EXPECT_FALSE(page->expanded());  // a large window keeps the list
}

TEST_F(SearchPageTest, ServiceValuesShowLiterallyInTheReadingView) {
  answer("product", [](const Json& payload) {
    Json record = product_reply(payload["id"], "<b>&\"'");
    record["product"]["업체명"] = "<i>한국</i>";
    return record;
  });
  answer("section",
         [](const Json&) { return text_page("<script>x</script>\n\n'a' & \"b\"", 0, 1, 10); });
  search();
  open(0);
  const QString text = shown();
  EXPECT_TRUE(text.startsWith("<b>&\"'\n<i>한국</i> · 일반의약품")) << text.toStdString();
  EXPECT_TRUE(text.contains("<script>x</script>\n'a' & \"b\""));
  const QString html = desktop_modern::detail_document("<b>&\"'", "<i>", "2024", "a<\nb", 100);
  EXPECT_TRUE(html.contains("&lt;b&gt;&amp;&quot;&#x27;</h3>"));
  EXPECT_TRUE(html.contains("&lt;i&gt; · 제품 목록 수집 2024</p>"));
  EXPECT_TRUE(html.contains("<p>a&lt;<br>b</p>"));
}

TEST(SearchTexts, MetaLineParagraphsAndSizes) {
  EXPECT_EQ(desktop_modern::product_meta_line(Json{{"업체명", "한국제약"}}), "한국제약");
  EXPECT_EQ(desktop_modern::product_meta_line(Json{{"취소/취하", "취하"}}), "취하");
  EXPECT_EQ(desktop_modern::product_meta_line(Json::object()), "");
  EXPECT_EQ(desktop_modern::product_meta_line(
                Json{{"업체명", "가"}, {"전문의약품", nullptr}, {"취소/취하", "나"}}),
            "가 ·  · 나");
  EXPECT_EQ(desktop_modern::section_paragraphs(""), "<p></p>");
  EXPECT_EQ(desktop_modern::section_paragraphs("a\n\n\nb"), "<p>a</p><p><br>b</p>");
  EXPECT_TRUE(desktop_modern::detail_document("t", "", "", "", 110).contains("font-size:22px"));
  EXPECT_TRUE(desktop_modern::detail_document("t", "", "", "", 130).contains("font-size:20px"));
  EXPECT_TRUE(desktop_modern::has_permit(
      Json{{"official", {{"api", Json::array({{{"source", "x"}}, {{"source", "permit"}}})}}}}));
  EXPECT_FALSE(desktop_modern::has_permit(Json{{"official", {{"api", Json::array()}}}}));
}

// A window narrower than 980 or lower than 780 opens the detail over the list.
TEST_F(SearchPageTest, SmallWindowsExpandWhenTheDetailArrives) {
  struct Case {
    int width, height;
    bool expands;
  };
  for (const Case& c : {Case{979, 900, true}, Case{1200, 779, true}, Case{980, 780, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    size(c.width, c.height);
    search();
    EXPECT_FALSE(page->expanded());
    open(0);
    EXPECT_EQ(page->expanded(), c.expands);
    // A click on the open row: small windows expand, a large one does nothing.
    if (page->expanded()) page->toggle_expanded();
    page->reopen_product(page->products()->item(0));
    EXPECT_EQ(page->expanded(), c.expands);
  }
}

TEST_F(SearchPageTest, AFailedDetailSaysSoAndAClickRetries) {
  search();
  answer("product", [](const Json&) -> Json { FakeOpener::status(404); });
  open(0);
  EXPECT_FALSE(page->record.has_value());
  EXPECT_EQ(shown(),
            "제품 설명을 불러오지 못했습니다.\n목록에서 같은 제품을 다시 눌러 재시도하세요.");
  EXPECT_FALSE(page->more->isEnabled());
  answer("product", [](const Json& payload) { return product_reply(payload["id"], "다시 읽음"); });
  // The client pauses every call for three seconds after a failed one.
  QTest::qWait(3100);
  page->reopen_product(page->products()->item(0));
  settle();
  ASSERT_TRUE(page->record.has_value());
  EXPECT_EQ(page->product_title->text(), "다시 읽음");
}

TEST_F(SearchPageTest, ASectionReplyWithoutTextIsAFailedRead) {
  answer("section", [](const Json&) {
    Json value = text_page("", 0, 1, 10);
    value.erase("text");
    return value;
  });
  search();
  open(0);
  EXPECT_EQ(shown(),
            "설명을 불러오지 못했습니다.\n서버 목록 형식을 확인하지 못했습니다.\n위 항목을 다시 "
            "선택하거나 「서버 자료 다시 확인」을 눌러 주세요.");
  EXPECT_TRUE(page->dur_pager->isHidden());
}

TEST_F(SearchPageTest, SectionsArePagedAndPreservedOnAFontChange) {
  answer("section", [](const Json& payload) {
    std::string text;
    for (int line = 0; line < 80; ++line)
      text += "문단 " + std::to_string(line) + "\n\n";
    return text_page(text + "끝", payload["page"].get<int>(), 4, 10);
  });
  size(1200, 820);
  window.show();
  search();
  open(0);
  EXPECT_FALSE(page->dur_pager->isHidden());
  EXPECT_EQ(page->detail_query->placeholderText(), "현재 설명 쪽 안에서 찾을 내용");
  page->change_detail_page(2);
  settle();
  EXPECT_EQ(page->section_page, 2);
  page->body->verticalScrollBar()->setValue(page->body->verticalScrollBar()->maximum() / 2);
  const int position = page->body->verticalScrollBar()->value();
  ASSERT_GT(position, 0);
  // The host's font change: the same page again, no loading text, near the same place.
  page->render_preserved();
  EXPECT_FALSE(shown().contains("불러오고 있습니다"));
  settle();
  EXPECT_EQ(sent("section").back(),
            R"({"id":"200000001","section":"기본정보","page":2,"version":"v7"})");
  EXPECT_GT(page->body->verticalScrollBar()->value(), 0);
  // Another section starts at its first page.
  page->sections->setCurrentText("효능");
  settle();
  EXPECT_EQ(page->section_page, 0);
  window.hide();
}

TEST_F(SearchPageTest, DurPagesKindsAndFindText) {
  size(1200, 820);
  search();
  open(0);
  page->sections->setCurrentText("DUR 수록정보");
  settle();
  EXPECT_EQ(page->dur_status->text(), "전체 1,234건 중 75건 · 1–25번째");
  EXPECT_EQ(page->find_toggle->text(), "DUR 찾기");
  EXPECT_EQ(page->find_next->text(), "찾기");
  EXPECT_FALSE(page->dur_pager->isHidden());
  page->change_detail_page(1);
  settle();
  EXPECT_EQ(page->dur_page, 1);
  EXPECT_EQ(page->dur_pager->caption->text(), "/ 3쪽");
  // Below 500 high the closed DUR tools name the count under the pager.
  size(1200, 499);
  EXPECT_EQ(page->dur_pager->caption->text(), "/ 3쪽\n총 75건");
  EXPECT_TRUE(page->dur_filters->isHidden());
  size(1200, 500);
  EXPECT_EQ(page->dur_pager->caption->text(), "/ 3쪽");
  EXPECT_FALSE(page->dur_filters->isHidden());
  // A new text typed, then "다음": the new request from page 0.
  page->detail_query->setText("와파린");
  EXPECT_TRUE(window.pool.empty());  // typing alone reads nothing
  page->change_detail_page(2);
  settle();
  EXPECT_EQ(page->dur_page, 0);
  EXPECT_TRUE(shown().contains("병용금기 · 와파린"));
  page->dur_kind->setCurrentIndex(2);
  settle();
  // Clearing the box reads the unfiltered first page.
  page->detail_query->clear();
  settle();
  EXPECT_EQ(sent("dur"),
            (std::vector<std::string>{
                R"({"id":"200000001","page":0,"kind":"","query":"","version":"v7"})",
                R"({"id":"200000001","page":1,"kind":"","query":"","version":"v7"})",
                R"({"id":"200000001","page":0,"kind":"","query":"와파린","version":"v7"})",
                R"({"id":"200000001","page":0,"kind":"병용금기","query":"와파린","version":"v7"})",
                R"({"id":"200000001","page":0,"kind":"병용금기","query":"","version":"v7"})"}));

  answer("dur", [](const Json&) { return text_page("x", 0, 1, 25); });  // all_total kept
  answer("dur", [](const Json&) {
    Json value = text_page("x", 0, 1, 25);
    value.erase("all_total");
    return value;
  });
  // A new text: the client's answer cache holds none for it.
  page->detail_query->setText("실패");
  page->find_detail();
  settle();
  EXPECT_EQ(
      shown(),
      "DUR 자료를 불러오지 못했습니다.\n서버 목록 형식을 확인하지 못했습니다.\n「찾기」를 눌러 "
      "다시 시도하세요.");
}

TEST_F(SearchPageTest, FindWrapsAroundOnce) {
  answer("section", [](const Json&) {
    return text_page("두통에 씁니다.\n\n하루 세 번.\n\n두통이 계속되면 상담하세요.", 0, 1, 10);
  });
  search();
  open(0);
  page->find_toggle->click();
  EXPECT_FALSE(page->find_bar->isHidden());
  EXPECT_FALSE(page->find_previous->isHidden());
  page->detail_query->setText("두통");
  page->find_detail();
  const int first = page->body->textCursor().selectionStart();
  EXPECT_EQ(page->find_status->text(), "찾았습니다. 「이전」 또는 「다음 찾기」로 이동하세요.");
  EXPECT_FALSE(page->find_status->isHidden());
  page->find_detail();
  const int second = page->body->textCursor().selectionStart();
  EXPECT_GT(second, first);
  // Past the last match: once more from the start.
  page->find_detail();
  EXPECT_EQ(page->body->textCursor().selectionStart(), first);
  // Backwards from the first: the last one, through the wrap-around.
  page->find_detail(false, true);
  EXPECT_EQ(page->body->textCursor().selectionStart(), second);
  page->detail_query->setText("없는 말");
  EXPECT_TRUE(page->find_status->isHidden());
  page->find_detail();
  EXPECT_EQ(page->find_status->text(), "이 설명 안에는 일치하는 내용이 없습니다.");
  // An empty box finds nothing and sends nothing.
  page->detail_query->setText("  ");
  page->find_detail();
  EXPECT_TRUE(window.pool.empty());
}

TEST_F(SearchPageTest, ALateSectionResultIsDropped) {
  search();
  // A detail still on its way when another row is chosen never shows.
  page->products()->setCurrentRow(0);
  page->products()->setCurrentRow(1);
  settle();
  EXPECT_EQ(page->selected_id, "200000002");
  EXPECT_EQ(page->product_title->text(), "타이레놀8시간이알서방정");
  open(0);
  // The second product is chosen while the first one's next section page is on its way.
  page->change_detail_page(0);
  page->products()->setCurrentRow(1);
  settle();
  EXPECT_EQ(page->selected_id, "200000002");
  EXPECT_TRUE(shown().startsWith("타이레놀8시간이알서방정"));
  // A section reply that arrives after the section changed is dropped too.
  answer("section", [](const Json& payload) {
    return text_page("늦은 " + payload["section"].get<std::string>(), 0, 1, 10);
  });
  page->sections->setCurrentText("효능");
  page->sections->setCurrentText("기본정보");
  settle();
  // (The first page of "기본정보" comes from the client's answer cache.)
  EXPECT_TRUE(shown().contains("기본정보 첫 문단"));
  EXPECT_FALSE(shown().contains("늦은 효능"));
}

TEST_F(SearchPageTest, FavouritesAreSavedThroughThePreferences) {
  search();
  open(0);
  EXPECT_EQ(page->favorite->text(), "즐겨찾기");
  page->favorite->click();
  EXPECT_EQ(page->favorite->text(), "즐겨찾기 해제");
  EXPECT_EQ(window.messages.back(), "즐겨찾기를 변경했습니다.");
  std::ifstream file(folder / "pharmacy-workspace.json");
  const Json saved = Json::parse(file);
  EXPECT_EQ(saved["favorites"], Json::array({"200000001"}));
  // Favourites only sends the saved ids.
  page->favorites->setChecked(true);
  settle();
  EXPECT_EQ(
      sent("products").back(),
      R"({"query":"타이레놀","active_only":true,"scope":"auto","page":0,"ids":["200000001"]})");
  open(0);
  page->favorite->click();
  EXPECT_EQ(page->favorite->text(), "즐겨찾기");
  EXPECT_EQ(window.preferences().value()["favorites"], Json::array());

  // The 51st favourite is refused and nothing changes.
  Json full = Json::array();
  for (int id = 0; id < 50; ++id)
    full.push_back(std::to_string(300000000 + id));
  window.preferences().save("favorites", full);
  page->favorite->click();
  EXPECT_EQ(window.messages.back(), "즐겨찾기는 최대 50개 품목까지 저장할 수 있습니다.");
  EXPECT_EQ(page->favorite->text(), "즐겨찾기");
  EXPECT_EQ(window.preferences().value()["favorites"], full);
}

TEST_F(SearchPageTest, TheProductMenuGoesThroughTheWindow) {
  answer("product", [](const Json& payload) {
    return product_reply(payload["id"], "타이레놀정500밀리그램(아세트아미노펜)");
  });
  ScriptedPrompts prompts;
  page->product_actions();  // no record: no menu
  search();
  open(0);
  QMenu* menu = page->product_menu();
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 4);
  EXPECT_EQ(actions[0]->text(), "식약처 원문 열기");
  EXPECT_EQ(actions[3]->text(), "입고 문의 문장 만들기");
  prompts.answer(true);
  actions[0]->trigger();
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].title,
            "https://nedrug.mfds.go.kr/pbp/CCBBB01/getItemDetail?itemSeq=200000001");
  actions[1]->trigger();
  EXPECT_EQ(window.copied, QStringList{"타이레놀정500밀리그램(아세트아미노펜)"});
  actions[2]->trigger();
  EXPECT_EQ(window.supply_queries, QStringList{"타이레놀정500밀리그램"});
  actions[3]->trigger();
  ASSERT_EQ(window.prepared.size(), 1u);
  EXPECT_EQ(window.prepared[0],
            (std::pair<int, QString>{1, "타이레놀정500밀리그램(아세트아미노펜)"}));

  // The menu itself opens under "할 일 ▾" and closes with Escape.
  QTimer::singleShot(0, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  page->product_actions();
}

TEST_F(SearchPageTest, ARefusedOfficialAddressOpensNothing) {
  ScriptedPrompts prompts;
  search();
  open(0);
  page->record->operator[]("url") = "https://example.com/pbp/CCBBB01/getItemDetail";
  page->open_official();
  EXPECT_TRUE(prompts.asked.empty());
  EXPECT_EQ(window.messages.back(), "공식 원문 주소를 확인하지 못했습니다.");
}

TEST_F(SearchPageTest, TheReferenceButtonRereadsAndAFailureKeepsTheRecord) {
  search();
  open(0);
  page->load_reference();
  EXPECT_EQ(page->fetch_reference->text(), "서버에서 확인 중…");
  EXPECT_FALSE(page->fetch_reference->isEnabled());
  settle();
  EXPECT_EQ(page->fetch_reference->text(), "서버 자료 다시 확인");
  EXPECT_EQ(page->source->text(), "서버에 게시된 최신 수집본을 확인했습니다. · 확인 2024-03-02");
  EXPECT_EQ((*page->record)["reference_date"], "2024-03-02");

  answer("product", [](const Json&) { return Json{{"id", "broken"}}; });
  page->load_reference();
  settle();
  EXPECT_EQ(page->fetch_reference->text(), "공식 설명 다시 시도");
  EXPECT_TRUE(page->fetch_reference->isEnabled());
  EXPECT_EQ(window.messages.back(),
            "공식 설명을 가져오지 못했습니다. 저장 자료는 그대로이며, 다시 시도하거나 "
            "「식약처 원문」을 열 수 있습니다.");
  EXPECT_EQ(page->product_title->text(), "타이레놀정500밀리그램");
  EXPECT_TRUE(page->record.has_value());
  EXPECT_TRUE(shown().contains("기본정보 첫 문단"));
}

TEST_F(SearchPageTest, AnEfficacySearchOpensOnTheEfficacySection) {
  answer("products", [](const Json&) {
    Json result = product_page(Json::array({product_row("200000001", "타이레놀정500밀리그램")}), 0,
                               1, "efficacy");
    result["effective_query"] = "두통";
    return result;
  });
  search("머리 아플 때");
  open(0);
  EXPECT_EQ(page->sections->currentText(), "효능");
  EXPECT_EQ(sent("section").back(),
            R"({"id":"200000001","section":"효능","page":0,"version":"v7"})");
}

// The page does not scroll: a wheel turn over a closed list passes on and the
// choice stays; no search, section or DUR page is read.
TEST_F(SearchPageTest, TheWheelNeverChangesAClosedList) {
  size(1200, 820);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  search();
  open(0);
  page->sections->setCurrentText("DUR 수록정보");
  settle();
  page->sections->setCurrentIndex(0);
  settle();
  const std::vector<std::vector<std::string>> asked{sent("products"), sent("section"), sent("dur")};
  for (QComboBox* list : {page->scope, page->sections, page->dur_kind}) {
    const std::string name = list->accessibleName().toStdString();
    ASSERT_GT(list->count(), list->currentIndex() + 1) << name;
    const int chosen = list->currentIndex();
    EXPECT_EQ(scroll_area_of(*list), nullptr) << name;
    EXPECT_FALSE(wheel_down(*list)) << name;
    EXPECT_EQ(list->currentIndex(), chosen) << name;
  }
  settle();
  EXPECT_EQ((std::vector<std::vector<std::string>>{sent("products"), sent("section"), sent("dur")}),
            asked);
}

}  // namespace
}  // namespace velmora::testing
