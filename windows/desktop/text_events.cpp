/*
 * Turns a term into keyboard input records that carry characters instead of key codes. The whole
 * text is checked before the first record is built, so refused text yields no partial list.
 */
#include "windows/desktop/text_events.h"

#include "foundation/errors.h"
#include "foundation/text.h"
#include "windows/win32/api.h"
#include "windows/win32/wide.h"

namespace velmora::desktop_win32 {
namespace {

win32::INPUT key_event(char16_t unit, win32::DWORD flags) {
  win32::INPUT input;
  input.type = win32::INPUT_KEYBOARD;
  input.payload.key.vk = 0;
  input.payload.key.scan = unit;
  input.payload.key.flags = flags;
  input.payload.key.time = 0;  // the system stamps it
  input.payload.key.extra = OWN_INPUT;
  return input;
}

}  // namespace

std::vector<win32::INPUT> text_events(std::string_view text) {
  const std::u32string points = text::to_u32(text);
  bool control = false;
  for (char32_t c : points)
    control = control || c < 0x20;
  // The limit counts code points, not UTF-16 units; tabs and line breaks fall under the control
  // check.
  if (points.empty() || points.size() > 1000 || control || !text::valid_utf8(text))
    throw ValueError("입력할 용어를 확인하세요.");
  const std::u16string units = win32::widen(text);
  std::vector<win32::INPUT> events;
  // Each unit needs a press and a release: a character outside the BMP has two units, hence four
  // records.
  events.reserve(units.size() * 2);
  for (char16_t unit : units) {
    events.push_back(key_event(unit, win32::KEYEVENTF_UNICODE));
    events.push_back(key_event(unit, win32::KEYEVENTF_UNICODE | win32::KEYEVENTF_KEYUP));
  }
  return events;
}

}  // namespace velmora::desktop_win32
