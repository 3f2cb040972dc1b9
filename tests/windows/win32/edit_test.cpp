// Classic edit controls of other programs, driven through the messages the
// program sends them.
#include <array>

#include "tests/windows/win32/sim_fixture.h"

namespace velmora::testing {
namespace {

using namespace win32;

// Checks how edit controls of another program answer the messages sent to them and the keys typed
// through the simulated desktop. Each test makes its own control, gives it focus where typing
// matters, and then reads text and selection back through real window messages rather than the
// simulator's own accessors. The helpers share one path: read and selection both go through send,
// so a message that isn't delivered fails the test inside send.
class EditTest : public SimTest {
 protected:
  ULONG_PTR send(HWND hwnd, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
    ULONG_PTR result = 0;
    // The answer comes back through the pointer, while the return value only tells whether the
    // call went through. On failure the test is marked but goes on, normally with a result of 0.
    EXPECT_NE(api.SendMessageTimeoutW(hwnd, msg, wp, lp, SMTO_ABORTIFHUNG, 300, &result), 0);
    return result;
  }
  std::u16string read(HWND hwnd) {
    auto n = send(hwnd, WM_GETTEXTLENGTH);
    // One extra unit holds the terminator, so "hello" needs 6. Cutting at the first null then
    // drops it, and an empty control still gives WM_GETTEXT a buffer of 1.
    std::u16string buffer(n + 1, u'\0');
    send(hwnd, WM_GETTEXT, n + 1, reinterpret_cast<LPARAM>(buffer.data()));
    return buffer.substr(0, buffer.find(u'\0'));
  }
  std::pair<DWORD, DWORD> selection(HWND hwnd) {
    // Starts at 99 so that a control which never writes the two values shows up as {99, 99}
    // instead of passing for an empty selection at 0.
    DWORD start = 99, end = 99;
    send(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }
};

TEST_F(EditTest, TypingGoesToTheFocusedEdit) {
  HWND top = program_window();
  HWND edit = sim.add_edit(top, u"");
  HWND other = sim.add_edit(top, u"");
  sim.focus(edit);
  sim.type(u"abc");
  EXPECT_EQ(read(edit), u"abc");
  EXPECT_EQ(read(other), u"");
  EXPECT_EQ(selection(edit), (std::pair<DWORD, DWORD>{3, 3}));
  sim.press(VK_BACK);
  // After the backspace the text is "ab" with the caret at 2. Left moves it to 1, so the X lands
  // between the letters.
  sim.press(VK_LEFT);
  sim.type(u"X");
  EXPECT_EQ(read(edit), u"aXb");
}

TEST_F(EditTest, GetTextTruncatesToTheBuffer) {
  HWND edit = sim.add_edit(program_window(), u"hello");
  // Room for two letters and the terminator. WM_GETTEXT counts the size with the terminator but
  // returns the count without it, hence 2.
  std::array<WCHAR, 3> buffer{};
  EXPECT_EQ(send(edit, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data())), 2u);
  EXPECT_EQ(std::u16string(buffer.data()), u"he");
}

TEST_F(EditTest, SelectionMessages) {
  HWND edit = sim.add_edit(program_window(), u"abcdef");
  struct Case {
    int start, end;
    DWORD want_start, want_end;
  } cases[] = {{1, 4, 1, 4}, {4, 1, 1, 4}, {2, -1, 2, 6}, {0, 99, 0, 6}, {3, 3, 3, 3}};
  // Over six letters: 4,1 comes back in order as 1,4; an end of -1 means the end of the text, 6;
  // and an end of 99 is cut to 6.
  for (const auto& c : cases) {
    send(edit, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
    EXPECT_EQ(selection(edit), (std::pair{c.want_start, c.want_end})) << c.start << "," << c.end;
  }
  // A selection with two different ends shows which half of the packed value holds which.
  send(edit, EM_SETSEL, 1, 4);
  // The result packs start and end into one value.
  EXPECT_EQ(send(edit, EM_GETSEL), (4u << 16) | 1u);
  send(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);  // -1 removes the selection
  EXPECT_EQ(selection(edit), (std::pair<DWORD, DWORD>{4, 4}));
}

TEST_F(EditTest, ReplaceSelectionCanBeUndone) {
  HWND edit = sim.add_edit(program_window(), u"abc def");
  send(edit, EM_SETSEL, 4, 7);
  // The selected "def" at 4 to 7 is replaced, and the caret goes behind the new text: 4 + 10 = 14.
  send(edit, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(u"definition"));
  EXPECT_EQ(read(edit), u"abc definition");
  EXPECT_EQ(selection(edit), (std::pair<DWORD, DWORD>{14, 14}));
  EXPECT_EQ(send(edit, EM_CANUNDO), 1u);
  send(edit, EM_UNDO);
  EXPECT_EQ(read(edit), u"abc def");
  EXPECT_EQ(selection(edit), (std::pair<DWORD, DWORD>{4, 7}));
  send(edit, EM_UNDO);  // undoing the undo redoes
  EXPECT_EQ(read(edit), u"abc definition");

  // The earlier replacement was still undoable, so 0 here also shows that this one clears the undo
  // state.
  send(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"!"));
  EXPECT_EQ(send(edit, EM_CANUNDO), 0u);  // wp 0: not undoable
}

TEST_F(EditTest, TypingIsOneUndoStep) {
  HWND edit = sim.add_edit(program_window(), u"x");
  sim.focus(edit);
  sim.type(u"abc");
  send(sim.add_edit(program_window(), u""), EM_UNDO);  // another control: no effect here
  send(edit, EM_UNDO);
  EXPECT_EQ(read(edit), u"x");
}

TEST_F(EditTest, MultiLineEditTakesEnter) {
  HWND top = program_window();
  HWND single = sim.add_edit(top, u"");
  HWND multi = sim.add_edit(top, u"", ES_MULTILINE);
  sim.focus(single);
  // The same keys go to both controls: the single-line one drops Enter, the multi-line one stores
  // it as two units, "\r\n".
  sim.type(u"a\nb");
  sim.focus(multi);
  sim.type(u"a\nb");
  EXPECT_EQ(read(single), u"ab");
  EXPECT_EQ(read(multi), u"a\r\nb");
  EXPECT_EQ(api.GetWindowLongW(multi, GWL_STYLE) & ES_MULTILINE, static_cast<LONG>(ES_MULTILINE));
}

TEST_F(EditTest, PasswordTextIsHiddenFromOtherProcesses) {
  HWND edit = sim.add_edit(program_window(), u"secret", ES_PASSWORD);
  EXPECT_EQ(read(edit), u"");
}

TEST_F(EditTest, ReadOnlyEditIgnoresTypingButNotMessages) {
  HWND edit = sim.add_edit(program_window(), u"abc", ES_READONLY);
  sim.focus(edit);
  sim.type(u"x");
  EXPECT_EQ(read(edit), u"abc");
  // ES_READONLY stops the user's keys only; a program can still replace the text by message.
  send(edit, EM_SETSEL, 0, 3);
  send(edit, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(u"z"));
  EXPECT_EQ(read(edit), u"z");
}

TEST_F(EditTest, UnansweredMessagesFail) {
  HWND edit = sim.add_edit(program_window(), u"abc");
  // The window still exists while hung, so the error is a timeout. Once it is removed, the same
  // call reports an invalid handle, and callers can tell the two apart.
  sim.set_hung(edit, true);
  ULONG_PTR result = 0;
  EXPECT_EQ(api.SendMessageTimeoutW(edit, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 300, &result),
            0);
  EXPECT_EQ(api.GetLastError(), ERROR_TIMEOUT);
  sim.remove_window(edit);
  EXPECT_EQ(api.SendMessageTimeoutW(edit, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 300, &result),
            0);
  EXPECT_EQ(api.GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

}  // namespace
}  // namespace velmora::testing
