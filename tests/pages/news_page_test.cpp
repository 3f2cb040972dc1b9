// The news page offscreen: building, the role's filter, loading, the next
// page, failures, stale results, the hourly refresh, the card grid and the
// narrow layout, the article view, saved articles, links, and closing while
// a fetch runs.
#include <QApplication>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

#include "news/medical_news_constants.h"
#include "tests/pages/news_fixture.h"
#include "tests/qt/wheel.h"

namespace velmora::testing {
namespace {

using desktop_modern::NewsPage;

// The page's sentences in full. Tests compare most of them as whole strings, so any change of
// wording in the page has to be repeated here.
const QString kLoading =
    "공개 논문 소식을 불러오는 중입니다… 다른 화면과 자동완성은 계속 사용할 수 있습니다.";
const QString kFailed = "소식을 불러오지 못했습니다. 인터넷 연결을 확인하고 다시 시도해 주세요.";
const QString kEmpty = "해당 기간의 소식이 없으면 최근 7일이나 30일로 넓혀보세요.";
const QString kNoSaved = "저장한 소식이 없습니다. 관심 있는 소식의 「나중에 읽기」를 눌러보세요.";
const QString kBadLink = "소식의 원문 주소를 확인하지 못했습니다.";

class NewsPageBehaviour : public NewsPageTest {
 protected:
  // Sets the role after the page is built but before its first entry. The page takes the role over
  // in on_enter(), so every test starts as a pharmacist unless it changes the settings before
  // entering.
  NewsPageBehaviour() {
    Json settings = controller.settings();
    settings["role"] = "pharmacist";
    controller.adopt_settings(settings);
  }
  // Keeps the order of the rows, so one comparison checks order, duplicates and missing articles
  // together.
  QStringList ids() const {
    QStringList list;
    for (const Json& row : page->rows)
      list << QString::fromStdString(row["id"].get<std::string>());
    return list;
  }
  ScriptedPrompts prompts;
};

TEST_F(NewsPageBehaviour, BuildsTheNewspaperWithItsFilesBesideTheSettings) {
  // The window is not shown in this test, so isVisible() would be false for every widget;
  // isHidden() tells whether the page itself hid one.
  EXPECT_TRUE(page->title->isHidden());
  EXPECT_TRUE(page->subtitle->isHidden());
  EXPECT_EQ(page->masthead->text(), "오늘의 메디컬");
  EXPECT_EQ(page->kicker->text(), "진료와 약국을 위한 연구 소식");
  EXPECT_TRUE(page->dateline->text().isEmpty());
  EXPECT_TRUE(page->filter_summary->text().isEmpty());
  EXPECT_TRUE(page->filters_fields->isHidden());
  EXPECT_TRUE(page->more_button->isHidden());
  EXPECT_EQ(page->stack->currentWidget(), page->list_scroll);
  EXPECT_EQ(page->specialty->count(), 19);
  EXPECT_EQ(page->specialty->itemData(0).toString(), "pharmacy");
  EXPECT_EQ(page->topic->itemText(0), "관심 분야 전체");
  EXPECT_EQ(page->topic->count(), 9);
  // The stored filter test picks index 2 and expects 30 days in the file, so the order of this
  // list matters there too.
  EXPECT_EQ(page->days->itemData(2).toInt(), 30);
  EXPECT_EQ(page->specialty->accessibleName(), "뉴스 분야");
  EXPECT_EQ(page->days->minimumContentsLength(), 7);
  ASSERT_EQ(page->institution_buttons.size(), 2u);
  EXPECT_EQ(page->institution_buttons[0]->text(), "식약처 안전성 공지 ↗");
  EXPECT_EQ(page->institution_buttons[1]->text(), "대한의학회 소식 ↗");
  EXPECT_EQ(page->poll->interval(), 100);
  EXPECT_TRUE(page->poll->isActive());
  EXPECT_EQ(page->refresh_timer->interval(), 60000);
  EXPECT_EQ(page->preferences.path(), folder / "medical-news.json");
  EXPECT_EQ(page->cache, folder / "news-cache");
  // Building the page must not reach the service; the first request belongs to on_enter().
  EXPECT_TRUE(service.urls().empty());

  page->toggle_filters();
  EXPECT_FALSE(page->filters_fields->isHidden());
  EXPECT_EQ(page->filters_button->text(), "접기");
  page->toggle_filters();
  EXPECT_TRUE(page->filters_fields->isHidden());
  EXPECT_EQ(page->filters_button->text(), "분야·기간");

  // Without an explicit settings file: the configuration folder's defaults.
  FakeController plain(controller.settings(), {});
  FakeWindow host(plain, folder / "other-workspace.json");
  NewsPage elsewhere(host);
  EXPECT_EQ(elsewhere.preferences.path(), medical_news::PREFERENCES());
  EXPECT_EQ(elsewhere.cache, medical_news::CACHE());
}

TEST_F(NewsPageBehaviour, FirstEntryLoadsTheRolesFilterOffTheUiThread) {
  // The hold keeps the loading state in place for the checks below. Without it, processEvents()
  // could run the poll timer and deliver the reply before they are done.
  service.hold();
  page->on_enter();
  EXPECT_TRUE(QRegularExpression("^\\d{4}년 \\d\\d월 \\d\\d일 [월화수목금토일]요일 · 연구 소식 · "
                                 "Europe PMC \\(약품 자료 갱신일과 별도\\)$")
                  .match(page->dateline->text())
                  .hasMatch())
      << page->dateline->text().toStdString();
  EXPECT_EQ(page->options(), (Json{{"specialty", "pharmacy"}, {"topic", ""}, {"days", 7}}));
  EXPECT_EQ(page->filter_summary->text(), "약국 · 약학 · 전체 · 최근 7일");
  EXPECT_EQ(page->status->text(), kLoading);
  EXPECT_TRUE(page->busy);
  ASSERT_TRUE(service.wait_for_request(1));
  // The page answers while the service is held.
  QApplication::processEvents();
  // An empty list is drawn as one label in the card grid, not as an empty grid, so the count is 1
  // here.
  EXPECT_EQ(page->cards_column->count(), 1);
  EXPECT_EQ(qobject_cast<QLabel*>(page->cards_column->itemAt(0)->widget())->text(), kEmpty);

  service.release();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(page->loaded);
  EXPECT_EQ(ids(), (QStringList{"MED:1", "MED:2", "MED:3"}));
  EXPECT_TRUE(QRegularExpression("^3건 · \\d\\d-\\d\\d ~ \\d\\d-\\d\\d 발표 · \\d\\d:\\d\\d 확인$")
                  .match(page->status->text())
                  .hasMatch())
      << page->status->text().toStdString();
  EXPECT_TRUE(page->status->toolTip().contains(" 발표 · 확인 "));
  EXPECT_TRUE(page->more_button->isHidden());
  const std::vector<QFrame*> frames = card_frames();
  ASSERT_EQ(frames.size(), 3u);
  // Only the lead card carries the prefix, so the first two cards are enough to tell the lead from
  // the rest.
  EXPECT_TRUE(card_texts(frames[0])[0].startsWith("최근 발표 / "));
  EXPECT_FALSE(card_texts(frames[1])[0].startsWith("최근 발표 / "));
  EXPECT_EQ(card_texts(frames[0])[1], "약국 복약 상담 연구 1");
  EXPECT_TRUE(card_texts(frames[0]).contains("CC BY 4.0 · 초록 발췌"));
  // The pharmacist's query, the first page's cursor.
  ASSERT_EQ(service.urls().size(), 1u);
  // %2A is the encoded asterisk that asks for the first page; later pages carry the cursor of the
  // reply before them.
  EXPECT_NE(service.urls()[0].find("cursorMark=%2A"), std::string::npos);
  // Entering the page stores nothing.
  EXPECT_FALSE(std::filesystem::exists(folder / "medical-news.json"));

  // A second entry with a page on screen hands over to the hourly refresh.
  const int generation = page->generation;
  page->on_enter();
  // The generation rises with each load that is accepted, so an equal number shows that the second
  // entry started none: the list was loaded a moment ago and is not due.
  EXPECT_EQ(page->generation, generation);
}

TEST_F(NewsPageBehaviour, StoredFiltersPerRoleAndTheirFailures) {
  Json settings = controller.settings();
  settings["role"] = "physician";
  settings["specialty"] = "dermatology";
  controller.adopt_settings(settings);
  enter();
  // Nothing is stored for the physician yet, so the specialty comes from the settings.
  EXPECT_EQ(page->options()["specialty"], "dermatology");
  EXPECT_EQ(page->filter_summary->text(), "피부과 · 전체 · 최근 7일");

  page->days->setCurrentIndex(2);
  page->topic->setCurrentIndex(1);
  // Called by hand once both lists are set, so one change stores and loads the two choices
  // together.
  page->filter_changed();
  // Holds even if the thread has already answered, because a result reaches the page only when it
  // is polled, and nothing polls before settle().
  EXPECT_TRUE(page->status->text() == kLoading);
  ASSERT_TRUE(settle());
  EXPECT_EQ(page->filter_summary->text(), "피부과 · 약물 상호작용 · 최근 30일");
  const Json stored = Json::parse(read_file(folder / "medical-news.json"));
  EXPECT_EQ(stored["filters"]["physician"],
            (Json{{"specialty", "dermatology"}, {"topic", "drug interactions"}, {"days", 30}}));

  // The other role starts from its own default, and back again.
  settings["role"] = "pharmacist";
  controller.adopt_settings(settings);
  enter();
  EXPECT_EQ(page->options()["specialty"], "pharmacy");
  settings["role"] = "physician";
  controller.adopt_settings(settings);
  enter();
  // The 30 days can only come from the stored filter: the pharmacist's entry in between had its
  // own choice, and the default is 7.
  EXPECT_EQ(page->options()["days"], 30);

  // A specialty the topics do not hold: no current item, the load fails.
  write_file(folder / "medical-news.json", R"({"version":1,"filters":{},"saved":{}})");
  page->preferences = medical_news::Preferences(folder / "medical-news.json");
  // The role is still the physician from the last entry. Clearing it makes on_enter() choose the
  // filter again, now from the emptied preferences and the new specialty.
  page->role.reset();
  settings["specialty"] = "nobody";
  controller.adopt_settings(settings);
  enter();
  EXPECT_EQ(page->specialty->currentIndex(), -1);
  // With no current item the specialty is null, its name in the summary is empty, and the load
  // ends in the failure sentence instead of asking for a wrong field.
  EXPECT_EQ(page->options()["specialty"], nullptr);
  EXPECT_EQ(page->filter_summary->text(), " · 전체 · 최근 7일");
  EXPECT_EQ(page->status->text(), kFailed);

  // A damaged file: its sentence at every entry and at every filter change.
  write_file(folder / "medical-news.json", "{broken");
  page->preferences = medical_news::Preferences(folder / "medical-news.json");
  // The check below compares the whole list of messages, so those from earlier steps must go.
  window.messages.clear();
  page->on_enter();
  ASSERT_TRUE(settle());
  page->specialty->setCurrentIndex(0);  // a valid choice, refused for the damage alone
  page->filter_changed();
  ASSERT_TRUE(settle());
  const QString damage =
      "저장한 소식 설정을 읽지 못했습니다. 기존 파일은 보존했습니다. 운영자에게 복구를 요청해 "
      "주세요.";
  EXPECT_EQ(window.messages, (QStringList{damage, damage}));
  // The damaged file keeps its bytes: a filter change must not overwrite what might still be
  // recovered.
  EXPECT_EQ(read_file(folder / "medical-news.json"), "{broken");
}

TEST_F(NewsPageBehaviour, AFilterChangeBeforeAnyEntryAsksForTheRole) {
  // The page has no role before its first entry, so the choice cannot be stored under one. The
  // load still runs, which gives the single request checked below.
  page->filter_changed();
  EXPECT_EQ(window.messages, QStringList{"사용 모드를 확인하세요."});
  ASSERT_TRUE(settle());
  EXPECT_EQ(service.urls().size(), 1u);
}

TEST_F(NewsPageBehaviour, MoreAppendsTheNextPageKeepingEachArticleOnce) {
  // The answer depends on the cursor in the URL, and the second page overlaps the first by two
  // articles, as happens when a list shifts between requests.
  service.answer([](const medical_news::FeedRequest& request) {
    if (request.url.find("cursorMark=C2") != std::string::npos)
      return news_reply(24, 5).dump();  // 24 and 25 again, then 26 to 28
    return news_reply(1, 25, "C2").dump();
  });
  enter();
  EXPECT_EQ(page->rows.size(), 25u);
  EXPECT_FALSE(page->more_button->isHidden());
  EXPECT_EQ(page->cursor, "C2");

  page->more();
  ASSERT_TRUE(settle());
  // 25 rows plus 5 new ones, less the repeated 24 and 25, make 28. The repeats keep their first
  // place, so MED:24 stays at index 23 and MED:28 comes last at index 27.
  EXPECT_EQ(page->rows.size(), 28u);
  EXPECT_EQ(ids()[23], "MED:24");
  EXPECT_EQ(ids()[27], "MED:28");
  EXPECT_TRUE(page->status->text().startsWith("28건 · "));
  EXPECT_TRUE(page->more_button->isHidden());

  // No cursor, or a fetch running: a next page is not even asked for.
  const int generation = page->generation;
  page->more();
  EXPECT_EQ(page->generation, generation);
  // A cursor is set so that only the running fetch can stop more(). The generation then rises by
  // one, for load(true) alone.
  page->cursor = "C3";
  service.hold();
  page->load(true);
  page->more();
  EXPECT_EQ(page->generation, generation + 1);
  service.release();
  ASSERT_TRUE(settle());

  // A list of an earlier day is reloaded from the first page.
  page->cursor = "C2";
  // An old end date makes more() start over instead of appending: the rows are cleared at once,
  // before any reply, and the list ends with 25 rows rather than 28.
  page->loaded_to = "2000-01-01";
  page->more();
  EXPECT_TRUE(page->rows.empty());
  ASSERT_TRUE(settle());
  EXPECT_EQ(page->rows.size(), 25u);
  EXPECT_NE(service.urls().back().find("cursorMark=%2A"), std::string::npos);
}

TEST_F(NewsPageBehaviour, FailuresShowThePagesSentenceAndStalePagesTheirNote) {
  service.fail();
  enter();
  EXPECT_EQ(page->status->text(), kFailed);
  EXPECT_TRUE(page->rows.empty());
  EXPECT_TRUE(page->more_button->isHidden());
  // Nothing has been cached yet, so there is no earlier page to fall back on and the list stays
  // unloaded.
  EXPECT_FALSE(page->loaded);
  EXPECT_EQ(qobject_cast<QLabel*>(page->cards_column->itemAt(0)->widget())->text(), kEmpty);

  // The reply names a next page, so the hidden button further down is due to the stale list and
  // not to a missing cursor.
  service.serve(news_reply(1, 4, "C2"));
  page->load(true);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(page->status->text().endsWith(" 확인"));

  // The service fails again: the page in the cache stands in.
  service.fail();
  page->load(true);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(page->status->text().endsWith(" · 연결 실패로 이전에 받은 소식을 보여드립니다."));
  EXPECT_TRUE(page->more_button->isHidden());
  EXPECT_EQ(page->rows.size(), 4u);
  // Without the force flag the page from the cache is enough: the service still fails, yet the
  // note speaks of a recent list and not of a lost connection.
  page->load();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(page->status->text().endsWith(" · 최근에 받은 소식"));

  // A failed next page leaves the list as it was.
  page->cursor = "C2";
  page->more();
  ASSERT_TRUE(settle());
  EXPECT_EQ(page->status->text(), kFailed);
  EXPECT_EQ(page->rows.size(), 4u);
}

TEST_F(NewsPageBehaviour, OnlyTheNewestRequestIsShown) {
  // Atomic, since the reply counts on the fetch threads while the test thread reads.
  std::atomic<int> calls{0};
  service.answer([&calls](const medical_news::FeedRequest&) {
    return ++calls == 1 ? news_reply(1, 2).dump() : news_reply(50, 3).dump();
  });
  service.hold();
  page->load();
  page->load(true);
  // The first load is running and held, so the second waits as pending, but it already takes
  // generation 2.
  EXPECT_TRUE(page->pending.has_value());
  EXPECT_EQ(page->generation, 2);
  service.release();
  ASSERT_TRUE(settle());
  // Both requests reach the service. The first answer, MED:1 and MED:2, belongs to generation 1
  // and is dropped; only the second is shown.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ids(), (QStringList{"MED:50", "MED:51", "MED:52"}));

  // A result that arrives while the saved articles are shown is dropped.
  service.hold();
  page->load(true);
  page->show_saved();
  service.release();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(page->rows.empty());
  EXPECT_TRUE(page->status->text().startsWith("내가 저장한 소식 0건"));
}

TEST_F(NewsPageBehaviour, TheHourlyRefreshRunsOnlyOnAVisibleIdleLoadedList) {
  page->periodic();
  EXPECT_EQ(page->generation, 0);  // nothing loaded yet
  enter();
  const int generation = page->generation;
  // Makes the refresh due from here on, so each unchanged generation below is explained by the one
  // condition set just before it: hidden window, other page, open article.
  page->last_loaded -= medical_news::REFRESH_SECONDS;
  page->periodic();
  EXPECT_EQ(page->generation, generation);  // the window is hidden
  window.show();
  window.current = "settings";
  page->periodic();
  EXPECT_EQ(page->generation, generation);
  window.current = "news";
  page->open_article(page->rows[0]);
  page->periodic();
  EXPECT_EQ(page->generation, generation);
  page->back_to_list();
  // Moves the last load a minute later, which leaves the refresh 60 seconds short; taking the
  // minute back makes it due again with nothing else changed.
  page->last_loaded += 60;
  page->periodic();
  EXPECT_EQ(page->generation, generation);  // not due yet
  page->last_loaded -= 60;
  page->periodic();
  EXPECT_EQ(page->generation, generation + 1);
  ASSERT_TRUE(settle());
}

TEST_F(NewsPageBehaviour, OneOrTwoColumnsAndTheNarrowLayout) {
  service.serve(news_reply(1, 5));
  enter();
  struct Case {
    int width, scale, columns;
    bool narrow;
  };
  // The sizes sit on both sides of the limits: 1049 and 1050 for the narrow rows, 1159 and 1160
  // for the second column, scale 119 and 120 for giving it up. At scale 130 even 1200 pixels count
  // as narrow.
  const Case cases[] = {{1049, 100, 1, true},  {1050, 100, 1, false}, {1100, 100, 1, false},
                        {1159, 100, 1, false}, {1160, 110, 2, false}, {1366, 119, 2, false},
                        {1200, 120, 1, false}, {1200, 130, 1, true},  {900, 130, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " px at " + std::to_string(c.scale));
    size(c.width, 820, c.scale);
    // The rule is checked on its own and then in the drawn page, so a layout that fails to follow
    // the rule shows up separately.
    EXPECT_EQ(NewsPage::columns_at(c.width, c.scale), c.columns);
    EXPECT_EQ(page->newspaper_columns, c.columns);
    const auto direction = c.narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    EXPECT_EQ(page->filters_row->direction(), direction);
    EXPECT_EQ(page->detail_actions->direction(), direction);
  }

  // Two columns: the lead card across both, then two a row.
  size(1200, 820, 100);
  // Each tuple is row, column, row span, column span. Five articles give one lead in row 0 and
  // four cards in rows 1 and 2.
  std::vector<std::tuple<int, int, int, int>> places;
  for (int i = 0; i < page->cards_column->count(); ++i) {
    int row = 0, column = 0, rows = 0, columns = 0;
    page->cards_column->getItemPosition(i, &row, &column, &rows, &columns);
    places.emplace_back(row, column, rows, columns);
  }
  EXPECT_EQ(places, (std::vector<std::tuple<int, int, int, int>>{
                        {0, 0, 1, 2}, {1, 0, 1, 1}, {1, 1, 1, 1}, {2, 0, 1, 1}, {2, 1, 1, 1}}));
  // The same size again redraws nothing.
  const std::vector<QFrame*> before = card_frames();
  // Compares the frames themselves and not their texts, since cards drawn anew would read the
  // same.
  page->adapt(false);
  EXPECT_EQ(card_frames(), before);
  size(1000, 820, 100);
  for (int i = 0; i < page->cards_column->count(); ++i) {
    int row = 0, column = 0, rows = 0, columns = 0;
    page->cards_column->getItemPosition(i, &row, &column, &rows, &columns);
    // In one column the lead loses its special place: item i is simply in row i, column 0.
    EXPECT_EQ(std::tie(row, column), std::make_tuple(i, 0));
  }

  // Compact: the smaller masthead, no kicker, tighter paper.
  size(1000, 700, 100);
  // The height 700 is below the 780 at which size() asks for the compact layout; 820 afterwards
  // must undo it.
  EXPECT_EQ(page->masthead->objectName(), "newsMastheadCompact");
  EXPECT_TRUE(page->kicker->isHidden());
  EXPECT_EQ(page->paper_column->spacing(), 12);
  EXPECT_EQ(page->paper_column->contentsMargins(), QMargins(18, 18, 18, 18));
  size(1000, 820, 100);
  EXPECT_EQ(page->masthead->objectName(), "newsMasthead");
  EXPECT_EQ(page->paper_column->spacing(), 18);
}

TEST_F(NewsPageBehaviour, TheArticleViewAndItsLinks) {
  Json reply = news_reply(1, 2);
  // Turns the second entry into a closed article without date and journal. This has to happen
  // before serve(), which turns the body into text at once.
  reply["resultList"]["result"][1]["isOpenAccess"] = "N";
  reply["resultList"]["result"][1].erase("firstPublicationDate");
  reply["resultList"]["result"][1]["journalInfo"] = Json::object();
  service.serve(reply);
  enter();
  // Two consents in advance: one for the article's original, one for the institution button near
  // the end. The two refused links between them ask nothing.
  prompts.answer(true);
  prompts.answer(true);

  page->open_article(page->rows[0]);
  EXPECT_TRUE(page->expanded());
  EXPECT_EQ(page->stack->currentWidget(), page->detail_scroll);
  EXPECT_TRUE(window.back_enabled);
  EXPECT_EQ(page->detail_title->text(), "약국 복약 상담 연구 1");
  const QStringList meta = page->detail_meta->text().split("\n");
  EXPECT_EQ(meta.last(), "출처: Europe PMC");
  EXPECT_TRUE(meta.contains("DOI: 10.1000/velmora.1"));
  EXPECT_TRUE(meta.contains("대한약학회지"));
  EXPECT_EQ(page->abstract_heading->text(), "초록 원문");
  // The heading and paragraph tags of the reply are gone, and a blank line separates their texts.
  EXPECT_TRUE(page->abstract->text().startsWith("배경\n\n고혈압"));
  EXPECT_FALSE(page->rights->text().isEmpty());
  EXPECT_EQ(page->bookmark->text(), "나중에 읽기");

  page->original->click();
  ASSERT_EQ(prompts.asked.size(), 1u);
  // The question shows the full address as its title, so the reader sees where the link leads
  // before agreeing.
  EXPECT_EQ(prompts.asked[0].title, "https://europepmc.org/article/MED/1");

  // The window's Back returns to the list first.
  window.go_back();
  EXPECT_FALSE(page->expanded());
  EXPECT_EQ(page->stack->currentWidget(), page->list_scroll);
  EXPECT_FALSE(window.back_enabled);

  // A closed article: the notice in place of the abstract, no date or journal.
  page->open_article(page->rows[1]);
  EXPECT_EQ(page->abstract_heading->text(), "원문 안내");
  EXPECT_FALSE(page->abstract->text().isEmpty());
  EXPECT_TRUE(page->rights->text().isEmpty());
  EXPECT_EQ(page->detail_meta->text().split("\n").size(), 4);  // kind, authors, DOI, source
  EXPECT_EQ(card_texts(card_frames()[1])[2], "발표일 미제공 · Europe PMC");

  // A row that fails the record check changes nothing.
  Json broken = page->rows[0];
  // The address no longer belongs to the article's id, so the record is refused and the view keeps
  // the article opened before.
  broken["url"] = "https://example.com/";
  page->open_article(broken);
  EXPECT_EQ(page->detail_title->text(), "약국 복약 상담 연구 2");

  // Links: only the article's own address and the two institutions.
  window.messages.clear();
  page->open_external("https://europepmc.org/article/MED/1/");
  page->open_external("http://europepmc.org/article/MED/1");
  // Each address differs from the article's own in one detail, a final slash or the http scheme.
  // The comparison is exact, so both are refused.
  EXPECT_EQ(window.messages, (QStringList{kBadLink, kBadLink}));
  page->institution_buttons[0]->click();
  // Still only two questions in all: a refused link gets its message without a prompt.
  ASSERT_EQ(prompts.asked.size(), 2u);
  EXPECT_EQ(prompts.asked[1].title,
            QString::fromStdString(std::string(medical_news::OFFICIAL_LINKS[0].url)));
}

TEST_F(NewsPageBehaviour, SavedArticles) {
  service.serve(news_reply(1, 3));
  enter();
  // Opened and closed again, so that the article view still holds MED:2 and its button can be
  // checked when the article is saved from the list.
  page->open_article(page->rows[1]);
  page->back_to_list();
  page->toggle_saved(page->rows[1]);
  EXPECT_EQ(window.messages.last(), "나중에 읽을 소식에 저장했습니다.");
  EXPECT_EQ(page->bookmark_buttons.at("MED:2")->text(), "저장 해제");
  EXPECT_EQ(page->bookmark->text(), "저장 해제");
  // By the dates of news_entry(), article 1 is from 2025-03-02 and article 2 from 2025-03-03,
  // which puts MED:2 first in the saved list.
  page->toggle_saved(page->rows[0]);
  EXPECT_TRUE(Json::parse(read_file(folder / "medical-news.json"))["saved"].contains("MED:1"));

  page->list_scroll->verticalScrollBar()->setValue(200);
  page->show_saved();
  QApplication::processEvents();
  EXPECT_TRUE(page->archive);
  EXPECT_EQ(page->list_scroll->verticalScrollBar()->value(), 0);
  EXPECT_EQ(page->status->text(),
            "내가 저장한 소식 2건 · 새 목록은 「소식 새로고침」에서 확인하세요.");
  // Newest publication first; the saved list has no "recent" prefix.
  EXPECT_EQ(ids(), (QStringList{"MED:2", "MED:1"}));
  EXPECT_FALSE(card_texts(card_frames()[0])[0].startsWith("최근 발표 / "));

  page->toggle_saved(page->rows[0]);
  EXPECT_EQ(window.messages.last(), "소식 저장을 해제했습니다.");
  EXPECT_EQ(ids(), QStringList{"MED:1"});
  EXPECT_EQ(page->status->text(), "내가 저장한 소식 1건");
  // The first removal has redrawn the list, so row 0 is now MED:1 and this call empties it.
  page->toggle_saved(page->rows[0]);
  EXPECT_EQ(qobject_cast<QLabel*>(page->cards_column->itemAt(0)->widget())->text(), kNoSaved);
  // The article view still names the article it showed.
  EXPECT_EQ(page->bookmark->text(), "나중에 읽기");

  // A refresh leaves the saved list.
  page->load(true);
  ASSERT_TRUE(settle());
  // Leaving the saved list does not depend on what is saved: the three articles come from the
  // service again.
  EXPECT_FALSE(page->archive);
  EXPECT_EQ(page->rows.size(), 3u);

  // The 201st article is refused with the preferences' sentence.
  Json full{{"version", 1}, {"filters", Json::object()}, {"saved", Json::object()}};
  // Ids 100 to 299 fill all 200 places and leave out MED:3, so saving that one is the 201st. Each
  // address is changed with its id, because a record must agree with itself.
  for (int i = 100; i < 300; ++i) {
    Json row = page->rows[0];
    row["id"] = "MED:" + std::to_string(i);
    row["url"] = "https://europepmc.org/article/MED/" + std::to_string(i);
    full["saved"][row["id"].get<std::string>()] = row;
  }
  write_file(folder / "medical-news.json", full.dump());
  page->preferences = medical_news::Preferences(folder / "medical-news.json");
  // Makes sure the file was accepted; otherwise the refusal below could come from a damaged file
  // instead of the limit.
  ASSERT_TRUE(page->preferences.error().empty());
  page->toggle_saved(page->rows[2]);
  EXPECT_EQ(window.messages.last(),
            "소식은 200개까지 저장할 수 있습니다. 먼저 읽은 소식의 저장을 해제해 주세요.");
  // The refused article must not look saved, so its button keeps the old text.
  EXPECT_EQ(page->bookmark_buttons.at("MED:3")->text(), "나중에 읽기");
}

TEST_F(NewsPageBehaviour, ThePageClosedWhileARequestRuns) {
  service.hold();
  page->on_enter();
  ASSERT_TRUE(service.wait_for_request(1));
  delete page;
  // Tells threads_done() that the page no longer owns the queue, so it waits for a count of 0
  // instead of 1.
  page = nullptr;
  service.release();
  EXPECT_TRUE(threads_done());
  // The thread outlived the page and put its result into a queue that it alone still held; the
  // queue goes when the thread ends.
  EXPECT_TRUE(queue.expired());
  // Longer than the poll interval of 100 milliseconds, so a timer left behind would have fired.
  QTest::qWait(150);  // no timer of the page is left to fire
}

TEST_F(NewsPageBehaviour, TheProgramClosingWhileARequestRuns) {
  service.hold();
  page->on_enter();
  ASSERT_TRUE(service.wait_for_request(1));
  // Set before the release, so the result arrives when the program is already closing.
  controller.closing = true;
  service.release();
  ASSERT_TRUE(threads_done());
  QTest::qWait(250);  // the poll timer fires and applies nothing
  page->poll_result();
  EXPECT_EQ(page->status->text(), kLoading);
  // The page stays busy because the result is never applied. For the same reason settle() would
  // time out here, and the test waits for the threads instead.
  EXPECT_TRUE(page->busy);
  EXPECT_TRUE(page->rows.empty());
  const int generation = page->generation;
  page->load(true);
  // While the program closes, a new load is refused outright: no new generation and no second
  // request.
  EXPECT_EQ(page->generation, generation);
  EXPECT_EQ(service.urls().size(), 1u);
}

// A wheel turn over a closed filter list scrolls the newspaper and keeps the
// choice (no new request).
TEST_F(NewsPageBehaviour, TheWheelOverAFilterListScrollsThePage) {
  // 25 articles make the list longer than the window, so there is something to scroll.
  service.serve(news_reply(1, 25));
  size(1000, 700);
  window.show();
  // The scroll range depends on a window that is really laid out, so the test waits until it is on
  // screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  enter();
  // The three lists are inside the fields that start out hidden.
  page->toggle_filters();
  QApplication::processEvents();
  const std::size_t requests = service.urls().size();
  QScrollBar* bar = page->list_scroll->verticalScrollBar();
  for (QComboBox* list : {page->specialty, page->topic, page->days}) {
    const std::string name = list->accessibleName().toStdString();
    ASSERT_EQ(scroll_area_of(*list), page->list_scroll) << name;
    ASSERT_GT(bar->maximum(), 0);
    // There must be a further entry below the current one, or an unchanged index would prove
    // nothing.
    ASSERT_GT(list->count(), list->currentIndex() + 1) << name;
    // Back to the top for each list, so that any value above 0 comes from this turn of the wheel.
    bar->setValue(0);
    const int chosen = list->currentIndex();
    EXPECT_TRUE(wheel_down(*list)) << name;
    EXPECT_EQ(list->currentIndex(), chosen) << name;
    EXPECT_GT(bar->value(), 0) << name;
  }
  // Lets a request started by mistake finish first, so that it would be in the log when the count
  // is compared.
  EXPECT_TRUE(settle());
  EXPECT_EQ(service.urls().size(), requests);
}

}  // namespace
}  // namespace velmora::testing
