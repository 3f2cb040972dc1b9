// The shell around the program: notification-area icon, "TaskbarCreated",
// message boxes, monitors, icons, the system caret and input-method state.
#include "tests/support/sandbox.h"
#include "tests/windows/win32/sim_fixture.h"

namespace velmora::testing {
namespace {

using namespace win32;

// Tests what the desktop shell and the system offer around a window: the tray icon, message boxes,
// monitors, icon files, caret, focus and input methods. Tray tests go through the fixture's
// window, whose procedure records into this global; posted messages show up there only after a
// pump. The later tests mostly set up other programs' fields and ask about them from this process,
// where thread and process borders decide what is answered. Focus must be in place before typing
// or caret checks mean anything.
Recorder<MSG> shell_messages;

LRESULT shell_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Creation and destruction are left out so that tests can count the messages they caused.
  // Everything still goes on to the default handling.
  if (msg != WM_CREATE && msg != WM_DESTROY) shell_messages.add(MSG{hwnd, msg, wp, lp, 0, {}, 0});
  return win32::api().DefWindowProcW(hwnd, msg, wp, lp);
}

class ShellTest : public SimTest {
 protected:
  ShellTest() {
    // The recorder is shared by all tests here, so it is emptied before the window is made.
    shell_messages.clear();
    window = message_window(&shell_proc);
    icon.cbSize = sizeof(ICON);
    icon.hWnd = window;
    icon.uID = 1;
    icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    // The shell sends this number back to hWnd when the icon is clicked, with uID in wParam and
    // the mouse event in lParam.
    icon.uCallbackMessage = WM_APP + 1;
    icon.hIcon = api.LoadIconW(nullptr, IDI_APPLICATION);
    std::u16string tip = u"벨모라";
    std::copy(tip.begin(), tip.end(), icon.szTip);
  }
  HWND window;
  ICON icon;
};

TEST_F(ShellTest, TrayCallsAreRecordedAndKeepTheIcon) {
  EXPECT_NE(api.Shell_NotifyIconW(NIM_ADD, &icon), 0);
  // The window and id pair names an icon. Adding it twice is refused, and a change has to use
  // NIM_MODIFY.
  EXPECT_EQ(api.Shell_NotifyIconW(NIM_ADD, &icon), 0);  // already there
  icon.szTip[0] = u'X';
  EXPECT_NE(api.Shell_NotifyIconW(NIM_MODIFY, &icon), 0);
  ASSERT_EQ(sim.tray_icons().size(), 1u);
  EXPECT_EQ(sim.tray_icons()[0].szTip[0], u'X');
  EXPECT_NE(api.Shell_NotifyIconW(NIM_DELETE, &icon), 0);
  EXPECT_TRUE(sim.tray_icons().empty());
  auto calls = sim.tray_calls();
  // Refused calls are recorded as well: add, refused add, modify and delete make four, and entry 1
  // holds the refusal.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[2].message, NIM_MODIFY);
  EXPECT_EQ(calls[1].result, 0);

  icon.cbSize = 100;  // a record of the wrong size is refused
  EXPECT_EQ(api.Shell_NotifyIconW(NIM_ADD, &icon), 0);
}

TEST_F(ShellTest, ShellRestartBroadcastsTaskbarCreated) {
  UINT taskbar = api.RegisterWindowMessageW(u"TaskbarCreated");
  // Names are compared without regard to case, so both spellings give the same number.
  EXPECT_EQ(api.RegisterWindowMessageW(u"taskbarcreated"), taskbar);
  // Registered messages start at 0xC000, clear of WM_USER and WM_APP numbers.
  EXPECT_GE(taskbar, 0xC000u);
  sim.set_shell_running(false);
  // With no shell running there is nobody to hold the icon, so adding fails. The broadcast after
  // the restart is the cue to add it again.
  EXPECT_EQ(api.Shell_NotifyIconW(NIM_ADD, &icon), 0);
  sim.restart_shell();
  EXPECT_EQ(sim.pump(), 1);
  auto messages = shell_messages.items();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, taskbar);
  EXPECT_NE(api.Shell_NotifyIconW(NIM_ADD, &icon), 0);
}

TEST_F(ShellTest, ClickOnTheIconPostsItsCallback) {
  api.Shell_NotifyIconW(NIM_ADD, &icon);
  sim.click_tray(window, 1, WM_LBUTTONUP);
  sim.click_tray(window, 1, NIN_BALLOONUSERCLICK);
  sim.click_tray(window, 2, WM_LBUTTONUP);  // no such icon
  // Three clicks but two messages: the one for id 2 matches no icon and posts nothing.
  EXPECT_EQ(sim.pump(), 2);
  auto messages = shell_messages.items();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, WM_APP + 1);
  EXPECT_EQ(messages[0].wParam, 1u);
  EXPECT_EQ(messages[0].lParam, WM_LBUTTONUP);
  EXPECT_EQ(messages[1].lParam, static_cast<LPARAM>(NIN_BALLOONUSERCLICK));
}

TEST_F(ShellTest, MessageBoxesAreRecordedAndAnswered) {
  // With no answer set, a box is answered with IDOK.
  EXPECT_EQ(api.MessageBoxW(nullptr, u"본문", u"제목", MB_ICONERROR), IDOK);
  sim.set_message_box_answer(
      [](const MessageBoxCall& call) { return call.type == MB_YESNO ? IDNO : IDCANCEL; });
  EXPECT_EQ(api.MessageBoxW(nullptr, u"계속할까요?", u"벨모라", MB_YESNO), IDNO);
  // The single answer goes before the function set above and is used up by one box; the next box
  // gets the function's IDNO again.
  sim.answer_next_message_box(IDYES);
  EXPECT_EQ(api.MessageBoxW(nullptr, u"계속할까요?", u"벨모라", MB_YESNO), IDYES);
  EXPECT_EQ(api.MessageBoxW(nullptr, u"계속할까요?", u"벨모라", MB_YESNO), IDNO);
  auto boxes = sim.message_boxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].text, u"본문");
  EXPECT_EQ(boxes[0].caption, u"제목");
  EXPECT_EQ(boxes[0].type, MB_ICONERROR);
}

TEST_F(ShellTest, MonitorsWithWorkAreasAndDpi) {
  // Starts from an empty desktop so that the two monitors below are the only ones a point can fall
  // on.
  sim.clear_monitors();
  HMONITOR left =
      sim.add_monitor(RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, 96, u"\\\\.\\DISPLAY1", true);
  HMONITOR right = sim.add_monitor(RECT{1920, 0, 4480, 1440}, RECT{1920, 0, 4480, 1400}, 144,
                                   u"\\\\.\\DISPLAY2");
  // The x of 2000 lies between 1920 and 4480, on the right monitor.
  EXPECT_EQ(api.MonitorFromPoint(POINT{2000, 10}, MONITOR_DEFAULTTONEAREST), right);
  // The point is on neither monitor. The left one begins 500 away and the right one 2420, so the
  // nearest is the left; MONITOR_DEFAULTTONULL gives null instead.
  EXPECT_EQ(api.MonitorFromPoint(POINT{-500, 300}, MONITOR_DEFAULTTONEAREST), left);
  EXPECT_EQ(api.MonitorFromPoint(POINT{-500, 300}, MONITOR_DEFAULTTONULL), nullptr);

  MONITORINFOEX info;
  // The size tells the call which of the two structures it is filling. The longer one adds the
  // device name, and a size matching neither is refused.
  info.size = sizeof(MONITORINFOEX);
  ASSERT_NE(api.GetMonitorInfoW(right, &info), 0);
  EXPECT_EQ(info.work.bottom, 1400);
  EXPECT_EQ(std::u16string(info.device), u"\\\\.\\DISPLAY2");
  EXPECT_EQ(info.flags, 0u);
  MONITORINFO small;
  small.size = sizeof(MONITORINFO);
  EXPECT_NE(api.GetMonitorInfoW(left, &small), 0);
  EXPECT_EQ(small.flags, MONITORINFOF_PRIMARY);
  small.size = 12;
  EXPECT_EQ(api.GetMonitorInfoW(left, &small), 0);

  UINT x = 0, y = 0;
  EXPECT_EQ(api.GetDpiForMonitor(right, MDT_EFFECTIVE_DPI, &x, &y), S_OK);
  EXPECT_EQ(x, 144u);
  // Stands for a system where the DPI can't be asked; the code comes back as the result itself,
  // not through GetLastError.
  sim.set_dpi_failure(E_NOTIMPL);
  EXPECT_EQ(api.GetDpiForMonitor(right, MDT_EFFECTIVE_DPI, &x, &y), E_NOTIMPL);
}

TEST_F(ShellTest, CaretAndFocusOfAnotherProgramsThread) {
  HWND top = program_window();
  HWND edit = sim.add_edit(top, u"abc");
  sim.focus(edit);
  DWORD thread = api.GetWindowThreadProcessId(top, nullptr);
  GUIINFO info;
  info.size = sizeof(GUIINFO);
  ASSERT_NE(api.GetGUIThreadInfo(thread, &info), 0);
  EXPECT_EQ(info.focus, edit);
  EXPECT_EQ(info.active, top);
  // Focus alone doesn't give a caret; a program that draws its own cursor looks just like this.
  EXPECT_EQ(info.caret, nullptr);

  sim.set_caret(edit, RECT{30, 4, 31, 22});
  ASSERT_NE(api.GetGUIThreadInfo(thread, &info), 0);
  EXPECT_EQ(info.caret, edit);
  // The caret rectangle is relative to the caret's window, so it must go through ClientToScreen
  // before it is compared with screen positions: left edge + 30, top + 4.
  POINT point{info.rect.left, info.rect.top};
  ASSERT_NE(api.ClientToScreen(info.caret, &point), 0);
  WindowState edit_state = sim.window_state(edit);
  EXPECT_EQ(point.x, edit_state.rect.left + 30);
  EXPECT_EQ(point.y, edit_state.rect.top + 4);

  // Thread 0 stands for the foreground thread.
  GUIINFO front;
  front.size = sizeof(GUIINFO);
  ASSERT_NE(api.GetGUIThreadInfo(0, &front), 0);
  EXPECT_EQ(front.focus, edit);
  EXPECT_EQ(front.caret, edit);

  // A wrong size makes the call fail before anything about the thread is considered.
  info.size = 10;
  EXPECT_EQ(api.GetGUIThreadInfo(thread, &info), 0);
  EXPECT_EQ(api.GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ShellTest, FocusMovesOnlyWithAttachedInput) {
  HWND top = program_window();
  HWND edit = sim.add_edit(top, u"");
  sim.focus(edit);
  sim.set_composition(edit, u"ㄱ");
  DWORD own = api.GetCurrentThreadId(), target = api.GetWindowThreadProcessId(top, nullptr);
  // SetFocus returns the previous focus, so null can mean refusal or that nothing had the focus.
  // Here the error code shows the refusal; further down null is the result of a success.
  EXPECT_EQ(api.SetFocus(edit), nullptr);
  EXPECT_EQ(api.GetLastError(), ERROR_ACCESS_DENIED);

  ASSERT_NE(api.AttachThreadInput(own, target, 1), 0);
  // Attached to the target's thread, the call works and returns the field that had the focus.
  EXPECT_EQ(api.SetFocus(nullptr), edit);
  EXPECT_EQ(sim.composition(edit), u"");  // leaving the field finished the composition
  EXPECT_EQ(api.SetFocus(edit), nullptr);
  // The attachment must be taken back, or the two threads would go on sharing their input state.
  // The focus set meanwhile stays.
  EXPECT_NE(api.AttachThreadInput(own, target, 0), 0);
  GUIINFO info;
  info.size = sizeof(GUIINFO);
  api.GetGUIThreadInfo(target, &info);
  EXPECT_EQ(info.focus, edit);

  // An input method that writes its composition when the field loses focus.
  sim.set_composition(edit, u"가");
  sim.set_composition_commits(edit, true);
  api.AttachThreadInput(own, target, 1);
  // Taking the focus away and giving it back is what makes the input method write its open
  // syllable. It ends up in the text exactly once.
  api.SetFocus(nullptr);
  api.SetFocus(edit);
  api.AttachThreadInput(own, target, 0);
  EXPECT_EQ(sim.text(edit), u"가");
  EXPECT_EQ(sim.composition(edit), u"");

  // Attaching can be refused, so callers can't count on moving the focus this way.
  sim.set_attach_fails(true);
  EXPECT_EQ(api.AttachThreadInput(own, target, 1), 0);
}

TEST_F(ShellTest, InputContextsBelongToTheirProcess) {
  HWND own_top =
      sim.add_window(sim.add_program(u"C:\\Velmora\\velmora.exe", api.GetCurrentProcessId()),
                     u"Own", RECT{0, 0, 100, 100});
  HWND edit = sim.add_edit(own_top, u"");
  HWND other = sim.add_edit(own_top, u"");
  sim.set_composition(edit, u"가");
  HIMC context = api.ImmGetContext(edit);
  ASSERT_NE(context, nullptr);
  // The length is in bytes, not characters: one syllable is one UTF-16 unit, so 2. A null buffer
  // asks for the length alone.
  EXPECT_EQ(api.ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0), 2);
  api.ImmReleaseContext(edit, context);
  HIMC quiet = api.ImmGetContext(other);
  // A field with no composition still has a context; its string is just empty.
  EXPECT_EQ(api.ImmGetCompositionStringW(quiet, GCS_COMPSTR, nullptr, 0), 0);
  // Every window of this process has its thread's default input context.
  HIMC window_context = api.ImmGetContext(own_top);
  EXPECT_NE(window_context, nullptr);
  api.ImmReleaseContext(own_top, window_context);
  // Another program's field: no context, as ImmGetContext answers across processes.
  HWND foreign = sim.add_edit(program_window(), u"");
  // The field does have a composition, so the null context comes from the process border and not
  // from there being nothing to read.
  sim.set_composition(foreign, u"가");
  EXPECT_EQ(api.ImmGetContext(foreign), nullptr);
}

TEST_F(ShellTest, TheDefaultImeWindowAnswersAcrossProcesses) {
  HWND edit = sim.add_edit(program_window(), u"");
  sim.focus(edit);
  // Unlike the context, this window can be had for another program's field, and messages sent to
  // it carry the questions across.
  HWND ime = api.ImmGetDefaultIMEWnd(edit);
  ASSERT_NE(ime, nullptr);
  auto ask = [&](WPARAM what) {
    // Starts at 7 so that a call which never writes an answer isn't taken for a closed input
    // method.
    ULONG_PTR answer = 7;
    EXPECT_NE(api.SendMessageTimeoutW(ime, WM_IME_CONTROL, what, 0, SMTO_ABORTIFHUNG, 300, &answer),
              0);
    return answer;
  };
  EXPECT_EQ(ask(IMC_GETOPENSTATUS), 0u);
  sim.set_ime(edit, true, true);
  EXPECT_EQ(ask(IMC_GETOPENSTATUS), 1u);
  // The mode is a set of bits, so only the native bit is compared.
  EXPECT_EQ(ask(IMC_GETCONVERSIONMODE) & IME_CMODE_NATIVE, IME_CMODE_NATIVE);
  // Open but not native: the input method is on, yet letters aren't composed. Both answers are
  // needed to tell.
  sim.set_ime(edit, true, false);
  EXPECT_EQ(ask(IMC_GETCONVERSIONMODE) & IME_CMODE_NATIVE, 0u);
}

TEST_F(ShellTest, AnOpenImeComposesInsideTheText) {
  HWND top = program_window();
  HWND edit = sim.add_edit(top, u"처방 ");
  // The text is three units long, so the caret stands at its end and the syllable takes place 3 to
  // 4.
  sim.set_selection(edit, 3, 3);
  sim.focus(edit);
  sim.set_ime(edit, true, true);
  sim.type(u"ㅇㅑㄱ");
  EXPECT_EQ(sim.text(edit), u"처방 약");
  // The three letters make one syllable in the text itself, so anything reading the field sees
  // unfinished input as ordinary text.
  EXPECT_EQ(sim.selection(edit), (std::pair{3, 4}));  // the open syllable, selected
  EXPECT_EQ(sim.composition(edit), u"약");
  sim.type(u"ㅅ");  // no double tail here: a new syllable
  EXPECT_EQ(sim.text(edit), u"처방 약ㅅ");
  sim.type(u"ㅗ");  // a vowel after a tail takes it over as its lead
  EXPECT_EQ(sim.text(edit), u"처방 약소");
  sim.press(VK_RIGHT);  // any other key finishes the syllable
  EXPECT_EQ(sim.composition(edit), u"");
  // Finishing drops the selection and leaves the caret behind the last of five units.
  EXPECT_EQ(sim.selection(edit), (std::pair{5, 5}));

  // A text-pattern field keeps the caret after the open syllable.
  HWND field = sim.add_text_field(top, u"");
  sim.focus(field);
  sim.set_ime(field, true, true);
  sim.type(u"ㅌㅏ");
  EXPECT_EQ(sim.text(field), u"타");
  // An empty selection at the end looks like plain typed text, so selection alone doesn't reveal
  // an open syllable in this kind of field.
  EXPECT_EQ(sim.selection(field), (std::pair{1, 1}));
  sim.focus(edit);  // losing the focus finishes it
  EXPECT_EQ(sim.composition(field), u"");
  // Finishing ends the composition but neither removes nor repeats the syllable.
  EXPECT_EQ(sim.text(field), u"타");
}

TEST_F(ShellTest, IconsFromFilesAndTheStockIcon) {
  TempDir folder;
  // The explicit length of 6 keeps the null bytes; without it the string would end at the first
  // one. The file comes to 22 bytes.
  write_file(folder / "good.ico", std::string("\0\0\1\0\1\0", 6) + std::string(16, '\0'));
  write_file(folder / "bad.ico", "not an icon");
  auto load = [&](const char* name) {
    std::u16string path = widen((folder / name).string());
    return api.LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 0, 0,
                          LR_LOADFROMFILE | LR_DEFAULTSIZE);
  };
  HANDLE good = load("good.ico");
  EXPECT_NE(good, nullptr);
  EXPECT_EQ(load("bad.ico"), nullptr);
  EXPECT_EQ(load("missing.ico"), nullptr);
  // The error belongs to the missing file, the last load made, so this check has to stay directly
  // behind it.
  EXPECT_EQ(api.GetLastError(), ERROR_FILE_NOT_FOUND);
  HICON stock = api.LoadIconW(nullptr, IDI_APPLICATION);
  EXPECT_NE(stock, nullptr);
  // An icon loaded from a file is the caller's to destroy; the shared stock icon isn't, and it
  // must stay usable.
  EXPECT_NE(api.DestroyIcon(static_cast<HICON>(good)), 0);
  EXPECT_TRUE(sim.icon_destroyed(static_cast<HICON>(good)));
  EXPECT_FALSE(sim.icon_destroyed(stock));
}

}  // namespace
}  // namespace velmora::testing
