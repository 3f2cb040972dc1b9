#include <gtest/gtest.h>

#include <QSystemTrayIcon>
#include <cstdlib>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/release_info.h"
#include "foundation/workers.h"
#include "knowledge/knowledge_client_settings.h"
#include "settings/desktop_settings.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"
#include "tests/window/fakes.h"
#include "window/desktop_modern_controller.h"

namespace velmora::desktop_modern {
namespace {

const std::string REFUSED_LOAD =
    "이전 설정을 읽지 못해 저장을 중단했습니다. 기존 파일은 보존했습니다. 운영자에게 설정 복구를 "
    "요청하세요.";

// What the Windows layer and the engine were asked, in one log.
struct Log {
  std::vector<std::string> calls;
  std::string taken;  // a pharmacist key another program holds
  bool tray = false;
  bool engine_close_fails = false;
};

class RecordingLayer final : public ModeLayer {
 public:
  explicit RecordingLayer(Log& log) : log_(log) {}
  bool tray_ok() const override { return log_.tray; }
  void bind_modes(const Json& physician, const Json& pharmacist) override {
    // Refuses before logging, so a refused binding leaves no entry. With taken empty, as it is by
    // default, a real key is accepted.
    if (pharmacist == log_.taken)
      throw ValueError("약사용 단축키가 이미 사용 중입니다. 다른 조합을 지정하세요.");
    // dump() writes JSON text: a missing key shows as null and a string keeps its quotes, as in
    // bind null "Alt+Space".
    log_.calls.push_back("bind " + physician.dump() + " " + pharmacist.dump());
  }
  void suspend_shortcuts(bool suspended) override {
    log_.calls.push_back(suspended ? "suspend" : "resume");
  }
  void tooltip(std::string_view text) override { log_.calls.push_back("tip " + std::string(text)); }
  void notify(std::string_view, std::string_view) override {}
  std::size_t registered_modes() const override { return 1; }
  void close() override { log_.calls.push_back("native closed"); }

 private:
  Log& log_;
};

class RecordingEngine final : public Engine {
 public:
  explicit RecordingEngine(Log& log) : log_(log) {}
  bool enabled() const override { return enabled_; }
  void set_enabled(bool enabled) override {
    enabled_ = enabled;
    log_.calls.push_back(enabled ? "engine on" : "engine off");
  }
  bool phrase_window_open() const override { return false; }
  void close() override {
    // Logged before the throw, so a test can see that the close was attempted even when it fails.
    log_.calls.push_back("engine closed");
    if (log_.engine_close_fails) throw RuntimeError("the hook thread did not stop");
  }

 private:
  bool enabled_ = false;
  Log& log_;
};

class ControllerTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return folder / "settings.json"; }
  std::unique_ptr<Controller> testing_controller() {
    return std::make_unique<Controller>(Controller::Options{true, file(), {}, {}});
  }
  std::unique_ptr<Controller> recording_controller() {
    return std::make_unique<Controller>(
        Controller::Options{false,
                            file(),
                            [this](Controller&) {
                              // The recorders keep references to the fixture's log, so a
                              // controller must not outlive the fixture; tests hold theirs as
                              // locals.
                              return Controller::Parts{std::make_unique<RecordingLayer>(log),
                                                       std::make_unique<RecordingEngine>(log)};
                            },
                            {}});
  }
  void write(Json settings) { desktop_app::write_settings(settings, file()); }
  // A controller outside test mode begins the program's quit when it closes;
  // the program's entry ends it after its loop, and so does each test that
  // closes one, once its window and controller are gone. Left begun, its
  // deadline would hold for the rest of the process: every later pool and
  // group would stop waiting for its threads.
  void close(Controller& controller) {
    // Set before the call because close() can throw, and TearDown must end the quit in that case
    // too.
    quit_begun = true;
    controller.close();
  }
  void TearDown() override {
    // Runs after the test body, when its local window and controller are already destroyed.
    if (quit_begun) workers::end_quit();
  }
  bool quit_begun = false;

  testing::TempDir folder;
  Log log;
};

TEST_F(ControllerTest, ReadingTheSettings) {
  auto fresh = testing_controller();
  // No file exists yet, and a missing file is not a failed load: the controller starts from usable
  // settings.
  EXPECT_FALSE(fresh->settings_load_failed());
  EXPECT_FALSE(fresh->settings()["phrases"].empty()) << "the example phrases";
  EXPECT_EQ(fresh->update_text->get(), "현재 버전 v" + std::string(release_info::VERSION));

  // Text that is no JSON stands for a damaged file. The controller falls back to the defaults in
  // memory but refuses every save tried here, since writing them would destroy what might still be
  // recovered.
  testing::write_file(file(), "{ not json");
  auto broken = testing_controller();
  EXPECT_TRUE(broken->settings_load_failed());
  EXPECT_EQ(broken->settings(), desktop_app::DEFAULTS());
  Json changed = broken->settings();
  changed["enabled"] = true;
  EXPECT_EQ(testing::refusal([&] { broken->persist(changed); }), REFUSED_LOAD);
  EXPECT_EQ(testing::refusal([&] {
              broken->set_popup_options({{"popup_font_scale", 120}});
            }),
            REFUSED_LOAD);
  // Compared as raw text: neither refused save may have touched the file.
  EXPECT_EQ(testing::read_file(file()), "{ not json");
  // Here the refusal arrives as a false result and a status text, not as an exception, and the
  // engine stays off.
  EXPECT_FALSE(broken->invoke());
  EXPECT_EQ(broken->status->get(), REFUSED_LOAD);
  EXPECT_FALSE(broken->engine().enabled());
}

TEST_F(ControllerTest, PersistConstrainsWritesSwitchesAndTips) {
  auto controller = recording_controller();
  Json record = controller->settings();
  // A role the controller does not keep: it is changed to pharmacist both in the file and in
  // memory.
  record["role"] = "physician";
  record["enabled"] = true;
  log.calls.clear();
  controller->persist(record);
  EXPECT_EQ(json::parse(testing::read_file(file()))["role"], "pharmacist");
  EXPECT_EQ(controller->settings()["role"], "pharmacist");
  // An exact match, so it also proves what is absent: saving with an unchanged hotkey binds
  // nothing again. The engine is switched before the tip is set.
  EXPECT_EQ(log.calls,
            (std::vector<std::string>{"engine on", "tip 벨모라 · 약사용 켜짐 · 클릭하여 열기"}));

  // Engine and settings now disagree on purpose. Passing false must leave the engine off although
  // the record says enabled, while the tip still follows the record.
  controller->engine().set_enabled(false);
  log.calls.clear();
  controller->persist(record, false);
  EXPECT_FALSE(controller->engine().enabled());
  EXPECT_EQ(log.calls, std::vector<std::string>{"tip 벨모라 · 약사용 켜짐 · 클릭하여 열기"});
}

TEST_F(ControllerTest, BindingAtStart) {
  Json settings = testing::fresh_settings();
  settings["enabled"] = true;
  write(settings);
  auto controller = recording_controller();
  // Binding is the first thing logged, ahead of the engine's switch.
  EXPECT_EQ(log.calls.front(), "bind null \"Alt+Space\"") << "the physician key is never passed";
  EXPECT_TRUE(controller->engine().enabled());
  Json unreadable = settings;
  unreadable["hotkey"] = "nonsense";
  // The check is that this does not throw: an uncaught exception would fail the test. The pharmacy
  // hotkey in the same record is still good.
  controller->bind_settings(unreadable);

  settings["pharmacy_hotkey"] = "Ctrl+Alt+K";
  write(settings);
  // Set before construction, because the controller binds while it is being built.
  log.taken = "Ctrl+Alt+K";
  auto refused = recording_controller();
  EXPECT_EQ(refused->status->get(), "약사용 단축키가 이미 사용 중입니다. 다른 조합을 지정하세요.");
  // The stored settings say enabled, but without its hotkey the engine must not start; the reason
  // goes to the status instead of escaping the constructor.
  EXPECT_FALSE(refused->engine().enabled());
}

TEST_F(ControllerTest, DevelopmentBuildTexts) {
  ::unsetenv("VELMORA_LOCAL_AUTOCOMPLETE");
  ::unsetenv("VELMORA_SERVER_URL");
  // The environment variables were cleared above so that the values pinned in each case decide the
  // hint.
  app_paths::set_development_for_testing(true);
  struct Case {
    bool local;
    std::string service;  // the pinned service address; empty: none
    const char* hint;
  } cases[] = {
      {true, "https://knowledge.example", "자동완성은 PC에서 · 약품 자료 검색은 인터넷 사용"},
      {false, "https://knowledge.example", "서버 연결 시험 · 인터넷 필요"},
      {false, "", "로컬 개발 자료 사용"},
  };
  for (const Case& c : cases) {
    // Pinned before the controller is built, since the texts are read straight after construction.
    knowledge_client::set_pinned_local_autocomplete_for_testing(c.local);
    knowledge_client::set_pinned_url_for_testing(c.service);
    auto controller = recording_controller();
    EXPECT_EQ(controller->update_text->get(), "개발 모드");
    EXPECT_EQ(controller->update_hint->get(), c.hint) << c.local << " " << c.service;
    EXPECT_TRUE(controller->update_button.disabled);
  }
  // These overrides outlive the test, so they are lifted for the ones that follow. The checks
  // above are EXPECTs, which do not return early, so a failed one still gets here.
  knowledge_client::set_pinned_local_autocomplete_for_testing(std::nullopt);
  knowledge_client::set_pinned_url_for_testing(std::nullopt);
  app_paths::set_development_for_testing(std::nullopt);
}

TEST_F(ControllerTest, PopupOptions) {
  auto controller = testing_controller();
  // An empty change, a setting that is no popup option, and a valid font scale next to an entry
  // that is refused. The last shows that one bad entry turns down the whole change.
  for (const Json& wrong : {Json::object(), Json{{"enabled", true}},
                            Json{{"popup_font_scale", 120}, {"accept_key", "enter"}}})
    EXPECT_EQ(testing::refusal([&] { controller->set_popup_options(wrong); }),
              "자동완성 표시 설정을 확인하세요.");
  // Nothing was written, not even the valid half of the mixed change.
  EXPECT_FALSE(std::filesystem::exists(file()));
  controller->set_popup_options({{"popup_font_scale", 120}});  // no window yet: saved only
  EXPECT_EQ(controller->settings()["popup_font_scale"], 120);

  testing::FakeWindow window(*controller);
  SettingsPage& page = *window.settings_page();
  // Leaves an unsaved edit on the page. The popup change below must show up in the page's own size
  // box without throwing this edit away.
  page.combo("pharmacy_language")->select("en");
  controller->set_popup_options({{"popup_size", "custom"}, {"popup_dimensions", {500, 260}}});
  EXPECT_EQ(json::parse(testing::read_file(file()))["popup_dimensions"], Json::array({500, 260}));
  EXPECT_EQ(page.combo("popup_size")->value(), "custom");
  EXPECT_TRUE(page.dirty()) << "the language edit stays";
}

TEST_F(ControllerTest, ModeHotkeysAndTheSwitch) {
  auto controller = testing_controller();
  testing::FakeWindow window(*controller);
  window.show();

  // The engine starts off, so the first press turns it on, stores that and puts the window away
  // with one notice.
  ASSERT_TRUE(controller->invoke("pharmacist"));
  EXPECT_TRUE(controller->engine().enabled());
  EXPECT_EQ(window.messages.back(), "약사용 자동완성을 켰습니다.");
  EXPECT_TRUE(window.isMinimized()) << "no tray icon in test mode";
  EXPECT_EQ(window.notices, 1);

  // A role button for the active role: stays on, window stays.
  ASSERT_TRUE(controller->invoke("pharmacist", false, false));
  EXPECT_TRUE(controller->engine().enabled());
  // Still 1: this call did not put the window away again.
  EXPECT_EQ(window.notices, 1);

  // The same role's hotkey while on: off, stored, said.
  ASSERT_TRUE(controller->invoke("pharmacist"));
  EXPECT_FALSE(controller->engine().enabled());
  EXPECT_EQ(json::parse(testing::read_file(file()))["enabled"], false);
  EXPECT_EQ(window.messages.back(), "약사용 자동완성을 껐습니다.");
  // Matches the three accepted calls so far, including the one that left the engine on.
  EXPECT_EQ(window.roles_synced, 3);

  // While a shortcut is being recorded: ignored.
  const std::string before = testing::read_file(file());
  controller->begin_shortcut_capture();
  EXPECT_FALSE(controller->invoke("pharmacist"));
  EXPECT_EQ(testing::read_file(file()), before);
  controller->end_shortcut_capture();
  EXPECT_FALSE(controller->recording_shortcut());

  // Capture has ended by now, so this refusal comes from the unknown role and not from the
  // recording state.
  EXPECT_FALSE(controller->invoke("nurse"));
  EXPECT_EQ(controller->status->get(), "의사용 또는 약사용을 선택하세요.");
}

TEST_F(ControllerTest, ShortcutCaptureModeAndHide) {
  Json settings = testing::fresh_settings();
  settings["enabled"] = true;
  write(settings);
  auto controller = recording_controller();
  log.calls.clear();
  controller->begin_shortcut_capture();
  EXPECT_TRUE(controller->recording_shortcut());
  controller->end_shortcut_capture();
  // Shortcuts are suspended before the engine goes off, and come back before it goes on. The
  // engine returns because the settings have it enabled.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"suspend", "engine off", "resume", "engine on"}));

  testing::FakeWindow window(*controller);
  window.show();
  // tray_ok() reads this flag on each call, so setting it after construction still affects hide().
  log.tray = true;
  controller->hide();
#ifdef _WIN32
  const bool tray = true;
#else
  // The simulated tray stands in only where the desktop has a tray to show
  // it in; elsewhere the window is minimised, never lost.
  const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
#endif
  // Exactly one of the two holds: the window is hidden when a tray can bring it back, otherwise
  // minimised. show_settings() has to undo either.
  EXPECT_EQ(window.isHidden(), tray);
  EXPECT_EQ(window.isMinimized(), !tray);
  controller->show_settings();
  EXPECT_TRUE(window.isVisible());

  // Closing in the middle of a capture: the late end must not resume shortcuts or switch on an
  // engine that is already closed.
  controller->begin_shortcut_capture();
  close(*controller);
  // Cleared after the close, whose own entries would otherwise hide a stray call.
  log.calls.clear();
  controller->end_shortcut_capture();
  EXPECT_TRUE(log.calls.empty()) << "nothing reaches the closed layers";
  // The flag stays set, as ending the capture after a close changes nothing.
  EXPECT_TRUE(controller->recording_shortcut());
}

TEST_F(ControllerTest, CloseRunsEveryStepOnceAndReportsTheFirstFailure) {
  auto controller = recording_controller();
  testing::FakeWindow window(*controller);
  // Two steps fail in one close. The window's error is the one thrown; the engine's comes later
  // and must not replace it.
  window.fail_shut_down = true;
  log.engine_close_fails = true;
  log.calls.clear();
  try {
    close(*controller);
    FAIL() << "the window's failure is reported";
  } catch (const RuntimeError& failure) {
    EXPECT_STREQ(failure.what(), "the window's timers would not stop");
  }
  // Both layers were closed although the window had failed before them, and the native layer
  // although the engine threw.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"engine closed", "native closed"}));
  EXPECT_TRUE(controller->root().closed());
  EXPECT_TRUE(controller->closed());
  // A second close neither throws nor repeats a step: the window still counts 1 shutdown and the
  // log still holds 2 entries. The fixture's helper is not needed, as the quit is already noted.
  controller->close();
  EXPECT_EQ(window.shut_downs, 1);
  EXPECT_EQ(log.calls.size(), 2u);
}

TEST_F(ControllerTest, UpdateGuardDialogsAndTheButton) {
  auto controller = testing_controller();
  testing::FakeWindow window(*controller);
  // Nothing is unsaved yet, so this must not throw; the typed text below is what makes the same
  // call refuse.
  controller->ensure_update_ready();
  window.phrases_page()->shortcut->setText("새것");
  EXPECT_EQ(testing::refusal([&] { controller->ensure_update_ready(); }),
            "작성 중인 문장과 설정을 먼저 저장하거나 되돌린 뒤 업데이트하세요.");
  EXPECT_EQ(controller->form_settings()["pharmacy_hotkey"], "Alt+Space");

  testing::ScriptedPrompts prompts;
  // Answers are used in order, one for each dialog below. The last two are empty because an error
  // or information box asks for no decision.
  prompts.answer(false);
  prompts.answer(true);
  prompts.answer(QVariant());
  prompts.answer(QVariant());
  EXPECT_FALSE(controller->dialog("askokcancel", "업데이트", "설치할까요?"));
  EXPECT_TRUE(controller->dialog("askokcancel", "업데이트", "설치할까요?"));
  controller->dialog("showerror", "업데이트", "실패");
  controller->dialog("showinfo", "업데이트", "최신");
  using prompts::Kind;
  EXPECT_EQ(prompts.asked[0].kind, Kind::ok_cancel);
  EXPECT_EQ(prompts.asked[2].kind, Kind::critical);
  EXPECT_EQ(prompts.asked[3].kind, Kind::information);

  ButtonAdapter button;
  button.state({"disabled"});
  EXPECT_TRUE(button.disabled);
  // An unrelated state leaves the button as it was; only "!disabled" enables it again.
  button.state({"focus"});
  EXPECT_TRUE(button.disabled);
  button.state({"!disabled"});
  EXPECT_FALSE(button.disabled);
  button.configure("Primary.TButton");
  EXPECT_TRUE(button.primary);
  button.configure("TButton");
  EXPECT_FALSE(button.primary);
}

}  // namespace
}  // namespace velmora::desktop_modern
