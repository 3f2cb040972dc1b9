// Mode hotkeys of the hidden window and the keyboard-hook fallback.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "desktop_fixture.h"
#include "windows/desktop/native.h"
#include "windows/desktop/timer_host.h"
#include "windows/win32/constants.h"

namespace velmora::desktop_win32 {
namespace {

// Discards the callback, so the pump never runs by itself and a test decides when records are
// moved or handled.
class IdleTimers : public TimerHost {
 public:
  void after(int, std::function<void()>) override {}
};

// One call of the hotkey handler. The role is empty for the main hotkey, which belongs to no mode.
struct Pressed {
  win32::HWND target;
  std::optional<std::string> role;
  bool operator==(const Pressed&) const = default;
};

// Holds a Native built on a window whose edit already has the focus, so presses have a target.
// Tests reach the bindings through modes() and read the results from the event queue instead of
// waiting for the pump.
class NativeModesTest : public testing::DesktopTest {
 protected:
  NativeModesTest() {
    edit_ = typed_edit(u"");
    native_.emplace(
        timers_,
        [this](win32::HWND target, const std::optional<std::string>& role) {
          pressed_.push_back({target, role});
        },
        [] {});
  }
  ~NativeModesTest() override {
    // Closing here happens while the fixture's desktop still exists. One test closes Native
    // itself, so close must bear a second call.
    if (native_) native_->close();
  }

  Native& native() { return *native_; }
  // The mode records queued so far (the pump is not running; the hook's
  // presses are moved into the queue as the pump would).
  std::vector<ModeEvent> queued() {
    native().modes().poll();
    std::vector<ModeEvent> records;
    // This empties the whole queue and drops records of other kinds. A test that cares about those
    // has to pop them itself.
    while (auto event = native().events().pop()) {
      if (auto* mode = std::get_if<ModeEvent>(&*event)) records.push_back(*mode);
    }
    return records;
  }
  // Only hotkeys of Native's own window count; those taken with take_hotkey to play another
  // program are left out.
  std::vector<win32::HotkeyRegistration> registrations() {
    std::vector<win32::HotkeyRegistration> mine;
    for (const auto& r : sim().hotkeys()) {
      if (r.hwnd == native().hwnd()) mine.push_back(r);
    }
    return mine;
  }
  // Returns whether the Space press got through: false means the hook swallowed it. Alt is
  // released last, as that release is what could open the window menu.
  bool press_alt_space() {
    sim().key_down(win32::VK_MENU);
    bool reached = sim().key_down(win32::VK_SPACE);
    sim().key_up(win32::VK_SPACE);
    sim().key_up(win32::VK_MENU);
    return reached;
  }

  // Declared before native_, so it is destroyed after the Native that was built with it.
  IdleTimers timers_;
  std::optional<Native> native_;
  std::vector<Pressed> pressed_;
  win32::HWND edit_ = nullptr;
};

TEST_F(NativeModesTest, TakenAltSpaceFallsBackToTheHook) {
  // Somebody else holds Alt+Space, so the system will refuse to register it.
  sim().take_hotkey(win32::MOD_ALT, win32::VK_SPACE);
  native().bind_modes(nullptr, "Alt+Space");
  EXPECT_TRUE(registrations().empty());
  ASSERT_EQ(native().modes().mode_bindings().size(), 1u);
  const int id = native().modes().mode_bindings().begin()->first;
  // Mode ids start at 10, and a key served by the hook uses up an id like a registered one.
  EXPECT_EQ(id, 10);
  EXPECT_EQ(native().modes().fallback_ids(), std::set<int>{10});
  ASSERT_NE(native().modes().mode_keys(), nullptr);
  EXPECT_FALSE(press_alt_space());  // swallowed by the hook
  std::vector<ModeEvent> records = queued();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].target, window());
  EXPECT_EQ(records[0].role, "pharmacist");
  EXPECT_EQ(field_text(edit_), "");
  EXPECT_EQ(sim().menu_activations(window()), 0);  // the Alt release opened no menu
}

TEST_F(NativeModesTest, OtherTakenKeysAreRefusedAndRolledBack) {
  native().bind_modes("Ctrl+Alt+J", "Ctrl+Alt+L");
  // The state that every refused call below must leave unchanged.
  auto before = native().modes().mode_bindings();
  sim().take_hotkey(win32::MOD_CONTROL | win32::MOD_ALT, 'K');
  sim().take_hotkey(win32::MOD_CONTROL | win32::MOD_ALT, 'M');
  // The physician key is new and registered first; the pharmacist key fails.
  EXPECT_EQ(testing::refusal([&] { native().bind_modes("Ctrl+Alt+P", "Ctrl+Alt+K"); }),
            "약사용 단축키가 이미 사용 중입니다. 다른 조합을 지정하세요.");
  EXPECT_EQ(native().modes().mode_bindings(), before);
  // Only J and L remain: P was registered during the failed call and had to be released again.
  EXPECT_EQ(registrations().size(), 2u);
  EXPECT_EQ(testing::refusal([&] { native().bind_modes("Ctrl+Alt+M", nullptr); }),
            "의사용 단축키가 이미 사용 중입니다. 다른 조합을 지정하세요.");
  EXPECT_EQ(native().modes().mode_keys(), nullptr);  // no fallback for these keys
  // Two spellings of the same combination. They are compared after parsing, so different text does
  // not hide the clash.
  EXPECT_EQ(testing::refusal([&] { native().bind_modes("Ctrl+Space", "CONTROL+SPACEBAR"); }),
            "의사용과 약사용 단축키는 서로 다르게 지정하세요.");
  EXPECT_EQ(native().modes().mode_bindings(), before);
}

TEST_F(NativeModesTest, SwappedKeysKeepTheirIdsAndRegistrations) {
  native().bind_modes("Ctrl+Alt+P", "Ctrl+Alt+Q");
  EXPECT_EQ(native().modes().role(10), "physician");
  EXPECT_EQ(native().modes().role(11), "pharmacist");
  // Counting from here proves that the next two calls reach the system neither to register nor to
  // unregister.
  int registers = sim().calls("RegisterHotKey");
  int unregisters = sim().calls("UnregisterHotKey");
  native().bind_modes("Ctrl+Alt+P", "Ctrl+Alt+Q");  // unchanged: no system call
  native().bind_modes("Ctrl+Alt+Q", "Ctrl+Alt+P");  // swapped
  EXPECT_EQ(sim().calls("RegisterHotKey"), registers);
  EXPECT_EQ(sim().calls("UnregisterHotKey"), unregisters);
  // The ids stay with their keys and only the roles trade places: 10 is still Ctrl+Alt+P, now for
  // the pharmacist.
  EXPECT_EQ(native().modes().role(10), "pharmacist");
  EXPECT_EQ(native().modes().role(11), "physician");
  // WM_HOTKEY of each id now names the other role.
  native().dispatch(native().hwnd(), win32::WM_HOTKEY, 10, 0);
  std::vector<ModeEvent> records = queued();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].role, "pharmacist");

  // A changed key is registered under a fresh id before the old one goes.
  native().bind_modes("Ctrl+Alt+R", "Ctrl+Alt+P");
  // P keeps id 10, the new R gets 12, and 11 is given up together with Q.
  EXPECT_EQ(native().modes().role(12), "physician");
  EXPECT_EQ(native().modes().role(10), "pharmacist");
  EXPECT_FALSE(native().modes().role(11).has_value());
  std::vector<int> ids;
  for (const auto& r : registrations())
    ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<int>{10, 12}));

  native().bind_modes(nullptr, nullptr);
  EXPECT_TRUE(registrations().empty());
  EXPECT_TRUE(native().modes().mode_bindings().empty());
}

TEST_F(NativeModesTest, SuspendingSilencesTheHookAndResumingRestoresIt) {
  sim().take_hotkey(win32::MOD_ALT, win32::VK_SPACE);
  native().bind_modes(nullptr, "Alt+Space");
  native().events().push(SettingsEvent{});
  native().events().push(ModeEvent{window(), "pharmacist"});
  // Suspending drops the queued mode press but keeps the settings record, which no shortcut
  // produced.
  native().suspend_shortcuts(true);
  press_alt_space();  // the hook lets it pass to whoever holds it
  win32::KEYINFO space;
  space.vk = win32::VK_SPACE;
  sim().set_held(win32::VK_MENU, true);
  // The callback is called directly to see its answer: 1 would swallow the key, so a suspended
  // hook must return something else.
  EXPECT_NE(native().modes().mode_keys()->callback(0, win32::WM_SYSKEYDOWN,
                                                   reinterpret_cast<win32::LPARAM>(&space)),
            1);
  sim().set_held(win32::VK_MENU, false);
  auto first = native().events().pop();
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(std::holds_alternative<SettingsEvent>(*first));
  EXPECT_FALSE(native().events().pop().has_value());
  native().suspend_shortcuts(false);
  EXPECT_FALSE(press_alt_space());
  EXPECT_EQ(queued().size(), 1u);
}

TEST_F(NativeModesTest, HookThatCannotStartReleasesThisCallsKeys) {
  sim().take_hotkey(win32::MOD_ALT, win32::VK_SPACE);
  // Ctrl+Alt+P registers normally first; the failure comes only when the hook for Alt+Space is
  // installed.
  sim().fail_next("SetWindowsHookExW", 5);
  try {
    native().bind_modes("Ctrl+Alt+P", "Alt+Space");
    FAIL() << "expected the hook's RuntimeError";
  } catch (const RuntimeError& error) {
    // This is a RuntimeError, which refusal() would not catch, hence the try block.
    EXPECT_STREQ(error.what(), "자동완성 확정 키를 등록하지 못했습니다.");
  }
  EXPECT_TRUE(registrations().empty());
  EXPECT_TRUE(native().modes().mode_bindings().empty());
}

TEST_F(NativeModesTest, MainHotkeyAlternatesBetweenTwoIds) {
  native().bind("Ctrl+Alt+H");
  // The first key gets id 2 and the next new key id 1. With two ids a new key can be registered
  // while the old one is still held.
  EXPECT_EQ(native().modes().active_id(), 2);
  int registers = sim().calls("RegisterHotKey");
  native().bind("Ctrl+Alt+H");
  EXPECT_EQ(sim().calls("RegisterHotKey"), registers);
  native().bind("Ctrl+Alt+G");
  EXPECT_EQ(native().modes().active_id(), 1);
  ASSERT_EQ(registrations().size(), 1u);
  EXPECT_EQ(registrations()[0].id, 1);
  sim().take_hotkey(win32::MOD_CONTROL | win32::MOD_ALT, 'F');
  EXPECT_EQ(testing::refusal([&] { native().bind("Ctrl+Alt+F"); }),
            "이미 사용 중이거나 등록할 수 없는 단축키입니다. 다른 조합을 선택하세요.");
  // The refused key changes nothing: G stays active under id 1.
  EXPECT_EQ(native().modes().active_id(), 1);
  native().dispatch(native().hwnd(), win32::WM_HOTKEY, 1, 0);
  native().poll();
  // The main hotkey arrives with the window the user works in and no role.
  EXPECT_EQ(pressed_, (std::vector<Pressed>{{window(), std::nullopt}}));
}

TEST_F(NativeModesTest, CloseEndsTheHookAndReleasesEverything) {
  sim().take_hotkey(win32::MOD_ALT, win32::VK_SPACE);
  // With the main key below, this covers all three things to release: a registered mode key, a
  // hook key and the main hotkey.
  native().bind_modes("Ctrl+Alt+P", "Alt+Space");
  native().bind("Ctrl+Alt+H");
  EXPECT_EQ(sim().hook_count(), 1u);
  native().close();
  EXPECT_EQ(sim().hook_count(), 0u);
  EXPECT_TRUE(registrations().empty());
  press_alt_space();
  EXPECT_TRUE(queued().empty());
}

}  // namespace
}  // namespace velmora::desktop_win32
