// The term page: building, the context line, lookups (priority lists first,
// then the service), the catalogue with its pager and caption, failures, and
// the newer request winning over a late one.
#include <QApplication>
#include <QTest>
#include <atomic>
#include <future>

#include "foundation/errors.h"
#include "tests/pages/terms_fixture.h"
#include "tests/support/fake_opener.h"

namespace velmora::testing {
namespace {

using desktop_modern::TermsPage;

// The context line while a catalogue page is on its way; it also stays there when the load fails.
const QString kLoading = "모든 진료과의 저장된 용어를 불러오고 있습니다…";

TEST_F(TermsPageTest, BuiltQuietlyWithItsTexts) {
  EXPECT_EQ(page->query->objectName(), "search");
  EXPECT_EQ(page->query->maxLength(), 100);
  EXPECT_EQ(page->query->placeholderText(), "예: 고혈압, hypertension");
  EXPECT_EQ(page->search_button->text(), "검색");
  EXPECT_EQ(page->search_button->objectName(), "primary");
  EXPECT_EQ(page->browse_button->text(), "전체 보기");
  EXPECT_EQ(page->browse_button->objectName(), "quiet");
  EXPECT_EQ(page->results->accessibleName(), "진료 용어 검색 결과");
  EXPECT_EQ(page->context->objectName(), "muted");
  EXPECT_EQ(page->preview->objectName(), "sectionTitle");
  EXPECT_EQ(page->copy_button->text(), "선택한 용어 복사");
  EXPECT_EQ(page->settings_button->text(), "진료과·언어 설정");
  EXPECT_TRUE(page->context->text().isEmpty());
  EXPECT_TRUE(page->preview->text().isEmpty());
  EXPECT_TRUE(page->pager->isHidden());
  EXPECT_FALSE(page->browsing);
  EXPECT_FALSE(page->catalog_language.has_value());
  // Building the page must start no job and send no request; the context line stays empty until a
  // refresh or a request fills it.
  EXPECT_TRUE(window.pool.empty());
  EXPECT_TRUE(service.opener().routes().empty());
}

// The header is hidden and the spacing tight at every size, compact or not.
TEST_F(TermsPageTest, AdaptIgnoresTheCompactFlag) {
  for (const auto& [width, height] :
       {std::pair{1200, 820}, std::pair{1200, 779}, std::pair{1200, 780}, std::pair{820, 600}}) {
    window.resize(width, height);
    // Undoes the previous round first, so each size proves that adapt itself hides the header and
    // tightens the spacing from 16 to 8.
    page->title->show();
    page->subtitle->show();
    page->layout->setSpacing(16);
    // 779 and 600 pass true, 780 and 820 pass false, so both sides of the limit are covered.
    page->adapt(height < 780);
    EXPECT_TRUE(page->title->isHidden());
    EXPECT_TRUE(page->subtitle->isHidden());
    EXPECT_EQ(page->layout->spacing(), 8);
  }
}

TEST_F(TermsPageTest, TheContextLineNamesSpecialtyAndLanguage) {
  struct Case {
    const char* specialty;
    const char* language;
    QString shown;
  };
  for (const Case& c : {Case{"internal-medicine", "ko", "내과 · 한국어"},
                        Case{"pediatrics", "en", "소아청소년과 · 영어"},
                        Case{"family-medicine", "both", "가정의학과 · 영어 + 한국어"}}) {
    set({{"specialty", c.specialty}, {"language", c.language}});
    page->refresh();
    EXPECT_EQ(page->context->text(), c.shown);
  }
  // A record without a match fails and leaves the line as it was.
  set({{"specialty", "no-such-specialty"}});
  // The failure comes before the label is written, so the text from the last round of the loop is
  // still there at the end.
  EXPECT_THROW(page->refresh(), KeyError);
  set({{"specialty", "internal-medicine"}, {"language", "fr"}});
  // The specialty is valid again here, so it is the unknown language alone that makes refresh
  // throw.
  EXPECT_THROW(page->refresh(), KeyError);
  EXPECT_EQ(page->context->text(), "가정의학과 · 영어 + 한국어");
}

TEST_F(TermsPageTest, ALookupAsksTheServiceWhenThePriorityListsHaveNothing) {
  set({{"specialty", "pediatrics"}, {"language", "en"}, {"excluded", Json::array({"htn"})}});
  page->query->setText("  고혈압 ");
  QTest::keyClick(page->query, Qt::Key_Return);
  // Checked before finish_jobs: the waiting text and the refreshed context line are set at once,
  // not when the reply arrives.
  EXPECT_EQ(page->preview->text(), "검색 중…");
  EXPECT_EQ(page->context->text(), "소아청소년과 · 영어");
  window.finish_jobs();
  // The query is sent without its outer spaces, and the \"excluded\" setting made above is not
  // part of the payload.
  EXPECT_EQ(
      payloads("terms"),
      std::vector<std::string>{
          R"({"query":"고혈압","role":"physician","specialty":"pediatrics","language":"en","mode":"all","page":0})"});
  // The second row has no source, so its subtitle falls back to a fixed sentence.
  EXPECT_EQ(rows(), (std::vector<std::string>{"고혈압 | 진료과 사전",
                                              "hypertension | 자동완성에 표시되는 용어"}));
  EXPECT_EQ(page->preview->text(), "2개 찾음 · 용어를 선택하세요");
  // The row in focus shows in the preview line and is what gets copied.
  page->copy();
  // No row is in focus yet, so copy leaves the clipboard record empty.
  EXPECT_TRUE(window.copied.isEmpty());
  page->results->setCurrentRow(1);
  EXPECT_EQ(page->preview->text(), "hypertension");
  page->copy_button->click();
  EXPECT_EQ(window.copied, QStringList{"hypertension"});
}

TEST_F(TermsPageTest, PriorityRowsWinAndTheServiceIsNotAsked) {
  // The typed text equals the entry's first column; one match there is enough to keep the lookup
  // from reaching the service.
  priority_list("고혈,고혈압 치료제,1\n");
  page->query->setText("고혈");
  page->search_button->click();
  window.finish_jobs();
  EXPECT_EQ(rows(), std::vector<std::string>{"고혈압 치료제 | 운영자 지정 우선 용어"});
  EXPECT_EQ(page->preview->text(), "1개 찾음 · 용어를 선택하세요");
  EXPECT_EQ(service.opener().count("terms"), 0u);
}

TEST_F(TermsPageTest, ABlankQueryFindsNothingWithoutARequest) {
  page->query->setText("   ");
  page->search();
  window.finish_jobs();
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(page->preview->text(), "일치하는 용어가 없습니다. 다른 이름으로 찾아보세요.");
  // The spaces are trimmed away to an empty query, which ends as an ordinary search without
  // matches instead of a request.
  EXPECT_TRUE(service.opener().routes().empty());
}

TEST_F(TermsPageTest, AFailedLookupShowsTheServiceSentence) {
  // A successful search fills the list first, so that the empty list after the failure shows that
  // old rows were removed.
  page->query->setText("고혈압");
  page->search();
  window.finish_jobs();
  // A lookup reply has to be a list; an object is refused with the format sentence. Each step uses
  // a new query, so no earlier reply can be served from the client's cache.
  answer([](const std::string&, const Json&) -> Json { return Json{{"not", "a list"}}; });
  page->query->setText("당뇨");
  page->search();
  window.finish_jobs();
  EXPECT_EQ(page->preview->text(), "검색하지 못했습니다. 검색 결과 형식을 확인할 수 없습니다.");
  EXPECT_TRUE(rows().empty());
  // A transport failure reaches the user as the client's Korean sentence.
  answer([](const std::string&, const Json&) -> Json { FakeOpener::status(503); });
  page->query->setText("폐렴");
  page->search();
  window.finish_jobs();
  const QString shown = page->preview->text();
  EXPECT_TRUE(shown.startsWith("검색하지 못했습니다. ")) << shown.toStdString();
  // The client's sentence must follow the Korean prefix without its English wording, and the
  // length check below makes sure that something does follow.
  EXPECT_FALSE(shown.contains("Search")) << shown.toStdString();
  EXPECT_GT(shown.size(), QString("검색하지 못했습니다. ").size());
}

TEST_F(TermsPageTest, TheCatalogueFillsListPagerAndCaption) {
  answer([](const std::string&, const Json& payload) {
    // The rows cover each subtitle form: both parts, code only, source only, neither, and a row
    // with nothing but a numeric display, which is listed as \"7\". The total fits the page count,
    // since 123 * 100 + 45 = 12345.
    return term_catalogue(
        Json::array({catalogue_row("고혈압", "KCD", "I10"), catalogue_row("두통", "", "R51"),
                     catalogue_row("감기", "증상", nullptr), catalogue_row("기침", nullptr, ""),
                     Json{{"display", 7}}}),
        payload["page"].get<int>(), 124, 12345);
  });
  page->query->setText("지워질 검색어");
  page->browse_button->click();
  EXPECT_TRUE(page->query->text().isEmpty());
  EXPECT_EQ(page->preview->text(), "용어 목록을 불러오고 있습니다…");
  EXPECT_EQ(page->context->text(), kLoading);
  EXPECT_FALSE(page->pager->isHidden());
  // The pager is visible but locked until the reply arrives, so no further page can be asked for
  // meanwhile.
  EXPECT_FALSE(page->pager->isEnabled());
  window.finish_jobs();
  EXPECT_EQ(payloads("catalog-terms"), std::vector<std::string>{R"({"page":0,"language":"ko"})"});
  EXPECT_EQ(rows(), (std::vector<std::string>{"고혈압 | KCD · I10", "두통 | R51", "감기 | 증상",
                                              "기침 | ", "7 | "}));
  // Each item also carries the service's whole row under \"entry\", not just the two texts shown.
  EXPECT_EQ(page->results->item(0)->data(Qt::UserRole).toMap()["entry"].value<Json>(),
            catalogue_row("고혈압", "KCD", "I10"));
  EXPECT_EQ(page->context->text(), "모든 진료과 · 수록 항목 12,345개 · 1–5번째");
  EXPECT_EQ(page->preview->text(), "용어를 선택하세요");
  EXPECT_TRUE(page->pager->isEnabled());
  EXPECT_EQ(page->pager->caption->text(), "/ 124쪽");
  EXPECT_FALSE(page->pager->previous->isEnabled());

  // Paging keeps the field as it is and asks the language of the request.
  page->query->setText("남는 검색어");
  page->pager->next->click();
  window.finish_jobs();
  EXPECT_EQ(page->query->text(), "남는 검색어");
  // The pager counts from 1 and the payload from 0, so page 1 of the request is number 2 here. Its
  // five rows are then 1 * 100 + 1 to 1 * 100 + 5, or 101 to 105.
  EXPECT_EQ(page->pager->number->value(), 2);
  EXPECT_EQ(page->context->text(), "모든 진료과 · 수록 항목 12,345개 · 101–105번째");
  EXPECT_EQ(payloads("catalog-terms").back(), R"({"page":1,"language":"ko"})");
}

TEST_F(TermsPageTest, AnEmptyCatalogueAndAFailedOne) {
  // The defaults give page 0 of 1 with no rows, so total is 0 * 100 + 0 and both ends of the range
  // are 0 rather than 1.
  answer([](const std::string&, const Json&) { return term_catalogue(Json::array()); });
  page->show_all();
  window.finish_jobs();
  EXPECT_EQ(page->preview->text(), "저장된 진료 용어가 없습니다.");
  EXPECT_EQ(page->context->text(), "모든 진료과 · 수록 항목 0개 · 0–0번째");

  // Another language: the same request would come from the client's cache.
  answer([](const std::string&, const Json&) { return Json{{"page", 0}}; });
  set({{"language", "en"}});
  page->show_all();
  window.finish_jobs();
  EXPECT_EQ(page->preview->text(),
            "목록을 불러오지 못했습니다. 서버 목록 형식을 확인하지 못했습니다.");
  // With no valid page count there is nothing to page through, so the pager goes away; browsing
  // stays true, because the page is still in the catalogue.
  EXPECT_TRUE(page->pager->isHidden());
  EXPECT_EQ(page->context->text(), kLoading);
  EXPECT_TRUE(page->browsing);
  EXPECT_TRUE(rows().empty());
}

TEST_F(TermsPageTest, RefreshInTheCatalogueReloadsOnlyForANewLanguage) {
  page->show_all();
  window.finish_jobs();
  const QString caption = page->context->text();
  // A reload would replace the rows and lose this selection, so the selection checked below shows
  // that the list was left alone.
  page->results->setCurrentRow(1);
  page->refresh();
  EXPECT_TRUE(window.pool.empty());
  EXPECT_EQ(page->context->text(), caption);
  EXPECT_EQ(page->results->currentRow(), 1);
  EXPECT_EQ(service.opener().count("catalog-terms"), 1u);
  // Refresh still reads both labels and fails on a record without a match.
  set({{"specialty", "no-such-specialty"}});
  EXPECT_THROW(page->refresh(), KeyError);
  EXPECT_TRUE(window.pool.empty());

  set({{"specialty", "internal-medicine"}, {"language", "both"}});
  page->pager->next->click();  // a later page, so the reload visibly starts over
  window.finish_jobs();
  // The paging request already went out with \"both\", so the language on record matches the
  // settings and this refresh sends nothing: the payload list below has two entries, not three.
  page->refresh();
  window.finish_jobs();
  EXPECT_EQ(payloads("catalog-terms"),
            (std::vector<std::string>{R"({"page":0,"language":"ko"})",
                                      R"({"page":1,"language":"both"})"}));
  set({{"language", "en"}});
  page->refresh();
  window.finish_jobs();
  // The language differs from that of the last request, so the list is loaded again, from page 0
  // although page 1 was showing.
  EXPECT_EQ(payloads("catalog-terms").back(), R"({"page":0,"language":"en"})");
  EXPECT_EQ(page->catalog_language, "en");
  // A search leaves the catalogue: the context line names specialty and language again.
  page->query->setText("고혈압");
  page->search();
  EXPECT_TRUE(page->pager->isHidden());
  EXPECT_FALSE(page->browsing);
  EXPECT_EQ(page->context->text(), "내과 · 영어");
  window.finish_jobs();
}

// A catalogue page that comes back after a search started (and the
// reverse) is never shown.
TEST_F(TermsPageTest, TheNewerRequestWins) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Counts the catalogue replies that got past the wait; shared ownership keeps the counter alive
  // for a worker still using it.
  auto answered = std::make_shared<std::atomic<int>>(0);
  answer([released, answered](const std::string& route, const Json& payload) -> Json {
    if (route == "catalog-terms") {
      // Holds the catalogue reply on its worker until the test releases it, while the lookup
      // started later is answered.
      released.wait();
      ++*answered;
      return term_catalogue(Json::array({catalogue_row("늦은 목록", "KCD", "X")}));
    }
    return Json::array({Json{{"display", payload["query"]}, {"source", "사전"}}});
  });
  page->show_all();
  page->query->setText("고혈압");
  page->search();
  // The catalogue reply is still held at this point, so the lookup's rows have to arrive without
  // waiting for it.
  window.finish_jobs();
  EXPECT_EQ(rows(), std::vector<std::string>{"고혈압 | 사전"});
  release.set_value();
  // Waits until the late reply has really been produced; otherwise the checks below could pass
  // simply because it had not come yet.
  QTRY_COMPARE(answered->load(), 1);
  window.finish_jobs();
  EXPECT_EQ(rows(), std::vector<std::string>{"고혈압 | 사전"});
  // The late page must leave no trace: not in the rows, nor in the context line, the preview or
  // the pager, all of which the catalogue would change.
  EXPECT_EQ(page->context->text(), "내과 · 한국어");
  EXPECT_EQ(page->preview->text(), "1개 찾음 · 용어를 선택하세요");
  EXPECT_TRUE(page->pager->isHidden());
}

TEST_F(TermsPageTest, ClosingThePageWhileWorkRunsIsHarmless) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  answer([released](const std::string&, const Json&) -> Json {
    released.wait();
    return term_catalogue(Json::array({catalogue_row("고혈압", "KCD", "I10")}));
  });
  page->show_all();
  // The job is still waiting on its worker, so its result comes back only after the page is gone
  // and must not touch it.
  delete page;
  page = nullptr;
  release.set_value();
  window.finish_jobs();
}

TEST_F(TermsPageTest, ExamplesAndTheSettingsButton) {
  page->example("hypertension");
  EXPECT_EQ(page->query->text(), "hypertension");
  window.finish_jobs();
  // An example fills the field and searches at once, so one request is sent without a click.
  EXPECT_EQ(payloads("terms").size(), 1u);
  EXPECT_EQ(page->preview->text(), "2개 찾음 · 용어를 선택하세요");
  page->settings_button->click();
  EXPECT_EQ(window.navigations, std::vector<std::string>{"settings"});
}

// A term that looks like markup is shown as the service wrote it.
TEST_F(TermsPageTest, MarkupFromTheServiceShowsLiterally) {
  const std::string markup = "<b>&\"'</b>";
  // Captured by value, because the reply runs on a worker thread.
  answer([markup](const std::string&, const Json&) -> Json {
    return Json::array({Json{{"display", markup}, {"source", "<i>사전</i>"}}});
  });
  page->query->setText("표시");
  page->search();
  window.finish_jobs();
  EXPECT_EQ(rows(), std::vector<std::string>{markup + " | <i>사전</i>"});
  page->results->setCurrentRow(0);
  EXPECT_EQ(page->preview->text().toStdString(), markup);
  // Plain text format is what keeps the label from rendering the tags; the copied text has to be
  // the same raw string.
  EXPECT_EQ(page->preview->textFormat(), Qt::PlainText);
  page->copy();
  EXPECT_EQ(window.copied, QStringList{QString::fromStdString(markup)});
}

// The separator appears only between two non-empty parts; null, an empty string and a missing
// member all count as no part.
TEST(TermsPageTexts, CatalogueSubtitles) {
  EXPECT_EQ(desktop_modern::catalogue_subtitle(catalogue_row("a", "KCD", "I10")), "KCD · I10");
  EXPECT_EQ(desktop_modern::catalogue_subtitle(catalogue_row("a", "", "I10")), "I10");
  EXPECT_EQ(desktop_modern::catalogue_subtitle(catalogue_row("a", "KCD", nullptr)), "KCD");
  EXPECT_EQ(desktop_modern::catalogue_subtitle(catalogue_row("a", nullptr, "")), "");
  EXPECT_EQ(desktop_modern::catalogue_subtitle(Json{{"display", "a"}}), "");
}

}  // namespace
}  // namespace velmora::testing
