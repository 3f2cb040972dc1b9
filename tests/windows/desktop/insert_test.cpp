/*
 * Each test here gives a simulated field some text, takes a CaptureTarget, usually changes
 * something, and then calls insert with that capture. Capture and insert are separate steps with
 * user activity possible in between, so most cases prove that an outdated capture is refused with
 * a fixed sentence and leaves the field's text alone. Two ways of writing appear: classic edits
 * are changed by window messages and leave sent_inputs empty, while text-pattern fields receive
 * synthetic keyboard input. The two tests at the end check text_events, which builds such input,
 * without the desktop fixture.
 */
#include <gtest/gtest.h>

#include <string>

#include "desktop_fixture.h"
#include "windows/desktop/text_events.h"
#include "windows/desktop/text_target.h"

namespace velmora::desktop_win32 {
namespace {

using testing::DesktopTest;
using testing::refusal;

class InsertTest : public DesktopTest {
 protected:
  TextTarget target;
};

TEST_F(InsertTest, ClassicEditReceivesAnUndoableReplacement) {
  const win32::HWND edit = typed_edit(u"처방 abc");
  const CaptureTarget captured = target.capture(window(), true);
  target.insert(captured, "abcdef");
  EXPECT_EQ(field_text(edit), "처방 abcdef");
  // The caret ends behind the new text: two syllables, a space and six letters make 9 UTF-16
  // units.
  EXPECT_EQ(sim().selection(edit), std::make_pair(9, 9));
  EXPECT_TRUE(sim().sent_inputs().empty());  // written by message, not typed

  win32::ULONG_PTR ignored = 0;
  // One undo brings back the whole old word, so the replacement is a single undo step for the
  // user.
  api().SendMessageTimeoutW(edit, win32::EM_UNDO, 0, 0, win32::SMTO_ABORTIFHUNG, 300, &ignored);
  EXPECT_EQ(field_text(edit), "처방 abc");
}

// EM_SETSEL tells nothing by its answer; the selection read back does.
TEST_F(InsertTest, ASelectionTheControlDidNotTakeCancels) {
  win32::FieldOptions options;
  // The control stays at its caret whatever range it is told to select, so the word to be replaced
  // never becomes selected.
  options.ignores_set_selection = true;
  const win32::HWND edit = sim().add_field(window(), options);
  sim().focus(edit);
  sim().type(u"abc");
  const CaptureTarget captured = target.capture(window(), true);
  EXPECT_EQ(refusal([&] { target.insert(captured, "abcdef"); }),
            "내용 또는 커서 위치가 바뀌어 취소했습니다.");
  // Writing without the read-back would insert at the unmoved caret behind "abc" and leave
  // "abcabcdef".
  EXPECT_EQ(field_text(edit), "abc");
}

TEST_F(InsertTest, OneMoreTypedCharacterCancels) {
  const win32::HWND edit = typed_edit(u"abc");
  const CaptureTarget captured = target.capture(window(), true);
  // Text and caret both leave the captured state: "abc" with the caret at 3 becomes "abcd" with
  // the caret at 4.
  sim().type(u"d");
  EXPECT_EQ(refusal([&] { target.insert(captured, "abcdef"); }),
            "내용 또는 커서 위치가 바뀌어 취소했습니다.");
  EXPECT_EQ(field_text(edit), "abcd");
}

TEST_F(InsertTest, HeldKeysCancel) {
  const win32::HWND edit = typed_edit(u"abc");
  const CaptureTarget captured = target.capture(window(), true);
  // Each key must be enough on its own to refuse, so it is released again before the next one is
  // held.
  for (int vk : {win32::VK_SHIFT, win32::VK_CONTROL, win32::VK_MENU, win32::VK_LWIN, win32::VK_RWIN,
                 win32::VK_RETURN}) {
    SCOPED_TRACE(vk);
    sim().set_held(vk, true);
    EXPECT_EQ(refusal([&] { target.insert(captured, "abcdef"); }),
              "키를 모두 놓은 뒤 다시 선택하세요.");
    sim().set_held(vk, false);
  }
  EXPECT_EQ(field_text(edit), "abc");
  // The refusals do not use up the capture: the same one works once all keys are up.
  target.insert(captured, "abcdef");
  EXPECT_EQ(field_text(edit), "abcdef");
}

TEST_F(InsertTest, SeveralLinesOnlyIntoAMultiLineEdit) {
  const win32::HWND memo = typed_edit(u"abc", win32::ES_MULTILINE);
  target.insert(target.capture(window(), true), "a\nb");
  // The single "\n" is stored as "\r\n", the line break of a Windows edit control.
  EXPECT_EQ(field_text(memo), "a\r\nb");

  // This edit has no ES_MULTILINE. typed_edit also focuses it, so the next capture takes this
  // field and not the memo.
  const win32::HWND line = typed_edit(u"abc");
  const CaptureTarget captured = target.capture(window(), true);
  const std::string single =
      "이 입력칸은 여러 줄 직접 입력을 지원하지 않습니다. 완성 문장을 복사해 사용하세요.";
  // The answers show the order of the checks. On this same field "a\nb" gets the single-line
  // sentence, but blank lines get the phrase-rule sentence, so the text is judged before the
  // field's ability to take lines.
  EXPECT_EQ(refusal([&] { target.insert(captured, "a\nb"); }), single);
  // A carriage return alone takes the single-line path.
  EXPECT_EQ(refusal([&] { target.insert(captured, "a\rb"); }), "입력할 용어를 확인하세요.");
  // The phrase rules apply to several lines.
  EXPECT_EQ(
      refusal([&] { target.insert(captured, " \n "); }),
      "문구는 1000자 이하, 최대 40줄로 입력하세요. 탭 등 특수 제어문자는 사용할 수 없습니다.");
  EXPECT_EQ(field_text(line), "abc");
}

TEST_F(InsertTest, ChangedWindowOrFieldCancels) {
  const win32::HWND edit = typed_edit(u"abc");
  // This one capture is used for all the refusals below. Each change is taken back before the
  // next, so every sentence has one cause.
  const CaptureTarget captured = target.capture(window(), true);

  const win32::HWND second = sim().add_edit(window(), u"");
  // Another field in the same window is reported differently from another program's window, which
  // follows.
  sim().focus(second);
  EXPECT_EQ(refusal([&] { target.insert(captured, "abcdef"); }),
            "입력 위치가 바뀌어 취소했습니다.");

  const win32::DWORD other = sim().add_program(u"C:\\Apps\\other.exe");
  const win32::HWND other_window = sim().add_window(other, u"Other", win32::RECT{0, 0, 50, 50});
  sim().focus(sim().add_edit(other_window, u""));
  EXPECT_EQ(refusal([&] { target.insert(captured, "abcdef"); }),
            "원래 창으로 돌아가지 못했습니다. 다시 단축키를 누르세요.");

  sim().focus(edit);
  sim().set_style(edit, win32::ES_READONLY);
  EXPECT_EQ(refusal([&] { target.insert(captured, "abcdef"); }),
            "읽기 전용으로 변경되어 취소했습니다.");
  sim().set_style(edit, 0);
  // The text is still "abc", but a selection from 0 to 3 is not the captured caret at 3.
  sim().set_selection(edit, 0, 3);
  EXPECT_EQ(refusal([&] { target.insert(captured, "abcdef"); }),
            "내용 또는 커서 위치가 바뀌어 취소했습니다.");
  // Text and caret match the capture again, which leaves the failing attach as the only reason to
  // refuse.
  sim().set_selection(edit, 3, 3);
  sim().set_attach_fails(true);
  EXPECT_EQ(refusal([&] { target.insert(captured, "abcdef"); }),
            "한글 입력 상태를 확인하지 못해 삽입을 취소했습니다.");
  sim().set_attach_fails(false);
  EXPECT_EQ(field_text(edit), "abc");
  // Nothing in the field stands in the way any more; the empty replacement alone is refused.
  EXPECT_EQ(refusal([&] { target.insert(captured, ""); }), "입력할 용어를 확인하세요.");
}

TEST_F(InsertTest, AnOpenSyllableIsNeverReplaced) {
  const win32::HWND edit = typed_edit(u"abc ");
  sim().set_ime(edit, true, true);
  sim().type(u"ㅇㅑ");
  // The arrow key ends the composition, so the capture sees a finished syllable.
  sim().press(win32::VK_RIGHT);
  const CaptureTarget captured = target.capture(window(), true);
  ASSERT_EQ(captured.text, "야");
  // A syllable opened again over the captured word: refused, nothing moved.
  sim().set_selection(edit, 4, 5);
  sim().type(u"ㄱ");  // the IME takes the selection as its syllable
  // The selection covers 4 to 5, the place of the captured syllable, but now holds the open "ㄱ".
  // Replacing it would overwrite a letter the IME is still composing.
  sim().set_selection(edit, 4, 5);
  EXPECT_EQ(refusal([&] { target.insert(captured, "야간"); }),
            "내용 또는 커서 위치가 바뀌어 취소했습니다.");
  EXPECT_EQ(field_text(edit), "abc ㄱ");
  EXPECT_EQ(sim().calls("SetFocus"), 0);  // the focus never left the field

  // The user's own one-letter selection with the IME in Latin mode is no syllable.
  const win32::HWND second = typed_edit(u"abc ");
  sim().set_ime(second, true, true);
  sim().type(u"ㄱㅏ");
  // The field and the one-letter selection look the same as above; the Latin mode is what makes
  // this one replaceable.
  sim().set_ime(second, true, false);
  sim().set_selection(second, 4, 5);
  const CaptureTarget selected = target.capture(window(), true);
  target.insert(selected, "가나");
  EXPECT_EQ(field_text(second), "abc 가나");
}

TEST_F(InsertTest, AnOpenSyllableInATextPatternFieldIsRefused) {
  const win32::HWND field = sim().add_text_field(window(), u"");
  sim().focus(field);
  sim().set_ime(field, true, true);
  sim().type(u"ㅌㅏ");
  sim().press(win32::VK_RIGHT);
  const CaptureTarget captured = target.capture(window(), true);
  ASSERT_EQ(captured.text, "타");
  sim().type(u"ㅇ");  // a new syllable opens after it
  sim().press(win32::VK_BACK);
  EXPECT_EQ(field_text(field), "타");
  sim().set_selection(field, 1, 1);
  sim().type(u"ㅇ");
  // The caret is back at 1, where the capture had it, with the open "ㅇ" behind it. Comparing the
  // word and the caret position alone would miss the syllable.
  sim().set_selection(field, 1, 1);
  EXPECT_EQ(refusal([&] { target.insert(captured, "타이레놀"); }),
            "한글 확정 중 내용 또는 커서가 바뀌어 취소했습니다. 다시 선택하세요.");
  EXPECT_TRUE(sim().sent_inputs().empty());
}

TEST_F(InsertTest, TextPatternFieldIsTypedIntoWithOwnInput) {
  const win32::HWND field = sim().add_text_field(window(), u"");
  sim().focus(field);
  sim().type(u"hello wor");
  const CaptureTarget captured = target.capture(window(), true);
  ASSERT_EQ(captured.text, "wor");
  target.insert(captured, "world");
  EXPECT_EQ(field_text(field), "hello world");
  const auto sent = sim().sent_inputs();
  // Five letters, each with a key down and a key up. The whole word is sent, not only the missing
  // "ld", and no Backspace events are among the ten.
  ASSERT_EQ(sent.size(), 10u);
  for (const auto& input : sent) {
    EXPECT_EQ(input.type, win32::INPUT_KEYBOARD);
    // The mark in the extra field tells these events apart from keys the user presses.
    EXPECT_EQ(input.payload.key.extra, OWN_INPUT);
  }
}

// A field drawn by its host has an element but no window of its own.
TEST_F(InsertTest, AWindowlessTextPatternFieldIsReadAndWritten) {
  win32::FieldOptions options;
  options.text_pattern = true;
  options.value_pattern = false;
  options.class_name = u"Chrome_RenderWidgetHostHWND";
  options.control_type = win32::UIA_DocumentControlTypeId;
  options.windowless = true;
  const win32::HWND field = sim().add_field(window(), options);
  sim().focus(field);
  sim().type(u"타이");
  const CaptureTarget captured = target.capture(window(), true);
  // Makes sure the simulated element really has no window handle; otherwise this would repeat the
  // ordinary case.
  EXPECT_EQ(captured.element->CurrentNativeWindowHandle(), nullptr);
  ASSERT_EQ(captured.text, "타이");
  target.insert(captured, "타이레놀");
  EXPECT_EQ(field_text(field), "타이레놀");
}

TEST_F(InsertTest, TextPatternEmptyQueryTypesAtTheCaret) {
  const win32::HWND field = sim().add_text_field(window(), u"hello ");
  sim().focus(field);
  // Position 6 is behind the space, so there is no word before the caret and nothing is replaced.
  sim().set_selection(field, 6, 6);
  target.insert(target.capture(window(), true), "약국");
  EXPECT_EQ(field_text(field), "hello 약국");
}

TEST_F(InsertTest, TextPatternChangesCancel) {
  const win32::HWND field = sim().add_text_field(window(), u"");
  sim().focus(field);
  sim().type(u"hello wor");
  const CaptureTarget captured = target.capture(window(), true);
  sim().type(u"l");
  // The extra letter changed both the word and the caret, so either sentence is right, depending
  // on which is compared first.
  const std::string after_typing = refusal([&] { target.insert(captured, "world"); });
  EXPECT_TRUE(after_typing == "원문이 변경되어 취소했습니다." ||
              after_typing == "커서 위치가 바뀌어 취소했습니다.")
      << after_typing;
  EXPECT_EQ(field_text(field), "hello worl");

  const CaptureTarget again = target.capture(window(), true);
  sim().set_selection(field, 2, 2);  // the caret moved, the word did not change
  EXPECT_EQ(refusal([&] { target.insert(again, "world"); }), "커서 위치가 바뀌어 취소했습니다.");
  // The caret is still in the wrong place, yet the sentence is about lines: that check comes
  // before the caret comparison.
  EXPECT_EQ(refusal([&] { target.insert(again, "a\nb"); }),
            "이 입력칸은 여러 줄 직접 입력을 지원하지 않습니다. 완성 문장을 복사해 사용하세요.");
  EXPECT_TRUE(sim().sent_inputs().empty());
}

TEST_F(InsertTest, BlockedInputIsReportedAndNotRetried) {
  const win32::HWND field = sim().add_text_field(window(), u"");
  sim().focus(field);
  sim().type(u"wor");
  const CaptureTarget captured = target.capture(window(), true);
  // "world" needs ten events and the system accepts only three, so the input arrives in part.
  sim().limit_send_input(3);
  EXPECT_EQ(refusal([&] { target.insert(captured, "world"); }),
            "입력이 차단되었거나 일부만 전달되었습니다. 원래 입력 칸을 확인하세요. 자동 재시도하지 "
            "않습니다.");
  // A second attempt could repeat letters that already arrived, so one call is the limit.
  EXPECT_EQ(sim().calls("SendInput"), 1);
}

TEST(TextEvents, KeyDownAndUpPerUtf16Unit) {
  const auto events = text_events("가");
  ASSERT_EQ(events.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(events[i].type, win32::INPUT_KEYBOARD);
    EXPECT_EQ(events[i].payload.key.vk, 0);
    // The UTF-16 unit travels in the scan field, with a virtual key of 0: 44032 is 0xAC00, the
    // code of "가".
    EXPECT_EQ(events[i].payload.key.scan, 44032);
    EXPECT_EQ(events[i].payload.key.time, 0u);
    EXPECT_EQ(events[i].payload.key.extra, 52533u);
  }
  // KEYEVENTF_UNICODE is 4; the release adds KEYEVENTF_KEYUP, 2, which gives 6.
  EXPECT_EQ(events[0].payload.key.flags, 4u);
  EXPECT_EQ(events[1].payload.key.flags, 6u);

  const auto pair = text_events("\U0001F600");
  // A character outside the basic plane takes two UTF-16 units, D83D and DE00. Each unit is
  // pressed and released before the next, giving four events.
  ASSERT_EQ(pair.size(), 4u);
  EXPECT_EQ(pair[0].payload.key.scan, 0xD83D);
  EXPECT_EQ(pair[1].payload.key.scan, 0xD83D);
  EXPECT_EQ(pair[2].payload.key.scan, 0xDE00);
  EXPECT_EQ(pair[3].payload.key.flags, 6u);
}

TEST(TextEvents, Limits) {
  EXPECT_EQ(text_events(std::string(1000, 'a')).size(), 2000u);
  EXPECT_EQ(text_events("가나다").size(), 6u);
  // One character over the limit of 1000, no text at all, and a control character: all three get
  // the same sentence.
  for (const std::string& bad : {std::string(1001, 'a'), std::string(), std::string("a\tb")}) {
    EXPECT_EQ(refusal([&] { text_events(bad); }), "입력할 용어를 확인하세요.");
  }
}

}  // namespace
}  // namespace velmora::desktop_win32
