/*
 * Looks for signs of an open composition and stops at the first yes. composition_active finds the
 * focused window, then tries its input context, the element's text edit pattern, and finally
 * Hangul mode together with the selection of a classic edit control. The last step needs both
 * signs, since a selected letter alone may be an ordinary selection.
 */
#include "windows/desktop/composition.h"

#include "foundation/errors.h"
#include "foundation/text.h"
#include "windows/desktop/edit_control.h"
#include "windows/win32/api.h"
#include "windows/win32/constants.h"
#include "windows/win32/wide.h"

namespace velmora::desktop_win32 {
namespace {

// Covers whole syllables and single letters, so a syllable just begun, such as ㄱ (U+3131), counts
// as well.
bool is_hangul(char16_t unit) {
  return (unit >= 0xAC00 && unit <= 0xD7A3) || (unit >= 0x3131 && unit <= 0x318E) ||
         (unit >= 0x1100 && unit <= 0x11FF);
}

// The input context of the focused window; reachable only in our own process.
bool own_context_composing(win32::HWND focus) {
  auto& api = win32::api();
  win32::HIMC context = api.ImmGetContext(focus);
  if (context == nullptr) return false;
  bool composing = false;
  try {
    // With no buffer the call returns the size in bytes; errors are negative, so only a real
    // composition is above 0. The context is released on both ways out.
    composing = api.ImmGetCompositionStringW(context, win32::GCS_COMPSTR, nullptr, 0) > 0;
  } catch (...) {
    api.ImmReleaseContext(focus, context);
    throw;
  }
  api.ImmReleaseContext(focus, context);
  return composing;
}

// Open and in Hangul mode, as the thread's default IME window answers.
bool hangul_input(win32::HWND focus) {
  auto& api = win32::api();
  const win32::HWND ime = api.ImmGetDefaultIMEWnd(focus);
  if (ime == nullptr) return false;
  win32::ULONG_PTR open = 0;
  win32::ULONG_PTR mode = 0;
  // A return of 0 means failure or timeout, not the answer, which arrives in open. Two questions
  // of up to 300 ms each bound the wait at about 600 ms.
  if (api.SendMessageTimeoutW(ime, win32::WM_IME_CONTROL, win32::IMC_GETOPENSTATUS, 0,
                              win32::SMTO_ABORTIFHUNG, EDIT_MESSAGE_TIMEOUT_MS, &open) == 0 ||
      open == 0)
    return false;
  if (api.SendMessageTimeoutW(ime, win32::WM_IME_CONTROL, win32::IMC_GETCONVERSIONMODE, 0,
                              win32::SMTO_ABORTIFHUNG, EDIT_MESSAGE_TIMEOUT_MS, &mode) == 0)
    return false;
  return (mode & win32::IME_CMODE_NATIVE) != 0;
}

// A classic edit control shows the open syllable selected at the caret.
bool syllable_selected(win32::HWND edit) {
  try {
    const EditState state = edit_state(edit);
    // edit_state has checked that end lies within the content, so a selection of length 1 makes
    // the index valid.
    return state.end - state.start == 1 &&
           is_hangul(state.content[static_cast<std::size_t>(state.start)]);
  } catch (const ValueError&) {
    return false;  // unreadable: capture reports it in its own words
  }
}

bool pattern_composing(const win32::ElementPtr& element) {
  std::shared_ptr<win32::IUIAutomationTextEditPattern> pattern;
  try {
    pattern = std::dynamic_pointer_cast<win32::IUIAutomationTextEditPattern>(
        element->GetCurrentPattern(win32::UIA_TextEditPatternId));
  } catch (const std::exception&) {
    return false;  // a failed request counts as no pattern
  }
  if (!pattern) return false;
  const win32::TextRangePtr composition = pattern->GetActiveComposition();
  // One character is enough to tell an open composition from an empty one.
  return composition && !composition->GetText(1).empty();
}

}  // namespace

bool composition_active(win32::HWND hwnd, const win32::ElementPtr& element) {
  auto& api = win32::api();
  win32::GUIINFO info;
  // GetGUIThreadInfo fails unless the size field is filled in beforehand.
  info.size = sizeof(info);
  if (!api.GetGUIThreadInfo(api.GetWindowThreadProcessId(hwnd, nullptr), &info) ||
      info.focus == nullptr)
    return false;
  if (own_context_composing(info.focus)) return true;
  if (element && pattern_composing(element)) return true;
  if (!hangul_input(info.focus)) return false;
  // Edit messages make sense only if the element is the focused window itself and its class is
  // "edit" in any letter case. A missing element ends here too.
  if (!element || element->CurrentNativeWindowHandle() != info.focus ||
      text::casefold(win32::narrow(element->CurrentClassName())) != "edit")
    return false;
  return syllable_selected(info.focus);
}

}  // namespace velmora::desktop_win32
