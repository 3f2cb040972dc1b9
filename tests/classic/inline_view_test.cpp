// The engine's classic view end to end: another program's field on the
// simulated desktop, the real text target, the starting dictionary data set,
// the engine on Tk's timers, the Tk candidate overlay and the Tk
// blank-filling dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "classic/fill_dialog.h"
#include "classic/overlay.h"
#include "classic/overlay_label.h"
#include "classic/tk/tk_timer_host.h"
#include "classic/tk_look.h"
#include "dictionary/autocomplete_store.h"
#include "engine/clock.h"
#include "engine/inline_assist.h"
#include "foundation/errors.h"
#include "phrases/personal_phrases.h"
#include "settings/desktop_settings.h"
#include "tests/classic/support/tk_fit.h"
#include "tests/classic/support/tk_picture.h"
#include "tests/support/sandbox.h"
#include "windows/desktop/engine_text_access.h"
#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/wide.h"

namespace velmora::classic {
namespace {

using namespace std::chrono_literals;
namespace store = autocomplete_store;

std::filesystem::path pictures() {
  const char* folder = std::getenv("VELMORA_PICTURES");
  return folder != nullptr ? folder : "pictures/classic";
}

class ClassicViewTest : public ::testing::Test {
 protected:
  using Inline_lookup = inline_assist::Inline::LookupFunction;

  void SetUp() override {
    inline_assist::use_system_clock();
    sim = std::make_shared<win32::SimDesktop>();
    win32::set_api(sim);
    // One monitor the size of the virtual display, so the overlay lands on it.
    sim->clear_monitors();
    sim->add_monitor({0, 0, 1366, 768}, {0, 0, 1366, 728}, 96, u"\\\\.\\DISPLAY1", true);
    store::reset_for_testing();
    store::initialize(VELMORA_PROGRAM_DATA, sandbox.config() / "autocomplete");
    pid = sim->add_program(u"C:\\Program Files\\PharmIT\\pharmit.exe");
    window = sim->add_window(pid, u"PharmITMain", {100, 100, 900, 700});
    field = sim->add_text_field(window, u"");
    sim->set_text_layout(field, 20, 40, 14, 18);
    sim->focus(field);
    Json record = desktop_app::DEFAULTS();
    record["enabled"] = true;
    record["phrases"] = Json::array(
        {{{"shortcut", "타이머"}, {"body", "타이머를 맞춰 복용하세요."}},
         {{"shortcut", "복용안내"}, {"body", "[약품명]은 하루 [횟수] 드세요. [약품명] 보관 주의."}},
         {{"shortcut", "특수"}, {"body", "[exit] { \" $x [이름]"}}});
    settings = desktop_app::validate_settings(record);
  }

  void start(Inline_lookup lookup = nullptr) {
    overlay = std::make_shared<Overlay>(interp);
    inline_assist::Inline::Neighbours neighbours;
    neighbours.uia = std::make_shared<desktop_win32::EngineTextAccess>();
    if (lookup) neighbours.lookup = lookup;
    engine = std::make_unique<inline_assist::Inline>(
        host, [this] { return settings; }, status, std::move(neighbours));
    engine->set_modern_view(overlay);
    engine->set_enabled(true);
  }

  void TearDown() override {
    engine.reset();
    overlay.reset();
    store::close_thread();
    store::reset_for_testing();
  }

  bool shown() { return sim->window_state(overlay->hwnd()).visible; }
  bool wait(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    return interp.run_until(done, timeout);
  }
  void press(int vk) {
    EXPECT_FALSE(sim->key_down(vk));  // the armed hook takes the key
    sim->key_up(vk);
  }
  // Down until the row is chosen, waiting for the engine to re-arm between keys.
  void choose(int index) {
    for (int i = 0; i <= index; ++i) {
      ASSERT_TRUE(wait([&] { return engine->keys().armed().has_value(); }));
      press(win32::VK_DOWN);
      ASSERT_TRUE(wait([&] { return engine->keys().choice_made() && engine->selected() == i; }));
    }
    ASSERT_TRUE(wait([&] { return engine->keys().armed().has_value(); }));
  }
  std::string field_text() { return win32::narrow(sim->text(field)); }

  testing::Sandbox sandbox;
  std::shared_ptr<win32::SimDesktop> sim;
  win32::DWORD pid = 0;
  win32::HWND window = nullptr;
  win32::HWND field = nullptr;
  Json settings;
  classic_tk::Interp interp;
  classic_tk::TkTimerHost host{interp};
  std::shared_ptr<inline_assist::StatusValue> status =
      std::make_shared<inline_assist::StatusValue>();
  std::shared_ptr<Overlay> overlay;
  std::unique_ptr<inline_assist::Inline> engine;
};

TEST_F(ClassicViewTest, OverlayListsCandidatesAtTheCaretAndDownEnterInserts) {
  start();
  const auto style = sim->window_state(overlay->hwnd()).ex_style;
  EXPECT_EQ(style & (win32::WS_EX_NOACTIVATE | win32::WS_EX_TOOLWINDOW),
            static_cast<win32::LONG_PTR>(win32::WS_EX_NOACTIVATE | win32::WS_EX_TOOLWINDOW));
  EXPECT_FALSE(shown());
  sim->type(u"타이");
  ASSERT_TRUE(wait([&] { return shown(); }));
  std::vector<std::string> expected;
  for (const Json& row : engine->rows())
    expected.push_back(inline_assist::candidate_label(row));
  ASSERT_GE(expected.size(), 3u);
  EXPECT_EQ(expected[0], "타이머 → 타이머를 맞춰 복용하세요.");
  EXPECT_EQ(overlay->row_labels(), expected);
  EXPECT_EQ(overlay->rendered(), expected);

  // Beside the caret (x 20 + 2 characters, below the line), topmost, withdrawn in Tk's eyes
  // only until the seam showed it; the other program keeps the foreground.
  interp.update();
  const auto placed = sim->window_state(overlay->hwnd());
  EXPECT_TRUE(placed.topmost);
  const win32::RECT caret = *engine->target()->caret_rect;
  EXPECT_EQ(placed.rect.left, caret.left);
  EXPECT_EQ(placed.rect.top, caret.bottom + 10);
  EXPECT_EQ(interp.eval({"winfo", "rootx", overlay->toplevel()}), std::to_string(placed.rect.left));
  EXPECT_EQ(interp.eval({"winfo", "rooty", overlay->toplevel()}), std::to_string(placed.rect.top));
  EXPECT_EQ(sim->GetForegroundWindow(), window);
  classic_test::save_picture(interp, overlay->toplevel(), pictures() / "overlay.png");
  EXPECT_EQ(classic_test::fit_findings(interp, overlay->toplevel()), std::vector<std::string>{});

  // Down, Down: the selection recolours the same labels; Enter inserts the second row.
  const auto labels_before = children(interp, overlay->list_panel());
  choose(1);
  interp.update();
  const auto labels_after = children(interp, overlay->list_panel());
  EXPECT_EQ(labels_after, labels_before);
  EXPECT_EQ(interp.eval({labels_after[1], "cget", "-background"}), "#e3f0e7");
  EXPECT_EQ(interp.eval({labels_after[0], "cget", "-background"}), "#ffffff");
  press(win32::VK_RETURN);
  ASSERT_TRUE(wait([&] { return field_text() == "타이레놀"; }));
  EXPECT_FALSE(engine->shown());
  EXPECT_TRUE(wait([&] { return !shown(); }));
}

TEST_F(ClassicViewTest, AClickOnARowInsertsIt) {
  start();
  sim->type(u"타이");
  ASSERT_TRUE(wait([&] { return shown(); }));
  const auto labels = children(interp, overlay->list_panel());
  ASSERT_GE(labels.size(), 2u);
  const std::string wanted = inline_assist::display_of(engine->rows()[1]);
  interp.update();  // mapped: only then can a row be pressed
  interp.eval({"event", "generate", labels[1], "<ButtonPress-1>"});
  ASSERT_TRUE(wait([&] { return field_text() == wanted; })) << engine->last_error();
}

TEST_F(ClassicViewTest, TallRowsOnASmallScreenAreCutToTheRowsShown) {
  // Ten pharmacy rows of 300 characters each wrap over several lines: the
  // list stops before the row that would pass the screen's height less 160.
  // The field sits at the top of the screen, so the whole list fits below it.
  sim->set_text_layout(field, 20, 4, 14, 18);
  start([](const std::string&, const std::string&, const Json&) {
    inline_assist::LookupResult result;
    for (int i = 0; i < 10; ++i) {
      std::string display = "타이" + std::to_string(i);
      for (int k = 0; k < 297; ++k)
        display += "가";  // 300 in all
      result.rows.push_back({{"display", display}, {"pharmacy", true}, {"category", "약"}});
    }
    return result;
  });
  sim->type(u"타이");
  ASSERT_TRUE(wait([&] { return shown(); }))
      << engine->last_error() << " " << engine->rows().size();
  const std::size_t kept = engine->rows().size();
  EXPECT_GE(kept, 1u);
  EXPECT_LT(kept, 10u);
  EXPECT_EQ(children(interp, overlay->list_panel()).size(), kept);
  const int height = std::stoi(interp.eval({"winfo", "reqheight", overlay->list_panel()}));
  EXPECT_LE(height, 768 - 160);
  // Up from the first row reaches the last row on screen.
  ASSERT_TRUE(wait([&] { return engine->keys().armed().has_value(); }));
  press(win32::VK_UP);
  ASSERT_TRUE(wait([&] { return engine->keys().choice_made(); }));
  EXPECT_EQ(engine->selected(), static_cast<int>(kept) - 1);
}

TEST_F(ClassicViewTest, APhraseWithBlanksIsFilledInTheDialogAndInsertedAfterTheDelay) {
  start();
  sim->type(u"복용");
  ASSERT_TRUE(wait([&] { return shown(); }));
  choose(0);
  press(win32::VK_RETURN);
  ASSERT_TRUE(wait([&] { return engine->phrase_window() != nullptr; }));
  auto dialog = std::dynamic_pointer_cast<FillDialog>(engine->phrase_window());
  ASSERT_TRUE(dialog);
  EXPECT_FALSE(shown());
  EXPECT_EQ(interp.eval({"wm", "title", dialog->toplevel()}), "문장 빈칸 채우기");
  // One field per distinct blank, the first one focused; Tab moves to the next.
  ASSERT_EQ(dialog->fields().size(), 2u);
  EXPECT_EQ(dialog->fields()[0].first, "약품명");
  EXPECT_EQ(dialog->fields()[1].first, "횟수");
  interp.update();
  EXPECT_EQ(interp.eval({"focus"}), dialog->fields()[0].second);
  interp.eval({"event", "generate", dialog->fields()[0].second, "<Tab>"});
  interp.update();
  EXPECT_EQ(interp.eval({"focus"}), dialog->fields()[1].second);
  interp.eval({"event", "generate", dialog->fields()[1].second, "<Shift-Tab>"});
  interp.update();
  EXPECT_EQ(interp.eval({"focus"}), dialog->fields()[0].second);

  // The preview follows every keystroke; an empty blank shows as written.
  interp.eval({dialog->fields()[0].second, "insert", "end", "타이레놀"});
  EXPECT_EQ(dialog->preview(), "타이레놀은 하루 [횟수] 드세요. 타이레놀 보관 주의.");
  classic_test::save_picture(interp, dialog->toplevel(), pictures() / "fill-dialog.png");
  EXPECT_EQ(classic_test::fit_findings(interp, dialog->toplevel()), std::vector<std::string>{});

  // Confirm with a blank left empty: the sentence of the blank rules, nothing inserted.
  dialog->confirm();
  EXPECT_FALSE(dialog->error().empty());
  EXPECT_EQ(interp.eval({"wm", "state", dialog->toplevel()}), "normal");
  EXPECT_EQ(dialog->entry_text(0), "타이레놀");

  interp.eval({dialog->fields()[1].second, "insert", "end", "세 번"});
  const double confirmed = inline_assist::monotonic();
  interp.eval({dialog->confirm_button(), "invoke"});
  EXPECT_EQ(interp.eval({"wm", "state", dialog->toplevel()}), "withdrawn");
  EXPECT_EQ(field_text(), "복용");  // not yet: the insertion waits 150 ms
  ASSERT_TRUE(wait([&] { return field_text() != "복용"; }));
  EXPECT_GE(inline_assist::monotonic() - confirmed, 0.14);
  EXPECT_EQ(field_text(), "타이레놀은 하루 세 번 드세요. 타이레놀 보관 주의.");
  EXPECT_EQ(engine->phrase_window(), nullptr);
  EXPECT_FALSE(interp.exists(dialog->toplevel()));
}

TEST_F(ClassicViewTest, AChangedFieldRefusesTheInsertAndShowsTheDialogAgain) {
  start();
  sim->type(u"복용");
  ASSERT_TRUE(wait([&] { return shown(); }));
  choose(0);
  press(win32::VK_RETURN);
  ASSERT_TRUE(wait([&] { return engine->phrase_window() != nullptr; }));
  auto dialog = std::dynamic_pointer_cast<FillDialog>(engine->phrase_window());
  interp.eval({dialog->fields()[0].second, "insert", "end", "약"});
  interp.eval({dialog->fields()[1].second, "insert", "end", "두 번"});
  sim->set_text(field, u"다른 내용");
  dialog->confirm();
  ASSERT_TRUE(wait([&] { return interp.eval({"wm", "state", dialog->toplevel()}) == "normal"; }));
  EXPECT_EQ(dialog->error(),
            "삽입하지 못했습니다. 원래 입력 칸을 확인하세요. 내용·커서가 바뀌었다면 취소 후 "
            "다시 시작하세요.");
  EXPECT_EQ(engine->last_error().rfind("ValueError: ", 0), 0u) << engine->last_error();
  EXPECT_EQ(dialog->entry_text(1), "두 번");
  EXPECT_EQ(field_text(), "다른 내용");
  // Escape closes without inserting and lets the engine start afresh.
  interp.update();
  interp.eval({"focus", "-force", dialog->fields()[0].second});
  interp.eval({"event", "generate", dialog->fields()[0].second, "<Escape>"});
  EXPECT_EQ(engine->phrase_window(), nullptr);
  EXPECT_FALSE(engine->fingerprint());
}

// The overlay, except that hiding it fails once asked to (a Win32 call
// refused, say).
class HideFails final : public inline_assist::InlineViewPort {
 public:
  explicit HideFails(std::shared_ptr<Overlay> overlay) : overlay_(std::move(overlay)) {}
  bool present(inline_assist::Inline& engine, const inline_assist::CaptureTarget& target,
               win32::POINT caret) override {
    return overlay_->present(engine, target, caret);
  }
  void hide() override {
    if (failing) throw RuntimeError("the popup could not be hidden");
    overlay_->hide();
  }
  void open_phrase(inline_assist::Inline& engine,
                   std::shared_ptr<inline_assist::CaptureTarget> target,
                   const std::string& body) override {
    overlay_->open_phrase(engine, std::move(target), body);
  }
  void deleteLater() override { overlay_->deleteLater(); }
  bool failing = false;

 private:
  std::shared_ptr<Overlay> overlay_;
};

TEST_F(ClassicViewTest, AFailureAfterTheInsertIsNoFailedInsert) {
  start();
  auto view = std::make_shared<HideFails>(overlay);
  engine->set_modern_view(view);
  sim->type(u"복용");
  ASSERT_TRUE(wait([&] { return shown(); }));
  choose(0);
  press(win32::VK_RETURN);
  ASSERT_TRUE(wait([&] { return engine->phrase_window() != nullptr; }));
  auto dialog = std::dynamic_pointer_cast<FillDialog>(engine->phrase_window());
  interp.eval({dialog->fields()[0].second, "insert", "end", "약"});
  interp.eval({dialog->fields()[1].second, "insert", "end", "두 번"});
  view->failing = true;  // closing the dialog, after the insert, fails
  dialog->confirm();
  ASSERT_TRUE(wait([&] { return !engine->last_error().empty(); }));
  EXPECT_EQ(field_text(), "약은 하루 두 번 드세요. 약 보관 주의.");
  EXPECT_EQ(engine->last_error(), "RuntimeError: the popup could not be hidden");
  // Not offered again as if nothing had been written: no message, no dialog.
  EXPECT_EQ(dialog->error(), "");
  EXPECT_FALSE(dialog->winfo_exists());
  EXPECT_EQ(engine->phrase_window(), nullptr);
  view->failing = false;
}

TEST_F(ClassicViewTest, SwitchingOffDestroysTheDialogAndAPendingInsertDoesNothing) {
  start();
  sim->type(u"복용");
  ASSERT_TRUE(wait([&] { return shown(); }));
  choose(0);
  press(win32::VK_RETURN);
  ASSERT_TRUE(wait([&] { return engine->phrase_window() != nullptr; }));
  auto dialog = std::dynamic_pointer_cast<FillDialog>(engine->phrase_window());
  interp.eval({dialog->fields()[0].second, "insert", "end", "약"});
  interp.eval({dialog->fields()[1].second, "insert", "end", "두 번"});
  dialog->confirm();
  engine->set_enabled(false);
  EXPECT_FALSE(dialog->winfo_exists());
  interp.run_for(300ms);
  EXPECT_EQ(field_text(), "복용");
}

TEST_F(ClassicViewTest, NoPlaceForTheOverlayHidesItAndDisarms) {
  start();
  sim->type(u"타이");
  ASSERT_TRUE(wait([&] { return shown(); }));
  // Without monitor information there is no placement beside the caret.
  sim->clear_monitors();
  sim->type(u"레");
  ASSERT_TRUE(wait([&] { return !shown(); }));
  interp.run_for(200ms);
  EXPECT_FALSE(shown());
  EXPECT_FALSE(engine->shown());
  EXPECT_FALSE(engine->keys().armed().has_value());
}

TEST_F(ClassicViewTest, ManyBlanksScrollInsideTheListAndTabBringsTheFieldToTheTop) {
  start();
  std::string body;
  for (int i = 1; i <= 9; ++i)
    body += "[칸" + std::to_string(i) + "] ";
  auto dialog =
      FillDialog::open(interp, *engine, std::make_shared<inline_assist::CaptureTarget>(), body);
  interp.update();
  ASSERT_EQ(dialog->fields().size(), 9u);
  auto top = [&] { return std::stod(interp.split(interp.eval({dialog->canvas(), "yview"}))[0]); };
  // The list is taller than its area: it scrolls.
  EXPECT_LT(std::stod(interp.split(interp.eval({dialog->canvas(), "yview"}))[1]), 1.0);
  const double first = top();
  interp.eval({"focus", "-force", dialog->fields()[0].second});
  for (int i = 0; i < 6; ++i) {
    interp.eval({"event", "generate", interp.eval({"focus"}), "<Tab>"});
    interp.update();
  }
  EXPECT_EQ(interp.eval({"focus"}), dialog->fields()[6].second);
  // The focused field's top is the top of the view, as far as the list can scroll.
  const auto view = interp.split(interp.eval({dialog->canvas(), "yview"}));
  const double shown_part = std::stod(view[1]) - std::stod(view[0]);
  const double y = std::stod(interp.eval({"winfo", "y", dialog->fields()[6].second}));
  const double height = std::stod(interp.eval(
      {"winfo", "height", interp.eval({"winfo", "parent", dialog->fields()[6].second})}));
  EXPECT_GT(top(), first);
  EXPECT_NEAR(top(), std::min(y / height, 1.0 - shown_part), 0.02);
  dialog->close();
  EXPECT_EQ(engine->phrase_window(), nullptr);
}

TEST_F(ClassicViewTest, APhraseOfSeveralLinesWithoutBlanksFocusesTheConfirmButton) {
  start();
  auto dialog = FillDialog::open(interp, *engine, std::make_shared<inline_assist::CaptureTarget>(),
                                 "첫 줄입니다.\n둘째 줄입니다.");
  interp.update();
  EXPECT_TRUE(dialog->fields().empty());
  EXPECT_EQ(interp.eval({"focus"}), dialog->confirm_button());
  EXPECT_EQ(dialog->preview(), "첫 줄입니다.\n둘째 줄입니다.");
  // The close button of the window closes without inserting.
  interp.eval({interp.eval({"wm", "protocol", dialog->toplevel(), "WM_DELETE_WINDOW"})});
  EXPECT_FALSE(dialog->winfo_exists());
  EXPECT_EQ(engine->phrase_window(), nullptr);
}

// Text that Tcl would run or break if it were ever pasted into a command:
// through the overlay's rows, the dialog's blank names, fields and preview.
TEST_F(ClassicViewTest, TclSyntaxInRowsAndFieldsStaysText) {
  start();
  sim->type(u"특수");
  ASSERT_TRUE(wait([&] { return shown(); }));
  EXPECT_EQ(overlay->row_labels().at(0), "특수 → [exit] { \" $x [이름]");
  choose(0);
  press(win32::VK_RETURN);
  ASSERT_TRUE(wait([&] { return engine->phrase_window() != nullptr; }));
  auto dialog = std::dynamic_pointer_cast<FillDialog>(engine->phrase_window());
  ASSERT_EQ(dialog->fields().size(), 2u);
  EXPECT_EQ(dialog->fields()[0].first, "exit");
  EXPECT_EQ(interp.eval({"winfo", "exists", dialog->fields()[0].second}), "1");
  interp.eval({dialog->fields()[0].second, "insert", "end", "[exit]"});
  interp.eval({dialog->fields()[1].second, "insert", "end", "{ \" $x"});
  EXPECT_EQ(dialog->preview(), "[exit] { \" $x { \" $x");
  // A value that is itself a blank is refused by the filling rule, as text.
  dialog->confirm();
  EXPECT_FALSE(dialog->error().empty());
  interp.eval({dialog->fields()[0].second, "delete", "0", "end"});
  interp.eval({dialog->fields()[0].second, "insert", "end", "exit $x"});
  dialog->confirm();
  ASSERT_TRUE(wait([&] { return field_text() != "특수"; }));
  EXPECT_EQ(field_text(), "exit $x { \" $x { \" $x");
}

}  // namespace
}  // namespace velmora::classic
