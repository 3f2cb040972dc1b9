// The supply notices page: building, the two layouts, searching and paging,
// the caption, failures, the reload rule and the reading card.
#include <QApplication>
#include <QTest>
#include <future>

#include "foundation/errors.h"
#include "tests/pages/supply_fixture.h"
#include "tests/qt/wheel.h"

namespace velmora::testing {
namespace {

using desktop_modern::SupplyPage;

// Stands in the reading card while no notice is open, also after a failed search. A search that
// succeeds with no rows shows kNoMatch instead.
const QString kHint = "목록에서 소식을 선택하세요.\n제품명과 보고일을 함께 확인해 주세요.";
const QString kNoMatch =
    "일치하는 소식이 없습니다.\n검색어 또는 관심 검색어 설정을 확인하세요. 이 목록에 없다는 "
    "이유로 공급이 정상이라고 판단할 수는 없습니다.";
// The caption's second line when supply_caption() gets false; with true it names data collected on
// the development PC.
const QString kServerNote =
    "실행할 때 운영자가 배포한 새 자료를 확인합니다. 식약처를 실시간 조회하지 않습니다.";
// Ends in a space because the reason for the failure follows on the same line.
const QString kFailure = "자료를 불러오지 못했습니다. 검색을 눌러 다시 시도해 주세요. ";

// The paragraphs of the reading view, one a line.
QString shown(const SupplyPage& page) {
  // Plain text is read back after the view has parsed its HTML, so a value that was not escaped
  // would lose its tags here and the comparison would fail.
  return page.body->toPlainText();
}

TEST_F(SupplyPageTest, BuiltQuietlyWithItsTexts) {
  EXPECT_EQ(page->title->text(), "공급중단 · 부족 소식");
  EXPECT_EQ(page->subtitle->text(),
            "식약처에 보고된 내용을 확인합니다. 현재 도매상 재고·주문 가능 여부는 공급처에 "
            "확인하세요.");
  EXPECT_EQ(page->query->placeholderText(), "제품명이나 성분명으로 소식 찾기");
  EXPECT_EQ(page->query->accessibleName(), "공급 소식 검색어");
  EXPECT_EQ(page->query->maxLength(), 100);
  EXPECT_EQ(page->query->objectName(), "search");
  ASSERT_EQ(page->kind->count(), 3);
  EXPECT_EQ(page->kind->currentText(), "전체");
  EXPECT_EQ(page->kind->itemText(1), "공급부족");
  EXPECT_EQ(page->kind->itemText(2), "공급중단");
  EXPECT_EQ(page->kind->accessibleName(), "공급 소식 종류");
  EXPECT_EQ(page->watched->text(), "관심 검색어만");
  EXPECT_FALSE(page->watched->isChecked());
  EXPECT_EQ(page->watch_button->text(), "관심 검색어 관리");
  EXPECT_EQ(page->rows->accessibleName(), "공급중단 부족 소식");
  EXPECT_EQ(page->source->text(), "자료를 확인하고 있습니다…");
  EXPECT_EQ(page->notice_title->text(), "소식을 선택하세요");
  EXPECT_EQ(page->show_list->text(), "소식 목록으로");
  EXPECT_EQ(page->official->text(), "식약처 원문");
  EXPECT_EQ(page->inquiry->text(), "입고 문의 문장");
  EXPECT_FALSE(page->official->isEnabled());
  EXPECT_FALSE(page->inquiry->isEnabled());
  EXPECT_TRUE(page->pager->isHidden());
  EXPECT_EQ(page->detail->minimumWidth(), 325);
  EXPECT_FALSE(page->split->childrenCollapsible());

  // Nothing ran: no job, no request; the first refresh loads.
  EXPECT_TRUE(window.pool.empty());
  EXPECT_FALSE(page->loaded);
  page->refresh_if_changed();
  window.finish_jobs();
  EXPECT_TRUE(page->loaded);
  EXPECT_EQ(payloads(), std::vector<std::string>{R"({"query":"","kind":"전체","page":0})"});
}

// Which parts show, for each size, before and while a notice is read: a
// compact page gives the list the title block's room.
TEST_F(SupplyPageTest, CompactBelow780HighOr1080Wide) {
  // The rows must be there before the loop, which opens the first one in each case.
  search();
  struct Case {
    int width, height;
    bool compact;
  };
  // The host's flag says only "lower than 780"; 1000 x 800 is compact all the same.
  for (const Case& c : {Case{1079, 900, true}, Case{1200, 779, true}, Case{1080, 780, false},
                        Case{1000, 800, true}, Case{1366, 900, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    size(c.width, c.height);
    // The window is never shown in this test, so isVisible() would be false for every part.
    // isHidden() reads each widget's own flag and works without a shown window.
    const auto expect = [&](bool list, bool card, bool back, bool heading, bool titles,
                            bool search_parts) {
      EXPECT_EQ(!page->list_panel->isHidden(), list);
      EXPECT_EQ(!page->detail->isHidden(), card);
      EXPECT_EQ(!page->show_list->isHidden(), back);
      EXPECT_EQ(!page->notice_title->isHidden(), heading);
      EXPECT_EQ(!page->title->isHidden(), titles);
      EXPECT_EQ(!page->subtitle->isHidden(), titles);
      EXPECT_EQ(page->layout->spacing(), titles ? 16 : 8);
      for (QWidget* part : {page->search_bar, page->filters, static_cast<QWidget*>(page->source)})
        EXPECT_EQ(!part->isHidden(), search_parts);
    };
    expect(true, !c.compact, false, !c.compact, !c.compact, true);
    page->select(page->rows->item(0));
    EXPECT_TRUE(page->expanded());
    if (c.compact)
      expect(false, true, true, false, false, false);
    else
      expect(true, true, false, true, true, true);
    // Also puts the page back to its list, so the next size starts from the same state.
    page->back_to_list();
    EXPECT_FALSE(page->expanded());
    expect(true, !c.compact, false, !c.compact, !c.compact, true);
  }
}

TEST_F(SupplyPageTest, ShrinkingWhileReadingGivesTheReadingViewAndBackReturns) {
  // Wide enough at first for the list and the card side by side. The resize below then happens
  // with the notice open, and the open notice has to win the room over the list.
  size(1200, 820);
  search();
  page->select(page->rows->item(1));
  EXPECT_FALSE(page->list_panel->isHidden());
  size(1000, 700);
  EXPECT_TRUE(page->list_panel->isHidden());
  EXPECT_FALSE(page->show_list->isHidden());
  // The window's back step closes the card before it walks any history.
  window.history = {"phrases"};
  // The history holds a page to return to, so a window that skipped the card would leave "supply".
  // That current stays the same shows the page used up this step.
  window.go_back();
  EXPECT_FALSE(page->expanded());
  EXPECT_FALSE(page->list_panel->isHidden());
  EXPECT_EQ(window.current, "supply");
  // The back button of the card does the same.
  page->select(page->rows->item(1));
  page->show_list->click();
  EXPECT_FALSE(page->expanded());
}

// Qt sends no currentItemChanged for a click on the row that is already current. A page that
// listened to that signal alone would open the notice once and then stay on its list.
TEST_F(SupplyPageTest, AClickOnTheStillCurrentRowOpensItAgain) {
  window.resize(1000, 700);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  search();
  page->adapt(true);
  QListWidgetItem* first = page->rows->item(0);
  // visualItemRect() answers in the viewport's coordinates, so the clicks go to the viewport and
  // not to the list widget. The point is taken after adapt(), once the compact layout is chosen.
  const QPoint centre = page->rows->visualItemRect(first).center();
  QTest::mouseClick(page->rows->viewport(), Qt::LeftButton, {}, centre);
  EXPECT_TRUE(page->expanded());
  EXPECT_EQ(page->rows->currentItem(), first);
  page->back_to_list();
  // Lets the list that has just come back be laid out before the same point is clicked again.
  QApplication::processEvents();
  QTest::mouseClick(page->rows->viewport(), Qt::LeftButton, {}, centre);
  EXPECT_TRUE(page->expanded());
  EXPECT_EQ(page->notice_title->text(), "타이레놀정500밀리그램");
}

TEST_F(SupplyPageTest, AResultFillsTheListCaptionAndPager) {
  page->query->setText("  타이레놀  ");
  QTest::keyClick(page->query, Qt::Key_Return);
  // The result is delivered by finish_jobs(), so the state between asking and answering can be
  // checked here. The pager is already shown but disabled, and goes away again when the reply
  // turns out to have one page.
  EXPECT_EQ(page->source->text(), "자료를 찾고 있습니다…");
  EXPECT_FALSE(page->pager->isHidden());
  EXPECT_FALSE(page->pager->isEnabled());
  window.finish_jobs();
  EXPECT_EQ(payloads(), std::vector<std::string>{R"({"query":"타이레놀","kind":"전체","page":0})"});
  ASSERT_EQ(page->rows->count(), 2);
  // A row carries its texts and the whole notice in one map under UserRole; "entry" is the notice
  // as the service sent it.
  const QVariantMap row = page->rows->item(1)->data(Qt::UserRole).toMap();
  EXPECT_EQ(row["title"], "코대원포르테시럽");
  EXPECT_EQ(row["subtitle"], "공급중단 · 보고일 2024-03-01");
  EXPECT_EQ(row["entry"].value<Json>()["id"], "2");
  // The fixture's report was fetched at 15:30 UTC on 1 March. Nine hours later in Korean time that
  // is 00:30 on 2 March, the day the caption gives.
  EXPECT_EQ(page->source->text(),
            "검색 결과 2건 · 1–2번째 · 식약처 수집일 2024-03-02\n" + kServerNote);
  // Filling the list opens nothing; a single page hides the pager.
  EXPECT_FALSE(page->notice.has_value());
  EXPECT_EQ(shown(*page), kHint);
  EXPECT_TRUE(page->pager->isHidden());
  EXPECT_TRUE(page->loaded);
  EXPECT_EQ(page->generation, (desktop_modern::DataGeneration{"server", 1}));
}

TEST_F(SupplyPageTest, PagingFollowsTheRequest) {
  // The reply puts the query and the page number into the name, so a row's title tells which
  // request filled the list: "감기1" is page 1 of 감기.
  answer([](const Json& payload) {
    const int n = payload["page"].get<int>();
    return supply_result(
        Json::array({supply_notice(n, payload["query"].get<std::string>() + std::to_string(n))}), n,
        3);
  });
  page->query->setText("감기");
  search();
  EXPECT_FALSE(page->pager->isHidden());
  EXPECT_EQ(page->pager->caption->text(), "/ 3쪽");
  page->pager->next->click();  // the same request: its page 1
  window.finish_jobs();
  EXPECT_EQ(page->rows->item(0)->data(Qt::UserRole).toMap()["title"], "감기1");
  // The pager counts from one and the request from zero, so page 1 is shown as 2.
  EXPECT_EQ(page->pager->number->value(), 2);
  // Spaces around the text do not make the request new.
  page->query->setText(" 감기 ");
  page->pager->next->click();
  window.finish_jobs();
  EXPECT_EQ(page->rows->item(0)->data(Qt::UserRole).toMap()["title"], "감기2");
  // A text edited without Enter is a new request: its first page.
  page->query->setText("해열");
  // The list stands at page 2, so "previous" alone would ask for page 1. The edited text overrides
  // the button and page 0 is asked for, hence "해열0".
  page->pager->previous->click();
  window.finish_jobs();
  EXPECT_EQ(page->rows->item(0)->data(Qt::UserRole).toMap()["title"], "해열0");
  // Another kind and the watch-word box always start again from page 0.
  page->pager->next->click();
  window.finish_jobs();
  page->kind->setCurrentIndex(2);
  window.finish_jobs();
  page->watched->setChecked(true);
  window.finish_jobs();
  // Eight requests in all. The watch-word walk adds only pages 1 and 2, because page 0 of the same
  // query and kind was already fetched by the search before it and is not sent again.
  EXPECT_EQ(payloads(), (std::vector<std::string>{
                            R"({"query":"감기","kind":"전체","page":0})",
                            R"({"query":"감기","kind":"전체","page":1})",
                            R"({"query":"감기","kind":"전체","page":2})",
                            R"({"query":"해열","kind":"전체","page":0})",
                            R"({"query":"해열","kind":"전체","page":1})",
                            R"({"query":"해열","kind":"공급중단","page":0})",
                            // the watch-word search walks every page of the search
                            R"({"query":"해열","kind":"공급중단","page":1})",
                            R"({"query":"해열","kind":"공급중단","page":2})",
                        }));
}

TEST_F(SupplyPageTest, NoWatchWordsSavedMatchesNothing) {
  page->watched->setChecked(true);  // searches at once
  window.finish_jobs();
  // The request holds an empty array, which means "filter by no words" and so matches nothing. The
  // scripted reply has two notices, yet none is listed, and the caption's count and range are both
  // zero while the collection date stays.
  EXPECT_EQ(page->search_request->watchwords, Json::array());
  EXPECT_EQ(page->rows->count(), 0);
  EXPECT_EQ(page->source->text(),
            "검색 결과 0건 · 0–0번째 · 식약처 수집일 2024-03-02\n" + kServerNote);
  EXPECT_EQ(shown(*page), kNoMatch);
}

TEST_F(SupplyPageTest, TwoPagesShowThePagerOnePageHidesIt) {
  for (int pages : {1, 2}) {
    // Both replies hold a single row, so only the number of pages can decide whether the pager
    // shows.
    answer([pages](const Json&) {
      return supply_result(Json::array({supply_notice(1, "a")}), 0, pages);
    });
    page->query->setText(QString::number(pages));  // a new request each time
    search();
    EXPECT_EQ(page->pager->isHidden(), pages == 1) << pages;
  }
}

TEST(SupplyCaption, CountsRangeAndCollectionDate) {
  // The caption is built from a result alone, so these cases need no page. A fetchedAt that is no
  // date, such as "x", is shown as it is.
  const QString wide = desktop_modern::supply_caption(
      Json{{"total", 12345}, {"start", 101}, {"end", 200}, {"report", {{"fetchedAt", "x"}}}},
      false);
  EXPECT_EQ(wide.section('\n', 0, 0), "검색 결과 12,345건 · 101–200번째 · 식약처 수집일 x");
  struct Case {
    Json report;
    bool has_report;
    const char* date;
  };
  // A missing report, one without the field, an empty value and a report that is not an object all
  // give "확인 불가". With Z the time moves to Korean time and so to the next day; 09:00 without a
  // zone stays on 1 March whether or not nine hours are added.
  for (const Case& c :
       {Case{nullptr, false, "확인 불가"}, Case{Json::object(), true, "확인 불가"},
        Case{{{"fetchedAt", ""}}, true, "확인 불가"}, Case{"not an object", true, "확인 불가"},
        Case{{{"fetchedAt", "2024-03-01T15:30:00Z"}}, true, "2024-03-02"},
        Case{{{"fetchedAt", "2024-03-01T09:00:00"}}, true, "2024-03-01"}}) {
    Json result{{"total", 1234567}, {"start", 1}, {"end", 100}};
    if (c.has_report) result["report"] = c.report;
    EXPECT_EQ(
        desktop_modern::supply_caption(result, false),
        QString("검색 결과 1,234,567건 · 1–100번째 · 식약처 수집일 ") + c.date + "\n" + kServerNote)
        << c.report.dump();
  }
  EXPECT_TRUE(desktop_modern::supply_caption(Json{{"total", 0}, {"start", 0}, {"end", 0}}, true)
                  .endsWith("\n개발 PC에서 별도로 수집한 자료입니다. 실행할 때 식약처를 직접 "
                            "조회하지 않습니다."));
  // A watch-word walk that a limit stopped says its list is partial.
  EXPECT_TRUE(
      desktop_modern::supply_caption(
          Json{{"total", 3}, {"start", 1}, {"end", 3}, {"incomplete", true}, {"message", "일부만"}},
          false)
          .endsWith(kServerNote + "\n일부만"));
  // 999 is the last number without a comma and 1000 the first with one.
  EXPECT_EQ(desktop_modern::digit_groups(999), "999");
  EXPECT_EQ(desktop_modern::digit_groups(1000), "1,000");
  EXPECT_EQ(desktop_modern::digit_groups(0), "0");
}

TEST_F(SupplyPageTest, AFailedSearchSaysSoAndTheNextRefreshSearches) {
  search();
  page->select(page->rows->item(0));
  // A reply with nothing but a page number fails the format check, so it counts as a failure and
  // not as an empty result.
  answer([](const Json&) { return Json{{"page", 0}}; });
  page->query->setText("깨진 답");
  search();
  EXPECT_EQ(page->source->text(), kFailure + "서버 목록 형식을 확인하지 못했습니다.");
  EXPECT_TRUE(page->pager->isHidden());
  EXPECT_FALSE(page->loaded);
  EXPECT_EQ(page->rows->count(), 0);
  // The list is empty here too, but after a failure the card must not say that nothing matched.
  // The notice opened earlier is dropped along with its title and buttons.
  EXPECT_EQ(shown(*page), kHint);
  EXPECT_EQ(page->notice_title->text(), "소식을 선택하세요");
  EXPECT_FALSE(page->official->isEnabled());
  EXPECT_FALSE(page->notice.has_value());
  // The minute has not moved, yet a failed page searches again.
  page->refresh_if_changed();
  EXPECT_EQ(page->source->text(), "자료를 찾고 있습니다…");
  EXPECT_FALSE(window.pool.empty());
  window.finish_jobs();
}

TEST_F(SupplyPageTest, RefreshOnlyWhenTheGenerationMoved) {
  // Without a first successful search the page would not be loaded, and the next refresh would
  // search whatever the generation says.
  search();
  page->refresh_if_changed();
  EXPECT_TRUE(window.pool.empty());
  minute = 2;
  page->refresh_if_changed();
  EXPECT_FALSE(window.pool.empty());
  window.finish_jobs();
  EXPECT_EQ(page->generation, (desktop_modern::DataGeneration{"server", 2}));
  // A file error while reading the generation counts as a change.
  generation_failure = 1;
  // The minute is still 2, so only the OsError can have started this search.
  page->refresh_if_changed();
  EXPECT_FALSE(window.pool.empty());
  window.pool.invalidate("supply");
  window.finish_jobs();
  // Any other error reaches the caller and searches nothing.
  generation_failure = 2;
  EXPECT_THROW(page->refresh_if_changed(), RuntimeError);
  EXPECT_TRUE(window.pool.empty());
}

TEST_F(SupplyPageTest, ALateResultIsDropped) {
  std::promise<void> release;
  // The reply is kept in a std::function, which must be copyable; a shared_future can be copied
  // into it and a plain future cannot.
  std::shared_future<void> released = release.get_future().share();
  // Shared with the reply, which a worker may still be running after the test's own variables are
  // gone.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  answer([released, answered](const Json& payload) {
    const std::string text = payload["query"];
    if (text == "느린") {
      released.wait();
      *answered = true;
    }
    return supply_result(Json::array({supply_notice(1, text + " 소식")}));
  });
  page->query->setText("느린");
  page->search();
  page->query->setText("빠른");
  page->search();
  // Has to return while the slow reply is still held, since nothing releases it until further
  // down. Waiting for the replaced search here would hang the test.
  window.finish_jobs();
  ASSERT_EQ(page->rows->count(), 1);
  // The slow reply comes back after the page moved on: it is never shown.
  release.set_value();
  // The first search may have been replaced before its request went out. Then only one request was
  // counted, the slow reply never runs, and waiting for it would time out.
  if (service.opener().count("supply") == 2) QTRY_VERIFY(answered->load());
  // Polling before and after the event loop gives a late result every chance to arrive before the
  // list is checked again.
  window.pool.poll();
  QApplication::processEvents();
  window.pool.poll();
  ASSERT_EQ(page->rows->count(), 1);
  EXPECT_EQ(page->rows->item(0)->data(Qt::UserRole).toMap()["title"], "빠른 소식");
}

TEST_F(SupplyPageTest, APageGoneBeforeItsResultIsLeftAlone) {
  page->search();
  // Cleared first so that the window keeps no pointer to the deleted page. The fixture's
  // destructor does not touch page, so its stale value does no harm.
  window.shown = nullptr;
  delete page;
  window.finish_jobs();  // the result finds no page and is dropped
  SUCCEED();
}

TEST_F(SupplyPageTest, ReadingANoticeEscapesEveryValue) {
  answer([](const Json&) {
    // Each value would change if read as HTML: the tags would vanish and "&amp;" would shrink to
    // "&". Escaped, they come back character for character.
    Json odd = supply_notice(7, "<b>&\"'", "공급<i>중단</i>", "2024-&amp;");
    odd["ingredient"] = "<script>alert(1)</script>";
    // A field the service left out must give an empty value after its label, "제형: ", and not an
    // error.
    odd.erase("form");
    return supply_result(Json::array({odd}));
  });
  search();
  page->select(nullptr);  // as the list reports an emptied list: nothing
  EXPECT_FALSE(page->notice.has_value());
  EXPECT_EQ(shown(*page), kHint);
  page->select(page->rows->item(0));
  EXPECT_EQ(page->notice_title->text(), "<b>&\"'");
  EXPECT_EQ(shown(*page), QString("<b>&\"'\n공급<i>중단</i> · 보고일 2024-&amp;\n"
                                  "성분: <script>alert(1)</script>\n제형: \n"
                                  "보고 당시의 소식입니다. 현재 공급 상황과 상세 내용은 공식 "
                                  "원문 및 공급처에서 확인하세요."));
  EXPECT_FALSE(page->body->toHtml().contains("<b>&"));
  EXPECT_TRUE(page->official->isEnabled());
  EXPECT_TRUE(page->inquiry->isEnabled());
}

TEST_F(SupplyPageTest, TheNoticesActionsGoThroughTheWindow) {
  ScriptedPrompts prompts;
  // Without a notice the actions do nothing.
  page->open_notice();
  page->prepare();
  EXPECT_TRUE(prompts.asked.empty());
  EXPECT_TRUE(window.prepared.empty());

  answer([](const Json&) {
    Json refused = supply_notice(2, "거절될 주소");
    // The path begins like an official one but the host is another, so this notice can be listed
    // and read while its address must be refused.
    refused["url"] = "https://example.com/pbp/CCBAF10";
    return supply_result(Json::array({supply_notice(1, "타이레놀정"), refused}));
  });
  search();
  page->select(page->rows->item(0));
  prompts.answer(true);
  page->official->click();
  ASSERT_EQ(prompts.asked.size(), 1u);
  // The question carries the full address, so the user sees what is about to open before agreeing.
  EXPECT_EQ(prompts.asked[0].title, "https://nedrug.mfds.go.kr/pbp/CCBAF10/getItem?id=1");
  page->inquiry->click();
  ASSERT_EQ(window.prepared.size(), 1u);
  EXPECT_EQ(window.prepared[0], (std::pair<int, QString>{1, "타이레놀정"}));
  EXPECT_TRUE(window.phrases_page()->body->toPlainText().contains("타이레놀정"));

  page->select(page->rows->item(1));
  page->open_notice();
  // Still the one question from the first notice: the address is refused before the user is asked,
  // and the window shows a message instead.
  EXPECT_EQ(prompts.asked.size(), 1u);  // nothing opened
  EXPECT_EQ(window.messages.back(), "공식 원문 주소를 확인하지 못했습니다.");
}

// The page does not scroll: a wheel turn over the closed kind list passes on
// and neither changes the kind nor searches.
TEST_F(SupplyPageTest, TheWheelNeverChangesTheKind) {
  size(1200, 820);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  search();
  // Counted after the first search, so any further request must come from the wheel.
  const std::size_t searches = payloads().size();
  EXPECT_EQ(scroll_area_of(*page->kind), nullptr);
  EXPECT_FALSE(wheel_down(*page->kind));
  // A search started by the wheel would finish here and be counted, so the comparison below cannot
  // pass just because it came too early.
  window.finish_jobs();
  EXPECT_EQ(page->kind->currentIndex(), 0);
  EXPECT_EQ(payloads().size(), searches);
}

}  // namespace
}  // namespace velmora::testing
