// A Korean input method as it behaves in other programs' fields: jamo typed
// while it is open in Hangul mode build an open syllable inside the text,
// which another key or a focus change finishes. Its state is asked across
// processes through the thread's default IME window (WM_IME_CONTROL).
#include <algorithm>
#include <string_view>

#include "windows/win32/constants.h"
#include "windows/win32/sim/state.h"

namespace win32::sim {
namespace {

// Compatibility jamo in the order of the syllable formula.
constexpr std::u16string_view LEADS = u"ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ";
constexpr std::u16string_view TAILS = u" ㄱㄲㄳㄴㄵㄶㄷㄹㄺㄻㄼㄽㄾㄿㅀㅁㅂㅄㅅㅆㅇㅈㅊㅋㅌㅍㅎ";
constexpr char16_t FIRST_VOWEL = u'ㅏ';
constexpr char16_t LAST_VOWEL = u'ㅣ';

int index_in(std::u16string_view list, char16_t unit) {
  auto found = list.find(unit);
  return found == std::u16string_view::npos ? -1 : static_cast<int>(found);
}

bool is_vowel(char16_t unit) {
  return unit >= FIRST_VOWEL && unit <= LAST_VOWEL;
}

// The open syllable as text: a lone jamo until it has a lead and a vowel.
std::u16string syllable(const Field& field) {
  if (field.lead >= 0 && field.vowel >= 0)
    return std::u16string(
        1, static_cast<char16_t>(0xAC00 + (field.lead * 21 + field.vowel) * 28 + field.tail));
  if (field.lead >= 0) return std::u16string(1, LEADS[static_cast<std::size_t>(field.lead)]);
  return std::u16string(1, static_cast<char16_t>(FIRST_VOWEL + field.vowel));
}

// Writes the open syllable over its place in the text.
void show(Field& field, bool classic) {
  const int at = *field.composing_at;
  const std::u16string text = syllable(field);
  const auto old = static_cast<std::size_t>(field.composition.size());
  field.text.replace(static_cast<std::size_t>(at), old, text);
  field.composition = text;
  const int end = at + static_cast<int>(text.size());
  field.selections = {{classic ? at : end, end}};
}

void start(Field& field, bool classic, int lead, int vowel) {
  auto [start, end] = field.selections.empty() ? std::pair{0, 0} : field.selections.front();
  replace_selection(field, u"", true);
  field.composing_at = std::min(start, end);
  field.composition.clear();
  field.lead = lead;
  field.vowel = vowel;
  field.tail = 0;
  show(field, classic);
}

}  // namespace

HWND default_ime_window(State& state, HWND hwnd) {
  Window* owner = state.window(hwnd);
  if (owner == nullptr) return nullptr;
  auto found = state.ime_windows.find(owner->thread);
  if (found != state.ime_windows.end()) return found->second;
  auto handle = reinterpret_cast<HWND>(state.new_handle());
  Window ime;
  ime.handle = handle;
  ime.thread = owner->thread;
  ime.pid = owner->pid;
  ime.class_name = u"IME";
  ime.ime_window = true;
  state.windows[handle] = ime;
  state.ime_windows[owner->thread] = handle;
  return handle;
}

LRESULT ime_message(State& state, Window& ime, UINT msg, WPARAM wp, LPARAM) {
  if (msg != WM_IME_CONTROL) return 0;
  auto focus = state.thread_focus.find(ime.thread);
  Window* target = focus == state.thread_focus.end() ? nullptr : state.window(focus->second);
  if (target == nullptr || !target->field || !target->field->options.input_context) return 0;
  const Field& field = *target->field;
  if (wp == IMC_GETOPENSTATUS) return field.ime_open ? 1 : 0;
  if (wp == IMC_GETCONVERSIONMODE) return field.ime_hangul ? IME_CMODE_NATIVE : 0;
  return 0;
}

bool compose(Field& field, bool classic, char16_t unit) {
  if (!field.ime_open || !field.ime_hangul || !field.options.input_context) return false;
  const int lead = index_in(LEADS, unit);
  const int tail = index_in(TAILS, unit);
  const bool vowel = is_vowel(unit);
  if (lead < 0 && !vowel) return false;
  const int vowel_index = vowel ? unit - FIRST_VOWEL : -1;
  if (!field.composing_at) {
    start(field, classic, lead, vowel_index);
    return true;
  }
  if (vowel) {
    if (field.lead >= 0 && field.vowel < 0) {
      field.vowel = vowel_index;  // lead + vowel
    } else if (field.tail > 0 &&
               index_in(LEADS, TAILS[static_cast<std::size_t>(field.tail)]) >= 0) {
      // The tail moves on as the next syllable's lead.
      const int moved = index_in(LEADS, TAILS[static_cast<std::size_t>(field.tail)]);
      field.tail = 0;
      show(field, classic);
      finish_composition(field);
      start(field, classic, moved, vowel_index);
      return true;
    } else {
      finish_composition(field);
      start(field, classic, -1, vowel_index);
      return true;
    }
  } else if (field.lead >= 0 && field.vowel >= 0 && field.tail == 0 && tail > 0) {
    field.tail = tail;
  } else {
    finish_composition(field);
    start(field, classic, lead, -1);
    return true;
  }
  show(field, classic);
  return true;
}

void finish_composition(Field& field) {
  if (!field.composing_at) return;
  const int end = *field.composing_at + static_cast<int>(field.composition.size());
  field.selections = {{end, end}};
  field.composing_at.reset();
  field.composition.clear();
  field.lead = field.vowel = -1;
  field.tail = 0;
  field.typing = false;
}

}  // namespace win32::sim
