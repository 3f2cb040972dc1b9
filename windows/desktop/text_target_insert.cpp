#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/secure_store.h"
#include "phrases/personal_phrases.h"
#include "windows/desktop/composition.h"
#include "windows/desktop/edit_control.h"
#include "windows/desktop/text_events.h"
#include "windows/desktop/text_target.h"
#include "windows/win32/api.h"
#include "windows/win32/key_state.h"
#include "windows/win32/wide.h"

namespace velmora::desktop_win32 {
namespace {

[[noreturn]] void refuse(const char* message) {
  throw ValueError(message);
}

bool still_focused(const std::shared_ptr<win32::IUIAutomation>& automation,
                   const win32::ElementPtr& element) {
  return automation->CompareElements(element, automation->GetFocusedElement());
}

// Undoes the input attachment on every path out of the focus round trip.
class AttachedInput {
 public:
  AttachedInput(win32::DWORD own, win32::DWORD target) : own_(own), target_(target) {}
  ~AttachedInput() { win32::api().AttachThreadInput(own_, target_, 0); }
  AttachedInput(const AttachedInput&) = delete;
  AttachedInput& operator=(const AttachedInput&) = delete;

 private:
  win32::DWORD own_;
  win32::DWORD target_;
};

}  // namespace

void TextTarget::insert(const CaptureTarget& target, std::string_view completion) {
  auto& api = win32::api();
  const ClassicEditForm* edit = target.edit();
  const bool multi_line = completion.find('\n') != std::string_view::npos;
  std::string text(completion);
  std::vector<win32::INPUT> events;
  if (multi_line) {
    text = personal_phrases::normalize_body(text);
    if (edit == nullptr ||
        (api.GetWindowLongW(edit->edit, win32::GWL_STYLE) & win32::ES_MULTILINE) == 0)
      refuse("이 입력칸은 여러 줄 직접 입력을 지원하지 않습니다. 완성 문장을 복사해 사용하세요.");
  } else {
    // Built and checked before anything else is looked at, even for a
    // classic edit control, which does not type them.
    events = text_events(text);
  }

  if (!api.IsWindow(target.hwnd) || api.GetForegroundWindow() != target.hwnd)
    refuse("원래 창으로 돌아가지 못했습니다. 다시 단축키를 누르세요.");
  // The modifiers and Enter must be up before anything is written.
  if (win32::modifier_held(api) || win32::key_held(api, win32::VK_RETURN))
    refuse("키를 모두 놓은 뒤 다시 선택하세요.");
  const win32::ElementPtr& element = target.element;
  if (element->CurrentIsPassword() || !element->CurrentIsEnabled() ||
      !still_focused(automation_, element))
    refuse("입력 위치가 바뀌어 취소했습니다.");

  if (edit != nullptr)
    check_classic_edit(target, *edit);
  else
    check_text_pattern(target, *target.text_pattern());

  if (api.GetForegroundWindow() != target.hwnd || !still_focused(automation_, element))
    refuse("창이 바뀌어 입력을 취소했습니다.");

  if (edit != nullptr) {
    std::u16string buffer;
    for (char16_t unit : win32::widen(text)) {
      if (unit == u'\n' && multi_line) buffer.push_back(u'\r');
      buffer.push_back(unit);
    }
    // wp 1: the replacement can be undone.
    edit_message(edit->edit, win32::EM_REPLACESEL, 1,
                 reinterpret_cast<win32::LPARAM>(buffer.c_str()));
    return;
  }
  const auto count = static_cast<win32::UINT>(events.size());
  if (api.SendInput(count, events.data(), sizeof(win32::INPUT)) != count)
    refuse(
        "입력이 차단되었거나 일부만 전달되었습니다. 원래 입력 칸을 확인하세요. 자동 재시도하지 "
        "않습니다.");
}

void TextTarget::check_classic_edit(const CaptureTarget& target, const ClassicEditForm& form) {
  auto& api = win32::api();
  const auto value = std::dynamic_pointer_cast<win32::IUIAutomationValuePattern>(
      target.element->GetCurrentPattern(win32::UIA_ValuePatternId));
  // Capture required the value pattern; a field that lost it is not the same field.
  if (!value) refuse("입력 위치가 바뀌어 취소했습니다.");
  if (value->CurrentIsReadOnly()) refuse("읽기 전용으로 변경되어 취소했습니다.");

  const EditState before = edit_state(form.edit);
  if (before.start != form.start || before.end != form.end ||
      secure_store::sha256_hex(win32::narrow(before.content)) != form.contentHash)
    refuse("내용 또는 커서 위치가 바뀌어 취소했습니다.");

  // The input method must not hold an open syllable: replacing the word
  // under it would lose or split it. The check runs with the input attached,
  // as the focus round trip that once finished the syllable did; moving the
  // focus away is not needed for the check and would lose keys typed meanwhile.
  const win32::DWORD own = api.GetCurrentThreadId();
  const win32::DWORD other = api.GetWindowThreadProcessId(target.hwnd, nullptr);
  if (!api.AttachThreadInput(own, other, 1))
    refuse("한글 입력 상태를 확인하지 못해 삽입을 취소했습니다.");
  bool composing = false;
  {
    AttachedInput attached(own, other);
    composing = composition_active(target.hwnd, target.element);
  }
  if (composing) refuse("한글 확정 중 내용 또는 커서가 바뀌어 취소했습니다. 다시 선택하세요.");

  const EditState after = edit_state(form.edit);
  if (after.content != before.content || after.end != before.end ||
      (after.start != before.start && after.start != before.end))
    refuse("한글 확정 중 내용 또는 커서가 바뀌어 취소했습니다. 다시 선택하세요.");
  edit_message(form.edit, win32::EM_SETSEL, static_cast<win32::WPARAM>(form.begin),
               static_cast<win32::LPARAM>(form.end));
  // EM_SETSEL answers nothing useful; the selection read back is the check.
  const EditState selected = edit_state(form.edit);
  if (selected.start != form.begin || selected.end != form.end ||
      selected.content != before.content)
    refuse("내용 또는 커서 위치가 바뀌어 취소했습니다.");
}

void TextTarget::check_text_pattern(const CaptureTarget& target, const TextPatternForm& form) {
  if (composition_active(target.hwnd, target.element))
    refuse("한글 확정 중 내용 또는 커서가 바뀌어 취소했습니다. 다시 선택하세요.");
  if (!form.span->GetAttributeValue(win32::UIA_IsReadOnlyAttributeId).is_false())
    refuse("수정 가능한 텍스트인지 확인할 수 없습니다.");
  if (form.span->GetText(101) != win32::widen(target.text)) refuse("원문이 변경되어 취소했습니다.");
  const auto pattern = std::dynamic_pointer_cast<win32::IUIAutomationTextPattern>(
      target.element->GetCurrentPattern(win32::UIA_TextPatternId));
  // Capture read through the text pattern; without it the caret cannot be checked.
  if (!pattern) refuse("커서 위치가 바뀌어 취소했습니다.");
  const auto selections = pattern->GetSelection();
  if (!selections || selections->Length() != 1 ||
      !selections->GetElement(0)->Compare(*form.selection))
    refuse("커서 위치가 바뀌어 취소했습니다.");
  form.span->Select();
}

}  // namespace velmora::desktop_win32
