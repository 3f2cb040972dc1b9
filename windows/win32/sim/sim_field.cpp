// Text fields of other programs: the classic edit control's messages and
// what typing does to a field.
#include <algorithm>
#include <cstring>

#include "foundation/platform/process.h"
#include "windows/win32/constants.h"
#include "windows/win32/sim/state.h"
#include "windows/win32/wide.h"

namespace win32::sim {
namespace {

// Turns the first stored range into offsets that are valid for the present text, without changing
// the field. With 5 units of text, (9, 2) becomes (2, 5); no range at all counts as a caret at 0.
std::pair<int, int> clamped(const Field& field) {
  int length = static_cast<int>(field.text.size());
  auto [start, end] = field.selections.empty() ? std::pair{0, 0} : field.selections.front();
  start = std::clamp(start, 0, length);
  end = std::clamp(end, 0, length);
  if (start > end) std::swap(start, end);
  return {start, end};
}

// Replaces the selected range and leaves a caret after the insertion: "abcd" with (1, 3) selected
// and "X" inserted becomes "aXd" with the caret at 2.
void splice(Field& field, std::u16string_view text) {
  auto [start, end] = clamped(field);
  field.text.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), text);
  int caret = start + static_cast<int>(text.size());
  field.selections = {{caret, caret}};
}

EditSnapshot snapshot(const Field& field) {
  auto [start, end] = clamped(field);
  return EditSnapshot{field.text, start, end};
}

bool is_low(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}
bool is_high(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}

}  // namespace

// The snapshot must precede the splice, or undo would restore the new text. A replacement that is
// not undoable drops the older snapshot, and ending the typing run makes the next typed unit start
// its own step.
void replace_selection(Field& field, std::u16string_view text, bool undoable) {
  if (undoable)
    field.undo = snapshot(field);
  else
    field.undo.reset();
  field.typing = false;
  splice(field, text);
}

void type_unit(Field& field, char16_t unit) {
  // The first half of a surrogate pair is held back, so the text does not change until the next
  // unit arrives. D83D followed by DE00 goes in as one splice of two units.
  if (is_high(unit)) {
    field.pending_high = unit;
    return;
  }
  std::u16string text;
  // A low half with nothing pending goes in alone; a pending high half followed by any other unit
  // is dropped.
  if (is_low(unit) && field.pending_high != 0) text += field.pending_high;
  text += unit;
  field.pending_high = 0;
  // Consecutive typing is one undo step, as in an edit control.
  if (!field.typing) {
    field.undo = snapshot(field);
    field.typing = true;
  }
  splice(field, text);
}

void edit_key(Field& field, int vk) {
  auto [start, end] = clamped(field);
  int length = static_cast<int>(field.text.size());
  auto set_caret = [&](int at) {
    field.selections = {{at, at}};
    field.typing = false;
  };
  // Moves over a whole surrogate pair at once. At offset 0 this gives -1 and step_forward at the
  // end gives length + 1, so callers return early or clamp.
  auto step_back = [&](int at) {
    return at >= 2 && is_low(field.text[at - 1]) && is_high(field.text[at - 2]) ? at - 2 : at - 1;
  };
  auto step_forward = [&](int at) {
    return at + 2 <= length && is_high(field.text[at]) && is_low(field.text[at + 1]) ? at + 2
                                                                                     : at + 1;
  };
  switch (vk) {
    case VK_BACK:
    case VK_DELETE:
      // A bare caret is widened to the one character to delete, so both cases share the erase
      // below.
      if (start == end) {
        if (vk == VK_BACK && start == 0) return;
        if (vk == VK_DELETE && end == length) return;
        if (vk == VK_BACK)
          start = step_back(start);
        else
          end = step_forward(end);
      }
      // Stores the widened range: Backspace at the end of "abc" records (2, 3), and undo brings
      // the "c" back selected. Deletions and typing share one run, so only the first of them takes
      // a snapshot.
      if (!field.typing) field.undo = EditSnapshot{field.text, start, end};
      field.typing = true;
      field.text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
      field.selections = {{start, start}};
      return;
    case VK_LEFT:
      // With a selection, the arrow collapses it to the near edge instead of moving a character
      // further.
      set_caret(start != end ? start : std::max(0, step_back(start)));
      return;
    case VK_RIGHT:
      set_caret(start != end ? end : std::min(length, step_forward(end)));
      return;
    case VK_HOME:
      set_caret(0);
      return;
    case VK_END:
      set_caret(length);
      return;
    default:
      return;
  }
}

LRESULT edit_message(State& state, Window& window, UINT msg, WPARAM wp, LPARAM lp) {
  (void)state;
  // The window must have a field, since it is dereferenced for every message.
  Field& field = *window.field;
  switch (msg) {
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(field.text.size());
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<WCHAR*>(lp);
      // wp counts the terminator, so 4 units for "hello" copy "hel" and return 3. Zero has to
      // leave here because wp - 1 would wrap to a huge count.
      if (wp == 0 || buffer == nullptr) return 0;
      // Other processes cannot read a password field's text.
      bool hidden = (window.style & ES_PASSWORD) != 0 &&
                    window.pid != static_cast<DWORD>(velmora::platform::current_process_id());
      std::size_t count = hidden ? 0 : std::min<std::size_t>(field.text.size(), wp - 1);
      std::memcpy(buffer, field.text.data(), count * sizeof(WCHAR));
      buffer[count] = 0;
      return static_cast<LRESULT>(count);
    }
    case WM_SETTEXT:
      field.text = std::u16string(
          reinterpret_cast<LPCWSTR>(lp) == nullptr ? u"" : reinterpret_cast<LPCWSTR>(lp));
      field.selections = {{0, 0}};
      field.undo.reset();
      field.typing = false;
      return 1;
    case EM_GETSEL: {
      auto [start, end] = clamped(field);
      if (wp != 0) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(start);
      if (lp != 0) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(end);
      // The packed result has 16 bits for each offset: (2, 5) gives 0x00050002. Larger offsets
      // return -1, but the pointers above have already received the full values.
      if (start > 0xFFFF || end > 0xFFFF) return -1;
      return static_cast<LRESULT>((static_cast<DWORD>(end) << 16) | static_cast<DWORD>(start));
    }
    case EM_SETSEL: {
      if (field.options.ignores_set_selection) return 1;
      int length = static_cast<int>(field.text.size());
      auto start = static_cast<int>(static_cast<std::intptr_t>(wp));
      auto end = static_cast<int>(lp);
      if (start == -1) {
        int caret = clamped(field).second;  // -1 removes the selection
        field.selections = {{caret, caret}};
      } else {
        // A negative end means the end of the text, so 0 and -1 select everything.
        if (end < 0 || end > length) end = length;
        start = std::clamp(start, 0, length);
        if (start > end) std::swap(start, end);
        field.selections = {{start, end}};
      }
      field.typing = false;
      return 1;
    }
    case EM_REPLACESEL: {
      auto text = reinterpret_cast<LPCWSTR>(lp);
      replace_selection(field, text == nullptr ? u"" : text, wp != 0);
      return 0;
    }
    case EM_CANUNDO:
      return field.undo ? 1 : 0;
    case EM_UNDO: {
      if (!field.undo) return 0;
      // The current state is saved before the text is overwritten, since it becomes the next undo
      // step.
      EditSnapshot current = snapshot(field);
      field.text = field.undo->text;
      field.selections = {{field.undo->start, field.undo->end}};
      field.undo = current;  // a second undo redoes, as in an edit control
      field.typing = false;
      return 1;
    }
    case EM_SETREADONLY:
      if (wp != 0)
        window.style |= ES_READONLY;
      else
        window.style &= ~static_cast<LONG_PTR>(ES_READONLY);
      return 1;
    default:
      return 0;
  }
}

}  // namespace win32::sim
