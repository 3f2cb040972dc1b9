// The classic window's Tk-free parts: row texts, the phrase editor's working
// state, the reference page's reading of replies and its links.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "classic/background_worker.h"
#include "classic/overlay_label.h"
#include "classic/pharmacy_reference_data.h"
#include "classic/phrase_editor_state.h"
#include "foundation/errors.h"

namespace velmora {
namespace {

// The unit is appended whole, so counts are in characters even when one takes several bytes: 85
// times "가" is 255 bytes of UTF-8. A count of zero gives an empty string.
std::string repeat(const std::string& unit, int count) {
  std::string out;
  for (int i = 0; i < count; ++i)
    out += unit;
  return out;
}

TEST(CandidateLabel, CutsPrefixesAndCategories) {
  // Both strings sit exactly at a limit, 85 characters for an ordinary row and 300 for a pharmacy
  // row. One more character is replaced by an ellipsis.
  const std::string k85 = repeat("가", 85);
  const std::string k300 = repeat("나", 300);
  struct Case {
    Json row;
    std::string label;
  } cases[] = {
      {{{"display", k85}}, k85},
      {{{"display", k85 + "끝"}}, k85 + "…"},
      {{{"display", k300}, {"pharmacy", true}}, k300},
      {{{"display", k300 + "끝"}, {"pharmacy", true}}, k300 + "…"},
      {{{"display", "약속한 시간"}, {"personal", true}, {"shortcut", "약속"}, {"category", "개인"}},
       "약속 → 약속한 시간"},
      {{{"display", "문장"}, {"personal", true}}, " → 문장"},
      {{{"display", "타이레놀"}, {"category", "해열진통제"}}, "해열진통제 · 타이레놀"},
      {{{"display", "타이레놀"}, {"category", ""}}, "타이레놀"},
  };
  // A personal row shows its shortcut and ignores its category. Without a shortcut the arrow still
  // stands, and an empty category adds no separator.
  for (const Case& c : cases)
    EXPECT_EQ(inline_assist::candidate_label(c.row), c.label) << c.row.dump();
}

using phrase_editor::EditorState;
using phrase_editor::EntryPair;

Json phrase(const std::string& shortcut, const std::string& body) {
  return {{"shortcut", shortcut}, {"body", body}};
}

TEST(PhraseEditorState, ListLinesAndFreeShortcuts) {
  const std::string body = repeat("다", 100);
  // The 100-character body is cut to 70 here, with no ellipsis, unlike the candidate label.
  EXPECT_EQ(phrase_editor::list_line(phrase("긴문장", body)), "긴문장 → " + repeat("다", 70));
  Json rows = Json::array({phrase("입고", "a"), phrase("입고2", "b")});
  // The plain name and the one ending in 2 are both taken, so the search goes on to 3.
  EXPECT_EQ(phrase_editor::free_shortcut(rows, "입고"), "입고3");
  EXPECT_EQ(phrase_editor::free_shortcut(rows, "출고"), "출고");
  const std::string forty = repeat("x", 40);
  // The base is cut to 35 characters before the number is added, giving 36 in all.
  EXPECT_EQ(phrase_editor::free_shortcut(Json::array({phrase(forty, "c")}), forty),
            repeat("x", 35) + "2");
  EXPECT_EQ(phrase_editor::saved_phrases(Json::object()), Json::array());
}

TEST(PhraseEditorState, UpdateValidatesTheWholeList) {
  EditorState state(Json::array({phrase("입고", "입고 문의")}));
  EXPECT_FALSE(state.has_unsaved_work({"", ""}));
  EXPECT_TRUE(state.has_unsaved_work({"x", ""}));
  // A shortcut another row has after normalisation: refused, nothing changes.
  EXPECT_THROW(state.update({"입고 ", "다른 문장"}), ValueError);
  // Row count and selection are both untouched, so a refused update leaves no half-made row
  // behind.
  EXPECT_EQ(state.rows().size(), 1u);
  EXPECT_FALSE(state.selected_index);
  // With no row selected, update appends a row and selects it.
  state.update({" 반품 ", "반품 문의 "});
  ASSERT_EQ(state.rows().size(), 2u);
  EXPECT_EQ(state.rows()[1], phrase("반품", "반품 문의"));  // cleaned in the list
  EXPECT_EQ(state.selected_index, 1u);
  EXPECT_EQ(state.loaded_pair, (EntryPair{" 반품 ", "반품 문의 "}));  // as typed
  // Row 1 is now selected, so its own shortcut is no duplicate and the body is replaced in place.
  state.update({"반품", "바뀐 문장"});
  EXPECT_EQ(state.rows()[1]["body"], "바뀐 문장");
  // The typed pair equals the loaded one, but the list has moved away from its baseline, which
  // counts as unsaved work too.
  EXPECT_TRUE(state.has_unsaved_work(state.loaded_pair));
}

TEST(PhraseEditorState, SyncAdoptsWhenCleanAndKeepsUnsavedWork) {
  EditorState state(Json::array({phrase("입고", "a"), phrase("반품", "b")}));
  std::optional<std::size_t> reselect;
  EXPECT_EQ(state.sync(state.baseline(), {"", ""}, reselect), EditorState::Sync::unchanged);
  state.selected_index = 1;
  state.loaded_pair = {"반품", "b"};
  Json latest = Json::array({phrase("새", "c"), phrase("반품", "b2")});
  // The typed pair equals the loaded pair and the rows equal the baseline, so nothing would be
  // lost by adopting.
  EXPECT_EQ(state.sync(latest, {"반품", "b"}, reselect), EditorState::Sync::adopted);
  EXPECT_EQ(state.rows(), latest);
  EXPECT_EQ(reselect, 1u);
  // Typed text is unsaved work: the notice case keeps the old baseline.
  Json newer = Json::array({phrase("새", "c")});
  EXPECT_EQ(state.sync(newer, {"typing", ""}, reselect), EditorState::Sync::kept);
  EXPECT_EQ(state.baseline(), latest);
}

namespace pr = pharmacy_reference;

TEST(PharmacyReferenceData, RowsSkipRepeatsAndMalformedEntries) {
  Json reply = Json::array({
      {{"id", "200000001"},
       {"name", "타이레놀"},
       {"supplier", "한빛"},
       {"status", "정상"},
       {"category", "일반"}},
      {{"id", "200000001"}, {"name", "두 번째"}},
      "not a row",
      {{"name", "no id"}},
      {{"id", "[exit]"}, {"name", "{"}, {"supplier", "\""}, {"status", "$x"}},
  });
  // Of five entries two survive: the first with the repeated id, and the last, whose odd id is
  // kept as plain text.
  auto rows = pr::listed_rows(reply);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "타이레놀");
  EXPECT_EQ(rows[1].id, "[exit]");
  EXPECT_EQ(rows[1].category, "");
  EXPECT_EQ(pr::listed_rows(Json{{"rows", reply}}).size(), 2u);
  // An object without rows is an error, not an empty result.
  EXPECT_THROW(pr::listed_rows(Json{{"page", 0}}), ValueError);
  EXPECT_EQ(pr::search_status(0),
            "0건 표시 · 최대 100건. 검색어를 구체적으로 입력하면 범위를 좁힐 수 있습니다.");
}

TEST(PharmacyReferenceData, LinksNeedANineDigitIdAndTheOfficialHost) {
  EXPECT_EQ(pr::item_link("200000001"),
            "https://nedrug.mfds.go.kr/pbp/CCBBB01/getItemDetail?itemSeq=200000001");
  // Eight digits, ten digits, a letter, an extra query parameter, nothing, and Tcl syntax: each
  // yields no link.
  for (const char* bad : {"20000000", "2000000011", "20000000a", "1&x=1", "", "[exit]"})
    EXPECT_FALSE(pr::item_link(bad)) << bad;
}

TEST(PharmacyReferenceData, CoverageAndDetailTexts) {
  // The date is shown as written in the timestamp. Converted to UTC it would be 18:00 on 30
  // November, a day earlier.
  EXPECT_EQ(pr::coverage_text(Json{{"builtAt", "2026-12-01T03:00:00+09:00"}}),
            "수집 기준 2026-12-01 · 취하·원료·의약외품도 조회됩니다. 품목 상태를 확인하세요.\n"
            "설명은 원문 수집본이며 현재 처방·조제에 대한 자동 판단이 아닙니다.");
  EXPECT_EQ(pr::detail_text("본문"), "본문");
  Json record = {{"id", "200000001"},
                 {"product", {{"제품명", "타이레놀정"}, {"업체명", "한빛"}}},
                 {"sections", {{"효능효과", "해열"}, {"용법용량", ""}}}};
  // The section with empty text loses its heading as well.
  EXPECT_EQ(pr::detail_text(record), "제품명: 타이레놀정\n업체명: 한빛\n\n효능효과\n해열");
}

TEST(BackgroundWorker, RunsInOrderAndDropsQueuedWorkOnShutdown) {
  using namespace std::chrono_literals;
  classic::BackgroundWorker worker;
  auto first = worker.submit([] { return Json(1); });
  auto failing = worker.submit([]() -> Json { throw OsError("끊김"); });
  // Jobs run in order, so once the second is done the first is too.
  while (!failing->done())
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(first->take(), 1);
  // The job's exception is held and rethrown to whoever takes the result.
  EXPECT_THROW(failing->take(), OsError);
  std::atomic<bool> started = false;
  std::atomic<bool> release = false;
  // This job occupies the worker until released, which keeps the next one queued. It captures
  // locals by reference, so the test must see it finish before returning.
  auto running = worker.submit([&] {
    started = true;
    while (!release)
      std::this_thread::sleep_for(1ms);
    return Json(2);
  });
  auto queued = worker.submit([] { return Json(3); });
  while (!started)
    std::this_thread::sleep_for(1ms);
  // Shutdown must return while the job is still running: release is set only afterwards, so a
  // shutdown that waited for it would hang.
  worker.shutdown();
  release = true;
  while (!running->done())
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(running->take(), 2);
  std::this_thread::sleep_for(20ms);
  // A dropped job does not become done, so a loop waiting on it would not end.
  EXPECT_FALSE(queued->done());
}

}  // namespace
}  // namespace velmora
