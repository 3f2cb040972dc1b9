// The drug search page's list side: building, the layout thresholds, the
// captions, paging, the stored catalogue, failures and late results.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "tests/pages/search_fixture.h"

namespace velmora::testing {
namespace {

using desktop_modern::SearchPage;

// The row's texts travel as a map under Qt::UserRole; a row without a title gives an empty string,
// not an error.
QString title_of(const QListWidgetItem* item) {
  return item->data(Qt::UserRole).toMap().value("title").toString();
}

// Korean text as a keyboard delivers it once the input method commits it.
void type(QLineEdit* box, const QString& text) {
  // A key event counts as an edit by the user, so QLineEdit emits textEdited, which setText does
  // not. A Korean syllable has no key code of its own, hence Key_unknown with the text beside it.
  QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, text, Qt::NoModifier);
}

// Checks the page as its constructor leaves it, before size has laid it out or a search has run.
TEST_F(SearchPageTest, BuiltQuietlyWithItsTexts) {
  EXPECT_EQ(page->title->text(), "약품 자료 검색");
  EXPECT_EQ(page->subtitle->text(), "제품명·성분명·업체명으로 찾고, 공식 자료를 읽어 보세요.");
  EXPECT_EQ(page->query->placeholderText(), "약 이름·성분·초성(예: ㄱ, ㄴㄷ)을 입력하세요");
  EXPECT_EQ(page->query->accessibleName(), "약품 검색어");
  EXPECT_EQ(page->query->maxLength(), 100);
  EXPECT_TRUE(page->options_button->isHidden());
  ASSERT_EQ(page->scope->count(), 3);
  for (int i = 0; i < 3; ++i) {
    const char* const texts[] = {"자동으로 찾기", "제품명·성분·업체", "효능 문구에서"};
    const char* const keys[] = {"auto", "name", "efficacy"};
    EXPECT_EQ(page->scope->itemText(i), texts[i]);
    // The item data, not the visible text, is what a request later carries as its scope.
    EXPECT_EQ(page->scope->itemData(i).toString(), keys[i]);
  }
  EXPECT_EQ(page->scope->minimumWidth(), 158);
  ASSERT_EQ(page->sections->count(), 12);
  EXPECT_EQ(page->sections->itemText(11), "DUR 수록정보");
  EXPECT_EQ(page->dur_kind->count(), 1);
  EXPECT_EQ(page->dur_kind->itemText(0), "전체 DUR");
  // The casts give the braced list one element type; with mixed widget pointers the loop could not
  // deduce it.
  for (QWidget* off :
       {static_cast<QWidget*>(page->sections), static_cast<QWidget*>(page->favorite),
        static_cast<QWidget*>(page->official), static_cast<QWidget*>(page->more),
        static_cast<QWidget*>(page->find_toggle), static_cast<QWidget*>(page->fetch_reference)})
    EXPECT_FALSE(off->isEnabled()) << off->metaObject()->className();
  EXPECT_TRUE(page->pager->isHidden());
  EXPECT_TRUE(page->dur_pager->isHidden());
  EXPECT_TRUE(page->find_bar->isHidden());
  EXPECT_EQ(shown(), "제품을 선택하세요\n제품명과 함량을 확인한 뒤 자료를 읽어 보세요.");
  EXPECT_EQ(page->split->sizes().size(), 2);
  EXPECT_FALSE(page->split->childrenCollapsible());
  // Nothing ran.
  EXPECT_TRUE(window.pool.empty());
  EXPECT_TRUE(service.opener().routes().empty());
}

// Which parts show on each side of the thresholds: narrow below 980 wide,
// low below 620 high, tight when expanded below 780 high.
TEST_F(SearchPageTest, LayoutThresholdsOnBothSides) {
  // The inputs come first, then the expected state. Each limit is tried at the last value below it
  // and at the limit itself, such as 979 and 980 wide; the last case combines narrow and tight.
  struct Case {
    int width, height;
    bool expanded;
    bool narrow, low, tight;
  };
  for (const Case& c :
       {Case{979, 900, false, true, false, false}, Case{980, 900, false, false, false, false},
        Case{1200, 619, false, false, true, false}, Case{1200, 620, false, false, false, false},
        Case{1200, 779, true, false, false, true}, Case{1200, 780, true, false, false, false},
        Case{979, 779, true, true, false, true}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                 (c.expanded ? " expanded" : ""));
    // The expanded state carries over from the case before, so it is toggled only when it differs.
    // This comes before size, so that the layout pass already sees the state under test.
    if (page->expanded() != c.expanded) page->toggle_expanded();
    size(c.width, c.height);
    EXPECT_EQ(page->split->orientation(), c.narrow ? Qt::Vertical : Qt::Horizontal);
    // Beside the list the card keeps at least 320 and what its rows need;
    // no fixed minimum of its own overrides what they need.
    EXPECT_EQ(page->detail->minimumWidth(), 0);
    EXPECT_EQ(page->detail_floor->sizeHint().width(), c.narrow ? 0 : 320);
    EXPECT_GE(page->detail->minimumSizeHint().width(),
              page->fetch_reference->sizeHint().width() + 36);
    // The button for the official source gives way on width alone: it is hidden at 979 in both
    // states and shown at 980 and above, however low the window is.
    EXPECT_EQ(page->official->isHidden(), c.narrow);
    EXPECT_EQ(page->layout->spacing(), c.low ? 8 : 16);
    EXPECT_EQ(page->detail_layout->spacing(), c.tight ? 6 : 10);
    EXPECT_EQ(page->detail_layout->contentsMargins().left(), c.tight ? 12 : 18);
    EXPECT_EQ(page->source->isHidden(), c.tight);
    EXPECT_TRUE(page->title->isHidden());
    EXPECT_TRUE(page->subtitle->isHidden());
    EXPECT_EQ(page->list_panel->isHidden(), c.expanded);
    // A narrow window shows either the list or the card: at 979 wide the collapsed case hides the
    // card, and the expanded one shows it and hides the list.
    EXPECT_EQ(page->detail->isHidden(), c.narrow && !c.expanded);
  }
}

// size passes compact for heights below 780, so 700 gives the compact layout and 800 the full one.
TEST_F(SearchPageTest, CompactShowsTheOptionsButtonAndFiltersOnlyWhenItIsPressed) {
  size(1200, 700);
  EXPECT_FALSE(page->options_button->isHidden());
  EXPECT_TRUE(page->filters->isHidden());
  page->options_button->click();
  EXPECT_FALSE(page->filters->isHidden());
  size(1200, 800);
  EXPECT_TRUE(page->options_button->isHidden());
  EXPECT_FALSE(page->filters->isHidden());
  // click works on a hidden button as long as it is enabled, so this releases the press made while
  // the window was low.
  page->options_button->click();  // unpressed: adapt(false) shows filters all the same
  size(1200, 800);
  EXPECT_FALSE(page->filters->isHidden());
}

// Expanding swaps the page's texts and hides the search parts; collapsing has to bring each of
// them back.
TEST_F(SearchPageTest, ToggleExpandedTwiceRestoresAndTheBackStepCollapses) {
  size(1200, 800);
  page->toggle_expanded();
  EXPECT_TRUE(page->expanded());
  EXPECT_EQ(page->expand->text(), "목록 보기");
  EXPECT_EQ(page->title->text(), "제품 설명");
  EXPECT_TRUE(page->query->isHidden());
  EXPECT_TRUE(page->list_panel->isHidden());
  // The expanded card itself makes a back step possible, even though there is no earlier page to
  // return to.
  EXPECT_TRUE(window.back_enabled);
  // The step is used up by collapsing the card, so the window stays on the search page.
  window.go_back();
  EXPECT_FALSE(page->expanded());
  EXPECT_EQ(page->expand->text(), "넓게 보기");
  EXPECT_EQ(page->title->text(), "약품 자료 검색");
  EXPECT_FALSE(page->query->isHidden());
  EXPECT_FALSE(page->result_label->isHidden());
  EXPECT_FALSE(page->list_panel->isHidden());
  EXPECT_FALSE(window.back_enabled);  // no history
  EXPECT_EQ(window.current, "search");
}

TEST_F(SearchPageTest, SearchRequestAndPaging) {
  // One row on three pages would give a total of 201. The overwritten 1234 needs a thousands
  // separator in the caption, and the range is that of a full page.
  answer("products", [](const Json& payload) {
    Json rows = Json::array({product_row("200000001", "타이레놀정500밀리그램")});
    Json result = product_page(rows, payload["page"].get<int>(), 3);
    result["total"] = 1234;
    result["start"] = payload["page"].get<int>() * 100 + 1;
    result["end"] = payload["page"].get<int>() * 100 + 100;
    return result;
  });
  search("타이레놀");
  EXPECT_EQ(page->result_label->text(),
            "검색 결과 1,234개 · 1–100번째 · 제품명과 함량을 확인해 주세요.");
  EXPECT_FALSE(page->pager->isHidden());
  EXPECT_EQ(page->pager->caption->text(), "/ 3쪽");
  EXPECT_TRUE(page->search_button->isEnabled());
  // Page numbers count from 0, so this asks for the second of the three pages.
  page->change_page(1);
  settle();
  EXPECT_EQ(page->pager->page, 1);
  // A query typed but not sent, then "다음": the new query from page 0.
  page->query->setText("게보린");
  page->change_page(2);
  settle();
  // The third request shows the rule: page 2 was asked for, but the changed query makes it a new
  // search from page 0.
  EXPECT_EQ(sent("products"),
            (std::vector<std::string>{
                R"({"query":"타이레놀","active_only":true,"scope":"auto","page":0})",
                R"({"query":"타이레놀","active_only":true,"scope":"auto","page":1})",
                R"({"query":"게보린","active_only":true,"scope":"auto","page":0})"}));
}

TEST_F(SearchPageTest, ScopeFavouritesAndStatusesSearchAgain) {
  // A scope change with a blank query starts nothing.
  page->query->setText("   ");
  page->scope->setCurrentIndex(1);
  EXPECT_TRUE(window.pool.empty());
  page->query->setText("감기");
  // Now the box holds text, so the scope change alone starts a search, without a call to search.
  page->scope->setCurrentIndex(2);
  settle();
  // Favourites only: the ids are sent, also when the list is empty.
  page->query->clear();
  page->favorites->setChecked(true);
  settle();
  page->all_statuses->setChecked(true);
  settle();
  // Three changes give three requests. The ids key appears only while the favourites box is
  // ticked, and an empty list is sent as [] and not left out, so \"no favourites\" stays distinct
  // from \"no filter\".
  EXPECT_EQ(sent("products"),
            (std::vector<std::string>{
                R"({"query":"감기","active_only":true,"scope":"efficacy","page":0})",
                R"({"query":"","active_only":true,"scope":"efficacy","page":0,"ids":[]})",
                R"({"query":"","active_only":false,"scope":"efficacy","page":0,"ids":[]})"}));
}

// The boxes are set first so that their own searches are still open when example runs; example
// must reset both boxes and outlast those searches.
TEST_F(SearchPageTest, ExampleEndsWithTheExampleSearchAlone) {
  page->query->setText("다른 것");
  page->favorites->setChecked(true);
  page->scope->setCurrentIndex(2);
  page->example("감기약");
  settle();
  EXPECT_EQ(page->query->text(), "감기약");
  EXPECT_FALSE(page->favorites->isChecked());
  EXPECT_EQ(page->scope->currentIndex(), 0);
  // The intermediate searches may reach the service; only the last one shows.
  const std::vector<std::string> payloads = sent("products");
  EXPECT_NE(std::find(payloads.begin(), payloads.end(),
                      R"({"query":"감기약","active_only":true,"scope":"auto","page":0})"),
            payloads.end());
  // The request kept by the page must match the boxes after the reset. A null favorites means that
  // no filter by ids applies.
  ASSERT_TRUE(page->search_request.has_value());
  EXPECT_EQ(page->search_request->scope, "auto");
  EXPECT_TRUE(page->search_request->favorites.is_null());
  EXPECT_EQ(page->products()->count(), 2);
  // A result that fits on one page is captioned without a range, unlike the paged result in
  // SearchRequestAndPaging.
  EXPECT_EQ(page->result_label->text(), "검색 결과 2개 · 제품명과 함량을 확인해 주세요.");
}

// The seven cases of the search caption, first match wins.
TEST(SearchCaption, SevenCases) {
  // Builds a reply without rows and sets the counters by hand. It has both effective_query and
  // initial_query for each kind, so a caption that picks the wrong one shows up. The range runs to
  // 100 even for a total of 3, which would expose a range printed for a single page.
  const auto result = [](int total, const std::string& kind, int pages = 1) {
    Json value = product_page(Json::array(), 0, pages, kind);
    value["total"] = total;
    value["start"] = total ? 1 : 0;
    value["end"] = total ? 100 : 0;
    value["effective_query"] = "두통";
    value["initial_query"] = "ㅌㅇㄹ";
    return value;
  };
  // Total 0 with a typed query would also fit the plain \"nothing matches\" caption, so this case
  // proves that the service's own reason goes first.
  Json reason = result(0, "");
  reason["empty_reason"] = "초성은 두 글자 이상 입력하세요.";
  struct Case {
    Json value;
    std::string query;
    bool favorites_only;
    QString caption;
  };
  // Among the empty results a typed query decides before the favourites flag: with a query the
  // flag changes nothing, without one it picks between two sentences. The efficacy and
  // classification captions name the effective query, here 두통, and not what was typed.
  const Case cases[] = {
      {reason, "ㅌ", false, "초성은 두 글자 이상 입력하세요."},
      {result(0, ""), "없는약", true,
       "일치하는 자료가 없습니다. 이름을 짧게 입력하거나 성분명으로 찾아보세요."},
      {result(0, ""), "", false, "검색어를 입력해 주세요."},
      {result(0, ""), "", true, "즐겨찾기한 제품이 없습니다."},
      {result(1500, "efficacy", 15), "두통약", false,
       "효능 원문에서 ‘두통’이 포함된 1,500개 · 1–100번째 · 증상에 맞는 약을 추천한 결과가 "
       "아닙니다."},
      {result(3, "initial"), "ㅌㅇㄹ", false, "약품명 초성 ‘ㅌㅇㄹ’ · 검색 ‘ㅌㅇㄹ’ · 3개"},
      {result(12, "classification"), "N02BE01", false,
       "두통 · 12개 · 제품의 ATC 코드 기준입니다. 분류 미기재 품목은 제외되며 개별 용도를 "
       "확인하세요."},
      {result(2, "name"), "타이레놀", false, "검색 결과 2개 · 제품명과 함량을 확인해 주세요."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption.toStdString());
    EXPECT_EQ(desktop_modern::search_caption(c.value, c.query, c.favorites_only), c.caption);
  }
}

TEST(SearchRows, SubtitleParts) {
  // The normal status, the finished product type and the empty form are the unremarkable values;
  // none of them adds a part to the subtitle.
  Json plain{{"name", "타이레놀"},
             {"status", "정상"},
             {"product_type", "완제의약품"},
             {"description_available", false},
             {"form", ""},
             {"supplier", "한국제약"}};
  EXPECT_EQ(desktop_modern::product_subtitle(plain, "name"), "공식 설명 불러오기 · 한국제약");
  Json formed = plain;
  formed["form"] = "정제";
  EXPECT_EQ(desktop_modern::product_subtitle(formed, "name"),
            "공식 설명 불러오기 · 정제 · 한국제약");
  formed["category"] = "의약외품";
  formed["product_type"] = "원료의약품";
  // With both a category and an unusual product type set, only the category is named.
  EXPECT_EQ(desktop_modern::product_subtitle(formed, "name"),
            "의약외품 · 공식 설명 불러오기 · 정제 · 한국제약");
  // This row has neither a form nor a product type, so it also shows that absent keys are
  // accepted.
  Json cancelled{{"name", "x"},
                 {"status", "취소"},
                 {"description_available", true},
                 {"match_excerpt", "성분 일치"},
                 {"atc", "N02"},
                 {"supplier", "가나"}};
  EXPECT_EQ(desktop_modern::product_subtitle(cancelled, "name"),
            "취소 · 설명 수록 · 성분 일치 · 가나");
  // A classification search shows the ATC code in the place of the matching excerpt.
  EXPECT_EQ(desktop_modern::product_subtitle(cancelled, "classification"),
            "취소 · 설명 수록 · ATC N02 · 가나");
  cancelled.erase("atc");
  // Without a code the label stays with nothing behind it, which leaves two spaces before the
  // separator.
  EXPECT_EQ(desktop_modern::product_subtitle(cancelled, "classification"),
            "취소 · 설명 수록 · ATC  · 가나");
}

// show_all empties the query, unticks favourites and ticks all statuses. Each of these could start
// a search through the boxes' signals, so the test counts the requests before and after.
TEST_F(SearchPageTest, ShowAllListsEverythingWithoutSearching) {
  page->query->setText("타이레놀");
  page->favorites->setChecked(true);
  settle();
  // Ticking favourites has already sent a search of its own, so the count is taken after settle.
  const std::size_t searches = sent("products").size();
  page->show_all();
  EXPECT_TRUE(page->search_button->isEnabled());
  settle();
  EXPECT_EQ(sent("products").size(), searches);  // no search through the boxes' signals
  EXPECT_TRUE(page->query->text().isEmpty());
  EXPECT_FALSE(page->favorites->isChecked());
  EXPECT_TRUE(page->all_statuses->isChecked());
  EXPECT_TRUE(page->browsing);
  EXPECT_EQ(sent("catalog-products"),
            std::vector<std::string>{R"({"page":0,"active_only":false})"});
  EXPECT_EQ(page->result_label->text(),
            "저장된 약품 1개 · 1–1번째\n전체 품목 · 취소·취하·원료 등 포함");
  // One page of the catalogue still shows the pager, all of it disabled.
  EXPECT_FALSE(page->pager->isHidden());
  EXPECT_FALSE(page->pager->next->isEnabled());
  EXPECT_FALSE(page->pager->previous->isEnabled());
  // While browsing the status box restarts the catalogue at page 0.
  page->all_statuses->setChecked(false);
  // While browsing, the same box that would repeat a search asks the catalogue again, with
  // active_only turned round.
  settle();
  EXPECT_EQ(sent("catalog-products").back(), R"({"page":0,"active_only":true})");
  EXPECT_EQ(page->result_label->text(), "저장된 약품 1개 · 1–1번째\n정상 완제의약품");
}

TEST_F(SearchPageTest, AFailedSearchKeepsTheEarlierListWithTheSentence) {
  search("타이레놀");
  ASSERT_EQ(page->products()->count(), 2);
  // The reply lacks the rows and the other counters, so the page rejects its format and reports a
  // failed search.
  answer("products", [](const Json&) { return Json{{"page", 0}}; });
  search("게보린");
  EXPECT_EQ(page->result_label->text(),
            "검색하지 못했습니다. 다시 시도해 주세요. 서버 목록 형식을 확인하지 못했습니다.");
  EXPECT_TRUE(page->search_button->isEnabled());
  EXPECT_EQ(page->products()->count(), 2);
  EXPECT_EQ(title_of(page->products()->item(0)), "타이레놀정500밀리그램");
  // The list still shown has a single page, so there is nothing to page through.
  EXPECT_TRUE(page->pager->isHidden());
  // The earlier rows still open.
  open(1);
  EXPECT_TRUE(page->record.has_value());

  // Here rows is present but is a number and not an array, which is rejected in the same way.
  answer("catalog-products", [](const Json&) { return Json{{"rows", 1}}; });
  page->browse(0);
  settle();
  EXPECT_EQ(page->result_label->text(),
            "목록을 불러오지 못했습니다. 서버 목록 형식을 확인하지 못했습니다.");
  EXPECT_EQ(page->products()->count(), 2);
  // The flag follows the list on screen and not the latest request, because paging and the status
  // box go by it.
  EXPECT_FALSE(page->browsing) << "the search list is still the one shown";
  EXPECT_FALSE(page->record.has_value());  // each list request clears the card
}

// After a failed request the pager and the filters act on the list shown,
// never on the request that failed.
TEST_F(SearchPageTest, AfterAFailedRequestThePagerPagesTheListShown) {
  // Three pages keep the pager usable, so its next click can show which list it belongs to.
  answer("catalog-products", [](const Json& payload) {
    return product_page(Json::array({product_row("200000003", "가스모틴정")}),
                        payload["page"].get<int>(), 3, "catalog");
  });
  page->browse(0);
  settle();
  answer("products", [](const Json&) { return Json{{"page", 0}}; });
  page->favorites->setChecked(true);  // a failed search of its own
  search("게보린");
  EXPECT_TRUE(page->result_label->text().startsWith("검색하지 못했습니다."));
  EXPECT_TRUE(page->browsing);
  // The failure treats the inputs differently: the typed query stays for another try, while the
  // favourites box goes back to what the shown catalogue was read with.
  EXPECT_EQ(page->query->text(), "게보린");
  EXPECT_FALSE(page->favorites->isChecked());
  ASSERT_FALSE(page->pager->isHidden());
  page->pager->next->click();
  settle();
  // The click asks the catalogue for its second page; neither the failed query nor the favourites
  // filter takes part.
  EXPECT_EQ(sent("catalog-products").back(), R"({"page":1,"active_only":true})");
  EXPECT_EQ(page->pager->page, 1);

  // The reverse: a failed catalogue request after page 2 of a search.
  answer("products", [](const Json& payload) {
    return product_page(Json::array({product_row("200000001", "타이레놀정500밀리그램")}),
                        payload["page"].get<int>(), 3);
  });
  // A search that succeeds replaces the catalogue as the list shown, and the next click moves it
  // to page 1, the place the failure below must not lose.
  search("타이레놀");
  page->pager->next->click();
  settle();
  answer("catalog-products", [](const Json&) { return Json{{"rows", 1}}; });
  page->show_all();
  settle();
  EXPECT_TRUE(page->result_label->text().startsWith("목록을 불러오지 못했습니다."));
  EXPECT_FALSE(page->browsing);
  // show_all had cleared the query and ticked the status box; the failure puts both back to the
  // values of the search still shown.
  EXPECT_EQ(page->query->text(), "타이레놀");
  EXPECT_FALSE(page->all_statuses->isChecked());
  EXPECT_EQ(page->pager->page, 1);
  page->pager->next->click();
  settle();
  // Page 2 follows from page 1 of the search, so the failed catalogue request has not moved the
  // position.
  EXPECT_EQ(sent("products").back(),
            R"({"query":"타이레놀","active_only":true,"scope":"auto","page":2})");
  // The status box, too, filters the search shown: a new search from page 0.
  page->show_all();
  settle();
  // The second show_all fails as well, so the box must filter the restored search and not the
  // catalogue.
  page->all_statuses->setChecked(true);
  settle();
  EXPECT_EQ(sent("products").back(),
            R"({"query":"타이레놀","active_only":false,"scope":"auto","page":0})");
}

// A failed search leaves the user's query in the box; the pager goes on
// paging the list shown until the box is edited, and from then on searches
// what the box holds, from its first page.
TEST_F(SearchPageTest, AFailedSearchKeepsWhatWasTyped) {
  // Only the exact query 게보린 gets the malformed reply. Other queries succeed with one row on three
  // pages, so a later, longer query can work again.
  answer("products", [](const Json& payload) {
    if (payload["query"] == "게보린") return Json{{"page", 0}};
    return product_page(Json::array({product_row("200000001", "타이레놀정500밀리그램")}),
                        payload["page"].get<int>(), 3);
  });
  search("타이레놀");
  // With the old text selected the typed text replaces it instead of being added.
  page->query->selectAll();
  type(page->query, "게보린");
  QTest::keyClick(page->query, Qt::Key_Return);
  settle();
  EXPECT_EQ(page->result_label->text(),
            "검색하지 못했습니다. 다시 시도해 주세요. 서버 목록 형식을 확인하지 못했습니다.");
  EXPECT_EQ(page->query->text(), "게보린");
  EXPECT_EQ(title_of(page->products()->item(0)), "타이레놀정500밀리그램");
  ASSERT_FALSE(page->pager->isHidden());

  page->pager->next->click();
  settle();
  // The box holds 게보린 while the request carries 타이레놀: text left over from a failed search does not
  // count as an edit.
  EXPECT_EQ(sent("products").back(),
            R"({"query":"타이레놀","active_only":true,"scope":"auto","page":1})");
  EXPECT_EQ(page->pager->page, 1);
  EXPECT_EQ(page->query->text(), "게보린");
  // The 201 comes from product_page: two full pages of 100 and one row on the last.
  EXPECT_TRUE(page->result_label->text().startsWith("검색 결과 201개"))
      << page->result_label->text().toStdString();
  page->pager->next->click();
  settle();
  EXPECT_EQ(sent("products").back(),
            R"({"query":"타이레놀","active_only":true,"scope":"auto","page":2})");

  // Edited: the pager's move is a new search of the box's text.
  type(page->query, "정");
  page->pager->previous->click();
  settle();
  // The typed syllable is added at the cursor, giving 게보린정. From page 2 the previous button would
  // lead to page 1, but the edit makes it a new search from page 0.
  EXPECT_EQ(sent("products").back(),
            R"({"query":"게보린정","active_only":true,"scope":"auto","page":0})");
  EXPECT_EQ(page->query->text(), "게보린정");
}

// Both jobs are open when settle runs. The search would list two products and the catalogue one,
// so the row count tells whose result was shown.
TEST_F(SearchPageTest, AReplacedListResultIsDropped) {
  page->query->setText("타이레놀");
  page->search();
  // The catalogue request replaces the search at once.
  page->show_all();
  // Checked before settle: the replaced search must free its button at once, since its own result
  // will no longer do so.
  EXPECT_TRUE(page->search_button->isEnabled());
  settle();
  ASSERT_EQ(page->products()->count(), 1);
  EXPECT_EQ(title_of(page->products()->item(0)), "가스모틴정");
  EXPECT_TRUE(page->result_label->text().startsWith("저장된 약품"));
}

// There is no expectation to fail here; the test passes when delivering the result does not touch
// the deleted page.
TEST_F(SearchPageTest, ClosingThePageWhileAJobRunsIsSafe) {
  page->query->setText("타이레놀");
  page->search();
  delete page;
  page = nullptr;
  window.shown = nullptr;
  // The job's result arrives only now, after its page has gone.
  settle();
}

}  // namespace
}  // namespace velmora::testing
