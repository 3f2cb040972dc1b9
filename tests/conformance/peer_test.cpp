// Another process's windows: foreground and focus, the edit messages sent
// across processes, its input context, and the hotkey it holds.
#include "tests/conformance/fixture.h"

namespace conformance {
namespace {

using namespace win32;

// Drives the fixture's peer, a program with one top window and one edit, through the win32 facade
// to show what crosses a process boundary. Window identity, focus and edit messages do cross, so
// the cases compare what the facade reports with the handles and ids stored in peer. The peer's
// input context and the hotkey it holds do not. The last case joins the two threads' input state
// for a moment to set the peer's focus from here.
TEST_F(PeerTest, ThePeerIsAnotherProcessWithAFocusedEdit) {
  DWORD pid = 0;
  EXPECT_EQ(api->GetWindowThreadProcessId(peer.top, &pid), peer.thread);
  EXPECT_EQ(pid, peer.pid);
  EXPECT_NE(pid, api->GetCurrentProcessId());
  EXPECT_EQ(api->GetParent(peer.edit), peer.top);

  ASSERT_TRUE(api->SetForegroundWindow(peer.top));
  EXPECT_EQ(api->GetForegroundWindow(), peer.top);
  GUIINFO info;
  info.size = sizeof info;
  ASSERT_TRUE(api->GetGUIThreadInfo(peer.thread, &info));
  EXPECT_EQ(info.active, peer.top);
  EXPECT_EQ(info.focus, peer.edit);
}

TEST_F(PeerTest, EditTextAndSelectionTravelAcrossProcesses) {
  // Two syllables, a space and three letters are six UTF-16 units, so the selection 3 to 6 below
  // covers exactly the letters.
  std::u16string text = u"환자 abc";
  EXPECT_EQ(send(peer.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())), 1);
  EXPECT_EQ(send(peer.edit, WM_GETTEXTLENGTH), static_cast<LRESULT>(text.size()));
  EXPECT_EQ(edit_text(peer.edit), text);

  send(peer.edit, EM_SETSEL, 3, 6);
  DWORD start = 0;
  DWORD end = 0;
  // The result packs the start into the low word and the end into the high word, while the two
  // pointers receive them as full DWORDs.
  LRESULT packed =
      send(peer.edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 3u);
  EXPECT_EQ(end, 6u);
  EXPECT_EQ(packed, (6 << 16) | 3);
}

TEST_F(PeerTest, ReplaceSelectionOfKoreanTextIsUndoable) {
  std::u16string text = u"처방 tyl";
  send(peer.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  send(peer.edit, EM_SETSEL, 3, 6);
  std::u16string completion = u"타이레놀정 500밀리그램";
  // The 1 in wParam makes the replacement undoable; EM_CANUNDO and EM_UNDO below depend on it.
  send(peer.edit, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(completion.c_str()));
  EXPECT_EQ(edit_text(peer.edit), u"처방 타이레놀정 500밀리그램");
  EXPECT_NE(send(peer.edit, EM_CANUNDO), 0);
  send(peer.edit, EM_UNDO);
  EXPECT_EQ(edit_text(peer.edit), text);
}

TEST_F(PeerTest, InputContextsOfAnotherProcessAreOutOfReach) {
  EXPECT_EQ(api->ImmGetContext(peer.edit), nullptr);
  HWND own = window();
  HIMC context = api->ImmGetContext(own);
  EXPECT_NE(context, nullptr);
  // EXPECT_NE does not end the case, so this check keeps a null context out of the calls below.
  if (context != nullptr) {
    EXPECT_EQ(api->ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0), 0);
    EXPECT_TRUE(api->ImmReleaseContext(own, context));
  }
}

TEST_F(PeerTest, AHotkeyAnotherProcessHoldsIsRefused) {
  HWND own = window();
  EXPECT_FALSE(api->RegisterHotKey(own, 1, PEER_HOTKEY_MODIFIERS, PEER_HOTKEY_KEY));
  EXPECT_EQ(api->GetLastError(), ERROR_HOTKEY_ALREADY_REGISTERED);

  // Same window, but a combination the peer does not hold, so the refusal above came from the
  // combination.
  EXPECT_TRUE(api->RegisterHotKey(own, 2, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 0x79));
  EXPECT_TRUE(api->UnregisterHotKey(own, 2));
  EXPECT_FALSE(api->UnregisterHotKey(own, 2));
  EXPECT_EQ(api->GetLastError(), ERROR_HOTKEY_NOT_REGISTERED);
}

TEST_F(PeerTest, AttachedInputLetsThisThreadMoveThePeersFocus) {
  ASSERT_TRUE(api->SetForegroundWindow(peer.top));
  DWORD own = api->GetCurrentThreadId();
  ASSERT_TRUE(api->AttachThreadInput(own, peer.thread, 1));
  // SetFocus returns the window that had the focus before. Clearing it first makes null the
  // expected result of the next call.
  api->SetFocus(nullptr);
  EXPECT_EQ(api->SetFocus(peer.edit), nullptr);
  EXPECT_TRUE(api->AttachThreadInput(own, peer.thread, 0));
  GUIINFO info;
  info.size = sizeof info;
  ASSERT_TRUE(api->GetGUIThreadInfo(peer.thread, &info));
  EXPECT_EQ(info.focus, peer.edit);
}

}  // namespace
}  // namespace conformance
