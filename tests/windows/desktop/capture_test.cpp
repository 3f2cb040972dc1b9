/*
 * Checks how a text target reads the word at the caret from another program's field, or why it
 * refuses, on a simulated desktop. A test adds a field, gives it the focus and a selection, then
 * calls capture() with a window, a preview flag and an optional policy. Classic edit controls and
 * fields with a text pattern give different result forms, so a second fixture covers the latter.
 * Refusals are compared by their exact sentences, and call counts show what the code asked the
 * system for.
 */
#include <gtest/gtest.h>

#include <string>

#include "desktop_fixture.h"
#include "foundation/json.h"
#include "windows/desktop/text_target.h"

namespace velmora::desktop_win32 {
namespace {

using testing::DesktopTest;
using testing::refusal;

class CaptureTest : public DesktopTest {
 protected:
  // Each call adds one more edit to the same window and focuses it, so earlier edits stay behind
  // without focus. Offsets count UTF-16 units, and start equal to end means a plain caret.
  win32::HWND edit_with(const std::u16string& text, int start, int end, win32::DWORD style = 0) {
    const win32::HWND edit = sim().add_edit(window(), text, style);
    sim().focus(edit);
    sim().set_selection(edit, start, end);
    return edit;
  }
  std::string refused(bool context = true, const Json& policy = Json()) {
    return refusal([&] { target.capture(window(), context, policy); });
  }

  TextTarget target;
};

TEST(TextTargetConstruction, BindsTheDefinitionsInMemory) {
  auto desktop = std::make_shared<win32::SimDesktop>();
  // Installed first, because a target takes its interfaces from the current API while it is
  // constructed.
  win32::set_api(desktop);
  TextTarget target;
  EXPECT_TRUE(target.api().ends_with("<memory>")) << target.api();
  EXPECT_NE(target.automation(), nullptr);
  EXPECT_TRUE(target.diagnostic().empty());

  // Without UI Automation the COM failure reaches the caller unchanged.
  desktop->control().set_uia_available(false);
  try {
    TextTarget missing;
    ADD_FAILURE() << "a text target without UI Automation";
  } catch (const win32::ComError& e) {
    EXPECT_STREQ(e.kind(), "COMError");
  }
}

// The provider time limits take effect only through CUIAutomation8, whose
// objects alone offer them; where only CUIAutomation exists the target
// still works, and says that the limits are not set.
TEST(TextTargetConstruction, ProviderTimeLimitsNeedCUIAutomation8) {
  auto desktop = std::make_shared<win32::SimDesktop>();
  win32::set_api(desktop);
  {
    TextTarget target;
    EXPECT_TRUE(target.timeouts_set());
    // The limits, in milliseconds, sit on the IUIAutomation2 interface, so the cast must succeed:
    // one second to reach a provider, one and a half for a call to finish.
    auto limits = std::dynamic_pointer_cast<win32::IUIAutomation2>(target.automation());
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(limits->ConnectionTimeout(), 1000u);
    EXPECT_EQ(limits->TransactionTimeout(), 1500u);
  }
  desktop->control().set_uia8_available(false);
  TextTarget target;
  EXPECT_FALSE(target.timeouts_set());
  EXPECT_NE(target.automation(), nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<win32::IUIAutomation2>(target.automation()), nullptr);
}

TEST_F(CaptureTest, TypedWordInAnotherProgramsEditControl) {
  const win32::HWND edit = typed_edit(u"abc");
  EXPECT_TRUE(target.diagnostic().empty());

  const CaptureTarget captured = target.capture(api().GetForegroundWindow(), true);
  EXPECT_EQ(captured.hwnd, window());
  EXPECT_EQ(captured.text, "abc");
  EXPECT_EQ(captured.context, "abc");
  const ClassicEditForm* form = captured.edit();
  ASSERT_NE(form, nullptr);
  // A capture holds one form or the other, and the accessor of the unused one returns null. Here
  // the query runs from begin 0 to the caret at 3, with start and end equal because nothing is
  // selected.
  EXPECT_EQ(captured.text_pattern(), nullptr);
  EXPECT_EQ(form->edit, edit);
  EXPECT_EQ(form->begin, 0);
  EXPECT_EQ(form->start, 3);
  EXPECT_EQ(form->end, 3);
  // SHA-256 of "abc".
  EXPECT_EQ(form->contentHash, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_FALSE(captured.caret_rect.has_value());
  EXPECT_EQ(target.diagnostic(),
            Json::parse(R"({"composition": false, "controlType": 50004, "controlClass": "Edit"})"));
}

struct EditCase {
  const char* name;
  std::u16string content;
  int start;
  int end;
  bool context;
  std::string text;  // expected query, unless refused
  int begin;
  std::string refusal;
};

TEST_F(CaptureTest, WordBeforeTheCaretInClassicEdits) {
  const std::u16string hundred(100, u'a');
  // begin is where the query starts. In "x = a_1" the caret is at 7 and the word goes back to 4,
  // where the space before it ends the search. With a preview asked, a letter right after the
  // caret is refused ("ab cd" at 3); without one the same caret gives an empty query at 3. The
  // emoji takes two UTF-16 units, which puts the caret after "b" at 4.
  const EditCase cases[] = {
      {"caret after a space", u"ab cd", 3, 3, false, "", 3, ""},
      {"caret after a space, before a word, preview asked", u"ab cd", 3, 3, true, "", 0,
       "단어 끝에서 미리보기를 표시합니다."},
      {"caret after a space at the end", u"ab ", 3, 3, true, "", 3, ""},
      {"hyphens join the word", u"co-op", 5, 5, true, "co-op", 0, ""},
      {"inside a word, preview asked", u"abcdef", 3, 3, true, "", 0,
       "단어 끝에서 미리보기를 표시합니다."},
      {"inside a word, no preview", u"abcdef", 3, 3, false, "abc", 0, ""},
      {"selection is taken whole", u"abcdef", 1, 4, true, "bcd", 1, ""},
      {"line feed before the caret", u"ab\n", 3, 3, true, "", 3, ""},
      {"Korean word after a space", u"처방 아세트", 6, 6, true, "아세트", 3, ""},
      {"underscore and digits", u"x = a_1", 7, 7, true, "a_1", 4, ""},
      {"a word of exactly 100 characters", hundred, 100, 100, true, std::string(100, 'a'), 0, ""},
      {"a word of 101 characters", hundred + u"a", 101, 101, true, "", 0,
       "짧은 검색어를 선택하세요."},
      {"selection across a line break", u"ab\ncd", 1, 4, true, "", 0, "짧은 검색어를 선택하세요."},
      {"character beyond U+FFFF", u"a\U0001F600b", 4, 4, true, "", 0,
       "이 입력 칸의 확장 문자는 자동 교체를 지원하지 않습니다."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    edit_with(c.content, c.start, c.end);
    if (!c.refusal.empty()) {
      EXPECT_EQ(refused(c.context), c.refusal);
      continue;
    }
    CaptureTarget captured;
    ASSERT_NO_THROW(captured = target.capture(window(), c.context));
    EXPECT_EQ(captured.text, c.text);
    ASSERT_NE(captured.edit(), nullptr);
    EXPECT_EQ(captured.edit()->begin, c.begin);
    EXPECT_EQ(captured.edit()->start, c.start);
    EXPECT_EQ(captured.edit()->end, c.end);
  }
}

TEST_F(CaptureTest, ContextIsThe512UnitsBeforeTheCaret) {
  std::u16string content;
  for (int i = 0; i < 300; ++i)
    content += i % 2 ? u"b " : u"a ";
  edit_with(content, 600, 600);
  const CaptureTarget captured = target.capture(window(), true);
  EXPECT_EQ(captured.text, "");
  // The 300 pairs make 600 units, so the last 512 start at 600 - 512 = 88. The query is empty
  // because the caret follows a space, and without a preview no context is returned.
  EXPECT_EQ(captured.context, win32::narrow(content.substr(88, 512)));
  EXPECT_EQ(target.capture(window(), false).context, "");
}

TEST_F(CaptureTest, FieldsThatMayNotBeCompletedAreRefused) {
  const std::string not_here = "외부 프로그램의 일반 입력 칸에서 단축키를 누르세요.";
  edit_with(u"secret", 6, 6, win32::ES_PASSWORD);
  EXPECT_EQ(refused(), not_here);

  const win32::HWND disabled = edit_with(u"abc", 3, 3);
  sim().set_enabled(disabled, false);
  EXPECT_EQ(refused(), not_here);

  // Our own program's window, even with an ordinary edit control.
  const win32::DWORD self =
      sim().add_program(u"C:\\Velmora\\velmora.exe", api().GetCurrentProcessId());
  // The window belongs to the current process id, which is what rules it out; its edit is as
  // ordinary as the ones accepted elsewhere.
  const win32::HWND own_window = sim().add_window(self, u"Velmora", win32::RECT{0, 0, 400, 300});
  const win32::HWND own_edit = sim().add_edit(own_window, u"abc");
  sim().focus(own_edit);
  EXPECT_EQ(refusal([&] { target.capture(own_window, true); }), not_here);

  edit_with(u"abc", 3, 3, win32::ES_READONLY);
  EXPECT_EQ(refused(), "읽기 전용 입력 칸입니다.");

  win32::FieldOptions button;
  button.class_name = u"Button";
  button.control_type = win32::UIA_ButtonControlTypeId;
  sim().focus(sim().add_field(window(), button));
  EXPECT_EQ(refused(), "텍스트 입력 칸을 선택한 뒤 다시 실행하세요.");

  win32::FieldOptions rich;
  rich.class_name = u"RichEdit20W";
  rich.text = u"abc";
  // This field has text and the focus, but neither of the two ways to read a caret works on it.
  sim().focus(sim().add_field(window(), rich));
  EXPECT_EQ(refused(), "이 프로그램은 커서 읽기를 지원하지 않습니다.");
}

TEST_F(CaptureTest, TheCallerMustNameTheForegroundWindow) {
  edit_with(u"abc", 3, 3);
  const std::string message = "원래 창의 입력 위치를 확인할 수 없습니다.";
  EXPECT_EQ(refusal([&] { target.capture(nullptr, true); }), message);
  // A real window of the same program, but not the one in front, is refused like a null handle,
  // although the focused edit could be read.
  const win32::HWND other = sim().add_window(program(), u"Other", win32::RECT{0, 0, 10, 10});
  EXPECT_EQ(refusal([&] { target.capture(other, true); }), message);
}

TEST_F(CaptureTest, OpenCompositionInAnotherProcessRefusesOnlyAPreview) {
  // Classic edit: the open syllable stands selected in the text.
  const win32::HWND edit = edit_with(u"abc ", 4, 4);
  sim().set_ime(edit, true, true);
  // The three letters form the single syllable 약 at offsets 4 to 5. Only a preview is refused
  // while it is open; a capture without one takes the syllable, and the diagnostic notes the open
  // composition both times.
  sim().type(u"ㅇㅑㄱ");
  EXPECT_EQ(refused(true), "한글 조합이 끝난 뒤 미리보기를 표시합니다.");
  EXPECT_EQ(target.diagnostic(), Json::parse(R"({"composition": true})"));
  EXPECT_EQ(target.capture(window(), false).text, "약");
  EXPECT_EQ(target.diagnostic()["composition"], true);
  sim().press(win32::VK_RIGHT);  // finished
  EXPECT_EQ(target.capture(window(), true).text, "약");
  EXPECT_EQ(target.diagnostic()["composition"], false);

  // The same selection while the IME is off, or in Latin mode, is the user's.
  sim().set_selection(edit, 4, 5);
  // Offsets 4 to 5 are the same range the open syllable had, so the selection alone cannot tell
  // the two apart; the IME state decides.
  sim().set_ime(edit, false, true);
  EXPECT_EQ(target.capture(window(), true).text, "약");
  sim().set_ime(edit, true, false);
  EXPECT_EQ(target.capture(window(), true).text, "약");

  // Text-pattern field: its text edit pattern reports the composition.
  const win32::HWND field = sim().add_text_field(window(), u"");
  sim().focus(field);
  sim().set_ime(field, true, true);
  sim().type(u"ㅌㅏ");
  EXPECT_EQ(refused(true), "한글 조합이 끝난 뒤 미리보기를 표시합니다.");
  sim().press(win32::VK_RIGHT);
  EXPECT_EQ(target.capture(window(), true).text, "타");
}

TEST_F(CaptureTest, ProgramAndFieldScopes) {
  edit_with(u"abc", 3, 3);
  const auto policy = [](const char* json) { return Json::parse(json); };
  EXPECT_EQ(refused(true, policy(R"({"app_scope": "exclude", "app_list": ["notepad.exe"]})")),
            "이 프로그램에서는 자동완성을 사용하지 않도록 설정되어 있습니다.");
  EXPECT_EQ(
      target
          .capture(window(), true, policy(R"({"app_scope": "allow", "app_list": ["notepad.exe"]})"))
          .text,
      "abc");
  EXPECT_EQ(refused(true, policy(R"({"app_scope": "allow", "app_list": ["winword.exe"]})")),
            "이 프로그램에서는 자동완성을 사용하지 않도록 설정되어 있습니다.");
  // A field without an automation id cannot be allowed by name.
  EXPECT_EQ(refused(true, policy(R"({"field_scope": "allow", "field_list": ["memo"]})")),
            "이 입력 칸에서는 자동완성을 사용하지 않도록 설정되어 있습니다.");
  EXPECT_EQ(target.capture(window(), true, Json::object()).text, "abc");
  // "all" never asks for the process name.
  const int before = sim().calls("OpenProcess");
  // The list is not empty, so an unchanged count shows that the scope settles the matter before
  // any process is opened.
  target.capture(window(), true, policy(R"({"app_scope": "all", "app_list": ["x.exe"]})"));
  EXPECT_EQ(sim().calls("OpenProcess"), before);

  win32::FieldOptions memo;
  memo.text = u"abc";
  // Differs in case from the "memo" in the policy list, and still matches.
  memo.automation_id = u"Memo";
  const win32::HWND field = sim().add_field(window(), memo);
  sim().focus(field);
  sim().set_selection(field, 3, 3);
  EXPECT_EQ(
      target.capture(window(), true, policy(R"({"field_scope": "allow", "field_list": ["memo"]})"))
          .text,
      "abc");
}

TEST_F(CaptureTest, ProcessNameIsTheCaseFoldedImageName) {
  EXPECT_EQ(process_name(program()), "notepad.exe");
  // An id that leads to no readable process gives an empty name instead of an exception.
  EXPECT_EQ(process_name(0), "");
  EXPECT_EQ(process_name(999999), "");
  EXPECT_EQ(process_name(api().GetCurrentProcessId()), "desktop_win32_test");

  // The handle is closed also when the image name cannot be read.
  sim().fail_next("QueryFullProcessImageNameW", win32::ERROR_ACCESS_DENIED);
  const int closed = sim().calls("CloseHandle");
  EXPECT_EQ(process_name(program()), "");
  EXPECT_EQ(sim().calls("CloseHandle"), closed + 1);
}

TEST_F(CaptureTest, EditContentThatCannotBeReadExactlyIsRefused) {
  const win32::HWND edit = edit_with(std::u16string(1000000, u'a'), 5, 5);
  // The limit is inclusive: 1,000,000 characters are still read, and one more is refused even with
  // the caret near the start.
  EXPECT_EQ(target.capture(window(), false).text, "aaaaa");
  sim().set_text(edit, std::u16string(1000001, u'a'));
  EXPECT_EQ(refused(false), "100만 자를 초과하는 문서는 자동 교체를 지원하지 않습니다.");

  // The content ends at its first NUL, so the caret lies beyond it.
  sim().set_text(edit, std::u16string(u"ab\0cd", 5));
  // Five units were set but only the two before the NUL are read, so offset 5 falls outside the
  // content and no range can be formed.
  sim().set_selection(edit, 5, 5);
  EXPECT_EQ(refused(false), "입력 범위를 확인할 수 없습니다.");

  // 0xD800 is the first half of a surrogate pair, and "b" cannot complete it, so the text has no
  // valid conversion.
  sim().set_text(edit, std::u16string(u"a") + char16_t(0xD800) + u"b");
  sim().set_selection(edit, 3, 3);
  EXPECT_EQ(refused(false), "입력 칸의 글자를 올바르게 읽을 수 없습니다.");
}

TEST_F(CaptureTest, AnEditThatDoesNotAnswerIsRefused) {
  const win32::HWND edit = edit_with(u"abc", 3, 3);
  sim().set_hung(edit, true);
  EXPECT_EQ(refused(), "입력 칸이 응답하지 않습니다.");
}

class TextPatternCaptureTest : public CaptureTest {
 protected:
  // Takes the same steps as edit_with(), but the field offers a text pattern, so capture() answers
  // with the other form.
  win32::HWND field_with(const std::u16string& text, int start, int end) {
    const win32::HWND field = sim().add_text_field(window(), text);
    sim().focus(field);
    sim().set_selection(field, start, end);
    return field;
  }
};

TEST_F(TextPatternCaptureTest, WordBeforeTheCaret) {
  field_with(u"hello wor", 9, 9);
  const CaptureTarget captured = target.capture(window(), true);
  EXPECT_EQ(captured.text, "wor");
  EXPECT_EQ(captured.context, "hello wor");
  const TextPatternForm* form = captured.text_pattern();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(captured.edit(), nullptr);
  // -1 asks GetText() for text of any length. The span covers the word from 6 to 9 and the
  // selection only the caret, so one reads "wor" and the other nothing.
  EXPECT_EQ(win32::narrow(form->span->GetText(-1)), "wor");
  EXPECT_EQ(win32::narrow(form->selection->GetText(-1)), "");
}

TEST_F(TextPatternCaptureTest, CaretAfterASpaceGivesAnEmptyQueryAtTheCaret) {
  field_with(u"hello ", 6, 6);
  const CaptureTarget captured = target.capture(window(), true);
  EXPECT_EQ(captured.text, "");
  EXPECT_EQ(captured.context, "hello ");
  EXPECT_EQ(win32::narrow(captured.text_pattern()->span->GetText(-1)), "");
}

TEST_F(TextPatternCaptureTest, Refusals) {
  field_with(u"abcdef", 3, 3);
  EXPECT_EQ(refused(true), "단어 끝에서 미리보기를 표시합니다.");
  EXPECT_EQ(target.capture(window(), false).text, "abc");

  const win32::HWND two = field_with(u"ab cd", 0, 0);
  // Two separate ranges, 0 to 1 and 3 to 4, leave no single place for a query.
  sim().set_selections(two, {{0, 1}, {3, 4}});
  EXPECT_EQ(refused(), "한 곳의 커서 또는 한 단어만 선택하세요.");

  const win32::HWND mixed = field_with(u"abc", 3, 3);
  // The field must say clearly that it can be edited; a mixed or missing answer counts as a
  // refusal.
  sim().set_read_only_attribute(mixed, {win32::AttributeValue::Type::mixed, false});
  EXPECT_EQ(refused(), "수정 가능한 텍스트인지 확인할 수 없습니다.");
  sim().set_read_only_attribute(mixed, {win32::AttributeValue::Type::not_supported, false});
  EXPECT_EQ(refused(), "수정 가능한 텍스트인지 확인할 수 없습니다.");

  const std::u16string hundred(100, u'x');
  field_with(hundred + u"x", 0, 101);
  EXPECT_EQ(refused(), "짧은 검색어 한 개를 선택한 뒤 실행하세요.");
  field_with(hundred + u"x", 0, 100);
  EXPECT_EQ(target.capture(window(), true).text, std::string(100, 'x'));

  field_with(u"ab\ncd", 1, 4);  // a selection across a line break
  EXPECT_EQ(refused(), "짧은 검색어 한 개를 선택한 뒤 실행하세요.");
}

}  // namespace
}  // namespace velmora::desktop_win32
