// The classic phrase editor page in a stand-in classic window: listing,
// editing, the save that merges with phrases saved elsewhere, the embedded
// mode, its hooks on the container and text that Tcl must never run.
#include "classic/phrase_editor.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "classic/tk/tcl_interp.h"
#include "foundation/errors.h"
#include "settings/desktop_settings.h"
#include "tests/classic/support/tk_fit.h"
#include "tests/classic/support/tk_picture.h"
#include "tests/support/sandbox.h"

namespace velmora::phrase_editor {
namespace {

std::filesystem::path pictures() {
  const char* folder = std::getenv("VELMORA_PICTURES");
  return folder != nullptr ? folder : "pictures/classic";
}

Json phrase(const std::string& shortcut, const std::string& body) {
  return {{"shortcut", shortcut}, {"body", body}};
}

// The classic window as far as the page needs it: one toplevel, sub-pages
// built once and shown by key, and the calls the page makes recorded.
class StandInWindow : public EditorHost {
 public:
  // Starts with enabled set to false, so that a later value of true can only have come from the
  // page's save.
  explicit StandInWindow(Json phrases) {
    Json record = desktop_app::DEFAULTS();
    record["enabled"] = false;
    record["phrases"] = std::move(phrases);
    settings_ = desktop_app::validate_settings(record);
    tk_.eval({"wm", "geometry", ".", "900x620"});
  }

  classic_tk::Interp& interp() override { return tk_; }
  Json settings() const override { return settings_; }
  void set_settings(Json value) override { settings_ = std::move(value); }
  std::string scroll_content(const std::string& parent) override {
    const std::string inner = tk_.path(parent, "inner");
    tk_.eval({"ttk::frame", inner});
    tk_.eval({"pack", inner, "-fill", "both", "-expand", "1"});
    return inner;
  }
  // Builds a page on the first visit to its key and on later visits shows the same widgets again,
  // so build may be null once the page exists. The on_show hook fires on every visit, the first
  // included if build has set one; that is how a hidden page learns that the settings changed
  // meanwhile.
  void navigate(const std::string& key, const std::string&,
                std::function<void(const std::string&)> build) override {
    if (!pages.count(key)) {
      const std::string content = tk_.path(".", "page");
      tk_.eval({"ttk::frame", content, "-padding", "20"});
      pages[key] = content;
      build(content);
    }
    tk_.eval({"pack", pages[key], "-fill", "both", "-expand", "1"});
    if (auto hook = hooks.find(pages[key]); hook != hooks.end() && hook->second.on_show)
      hook->second.on_show();
  }
  // Takes the page off the screen without destroying it: the widgets, the typed text and the entry
  // in pages stay for the next navigate().
  void go_back(const std::string& key) { tk_.eval({"pack", "forget", pages.at(key)}); }
  // Ends a page for good, so the next navigate() to the key builds a new one. The count rises even
  // when the key has no page.
  void finish_page(const std::string& key) override {
    ++finished;
    auto page = pages.find(key);
    if (page == pages.end()) return;
    const std::string content = page->second;
    pages.erase(page);
    tk_.eval({"destroy", content});
  }
  void ensure_settings_writable() override {
    if (refuse_writes) throw ValueError("설정 파일을 먼저 복구하세요.");
  }
  // Replaces both hooks at once; passing empty ones is how a page withdraws them, and the map
  // entry itself remains.
  void set_page_hooks(const std::string& container, PageHooks page_hooks) override {
    hooks[container] = std::move(page_hooks);
  }
  void set_inline_enabled(bool enabled) override { inline_enabled = enabled; }
  void set_switch_text(const std::string& text) override { switch_text = text; }
  void tooltip(const std::string& text) override { tray_tooltip = text; }
  void set_status(const std::string& text) override { status = text; }

  // Another screen of the same window saving phrases.
  void save_elsewhere(Json phrases) { settings_["phrases"] = std::move(phrases); }
  std::string content() const { return pages.at("phrases"); }

  // pages maps a key to its frame's path, hooks maps a container's path to its hooks, so an
  // embedded page has hooks without being in pages.
  std::map<std::string, std::string> pages;
  std::map<std::string, PageHooks> hooks;
  bool refuse_writes = false;
  bool inline_enabled = false;
  std::string switch_text, tray_tooltip, status;
  int finished = 0;

 private:
  classic_tk::Interp tk_;
  Json settings_;
};

// Gives each test a window with its own phrases and helpers that drive the page's widgets by path.
// make() must come before open(), because open() builds the page on the host that make() lends
// out.
class PhraseEditorTest : public ::testing::Test {
 protected:
  StandInWindow& make(Json phrases) {
    owned = std::make_unique<StandInWindow>(std::move(phrases));
    // Lent, not shared: a page holds its host and the host's interpreter
    // holds the page, so a shared host would outlive the test, its window
    // still on the screen over the next test's pictures.
    host = std::shared_ptr<StandInWindow>(std::shared_ptr<void>(), owned.get());
    return *owned;
  }
  // The page as the window's personal card opens it, and its handle.
  std::shared_ptr<PhraseEditorHandle> open(StandInWindow& window) {
    // Filled inside navigate(), which runs the builder before it returns; it stays null if the
    // page already exists, as no builder runs then.
    std::shared_ptr<PhraseEditorHandle> handle;
    window.navigate("phrases", "내 단축어 · 문장",
                    [&](const std::string& content) { handle = build_editor(host, content); });
    return handle;
  }
  std::vector<std::string> lines(StandInWindow& window, const PhraseEditorHandle& page) {
    return window.interp().split(window.interp().eval({page.listing, "get", "0", "end"}));
  }
  void type(StandInWindow& window, const std::string& entry, const std::string& text) {
    window.interp().eval({entry, "delete", "0", "end"});
    window.interp().eval({entry, "insert", "0", text});
  }
  // Setting a listbox selection from a script does not raise the select event that a click does,
  // so the event is generated by hand; without it the page would not load the row. The clear comes
  // first because selection set adds to what is already selected.
  void pick(StandInWindow& window, const PhraseEditorHandle& page, int index) {
    window.interp().eval({page.listing, "selection", "clear", "0", "end"});
    window.interp().eval({page.listing, "selection", "set", std::to_string(index)});
    window.interp().update();
    window.interp().eval({"event", "generate", page.listing, "<<ListboxSelect>>"});
  }
  std::string entry(StandInWindow& window, const std::string& path) {
    return window.interp().eval({path, "get"});
  }

  // Declared first and so destroyed last: the window and its page go while the sandbox still
  // stands.
  testing::Sandbox sandbox;
  std::unique_ptr<StandInWindow> owned;
  std::shared_ptr<StandInWindow> host;
};

TEST_F(PhraseEditorTest, TheWindowsCardOpensThePageAndSaveWritesAndSwitchesOn) {
  StandInWindow& window = make(Json::array({phrase("입고", "제품 입고를 문의드립니다."),
                                            phrase("반품", "[제품명] 반품 요청드립니다.")}));
  // Opens the page through the window's navigate(). The test keeps no handle from this call, so
  // the listbox has to be found by walking the widgets.
  editor(host);
  ASSERT_TRUE(window.pages.count("phrases"));
  classic_tk::Interp& tk = window.interp();
  auto hooks = window.hooks.at(window.content());
  ASSERT_TRUE(hooks.has_unsaved_work);
  EXPECT_FALSE(hooks.has_unsaved_work());
  // Find the page's widgets by what they show.
  std::string listing;
  std::function<void(const std::string&)> walk = [&](const std::string& widget) {
    if (tk.eval({"winfo", "class", widget}) == "Listbox") listing = widget;
    for (const std::string& child : tk.split(tk.eval({"winfo", "children", widget})))
      walk(child);
  };
  walk(window.content());
  ASSERT_FALSE(listing.empty());
  EXPECT_EQ(tk.split(tk.eval({listing, "get", "0", "end"})),
            (std::vector<std::string>{"입고 → 제품 입고를 문의드립니다.",
                                      "반품 → [제품명] 반품 요청드립니다."}));
  tk.eval({"wm", "geometry", ".", "900x620"});
  classic_test::save_picture(tk, ".", pictures() / "phrase-editor.png");
  EXPECT_EQ(classic_test::fit_findings(tk, "."), std::vector<std::string>{});
}

TEST_F(PhraseEditorTest, EditingTheWorkingListAndSaving) {
  StandInWindow& window = make(Json::array({phrase("입고", "제품 입고를 문의드립니다.")}));
  auto page = open(window);
  EXPECT_EQ(page->buttons.size(), 5u);
  EXPECT_EQ(window.interp().eval({page->buttons.at("저장"), "cget", "-style"}), "Primary.TButton");
  // Nothing selected: delete does nothing and says nothing.
  page->delete_selected();
  EXPECT_EQ(page->rows().size(), 1u);
  EXPECT_EQ(page->status(), "");
  // A shortcut another row has (after normalisation) is refused.
  type(window, page->shortcut, "입고 ");
  type(window, page->body, "다른 문장");
  EXPECT_FALSE(page->update());
  EXPECT_EQ(page->status(), "단축어는 공백 없이 1~40자로, 중복되지 않게 입력하세요.");
  EXPECT_EQ(lines(window, *page).size(), 1u);
  // A new phrase, then selecting the first replaces the typed text.
  type(window, page->shortcut, "반품");
  type(window, page->body, "[제품명] 반품 요청드립니다.");
  // With no row selected, update() appends the typed phrase to the working list; nothing reaches
  // the settings until save().
  EXPECT_TRUE(page->update());
  EXPECT_EQ(page->status(), "아래 저장을 누르면 적용됩니다.");
  EXPECT_EQ(lines(window, *page).at(1), "반품 → [제품명] 반품 요청드립니다.");
  EXPECT_TRUE(page->has_unsaved_work());
  pick(window, *page, 0);
  EXPECT_EQ(entry(window, page->shortcut), "입고");
  EXPECT_EQ(entry(window, page->body), "제품 입고를 문의드립니다.");

  // Save with typed changes: update first, then write, switch on, close.
  type(window, page->body, "입고 일정을 문의드립니다.");
  // The row picked above is still selected and its new body has not been passed to update(), so
  // this covers save() doing that step itself.
  page->save();
  const Json saved = desktop_app::read_settings();
  EXPECT_EQ(saved["phrases"], Json::array({phrase("입고", "입고 일정을 문의드립니다."),
                                           phrase("반품", "[제품명] 반품 요청드립니다.")}));
  EXPECT_EQ(saved["enabled"], true);
  EXPECT_EQ(window.settings()["phrases"], saved["phrases"]);
  EXPECT_TRUE(window.inline_enabled);
  EXPECT_EQ(window.switch_text, "자동완성 끄기");
  EXPECT_EQ(window.tray_tooltip, "벨모라 · 켜짐 · 클릭하여 설정");
  EXPECT_EQ(window.status,
            "문구 저장 완료 · 자동완성 켜짐. 다른 설정도 바꿨다면 저장하고 상주를 누르세요.");
  EXPECT_EQ(window.finished, 1);
  EXPECT_FALSE(window.pages.count("phrases"));
}

TEST_F(PhraseEditorTest, SaveMergesWithPhrasesSavedElsewhere) {
  StandInWindow& window = make(Json::array({phrase("입고", "a"), phrase("반품", "b")}));
  auto page = open(window);
  type(window, page->shortcut, "재고");
  type(window, page->body, "재고 확인 부탁드립니다.");
  ASSERT_TRUE(page->update());
  window.go_back("phrases");
  // Another screen changes one phrase and adds one while this page holds work.
  window.save_elsewhere(
      Json::array({phrase("입고", "a2"), phrase("반품", "b"), phrase("새", "c")}));
  // Shows the hidden page again, which fires on_show. A null builder is enough because the page is
  // still in pages.
  window.navigate("phrases", "내 단축어 · 문장", nullptr);
  EXPECT_EQ(page->status(),
            "다른 화면에서 저장한 문구가 있습니다. 작성 중인 내용은 유지하며, 저장할 때 "
            "변경사항을 함께 확인합니다.");
  EXPECT_EQ(page->rows().size(), 3u);  // the working list stays
  // Three-way merge against the list the page started from. Here it started from a and b, the
  // window now holds a2, b and c, and the page adds one row. Rows the page left alone take the
  // window's version, so a2 wins, and the page's new row goes last.
  page->save();
  const Json saved = desktop_app::read_settings()["phrases"];
  EXPECT_EQ(saved, Json::array({phrase("입고", "a2"), phrase("반품", "b"), phrase("새", "c"),
                                phrase("재고", "재고 확인 부탁드립니다.")}));
}

TEST_F(PhraseEditorTest, AConflictingEditIsRefusedAndNothingIsWritten) {
  StandInWindow& window = make(Json::array({phrase("입고", "a")}));
  auto page = open(window);
  pick(window, *page, 0);
  type(window, page->body, "mine");
  ASSERT_TRUE(page->update());
  // The page began with a, holds mine and now finds theirs: both sides changed the same phrase, so
  // neither may win silently.
  window.save_elsewhere(Json::array({phrase("입고", "theirs")}));
  page->save();
  EXPECT_EQ(page->status(),
            "다른 화면에서 같은 문구가 변경되었습니다. 작성 내용은 유지했습니다. 최신 문구를 "
            "다시 선택해 확인하세요.");
  EXPECT_FALSE(std::filesystem::exists(desktop_app::SETTINGS()));
  EXPECT_EQ(window.finished, 0);
  EXPECT_EQ(page->rows()[0]["body"], "mine");
  // A refused write before the merge: the window's own refusal sentence.
  window.refuse_writes = true;
  // The conflict still stands, yet the refusal is reported instead, which shows that the page asks
  // whether it may write before it merges.
  page->save();
  EXPECT_EQ(page->status(), "설정 파일을 먼저 복구하세요.");
  // A failing write: the file error's sentence, the window's record unchanged.
  window.refuse_writes = false;
  // Puts the starting text back, so the merge succeeds and the save gets as far as writing.
  window.save_elsewhere(Json::array({phrase("입고", "a")}));
  // A directory where the settings file belongs makes the write fail.
  std::filesystem::create_directories(desktop_app::SETTINGS());
  page->save();
  EXPECT_FALSE(page->status().empty());
  // The window's record may change only after the file is written; otherwise the two would
  // disagree after a failed save.
  EXPECT_EQ(window.settings()["phrases"], Json::array({phrase("입고", "a")}));
  EXPECT_EQ(window.finished, 0);
}

TEST_F(PhraseEditorTest, ACleanHiddenPageAdoptsTheNewListAndKeepsTheSelection) {
  StandInWindow& window = make(Json::array({phrase("입고", "a"), phrase("반품", "b")}));
  auto page = open(window);
  // Row 1 is 반품, which is still at index 1 in the new list; its body goes from b to b2, so the
  // entry has to be loaded again and not just kept.
  pick(window, *page, 1);
  window.go_back("phrases");
  window.save_elsewhere(Json::array({phrase("새", "c"), phrase("반품", "b2")}));
  window.navigate("phrases", "내 단축어 · 문장", nullptr);
  EXPECT_EQ(lines(window, *page), (std::vector<std::string>{"새 → c", "반품 → b2"}));
  EXPECT_EQ(window.interp().eval({page->listing, "curselection"}), "1");
  EXPECT_EQ(entry(window, page->body), "b2");
  EXPECT_FALSE(page->has_unsaved_work());
}

TEST_F(PhraseEditorTest, DraftsTakeAFreeShortcutAndNeverOverwriteTypedText) {
  StandInWindow& window = make(Json::array({phrase("입고문의", "a"), phrase("입고문의2", "b")}));
  auto page = open(window);
  // The draft asks for 입고문의; that name and the one ending in 2 are taken, so the number 3 is the
  // first free one.
  EXPECT_TRUE(page->load_draft(phrase("입고문의", "타이레놀 입고 문의드립니다.")));
  EXPECT_EQ(entry(window, page->shortcut), "입고문의3");
  EXPECT_EQ(page->status(),
            "문의 문장을 불러왔습니다. 내용을 확인하고 저장하세요. 아직 저장되지 않았습니다.");
  EXPECT_TRUE(page->has_unsaved_work());
  EXPECT_FALSE(page->load_draft(phrase("다른", "x")));
  EXPECT_EQ(page->status(),
            "작성 중인 문장이 있습니다. 저장 또는 취소한 뒤 문의 문장을 다시 불러오세요.");
  EXPECT_EQ(entry(window, page->shortcut), "입고문의3");
}

TEST_F(PhraseEditorTest, EmbeddedPagesStayOpenAfterSaveAndCancel) {
  StandInWindow& window = make(Json::array({phrase("입고", "a")}));
  const std::string content = window.interp().path(".", "embedded");
  window.interp().eval({"ttk::frame", content});
  int finished = 0;
  // Embedded, the page sits in a container the window does not list in pages, and the callback
  // runs where finish_page() would otherwise close it. That is why window.finished stays 0 while
  // the local count goes to 1 after the save and 2 after the cancel.
  auto page = build_editor(host, content, [&] { ++finished; });
  type(window, page->shortcut, "반품");
  type(window, page->body, "b");
  page->save();
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(page->status(), "저장했습니다. 의사용·약사용에 같은 문장이 적용됩니다.");
  EXPECT_FALSE(page->has_unsaved_work());
  EXPECT_EQ(entry(window, page->shortcut), "");
  EXPECT_EQ(window.finished, 0);
  type(window, page->shortcut, "버릴것");
  page->cancel();
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(page->status(), "작성을 취소했습니다. 저장된 문장은 유지됩니다.");
  // 입고 and the saved 반품; the text typed before the cancel added no row.
  EXPECT_EQ(page->rows().size(), 2u);
  // Destroying a widget inside the container leaves the hooks; the container's own end clears them.
  window.interp().eval({"destroy", page->buttons.at("취소")});
  EXPECT_TRUE(window.hooks.at(content).on_show);
  window.interp().eval({"destroy", content});
  // at() also proves that the entry is still there: the hooks were emptied, not erased.
  EXPECT_FALSE(window.hooks.at(content).on_show);
  EXPECT_FALSE(window.hooks.at(content).has_unsaved_work);
}

TEST_F(PhraseEditorTest, ClassicCancelClosesAtOnce) {
  StandInWindow& window = make(Json::array({phrase("입고", "a")}));
  auto page = open(window);
  type(window, page->shortcut, "작성중");
  // The entry holds unsaved text, yet the page is closed within this call, with no question in
  // between.
  page->cancel();
  EXPECT_EQ(window.finished, 1);
  EXPECT_FALSE(std::filesystem::exists(desktop_app::SETTINGS()));
  // finish_page() dropped the key, so this builds a fresh page from the settings, without the
  // discarded text.
  auto again = open(window);
  EXPECT_EQ(lines(window, *again), (std::vector<std::string>{"입고 → a"}));
}

// Text that Tcl would run or break if it were pasted into a command, through
// both entries, the list and the status line.
TEST_F(PhraseEditorTest, TclSyntaxInEntriesAndListStaysText) {
  StandInWindow& window = make(Json::array());
  auto page = open(window);
  int n = 0;
  for (const std::string text : {"[exit]", "{", "\"", "$x"}) {
    // As a shortcut it is refused by the shortcut rule, as text.
    type(window, page->shortcut, text);
    type(window, page->body, "본문");
    EXPECT_FALSE(page->update());
    EXPECT_EQ(page->status(), "단축어는 공백 없이 1~40자로, 중복되지 않게 입력하세요.");
    type(window, page->shortcut, "s" + std::to_string(++n));
    type(window, page->body, text + " 본문 [exit] {");
    ASSERT_TRUE(page->update()) << page->status();
    // Leaves the stored row, so the next pass adds one more instead of changing this one.
    page->new_phrase();
  }
  EXPECT_EQ(lines(window, *page),
            (std::vector<std::string>{"s1 → [exit] 본문 [exit] {", "s2 → { 본문 [exit] {",
                                      "s3 → \" 본문 [exit] {", "s4 → $x 본문 [exit] {"}));
  pick(window, *page, 3);
  EXPECT_EQ(entry(window, page->body), "$x 본문 [exit] {");
  page->save();
  EXPECT_EQ(desktop_app::read_settings()["phrases"].size(), 4u);
}

}  // namespace
}  // namespace velmora::phrase_editor
