// The showcase page as a pharmacist uses it: loading, sections and filters,
// search, paging, saved products, the back levels, the layout thresholds,
// seller links and the catalog sync.
#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "foundation/app_paths.h"
#include "pages/desktop_showcase_page_sync.h"
#include "pages/desktop_showcase_soon.h"
#include "showcase/showcase_updates.h"
#include "tests/pages/showcase_fixture.h"
#include "tests/qt/wheel.h"

namespace velmora::testing {
namespace {

using desktop_showcase::ShowcasePage;

QString text_of(const QLabel* label) {
  return label->text();
}

// Searches the whole subtree for an exact text, so "저장" does not find "저장됨". Gives null when no
// button matches.
QPushButton* button_in(QWidget* tile, const QString& text) {
  for (QPushButton* each : tile->findChildren<QPushButton*>())
    if (each->text() == text) return each;
  return nullptr;
}

// Delivers deferred deletions and layout work.
void settle() {
  // processEvents alone does not carry out a deleteLater made at this loop level, so the deferred
  // deletions are sent explicitly before the other events run.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

TEST_F(ShowcasePageTest, FirstEntryLoadsTheSuppliesAndOnlyTheFirstTwentyFour) {
  // Creating the page reads no catalog. The supply category list already has its entries, while
  // the maker list has only its first one because makers come from the catalog.
  EXPECT_EQ(page->data, nullptr);
  EXPECT_TRUE(page->tiles.empty());
  EXPECT_EQ(page->category->count(), 6);
  EXPECT_EQ(page->maker_choice->count(), 1);
  EXPECT_EQ(page->medicine_category->count(), 17);
  EXPECT_EQ(page->medicine_form->count(), 13);
  EXPECT_EQ(page->medicine_class->count(), 3);
  // The window is not shown here, so isVisible would be false for everything. isVisibleTo asks
  // whether the widget would appear if the page did.
  EXPECT_FALSE(page->previews->dev_tools->isVisibleTo(page));
  EXPECT_FALSE(page->previews->example_button->isVisibleTo(page));

  page->on_enter();
  ASSERT_NE(page->data, nullptr);
  // Of the 30 supplies the first 24 are drawn. The status still counts all of them, and the button
  // below brings the other 6.
  EXPECT_EQ(page->tiles.size(), 24u);
  EXPECT_EQ(text_of(page->status), "상품 30개");
  EXPECT_TRUE(page->more_button->isVisibleTo(page));
  EXPECT_EQ(page->more_button->text(), "상품 더 보기");
  // Manufacturers sorted by name: 다온상사, 보미헬스, 한빛메디칼.
  ASSERT_EQ(page->maker_choice->count(), 4);
  EXPECT_EQ(page->maker_choice->itemText(1), "다온상사");
  EXPECT_EQ(page->maker_choice->itemText(3), "한빛메디칼");
  EXPECT_TRUE(page->stores_panel->isVisibleTo(page));

  page->more_button->click();
  EXPECT_EQ(page->tiles.size(), 30u);
  EXPECT_FALSE(page->more_button->isVisibleTo(page));

  // A second entry keeps the catalog and only draws again.
  auto loaded = page->data;
  page->on_enter();
  EXPECT_EQ(page->data, loaded);
}

TEST_F(ShowcasePageTest, ExactlyTwentyFourShowNoMoreButton) {
  // The catalog holds exactly one full batch, then one row more. Both draw 24 tiles, so only the
  // button tells the two apart.
  make_page(shop_catalog({24, 1, 1}));
  page->on_enter();
  EXPECT_EQ(page->tiles.size(), 24u);
  EXPECT_FALSE(page->more_button->isVisibleTo(page));
  make_page(shop_catalog({25, 1, 1}));
  page->on_enter();
  EXPECT_EQ(page->tiles.size(), 24u);
  EXPECT_TRUE(page->more_button->isVisibleTo(page));
}

TEST_F(ShowcasePageTest, FiltersNarrowTheSuppliesAndSummariseOnTheToggle) {
  page->on_enter();
  page->category->setCurrentIndex(1);  // 장갑·보호용품: every fifth supply
  // Setting the index from code does not emit activated, which Qt reserves for a user's choice, so
  // the test emits it itself.
  emit page->category->activated(1);
  // Rows 0, 5, 10, 15, 20 and 25 fall in the first category, which makes six.
  EXPECT_EQ(text_of(page->status), "상품 6개");
  const int hanbit = page->maker_choice->findData("hanbit");
  page->maker_choice->setCurrentIndex(hanbit);
  emit page->maker_choice->activated(hanbit);
  EXPECT_EQ(text_of(page->status), "상품 2개");  // supplies 0 and 15
  EXPECT_EQ(page->filter_toggle->text(), "장갑·보호용품 · 한빛메디칼");
  page->toggle_filters();
  EXPECT_EQ(page->filter_toggle->text(), "검색 조건 접기");
  page->toggle_filters();
  EXPECT_EQ(page->filter_toggle->text(), "종류·관심 제품");

  page->reset_button->click();
  EXPECT_EQ(text_of(page->status), "상품 30개");
  EXPECT_EQ(page->category->currentIndex(), 0);
  EXPECT_EQ(page->maker_choice->currentIndex(), 0);
  // Reset must leave no delayed refresh waiting to run after the list has been redrawn.
  EXPECT_FALSE(page->debounce->isActive());
}

TEST_F(ShowcasePageTest, SectionsSwitchFiltersAndShowTheManufacturerDirectory) {
  page->on_enter();
  page->tab_buttons["medicines"]->click();
  EXPECT_EQ(page->section, "medicines");
  EXPECT_FALSE(page->category->isVisibleTo(page));
  EXPECT_FALSE(page->maker_choice->isVisibleTo(page));
  EXPECT_TRUE(page->medicine_fields->isVisibleTo(page));
  EXPECT_FALSE(page->stores_panel->isVisibleTo(page));
  EXPECT_EQ(page->query->placeholderText(), "약품명·성분·제조사로 찾기  예: ㄱ, 성분명 500");
  // Three makers with four medicines each. The directory draws one card per maker, so there are
  // three titles for twelve products.
  EXPECT_EQ(text_of(page->status), "제조사 3곳 · 상품 12개");
  EXPECT_EQ(card_titles(), (std::vector<std::string>{"가나 제약", "나라 제약", "다솜 제약"}));

  // A medicine filter: classification rx hides every otc row.
  page->medicine_class->setCurrentIndex(2);
  emit page->medicine_class->activated(2);
  EXPECT_EQ(page->empty_title->text(), "찾는 상품이 없습니다");
  // Clears the rx choice. The fixture has only otc medicines, so the next count would otherwise
  // not be 12.
  page->medicine_reset->click();

  // Switches from one card per maker to one card per product, and all 12 fit in the first 24.
  page->view_buttons["products"]->click();
  EXPECT_EQ(text_of(page->status), "상품 12개");
  EXPECT_EQ(page->tiles.size(), 12u);

  page->tab_buttons["supplies"]->click();
  EXPECT_TRUE(page->category->isVisibleTo(page));
  EXPECT_TRUE(page->stores_panel->isVisibleTo(page));
}

TEST_F(ShowcasePageTest, SearchFindsByNameMakerAndInitialConsonants) {
  page->on_enter();
  struct Case {
    const char* query;
    const char* status;
  };
  // "장갑" is in every fifth name (6 of 30), "한빛" is the maker of every third row (10), and "ㄴㅌㄹ"
  // are the initials of 니트릴, the same 6 rows as the first. A search with no result shows the plain
  // heading in place of a count.
  for (const Case& each : {Case{"장갑", "상품 6개"}, Case{"한빛", "상품 10개"},
                           Case{"ㄴㅌㄹ", "상품 6개"}, Case{"없는상품", "상품 목록"}}) {
    page->query->setText(each.query);
    // A signal is an ordinary public function in Qt, so calling it stands for pressing Return.
    page->query->returnPressed();
    EXPECT_EQ(text_of(page->status), each.status) << each.query;
  }
  EXPECT_EQ(page->empty_title->text(), "찾는 상품이 없습니다");
  // A query of spaces alone counts as no query, so all 30 rows come back.
  page->query->setText("   ");
  page->query->returnPressed();
  page->saved_button->setChecked(false);
  EXPECT_EQ(text_of(page->status), "상품 30개");
}

TEST_F(ShowcasePageTest, TypingRefreshesOnce180MillisecondsAfterTheLastEdit) {
  page->on_enter();
  page->query->setText("장");
  page->query->setText("장갑");
  EXPECT_TRUE(page->debounce->isActive());
  EXPECT_EQ(page->debounce->interval(), 180);
  // No event loop has run since the edits, so the timer cannot have fired yet, however slow the
  // machine is.
  EXPECT_EQ(text_of(page->status), "상품 30개");  // not yet
  // Keeps processing events until the text matches. The limit of 2000 ms leaves ample room over
  // the 180 ms delay on a busy machine.
  QTRY_COMPARE_WITH_TIMEOUT(text_of(page->status), QString("상품 6개"), 2000);
  EXPECT_FALSE(page->debounce->isActive());
  // Return refreshes at once and cancels the pending refresh.
  page->query->setText("한빛");
  page->query->returnPressed();
  EXPECT_FALSE(page->debounce->isActive());
  EXPECT_EQ(text_of(page->status), "상품 10개");
}

// TEST_F creates its fixture without arguments, so another shape needs a class of its own. With 25
// makers of one medicine each, the directory is one maker longer than a page of 24.
class ShowcaseDirectoryTest : public ShowcasePageTest {
 protected:
  ShowcaseDirectoryTest() : ShowcasePageTest(ShopShape{5, 25, 1}) {}
};

TEST_F(ShowcaseDirectoryTest, DirectoryPagesCountManufacturers) {
  page->on_enter();
  page->set_section("medicines");
  EXPECT_EQ(text_of(page->status), "제조사 25곳 · 상품 25개");
  EXPECT_TRUE(page->medicine_pager->isVisibleTo(page));
  // The range and the page number shown start at 1, while medicine_page starts at 0: the second
  // page is "2/2쪽" on screen and 1 in the field.
  EXPECT_EQ(text_of(page->medicine_position), "1–24 / 25개  ·  1/2쪽");
  EXPECT_FALSE(page->medicine_previous->isEnabled());
  EXPECT_TRUE(page->medicine_next->isEnabled());
  EXPECT_EQ(page->tiles.size(), 24u);
  page->medicine_next->click();
  EXPECT_EQ(text_of(page->medicine_position), "25–25 / 25개  ·  2/2쪽");
  EXPECT_EQ(page->tiles.size(), 1u);
  page->medicine_next->click();  // past the end stays
  EXPECT_EQ(page->medicine_page, 1);
  // Turning back too far stops at the first page and does not give a negative number.
  page->turn_medicine_page(-5);
  EXPECT_EQ(page->medicine_page, 0);
}

TEST_F(ShowcasePageTest, SaveAndUnsaveKeepTheFileBesideTheSettings) {
  page->on_enter();
  EXPECT_EQ(page->preferences_path, folder / "product-showcase.json");
  QPushButton* save = button_in(page->tiles[0], "저장");
  ASSERT_NE(save, nullptr);
  save->click();
  settle();
  EXPECT_EQ(window.messages.back(), "관심 제품에 저장했습니다.");
  EXPECT_TRUE(std::filesystem::exists(folder / "product-showcase.json"));
  // The button is looked up again in the current tiles; the pointer taken before the click is not
  // used after it, because the cards may have been redrawn.
  ASSERT_NE(button_in(page->tiles[0], "저장됨"), nullptr);
  EXPECT_TRUE(button_in(page->tiles[0], "저장됨")->isChecked());

  page->saved_button->click();
  EXPECT_EQ(page->tiles.size(), 1u);
  EXPECT_EQ(text_of(page->status), "상품 1개");
  // The saved filter has a button in each section, and checking one must check the other.
  EXPECT_TRUE(page->medicine_saved->isChecked());

  button_in(page->tiles[0], "저장됨")->click();
  settle();
  EXPECT_EQ(window.messages.back(), "관심 제품에서 해제했습니다.");
  // With the saved filter on, removing the last product empties the list at once. The title
  // differs from the one for a search without results.
  EXPECT_EQ(page->empty_title->text(), "저장한 상품이 없습니다");
}

TEST_F(ShowcasePageTest, TheSavedListLimitRefusesAndKeepsTheFile) {
  Json ids = Json::array();
  // Fills the list with 500 ids that are not in the catalog, so the first card is still unsaved
  // and its button asks for entry 501.
  for (int n = 0; n < 500; ++n)
    ids.push_back("other-" + std::to_string(n));
  write_file(folder / "product-showcase.json", Json{{"schema", 1}, {"saved", ids}}.dump());
  // A new page is made after the file is written, so that it starts from this saved list.
  make_page(shop_catalog());
  page->on_enter();
  // Shows that 500 entries are still a readable list. Without this check the refusal below could
  // come from a failed read and not from the limit.
  ASSERT_TRUE(page->preferences->error().empty()) << page->preferences->error();
  const std::string before = read_file(folder / "product-showcase.json");
  button_in(page->tiles[0], "저장")->click();
  settle();
  EXPECT_EQ(window.messages.back(),
            "관심 제품을 저장하지 못했습니다. 기존 저장 목록은 보존했습니다.");
  // Compares the whole text, so even rewriting the same ids in another form would fail.
  EXPECT_EQ(read_file(folder / "product-showcase.json"), before);
  EXPECT_NE(button_in(page->tiles[0], "저장"), nullptr);
}

TEST_F(ShowcasePageTest, AnUnreadableSavedListIsReportedOnEveryEntryAndNeverWritten) {
  write_file(folder / "product-showcase.json", "{not json");
  make_page(shop_catalog());
  page->on_enter();
  EXPECT_EQ(window.messages.back(),
            "저장한 제품 목록을 읽지 못했습니다. 기존 파일을 보존했습니다.");
  // An attempt to save must not replace the unreadable file with a new list. The text is compared
  // right after.
  button_in(page->tiles[0], "저장")->click();
  settle();
  EXPECT_EQ(read_file(folder / "product-showcase.json"), "{not json");
  // Cleared so that the count below covers the second entry alone: the warning comes again, and
  // just once.
  window.messages.clear();
  page->on_enter();
  EXPECT_EQ(window.messages.size(), 1);
}

TEST_F(ShowcasePageTest, BackWalksDetailThenMakerThenHistory) {
  // One earlier page gives Back somewhere to go after the page's own two levels, the detail and
  // the chosen maker, are closed.
  window.history = {"phrases"};
  page->on_enter();
  page->set_section("medicines");
  EXPECT_FALSE(page->expanded());
  // Back is enabled by the history alone here, since expanded() is still false.
  EXPECT_TRUE(window.back_enabled);  // history
  // The second card belongs to maker-1, whose first product is "타이레놀정 1-0".
  button_in(page->tiles[1], "상품 4개 보기")->click();
  settle();
  EXPECT_EQ(page->manufacturer, "maker-1");
  EXPECT_EQ(text_of(page->status), "나라 제약 · 상품 4개");
  EXPECT_TRUE(page->manufacturer_note->isVisibleTo(page));
  EXPECT_TRUE(page->expanded());
  button_in(page->tiles[0], "상품 자세히 보기")->click();
  settle();
  // Index 0 of the stack is the list and index 1 the detail.
  EXPECT_EQ(page->stack().currentIndex(), 1);
  EXPECT_EQ(page->detail->detail_title->text(), "타이레놀정 1-0");

  window.go_back();  // detail -> the maker's products
  // Closing the detail keeps the chosen maker, so the page still counts as expanded and the next
  // Back is handled here too.
  EXPECT_EQ(page->stack().currentIndex(), 0);
  EXPECT_EQ(page->manufacturer, "maker-1");
  EXPECT_TRUE(page->expanded());
  window.go_back();  // maker -> directory
  EXPECT_TRUE(page->manufacturer.empty());
  EXPECT_FALSE(page->expanded());
  EXPECT_EQ(text_of(page->status), "제조사 3곳 · 상품 12개");
  window.go_back();  // leaves the page
  EXPECT_EQ(window.current, std::optional<std::string>("phrases"));
}

TEST_F(ShowcasePageTest, BackButtonFollowsOnlyWhileTheShowcaseIsCurrent) {
  page->on_enter();
  // The history is empty and nothing is open, so Back has nowhere to go.
  EXPECT_FALSE(window.back_enabled);
  page->set_section("medicines");
  page->choose_manufacturer("maker-0");
  EXPECT_TRUE(window.back_enabled);
  // From here another page is current. Choosing a maker still changes the showcase's own state, as
  // the last check shows, but it must leave the window's Back button as it is.
  window.current = "phrases";
  window.back_enabled = false;
  page->choose_manufacturer("maker-2");
  EXPECT_FALSE(window.back_enabled);
  // An id without a maker is ignored, and the earlier choice stays.
  page->choose_manufacturer("no-such-maker");
  EXPECT_EQ(page->manufacturer, "maker-2");
}

TEST_F(ShowcasePageTest, DetailOfAnUnlistedRowDoesNothing) {
  page->on_enter();
  // A copy of a listed row in which only the id differs, so the refusal can rest on nothing else.
  ShowcaseProduct forged = *page->data->_ordered.front();
  forged.id = "not-listed";
  page->show_product(&forged);
  EXPECT_EQ(page->stack().currentIndex(), 0);
  EXPECT_FALSE(page->selected);
  // A medicine is not in the supplies list.
  for (const ShowcaseProduct& row : page->data->products)
    if (row.section == "medicines") {
      // This row does come from the loaded catalog. It is refused because the supplies section is
      // open, so being in the data is not enough.
      page->show_product(&row);
      break;
    }
  EXPECT_FALSE(page->selected);
}

TEST_F(ShowcasePageTest, SellerLinksOpenOnlyListedRowsThroughTheCheck) {
  ScriptedPrompts prompts;
  page->on_enter();
  const ShowcaseProduct& listed = *page->matches().front();
  EXPECT_TRUE(page->links.can_open_product(listed));
  prompts.answer(true);
  page->links.open_product(listed);
  ASSERT_EQ(prompts.asked.size(), 1u);
  // The question carries the full URL as its title, so the user sees the address before it opens.
  EXPECT_EQ(prompts.asked[0].title.toStdString(), listed.url);

  ShowcaseProduct forged = listed;
  // The host is one the catalog allows, so checking the host alone would let this through. The URL
  // must be the one listed for the row.
  forged.url = "https://shop.example-mall.co.kr/elsewhere";
  page->links.open_product(forged);
  forged = listed;
  // Here the URL is a listed one but the id is not.
  forged.id = "supply-999";
  page->links.open_product(forged);
  forged = listed;
  forged.url = "https://evil.example.com/" + listed.id;
  EXPECT_FALSE(page->links.can_open_product(forged));
  page->links.open_product(forged);
  page->links.open_external("https://www.example-mall.co.kr/unlisted");
  // Still the one question from the listed row: the three altered rows and the unlisted address
  // were dropped before the user was asked.
  EXPECT_EQ(prompts.asked.size(), 1u);

  prompts.answer(false);  // the browser does not start
  // The source URL of a listed row does reach the prompt, and the refusal that follows is reported
  // to the user.
  page->links.open_external(listed.source_url);
  EXPECT_EQ(window.messages.back(),
            "브라우저를 열지 못했습니다. 기본 브라우저 설정을 확인해 주세요.");
}

TEST_F(ShowcasePageTest, AFailedLoadShowsItsSentenceAndReloadTriesAgain) {
  // Cuts the JSON off before its closing brace. The file can still be replaced here because the
  // page reads it only on entry.
  write_file(page->catalog_path, "{\"schema\": 1");
  page->on_enter();
  EXPECT_EQ(page->data, nullptr);
  EXPECT_EQ(page->empty_title->text(), "목록을 불러오지 못했습니다");
  EXPECT_EQ(page->empty_text->text(), "목록을 읽지 못했습니다. 잠시 후 다시 읽어 주세요.");
  EXPECT_TRUE(page->reload_button->isVisibleTo(page));
  EXPECT_EQ(page->maker_choice->count(), 1);

  write_file(page->catalog_path, shop_catalog().dump());
  // Reads the same path again, so a repaired file is picked up without making a new page.
  page->reload_button->click();
  EXPECT_NE(page->data, nullptr);
  EXPECT_EQ(text_of(page->status), "상품 30개");
  EXPECT_FALSE(page->reload_button->isVisibleTo(page));
}

TEST_F(ShowcasePageTest, ARoleChangeOnEntryClosesTheDetailAndRedraws) {
  page->on_enter();
  page->show_product(page->matches().front());
  ASSERT_EQ(page->stack().currentIndex(), 1);
  Json settings = controller.settings();
  // The fixture's rows are for both audiences, so the detail closes because the role changed and
  // not because its product left the list.
  settings["role"] = "physician";
  controller.adopt_settings(settings);
  page->on_enter();
  EXPECT_EQ(page->role, "physician");
  EXPECT_EQ(page->stack().currentIndex(), 0);
  EXPECT_FALSE(page->selected);
}

// The layout thresholds, on both sides of each.
TEST_F(ShowcasePageTest, LayoutThresholds) {
  page->on_enter();
  struct Case {
    int width;
    int scale;
    bool stacked;
    bool tabs_stacked;
    int columns;
  };
  // The rows stand on either side of each limit. Filters and detail actions stack below 1000 px or
  // from 120 %. The tabs stack only when both hold, below 760 px and from 120 %: 759 px at 119 %
  // keeps them in a row. Two columns need 1250 px and a scale below 120 %, so 1300 px at 120 %
  // still has one.
  const Case cases[] = {
      {999, 100, true, false, 1},  {1000, 100, false, false, 1}, {1000, 119, false, false, 1},
      {1000, 120, true, false, 1}, {1249, 100, false, false, 1}, {1250, 100, false, false, 2},
      {1300, 120, true, false, 1}, {759, 120, true, true, 1},    {760, 120, true, false, 1},
      {759, 119, true, false, 1},
  };
  for (const Case& each : cases) {
    // The scale goes first because size() is what adapts the page, and it must see the new value.
    // The height of 820 keeps the compact layout out of these cases.
    set_font_scale(each.scale);
    size(each.width, 820);
    const auto where = ::testing::Message() << each.width << " px at " << each.scale << " %";
    EXPECT_EQ(page->filter_row->direction() == QBoxLayout::TopToBottom, each.stacked) << where;
    EXPECT_EQ(page->detail->detail_actions->direction() == QBoxLayout::TopToBottom, each.stacked)
        << where;
    EXPECT_EQ(page->tabs->direction() == QBoxLayout::TopToBottom, each.tabs_stacked) << where;
    EXPECT_EQ(page->columns, each.columns) << where;
  }
  // Two columns place the cards side by side.
  set_font_scale(100);
  size(1300, 820);
  EXPECT_EQ(page->grid->columnCount(), 2);
  int row = -1, column = -1, span = 0;
  // Tile 3 in two columns is in row 3 / 2 = 1 and column 3 % 2 = 1. Both spans go into one
  // variable because neither is checked.
  page->grid->getItemPosition(page->grid->indexOf(page->tiles[3]), &row, &column, &span, &span);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 1);
}

TEST_F(ShowcasePageTest, ACompactWindowFoldsTheSupplyFilters) {
  page->on_enter();
  // A height of 700 is under the fixture's limit of 780, so the page is adapted as compact while
  // the width stays roomy.
  size(1200, 700);
  EXPECT_TRUE(page->filter_toggle->isVisibleTo(page));
  EXPECT_FALSE(page->filter_fields->isVisibleTo(page));
  page->filter_toggle->click();
  EXPECT_TRUE(page->filter_fields->isVisibleTo(page));
  page->set_section("medicines");
  // The medicines section has its own fields, so the supply toggle and its fields both disappear,
  // though the window is still compact.
  EXPECT_FALSE(page->filter_toggle->isVisibleTo(page));
  EXPECT_FALSE(page->filter_fields->isVisibleTo(page));
  page->set_section("supplies");
  EXPECT_TRUE(page->filter_fields->isVisibleTo(page));  // the user had unfolded it
  size(1200, 820);
  // At normal height there is nothing to fold, so the toggle goes away.
  EXPECT_FALSE(page->filter_toggle->isVisibleTo(page));
}

TEST(ShowcaseComingSoon, NarrowBelow1120OrAtLargeFonts) {
  Sandbox sandbox;
  TempDir folder;
  FakeController controller(fresh_settings(), folder / "desktop-settings.json");
  FakeWindow window(controller, folder / "pharmacy-workspace.json");
  int home = 0;
  desktop_showcase::ShowcaseComingSoonPage soon(window, [&] { ++home; });
  // The cards are placed by adapt, not by the constructor.
  EXPECT_EQ(soon.section_grid->count(), 0);
  struct Case {
    int width;
    int scale;
    bool narrow;
  };
  // One page goes through all the cases, so the layout has to change from narrow to wide and back.
  // A width of 1119 or a scale of 120 is enough for narrow, even at 1600 px.
  for (const Case& each : {Case{1119, 100, true}, Case{1120, 119, false}, Case{1600, 120, true},
                           Case{1120, 100, false}, Case{1119, 100, true}}) {
    Json settings = controller.settings();
    settings["font_scale"] = each.scale;
    controller.adopt_settings(settings);
    window.resize(each.width, 700);
    soon.adapt(true);
    const auto where = ::testing::Message() << each.width << " px at " << each.scale << " %";
    EXPECT_EQ(soon.columns, each.narrow ? 1 : 3) << where;
    EXPECT_EQ(soon.paper_column->contentsMargins().left(), each.narrow ? 18 : 26) << where;
    EXPECT_EQ(soon.lead_row->direction() == QBoxLayout::TopToBottom, each.narrow) << where;
    EXPECT_EQ(soon.footer_row->direction() == QBoxLayout::TopToBottom, each.narrow) << where;
    // Still three after every change: the cards are placed anew and not added to the old ones.
    EXPECT_EQ(soon.section_grid->count(), 3) << where;
    // A grid layout keeps the stretch of a column that has become empty. Unless it is set back to
    // 0, the unused column would still take its share of the width.
    EXPECT_EQ(soon.section_grid->columnStretch(1), each.narrow ? 0 : 1) << where;
  }
  for (QPushButton* locked : soon.locked_buttons)
    EXPECT_FALSE(locked->isEnabled());
  EXPECT_EQ(soon.locked_buttons[2]->accessibleName(), "관심 상품 · 준비 중, 이용 불가");
  soon.home_button->click();
  EXPECT_EQ(home, 1);
  window.history = {};
  // Set to the opposite of what is expected, so the check shows that on_enter takes the state from
  // the history. The second entry does the same the other way round.
  window.back_enabled = true;
  soon.on_enter();
  EXPECT_FALSE(window.back_enabled);
  window.history = {"phrases"};
  soon.on_enter();
  EXPECT_TRUE(window.back_enabled);
  EXPECT_FALSE(soon.title->isVisibleTo(&soon));
}

// A wheel turn over a closed filter list scrolls the page and keeps the
// choice, on both tabs ("일반·전문 전체" stays what it was).
TEST_F(ShowcasePageTest, TheWheelOverAFilterListScrollsThePage) {
  size(1000, 700);
  // This test needs a window really on screen: it uses isVisible, and the scroll bar needs a
  // laid-out page to have a range.
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  page->on_enter();
  QScrollBar* bar = page->list_scroll().verticalScrollBar();
  // A failed ASSERT leaves only this lambda, so the loops below wrap each call to stop the whole
  // test.
  const auto turn = [&](QComboBox* list) {
    const std::string name = list->accessibleName().toStdString();
    settle();
    if (!list->isVisible()) page->toggle_filters();  // a low window folds them
    settle();
    ASSERT_TRUE(list->isVisible()) << name;
    // The list must lie directly in the page's own scroll area, or the bar watched here would be
    // the wrong one.
    ASSERT_EQ(scroll_area_of(*list), &page->list_scroll()) << name;
    ASSERT_GT(bar->maximum(), 0) << name;
    // There must be a later entry to move to. On the last entry a wheel turn down could not change
    // the choice, and the test would prove nothing.
    ASSERT_GT(list->count(), list->currentIndex() + 1) << name;
    // Starts at the top, so any value above 0 afterwards comes from the wheel.
    bar->setValue(0);
    const int chosen = list->currentIndex();
    const int shown = static_cast<int>(page->tiles.size());
    EXPECT_TRUE(wheel_down(*list)) << name;
    EXPECT_EQ(list->currentIndex(), chosen) << name;
    EXPECT_GT(bar->value(), 0) << name;
    // An unchanged number of tiles shows that the turn did not filter the list either.
    EXPECT_EQ(static_cast<int>(page->tiles.size()), shown) << name;
  };
  for (QComboBox* list : {page->category, page->maker_choice})
    ASSERT_NO_FATAL_FAILURE(turn(list));
  // The medicine lists are visible only in this section, so they are tried after the switch.
  page->tab_buttons["medicines"]->click();
  EXPECT_EQ(page->medicine_class->currentText(), "일반·전문 전체");
  for (QComboBox* list : {page->medicine_category, page->medicine_form, page->medicine_class})
    ASSERT_NO_FATAL_FAILURE(turn(list));
  EXPECT_EQ(page->medicine_class->currentText(), "일반·전문 전체");
}

}  // namespace
}  // namespace velmora::testing
