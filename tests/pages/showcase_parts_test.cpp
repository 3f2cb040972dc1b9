// The showcase parts in a small page of their own: links and their checks,
// the detail article, the directory views, the development previews, the
// masthead, the coming-soon page and the layout rules.
#include <QScrollBar>
#include <QTest>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "pages/desktop_showcase_directory.h"
#include "pages/desktop_showcase_masthead.h"
#include "pages/desktop_showcase_soon.h"
#include "tests/pages/showcase_parts_fixture.h"

namespace velmora::testing {
namespace {

namespace ds = velmora::desktop_showcase;

// --- seller and store links ---

TEST_F(ShowcasePartsTest, AListedProductOpensThroughTheCheckAndAForgedOneOpensNothing) {
  const ShowcaseProduct& glove = page->row("glove-100");
  ASSERT_TRUE(page->links->can_open_product(glove));
  page->links->open_product(glove);
  EXPECT_EQ(opened, QStringList{"https://shop.hanbit.co.kr/glove-100"});

  // Each copy differs from the listed row in a single field, so a refusal shows that both id and
  // address are compared with the catalog. The last call passes an address on an allowed host that
  // no row carries. The count stays at the one opening from above.
  ShowcaseProduct forged_id = glove;
  forged_id.id = "glove-999";
  ShowcaseProduct forged_url = glove;
  forged_url.url = "https://shop.hanbit.co.kr/other";
  ShowcaseProduct stranger = glove;
  stranger.url = "https://evil.example.com/glove-100";
  for (const ShowcaseProduct& row : {forged_id, forged_url, stranger})
    page->links->open_product(row);
  page->links->open_external("https://shop.hanbit.co.kr/not-listed");
  EXPECT_EQ(opened.size(), 1);
}

TEST_F(ShowcasePartsTest, UnsafeLinksGiveNoActionAndOpenNothing) {
  const ShowcaseProduct& glove = page->row("glove-100");
  // With the 26 characters in front of it, this path makes an address of 1526 characters, which is
  // refused for its length although the host is allowed.
  const std::string long_path(1500, 'a');
  // One fault per address: plain http, a host outside the catalog's list, an explicit port, a user
  // name, an encoded line break, and excess length.
  for (const std::string& url :
       {std::string("http://shop.hanbit.co.kr/glove-100"), std::string("https://other.co.kr/g"),
        std::string("https://shop.hanbit.co.kr:8443/g"),
        std::string("https://me@shop.hanbit.co.kr/g"),
        std::string("https://shop.hanbit.co.kr/g%0a"), "https://shop.hanbit.co.kr/" + long_path}) {
    SCOPED_TRACE(url);
    ShowcaseProduct row = glove;
    row.url = url;
    EXPECT_FALSE(page->links->can_open_product(row));
    // Called although the check above said no: callers may skip can_open_product(), so the opening
    // functions have to refuse by themselves.
    page->links->open_product(row);
    page->links->open_external(url);
  }
  EXPECT_TRUE(opened.isEmpty());
}

// Characters the link check allows but Qt's strict parser refuses reach the
// browser percent-encoded, as a browser itself would send them.
TEST_F(ShowcasePartsTest, LinksWithCharactersQtRefusesOpenEncoded) {
  struct Case {
    std::string url;
    QString sent;
  };
  // A percent sign that does not start a valid escape becomes %25, so "5%zz" turns into "5%25zz",
  // while the valid "%41" arrives as "A". Korean letters are expected unchanged in the recorded
  // address.
  for (const Case& c : {
           Case{"https://shop.hanbit.co.kr/g?size=S|M", "https://shop.hanbit.co.kr/g?size=S%7CM"},
           Case{"https://shop.hanbit.co.kr/{id}/^new", "https://shop.hanbit.co.kr/%7Bid%7D/%5Enew"},
           Case{"https://shop.hanbit.co.kr/g?q=\"<100>\"",
                "https://shop.hanbit.co.kr/g?q=%22%3C100%3E%22"},
           Case{"https://shop.hanbit.co.kr/`g`", "https://shop.hanbit.co.kr/%60g%60"},
           Case{"https://shop.hanbit.co.kr/sale-50%", "https://shop.hanbit.co.kr/sale-50%25"},
           Case{"https://shop.hanbit.co.kr/g?off=5%zz&x=%41",
                "https://shop.hanbit.co.kr/g?off=5%25zz&x=A"},
           Case{"https://shop.hanbit.co.kr/장갑?색=파랑", "https://shop.hanbit.co.kr/장갑?색=파랑"},
       }) {
    SCOPED_TRACE(c.url);
    Json catalog = showcase_catalog();
    // The address goes into the catalog itself, not into a copied row, because a product opens
    // only if it matches a listed one. The row is then fetched anew, since show_catalog() replaces
    // the catalog.
    catalog["products"][0]["url"] = c.url;
    page->show_catalog(catalog);
    const ShowcaseProduct& glove = page->row("glove-100");
    ASSERT_EQ(glove.url, c.url);
    ASSERT_TRUE(page->links->can_open_product(glove));
    // Each round compares the whole list, so the previous round's address has to go.
    opened.clear();
    page->links->open_product(glove);
    EXPECT_EQ(opened, QStringList{c.sent});
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.join("\n").toStdString();
  }
}

TEST_F(ShowcasePartsTest, AProductOfTheOtherRoleOpensNothing) {
  Json catalog = showcase_catalog();
  catalog["products"][0]["audience"] = "physician";
  page->show_catalog(catalog);
  // row() searches the rows listed for the current role and would throw here, so the glove is
  // copied straight from the catalog's products.
  ShowcaseProduct glove;
  for (const auto& row : page->state().data->products)
    if (row.id == "glove-100") glove = row;
  EXPECT_TRUE(page->links->can_open_product(glove));  // the link itself passes
  page->links->open_product(glove);
  page->links->open_external(glove.url);
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ShowcasePartsTest, SourceLinksAndTheBrowserFailureSentence) {
  // open_source() and open_selected() take no argument; they work on the product the article has
  // selected, so one has to be shown first.
  page->detail->show_product(page->row("glove-100"));
  page->links->open_source();
  EXPECT_EQ(opened, QStringList{"https://www.hanbit.co.kr/products/glove-100"});
  browser_works = false;
  page->links->open_selected();
  EXPECT_EQ(window.messages.last(),
            "브라우저를 열지 못했습니다. 기본 브라우저 설정을 확인해 주세요.");
  page->detail->back_to_list();
  // The hook records the address even when the browser fails, so the failed attempt must be
  // cleared before checking that nothing more opens.
  opened.clear();
  page->links->open_source();  // nothing selected
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ShowcasePartsTest, StoresAreOfferedByRoleAndOnlyOnTheSuppliesTab) {
  // The panel gets the page as parent, which deletes it at the end. The catalog has one store per
  // role, so a pharmacist sees exactly one button.
  auto* panel = new QFrame(page);
  QBoxLayout* column = new QVBoxLayout(panel);
  page->links->render_stores(column, panel);
  EXPECT_FALSE(panel->isHidden());
  QList<QPushButton*> buttons = panel->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->text(), "서울제약 몰 ↗");
  buttons[0]->click();
  EXPECT_EQ(opened, QStringList{"https://mall.seoul-pharm.com/"});

  // A store is recognised by its values, not by its place in memory: an equal copy opens, and one
  // changed description is enough to refuse it.
  ShowcaseStore copy = page->state().data->stores[0];
  page->links->open_store(copy);
  EXPECT_EQ(opened.size(), 2);  // equal member by member: opens
  copy.description = "다른 설명";
  page->links->open_store(copy);
  EXPECT_EQ(opened.size(), 2);

  // The state is changed directly, without drawing the list, because render_stores() reads section
  // and role itself on each call.
  page->state().section = "medicines";
  page->links->render_stores(column, panel);
  EXPECT_TRUE(panel->isHidden());
  page->state().section = "supplies";
  page->state().role = "physician";
  page->links->render_stores(column, panel);
  // Widgets waiting for deferred deletion are still children of the panel, and no event loop runs
  // here. Without this flush the search below could also find buttons from the earlier calls.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  buttons = panel->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->text(), "한빛 의원몰 ↗");
}

TEST_F(ShowcasePartsTest, WithoutACatalogNothingOpensAndTheStoreColumnHides) {
  // Both pointers are cleared, the shown catalog and the real one, so that no check can fall back
  // on the other.
  page->state().data.reset();
  page->state().actual.reset();
  auto* panel = new QFrame(page);
  QBoxLayout* column = new QVBoxLayout(panel);
  page->links->render_stores(column, panel);
  EXPECT_TRUE(panel->isHidden());
  EXPECT_EQ(column->count(), 2);  // the heading and the note only
  // Id and address are those of a genuine listed product, so the refusal can come only from the
  // absent catalog.
  ShowcaseProduct row;
  row.id = "glove-100";
  row.url = "https://shop.hanbit.co.kr/glove-100";
  EXPECT_FALSE(page->links->can_open_product(row));
  page->links->open_product(row);
  page->links->open_external(row.url);
  EXPECT_TRUE(opened.isEmpty());
}

// --- the detail article ---

TEST_F(ShowcasePartsTest, TheArticleShowsSpecsPriceAndPurchaseNotes) {
  ds::ProductDetail& detail = *page->detail;
  // Opening an article moves the stack to index 1 and marks the page expanded, which in turn
  // enables the window's back button. The glove is sponsored and has a price text, so the badge,
  // sponsor and price lines all have something to show.
  detail.show_product(page->row("glove-100"));
  EXPECT_EQ(page->stack().currentIndex(), 1);
  EXPECT_TRUE(page->state().expanded);
  EXPECT_TRUE(window.back_enabled);
  EXPECT_EQ(detail.detail_badge->text(), "광고");
  EXPECT_EQ(detail.detail_title->text(), "니트릴 장갑 파우더프리 100매");
  EXPECT_EQ(detail.detail_maker->text(), "제조사  한빛메디칼");
  EXPECT_EQ(detail.detail_supplier->text(), "판매처  다온상사");
  EXPECT_EQ(detail.detail_specs->text(), "규격  M 사이즈 · 파우더 없음\n\n포장 단위  100매 × 10갑");
  EXPECT_EQ(detail.detail_price->text(), "12,900원부터");
  EXPECT_EQ(detail.detail_sponsor->text(), "광고 제공  한빛메디칼");
  EXPECT_FALSE(detail.detail_sponsor->isHidden());
  EXPECT_EQ(detail.detail_date->text(), "제품 정보 확인일  2026-11-02");
  EXPECT_TRUE(detail.external->isEnabled());
  EXPECT_EQ(detail.external->text(), "판매처에서 보기");
  EXPECT_TRUE(detail.ingredient_button->isHidden());
  EXPECT_EQ(
      detail.purchase_note->text(),
      "가격·재고·배송 조건은 판매처에서 확인하세요. 주문과 결제는 판매처 사이트에서 진행합니다.");

  // show_product() opens a row only if the current filters match it, so the section has to change
  // before a medicine can be shown.
  page->set_section("medicines");
  ds::set_medicine_view(*page, "products");
  detail.show_product(page->row("nadol-500"));
  // This row has neither a sponsor nor a price text, so the article must replace what the glove
  // left behind with its neutral badge and price sentence.
  EXPECT_EQ(detail.detail_badge->text(), "상품 정보");
  EXPECT_EQ(detail.detail_price->text(), "가격은 판매처에서 확인");
  EXPECT_TRUE(detail.detail_sponsor->isHidden());
  const QString specs = detail.detail_specs->text();
  // Checks the order as well as the content: classification, medicine group and ingredient come
  // first. The item code is looked for anywhere, so lines between them may change.
  EXPECT_TRUE(specs.startsWith("구분  일반의약품\n\n약품 종류  해열·진통\n\n성분  아세트아미노펜"))
      << specs.toStdString();
  EXPECT_TRUE(specs.contains("품목기준코드  200012345"));
  EXPECT_FALSE(detail.ingredient_button->isHidden());
  // Exactly one picture after a second product.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(detail.detail_picture_holder->findChildren<ds::ProductPicture*>().size(), 1);
}

TEST_F(ShowcasePartsTest, ARowNoLongerMatchedIsNotOpened) {
  // row() ignores the section and so finds this medicine, but show_product() compares it with
  // matches(). A copy is kept, as a caller holding an old row would have.
  ShowcaseProduct stale = page->row("nadol-500");  // medicines, list shows supplies
  page->detail->show_product(stale);
  EXPECT_EQ(page->stack().currentIndex(), 0);
  EXPECT_FALSE(page->state().selected);
}

TEST_F(ShowcasePartsTest, DemoTextsOfTheArticle) {
  // The glove is sponsored, yet in demo mode the example badge wins over the advertising one. In
  // the caption and note calls the second flag tells whether the example can be opened.
  ShowcaseProduct row = page->row("glove-100");
  EXPECT_EQ(ds::badge_text(row, true), "미리보기 · 예시 상품");
  EXPECT_EQ(ds::external_caption(true, true), "예시 판매처에서 보기");
  EXPECT_EQ(ds::external_caption(true, false), "예시 제품 · 구매 연결 없음");
  EXPECT_EQ(
      ds::purchase_note_for(true, true),
      "사진 또는 아래 버튼을 누르면 예시 판매처 화면이 열립니다. 실제 주문·결제는 되지 않습니다.");
  EXPECT_EQ(
      ds::purchase_note_for(true, false),
      "화면 구성을 살펴보기 위한 예시입니다. 실제 업체·허가 약품·거래 조건을 뜻하지 않습니다.");
}

TEST_F(ShowcasePartsTest, TheBookmarkSavesAndUnsavesWithItsMessages) {
  ds::ProductDetail& detail = *page->detail;
  detail.show_product(page->row("glove-100"));
  EXPECT_EQ(detail.bookmark->text(), "관심 제품 저장");
  // Counts one redraw per click, because saving changes what the list may show and must not draw
  // it twice.
  const int renders = page->renders;
  detail.bookmark->click();
  EXPECT_EQ(detail.bookmark->text(), "관심 제품 해제");
  EXPECT_EQ(window.messages.last(), "관심 제품에 저장했습니다.");
  EXPECT_EQ(page->renders, renders + 1);
  detail.bookmark->click();
  EXPECT_EQ(detail.bookmark->text(), "관심 제품 저장");
  EXPECT_EQ(window.messages.last(), "관심 제품에서 해제했습니다.");
  EXPECT_TRUE(page->state().preferences->saved().empty());
}

TEST_F(ShowcasePartsTest, ASaveThatFailsKeepsTheListAndSaysSo) {
  // With 500 saved entries the next save is refused. The button's text and the stored list must
  // then both stay as they were: still 500 entries and still offering to save.
  Json saved = Json::array();
  for (int i = 0; i < 500; ++i)
    saved.push_back("item-" + std::to_string(i));
  product_showcase::atomic_json(folder / "product-showcase.json",
                                Json{{"schema", 1}, {"saved", saved}});
  // The page read its preferences when it was built, before this file was written, so they are
  // loaded again from the same path.
  page->state().preferences =
      std::make_unique<product_showcase::Preferences>(folder / "product-showcase.json");
  ds::ProductDetail& detail = *page->detail;
  detail.show_product(page->row("glove-100"));
  detail.bookmark->click();
  EXPECT_EQ(detail.bookmark->text(), "관심 제품 저장");
  EXPECT_EQ(window.messages.last(),
            "관심 제품을 저장하지 못했습니다. 기존 저장 목록은 보존했습니다.");
  EXPECT_EQ(page->state().preferences->saved().size(), 500u);
}

TEST_F(ShowcasePartsTest, TheIngredientSearchTakesAtMost120Characters) {
  page->set_section("medicines");
  ds::set_medicine_view(*page, "products");
  ShowcaseProduct row = page->row("nadol-500");
  row.medicine.ingredient = std::string(120 * 3, '\0');
  // The limit counts characters, not bytes. This syllable takes three bytes in UTF-8, so 120 of
  // them are 360 bytes and still accepted, while 121 give no query at all rather than a shortened
  // one.
  QString text(120, QChar(0xAC00));
  row.medicine.ingredient = text.toStdString();
  EXPECT_EQ(ds::ingredient_query(row), text);
  row.medicine.ingredient = QString(121, QChar(0xAC00)).toStdString();
  EXPECT_FALSE(ds::ingredient_query(row));

  page->detail->show_product(page->row("nadol-500"));
  // The click turns the ingredient into the search text and returns to the list. Two products
  // remain because the tablet and the children's syrup share this ingredient.
  page->detail->ingredient_button->click();
  EXPECT_EQ(page->query, "아세트아미노펜");
  EXPECT_EQ(page->state().medicine_view, "products");
  EXPECT_EQ(page->stack().currentIndex(), 0);
  EXPECT_EQ(page->status->text(), "상품 2개");
}

TEST_F(ShowcasePartsTest, BackWalksFromTheArticleToTheMakerToTheDirectory) {
  page->set_section("medicines");
  EXPECT_EQ(page->status->text(), "제조사 3곳 · 상품 4개");
  // Two levels are now open above the directory: the maker chosen here and the article shown
  // below. Each back step must undo one of them, the article first with the maker kept, then the
  // maker.
  ds::choose_manufacturer(*page, "seoul");
  EXPECT_EQ(page->status->text(), "상품 2개");
  EXPECT_TRUE(window.back_enabled);
  page->detail->show_product(page->row("nadol-kid"));
  EXPECT_EQ(page->stack().currentIndex(), 1);

  window.go_back();  // article -> the maker's products
  EXPECT_EQ(page->stack().currentIndex(), 0);
  EXPECT_EQ(page->state().manufacturer, "seoul");
  EXPECT_TRUE(window.back_enabled);
  window.go_back();  // maker -> directory
  EXPECT_EQ(page->state().manufacturer, "");
  EXPECT_EQ(page->status->text(), "제조사 3곳 · 상품 4개");
  EXPECT_FALSE(page->state().expanded);
  // Nothing is expanded any more and the window has no history, so sync_back() switches the button
  // off.
  EXPECT_FALSE(window.back_enabled);
}

// --- the directory views ---

TEST_F(ShowcasePartsTest, TheDirectoryCountsAndSortsManufacturers) {
  // The catalog lists the Seoul maker's rows first, so this order shows that the groups are sorted
  // by name and not by first appearance. That maker's two products share one group.
  page->set_section("medicines");
  const auto groups = ds::directory_groups(page->matches());
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].rows.front()->manufacturer_name, "가람제약");
  EXPECT_EQ(groups[1].rows.front()->manufacturer_name, "다온상사");
  EXPECT_EQ(groups[2].rows.front()->manufacturer_name, "서울제약");
  EXPECT_EQ(groups[2].rows.size(), 2u);
  QStringList captions;
  // The tiles stand in the same order as the groups, so the captions also prove that each card
  // carries its own count.
  for (QWidget* tile : page->tiles)
    for (auto* button : tile->findChildren<QPushButton*>())
      captions << button->text();
  EXPECT_EQ(captions, (QStringList{"상품 1개 보기", "상품 1개 보기", "상품 2개 보기"}));
  // The sponsored maker's card says so; not in demo mode.
  EXPECT_EQ(
      page->tiles[1]->findChildren<QLabel*>(QString(), Qt::FindChildrenRecursively).last()->text(),
      "광고 상품 포함");
}

TEST_F(ShowcasePartsTest, ChoosingAnUnknownMakerChangesNothing) {
  page->set_section("medicines");
  // An unchanged render count shows that the call returned early, not that it redrew the same
  // list.
  const int renders = page->renders;
  ds::choose_manufacturer(*page, "nobody");
  EXPECT_EQ(page->renders, renders);
  // The maker's key is valid this time; it is the absent catalog that makes the call do nothing.
  page->state().data.reset();
  ds::choose_manufacturer(*page, "seoul");
  EXPECT_EQ(page->state().manufacturer, "");
  EXPECT_EQ(page->renders, renders);
}

TEST_F(ShowcasePartsTest, ViewsSwitchAndLeaveAnOpenArticle) {
  page->set_section("medicines");
  // Tile 2 is the third maker by name. The click redraws the list, so the tile pointers held
  // before it must not be used afterwards.
  page->tiles[2]->findChild<QPushButton*>()->click();  // 서울제약
  EXPECT_EQ(page->state().manufacturer, "seoul");
  EXPECT_EQ(page->list_scroll().verticalScrollBar()->value(), 0);
  page->detail->show_product(page->row("nadol-500"));
  // Switching the view drops the open article and the chosen maker together, so the count goes
  // from that maker's two products to all four medicines.
  ds::set_medicine_view(*page, "products");
  EXPECT_EQ(page->stack().currentIndex(), 0);
  EXPECT_FALSE(page->state().selected);
  EXPECT_EQ(page->state().manufacturer, "");
  EXPECT_EQ(page->status->text(), "상품 4개");
  ds::set_medicine_view(*page, "makers");
  EXPECT_EQ(page->status->text(), "제조사 3곳 · 상품 4개");
}

// --- development previews ---

TEST_F(ShowcasePartsTest, PreviewsAreInertInAReleaseBuild) {
  // Has to come before the construction below: the page's own previews were built earlier, so a
  // second set is made to see the tools hidden from the start.
  app_paths::set_development_for_testing(false);
  auto* previews = new ds::DevelopmentPreviews(
      *page, [this] { page->detail->back_to_list(); }, page);
  EXPECT_TRUE(previews->dev_tools->isHidden());
  EXPECT_TRUE(previews->example_button->isHidden());
  // Snapshots taken before the calls. Each action is called directly, past the hidden buttons, and
  // must refuse by itself: no reload, no filter reset, no extra stack page.
  const int reloads = page->reloads, resets = page->resets, pages = page->stack().count();
  // Comparing the raw pointer shows that the preferences object was not even replaced by an equal
  // one.
  const auto before = page->state().preferences.get();
  previews->toggle_demo();
  previews->show_complete_example();
  previews->show_medicine_example();
  previews->show_release_preview();
  previews->example_button->click();
  EXPECT_FALSE(page->state().demo);
  EXPECT_EQ(page->state().section, "supplies");
  EXPECT_EQ(page->state().demo_path, product_showcase::demo_file());
  EXPECT_FALSE(page->state().previewing_release);
  EXPECT_EQ(previews->release_preview, nullptr);
  EXPECT_EQ(page->stack().count(), pages);
  EXPECT_EQ(page->reloads, reloads);
  EXPECT_EQ(page->resets, resets);
  EXPECT_EQ(page->state().preferences.get(), before);
  // The example seller page is not written outside development.
  EXPECT_THROW(ds::seller_page(), ValueError);
  // And an example catalog's product never opens.
  page->state().demo = true;
  page->state().demo_path = product_showcase::example_file();
  ShowcaseProduct example;
  example.id = std::string(ds::EXAMPLE_PRODUCT);
  EXPECT_FALSE(ds::can_open_product(page->state(), example));
}

TEST_F(ShowcasePartsTest, DemoModeKeepsItsOwnSavedProducts) {
  // Development mode gets its own folder inside the temporary one, so whatever the previews write
  // disappears with the fixture.
  app_paths::set_development_for_testing(true, folder / "dev");
  auto* previews = new ds::DevelopmentPreviews(
      *page, [this] { page->detail->back_to_list(); }, page);
  EXPECT_FALSE(previews->dev_tools->isHidden());
  // Toggling swaps the preferences to a separate file, so bookmarks made on example products never
  // mix with the real ones.
  previews->toggle_demo();
  EXPECT_TRUE(page->state().demo);
  EXPECT_EQ(page->state().preferences->path(), folder / "product-showcase-demo.json");
  EXPECT_EQ(previews->example_button->text(), "실제 상품 목록 보기");
  EXPECT_EQ(previews->demo_notice->text(), "예시 상품 미리보기 · 실제 구매로 이어지지 않습니다.");
  previews->show_complete_example();
  EXPECT_EQ(page->state().demo_path, product_showcase::example_file());
  // Leaving demo mode also undoes the switch to the complete example: the demo path returns to the
  // ordinary demo file, and the next toggle starts from there.
  previews->toggle_demo();
  EXPECT_FALSE(page->state().demo);
  EXPECT_EQ(page->state().demo_path, product_showcase::demo_file());
  EXPECT_EQ(page->state().preferences->path(), folder / "product-showcase.json");
  EXPECT_EQ(previews->demo_notice->text(), "개발 미리보기 · 배포용 쇼핑몰은 잠겨 있습니다.");
}

TEST_F(ShowcasePartsTest, TheReleasePreviewIsMadeOnceAndBackReturnsToTheList) {
  app_paths::set_development_for_testing(true, folder / "dev");
  ds::DevelopmentPreviews& previews = *page->previews;
  previews.show_release_preview();
  // Kept to compare later: showing the preview again must reuse this widget, not add another page
  // to the stack.
  ds::ShowcaseComingSoonPage* preview = previews.release_preview;
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(page->stack().currentWidget(), preview);
  EXPECT_EQ(preview->home_button->text(), "쇼핑몰로 돌아가기");
  EXPECT_TRUE(window.back_enabled);
  // Leaving through the preview's button goes through on_enter(), so the page counts one more
  // entry and redraws its list.
  const int entries = page->entries;
  preview->home_button->click();
  EXPECT_EQ(page->stack().currentIndex(), 0);
  EXPECT_EQ(page->entries, entries + 1);
  previews.show_release_preview();
  EXPECT_EQ(previews.release_preview, preview);
  window.go_back();
  EXPECT_EQ(page->stack().currentIndex(), 0);
  EXPECT_FALSE(page->state().previewing_release);
  // Once the shop counts as open there is nothing left to preview, so the call must not start one.
  page->open = true;
  previews.show_release_preview();
  EXPECT_FALSE(page->state().previewing_release);
}

TEST_F(ShowcasePartsTest, TheExampleSellerPageOpensOnlyForTheCompleteExample) {
  app_paths::set_development_for_testing(true, folder / "dev");
  Json catalog = showcase_catalog();
  catalog["demo"] = true;
  // Turns the rows into demo rows: they lose their links and review fields, and their ids get a
  // "demo-" prefix. The first one is then renamed to the id that the example seller page is tied
  // to.
  for (Json& product : catalog["products"]) {
    for (const char* name : {"url", "source_url", "reviewed", "review_note"})
      product.erase(name);
    product["id"] = "demo-" + product["id"].get<std::string>();
  }
  catalog["products"][0]["id"] = std::string(ds::EXAMPLE_PRODUCT);
  const std::filesystem::path example = folder / "example.json";
  // In demo mode reload() reads the catalog from demo_path, so it has to be on disk first.
  product_showcase::atomic_json(example, catalog);
  page->state().demo = true;
  page->state().demo_path = example;
  page->reload();
  const ShowcaseProduct& pouch = page->row(std::string(ds::EXAMPLE_PRODUCT));
  EXPECT_FALSE(page->links->can_open_product(pouch));  // not the complete example's file
  // Only the path changes and nothing is reloaded, so the same row goes from refused to allowed.
  // The decision rests on which file is named as the demo source, not just on the product's id.
  page->state().demo_path = product_showcase::example_file();
  EXPECT_TRUE(page->links->can_open_product(pouch));
  page->links->open_product(pouch);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened[0].startsWith("file://"));
  EXPECT_TRUE(opened[0].endsWith("showcase-example-seller.html"));
  // Another demo row has no seller page, and no article is selected for open_source(), so the
  // count stays at one.
  page->links->open_product(page->row("demo-gauze-200"));
  page->links->open_source();
  EXPECT_EQ(opened.size(), 1);
}

// --- masthead, coming-soon page, layout ---

TEST(ShowcaseMasthead, TheOpenMastheadIsOneWidgetAndThePendingOneFourParts) {
  QWidget open_page, pending_page;
  auto* open_column = new QVBoxLayout(&open_page);
  QLabel* title = ds::masthead(open_column);
  // The open form adds one widget that holds everything, while the pending form adds its four
  // parts straight to the caller's column. Code that indexes into the column has to allow for
  // that.
  EXPECT_EQ(open_column->count(), 1);
  EXPECT_EQ(title->objectName(), "pressShopMasthead");
  EXPECT_EQ(title->text(), "의사·약사 쇼핑몰");
  auto* pending_column = new QVBoxLayout(&pending_page);
  QLabel* pending = ds::masthead(pending_column, true);
  EXPECT_EQ(pending_column->count(), 4);
  EXPECT_NE(pending_column->itemAt(0)->layout(), nullptr);
  EXPECT_EQ(pending->objectName(), "pressMasthead");
  // The status label is the second item of the first row. Word wrap is off, which keeps its short
  // text on one line.
  auto* status = qobject_cast<QLabel*>(pending_column->itemAt(0)->layout()->itemAt(1)->widget());
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), "공사 중");
  EXPECT_FALSE(status->wordWrap());
}

TEST_F(ShowcasePartsTest, TheComingSoonPageLaysItselfOutByWidthAndFont) {
  int homes = 0;
  ds::ShowcaseComingSoonPage soon(window, [&] { ++homes; });
  EXPECT_TRUE(soon.title->isHidden());
  EXPECT_EQ(soon.property("showcase_state").toString(), "coming-soon");
  soon.home_button->click();
  EXPECT_EQ(homes, 1);
  // The section cards are not placed until adapt() runs, so a page that is never adapted has an
  // empty grid.
  EXPECT_EQ(soon.section_grid->count(), 0);
  // Checks both sides of the limit: 1119 pixels give one column with the lead row stacked, 1120
  // give three with the footer side by side.
  window.resize(1119, 800);
  soon.adapt(false);
  EXPECT_EQ(soon.columns, 1);
  EXPECT_EQ(soon.section_grid->count(), 3);
  EXPECT_EQ(soon.lead_row->direction(), QBoxLayout::TopToBottom);
  window.resize(1120, 800);
  soon.adapt(false);
  EXPECT_EQ(soon.columns, 3);
  EXPECT_EQ(soon.footer_row->direction(), QBoxLayout::LeftToRight);
  Json settings = controller.settings();
  // With enlarged text and compact mode, even 1600 pixels give a single column, so width alone
  // does not decide.
  settings["font_scale"] = 120;
  controller.adopt_settings(settings);
  window.resize(1600, 800);
  soon.adapt(true);
  EXPECT_EQ(soon.columns, 1);
  for (QPushButton* locked : soon.locked_buttons) {
    EXPECT_FALSE(locked->isEnabled());
    EXPECT_TRUE(locked->accessibleName().endsWith(" · 준비 중, 이용 불가"));
  }
  // This page has nothing to collapse, so its back button depends on the window's history alone:
  // empty disables it, one entry enables it.
  window.history.clear();
  soon.on_enter();
  EXPECT_FALSE(window.back_enabled);
  window.history = {"phrases"};
  soon.on_enter();
  EXPECT_TRUE(window.back_enabled);
}

TEST(ShowcaseLayout, ThresholdsOnBothSides) {
  // Rows come in pairs around a limit. Narrow begins below 1000 pixels or at scale 120, and two
  // columns need 1250. Stacked tabs need both conditions: 759 at 115 and 760 at 130 stay in a row,
  // 759 at 120 stacks.
  struct Case {
    int width, scale;
    bool narrow, tabs;
    int columns;
  } cases[] = {
      {1000, 100, false, false, 1}, {999, 100, true, false, 1},  {1249, 100, false, false, 1},
      {1250, 100, false, false, 2}, {1600, 120, true, false, 1}, {1600, 130, true, false, 1},
      {759, 115, true, false, 1},   {759, 120, true, true, 1},   {760, 130, true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.scale));
    const ds::LayoutRules rules = ds::layout_rules(c.width, c.scale, false, "supplies", false);
    EXPECT_EQ(rules.narrow, c.narrow);
    EXPECT_EQ(rules.tabs_stacked, c.tabs);
    EXPECT_EQ(rules.columns, c.columns);
  }
  // The third argument is compact and the last tells whether the filters were opened. A roomy page
  // shows filters without a toggle; a compact one hides them behind it until opened; compact
  // medicines get neither.
  EXPECT_TRUE(ds::layout_rules(1200, 100, false, "supplies", false).filters_shown);
  EXPECT_FALSE(ds::layout_rules(1200, 100, false, "supplies", false).toggle_shown);
  EXPECT_TRUE(ds::layout_rules(1200, 100, true, "supplies", false).toggle_shown);
  EXPECT_FALSE(ds::layout_rules(1200, 100, true, "supplies", false).filters_shown);
  EXPECT_TRUE(ds::layout_rules(1200, 100, true, "supplies", true).filters_shown);
  EXPECT_FALSE(ds::layout_rules(1200, 100, true, "medicines", true).filters_shown);
  EXPECT_FALSE(ds::layout_rules(1200, 100, true, "medicines", true).toggle_shown);
}

TEST_F(ShowcasePartsTest, AdaptTurnsTheRowsAndReArrangesOnlyOnAColumnChange) {
  // These layouts and widgets belong to the test and stand for parts that the small page does not
  // have; adapt() works on them through the pointers in the rows.
  QHBoxLayout tabs, filters;
  QWidget toggle, fields;
  ds::ShowcaseRows rows{.dev_row = page->previews->dev_row,
                        .tabs = &tabs,
                        .filter_row = &filters,
                        .detail_actions = page->detail->detail_actions,
                        .filter_toggle = &toggle,
                        .filter_fields = &fields};
  window.resize(1300, 800);
  ds::adapt(*page, false, rows, nullptr);
  EXPECT_EQ(page->state().columns, 2);
  EXPECT_EQ(page->arranged, 1);
  EXPECT_EQ(filters.direction(), QBoxLayout::LeftToRight);
  // 1300 and 1280 are both above 1250 and give two columns, so the second call must not arrange
  // again. Going to 900 gives one column and the second arrangement.
  window.resize(1280, 800);
  ds::adapt(*page, false, rows, nullptr);
  EXPECT_EQ(page->arranged, 1);
  window.resize(900, 700);
  ds::adapt(*page, true, rows, nullptr);
  EXPECT_EQ(page->arranged, 2);
  EXPECT_EQ(page->detail->detail_actions->direction(), QBoxLayout::TopToBottom);
  // At 900 pixels the page is narrow enough to stack the article's buttons, but the tabs stay in a
  // row because they stack only below 760.
  EXPECT_EQ(tabs.direction(), QBoxLayout::LeftToRight);
  EXPECT_TRUE(page->state().compact);
  EXPECT_FALSE(toggle.isHidden());
  EXPECT_TRUE(fields.isHidden());
  EXPECT_TRUE(page->title->isHidden());
}

}  // namespace
}  // namespace velmora::testing
