// The test side: other programs, their windows and fields, and what a user
// does to them.
#include <algorithm>
#include <stdexcept>

#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/sim/state.h"

namespace win32 {
namespace {

// Turns a wrong handle in a test into an exception at the call that used it. Callers hold the
// state's mutex and keep it for as long as they use the returned reference.
sim::Window& existing(sim::State& state, HWND hwnd) {
  sim::Window* w = state.window(hwnd);
  if (w == nullptr) throw std::invalid_argument("no such simulated window");
  return *w;
}

// Throws for an unknown handle and also for a window without a field, such as one made by
// add_window.
sim::Field& field_of(sim::State& state, HWND hwnd) {
  sim::Window& w = existing(state, hwnd);
  if (!w.field) throw std::invalid_argument("the simulated window is not a text field");
  return *w.field;
}

}  // namespace

// A given pid is used as it is, and an entry already stored under that pid is replaced.
DWORD SimDesktop::add_program(const std::u16string& image_path, DWORD pid) {
  std::lock_guard lock(state_->mutex);
  if (pid == 0) {
    // The counter advances before use: from 1000 the new program gets pid 1004 and thread 1006.
    // With generated pids 4 apart, the thread id at pid + 2 never equals another generated pid.
    state_->next_pid += 4;
    pid = state_->next_pid;
  }
  sim::Program program;
  program.pid = pid;
  program.thread = pid + 2;  // its one UI thread
  program.image = image_path;
  state_->programs[pid] = program;
  return pid;
}

DWORD SimDesktop::program_thread(DWORD pid) {
  std::lock_guard lock(state_->mutex);
  auto found = state_->programs.find(pid);
  if (found == state_->programs.end()) throw std::invalid_argument("no such simulated program");
  return found->second.thread;
}

HWND SimDesktop::add_window(DWORD pid, const std::u16string& class_name, RECT rect) {
  std::lock_guard lock(state_->mutex);
  auto found = state_->programs.find(pid);
  if (found == state_->programs.end()) throw std::invalid_argument("no such simulated program");
  sim::Window w;
  w.handle = reinterpret_cast<HWND>(state_->new_handle());
  w.thread = found->second.thread;
  w.pid = pid;
  w.class_name = class_name;
  w.style = WS_VISIBLE;
  w.visible = true;
  w.rect = rect;
  state_->windows[w.handle] = w;
  // New windows go to the back of the order and do not become active; focus() is what moves one to
  // the front.
  state_->z_order.push_back(w.handle);
  return w.handle;
}

// The field takes its thread and process from the parent, so input state kept per thread covers
// both. Being a child, it is not entered in z_order.
HWND SimDesktop::add_field(HWND parent, const FieldOptions& options) {
  std::lock_guard lock(state_->mutex);
  sim::Window& owner = existing(*state_, parent);
  sim::Window w;
  w.handle = reinterpret_cast<HWND>(state_->new_handle());
  w.thread = owner.thread;
  w.pid = owner.pid;
  w.class_name = options.class_name;
  w.parent = parent;
  w.style = WS_CHILD | WS_VISIBLE | options.style;
  w.visible = true;
  // For a parent whose corner is at (100, 100) the default box runs from (110, 140) to (510, 440),
  // 400 by 300.
  w.rect = options.rect.value_or(
      RECT{owner.rect.left + 10, owner.rect.top + 40, owner.rect.left + 410, owner.rect.top + 340});
  // Held by shared pointer, so the copy of the window stored in the map below refers to this same
  // field.
  auto field = std::make_shared<sim::Field>();
  field->options = options;
  field->text = options.text;
  int end = static_cast<int>(options.text.size());
  // The caret starts after the last character: "abc" gives {3, 3}.
  field->selections = {{end, end}};
  field->enabled = (options.style & WS_DISABLED) == 0;
  field->origin_x = w.rect.left + 2;
  field->origin_y = w.rect.top + 2;
  w.field = field;
  state_->windows[w.handle] = w;
  return w.handle;
}

HWND SimDesktop::add_edit(HWND parent, const std::u16string& text, DWORD style) {
  FieldOptions options;
  options.text = text;
  options.style = style;
  return add_field(parent, options);
}

// Sets only the text, the class and text_pattern, so the field also keeps the default value
// pattern and is writable.
HWND SimDesktop::add_text_field(HWND parent, const std::u16string& text) {
  FieldOptions options;
  options.text = text;
  options.class_name = u"TextField";
  options.text_pattern = true;
  return add_field(parent, options);
}

void SimDesktop::focus(HWND field) {
  std::lock_guard lock(state_->mutex);
  sim::Window& w = existing(*state_, field);
  HWND top = state_->top_level(field);
  state_->foreground = top;
  auto& z = state_->z_order;
  // Erasing before inserting moves the window to the front without leaving a second entry for it.
  z.erase(std::remove(z.begin(), z.end(), top), z.end());
  z.insert(z.begin(), top);
  state_->thread_active[w.thread] = top;
  state_->set_focus(w.thread, field);
}

// Unlike focus(), this changes neither the z-order nor the thread's focused field, and it stores
// the handle as given without looking up its top-level window.
void SimDesktop::activate(HWND top_level) {
  std::lock_guard lock(state_->mutex);
  sim::Window& w = existing(*state_, top_level);
  state_->foreground = top_level;
  state_->thread_active[w.thread] = top_level;
}

WindowState SimDesktop::window_state(HWND hwnd) {
  std::lock_guard lock(state_->mutex);
  WindowState out;
  sim::Window* w = state_->window(hwnd);
  // An unknown handle is an answer here rather than an error: exists stays false, so a test can
  // check that a window is gone.
  if (w == nullptr) return out;
  out.exists = true;
  out.visible = w->visible;
  out.topmost = w->topmost;
  out.rect = w->rect;
  out.style = w->style;
  out.ex_style = w->ex_style;
  return out;
}

std::u16string SimDesktop::text(HWND field) {
  // Delivers queued input before the lock is taken, so the text read below includes keys already
  // sent.
  sim::flush_input(state_);
  std::lock_guard lock(state_->mutex);
  return field_of(*state_, field).text;
}

void SimDesktop::set_text(HWND field, const std::u16string& text) {
  std::lock_guard lock(state_->mutex);
  sim::Field& f = field_of(*state_, field);
  f.text = text;
  int end = static_cast<int>(text.size());
  f.selections = {{end, end}};
  // The text was replaced from outside, so the old undo state and typing run no longer describe
  // it.
  f.undo.reset();
  f.typing = false;
}

std::pair<int, int> SimDesktop::selection(HWND field) {
  sim::flush_input(state_);
  std::lock_guard lock(state_->mutex);
  sim::Field& f = field_of(*state_, field);
  // A field with no selection reads the same as a caret at position 0.
  if (f.selections.empty()) return {0, 0};
  auto [start, end] = f.selections.front();
  // Selections can be stored backwards; {7, 3} is reported as {3, 7}.
  return {std::min(start, end), std::max(start, end)};
}

void SimDesktop::set_selection(HWND field, int start, int end) {
  set_selections(field, {{start, end}});
}

// Replaces the whole list, keeping the given order and any overlaps. An empty list leaves the
// field without even a caret.
void SimDesktop::set_selections(HWND field, const std::vector<std::pair<int, int>>& ranges) {
  std::lock_guard lock(state_->mutex);
  sim::Field& f = field_of(*state_, field);
  int length = static_cast<int>(f.text.size());
  f.selections.clear();
  for (auto [start, end] : ranges) {
    // In a text of length 5, {8, 2} is clamped to {5, 2} and stored as {2, 5}. A negative position
    // becomes 0 and has no special meaning such as "to the end".
    start = std::clamp(start, 0, length);
    end = std::clamp(end, 0, length);
    f.selections.emplace_back(std::min(start, end), std::max(start, end));
  }
  f.typing = false;
}

void SimDesktop::set_style(HWND field, DWORD style) {
  std::lock_guard lock(state_->mutex);
  sim::Window& w = existing(*state_, field);
  // Only the child and visible bits survive; every other bit comes from the argument, so a flag
  // that should stay must be passed again.
  w.style = (w.style & (WS_CHILD | WS_VISIBLE)) | style;
  if (w.field) w.field->enabled = (style & WS_DISABLED) == 0;
}

void SimDesktop::set_enabled(HWND field, bool enabled) {
  std::lock_guard lock(state_->mutex);
  sim::Window& w = existing(*state_, field);
  // The disabled bit and the field's enabled flag are changed together, since both record the same
  // state. Widening before the complement keeps the mask's upper 32 bits set, so only the one bit
  // is cleared.
  if (enabled)
    w.style &= ~static_cast<LONG_PTR>(WS_DISABLED);
  else
    w.style |= WS_DISABLED;
  if (w.field) w.field->enabled = enabled;
}

void SimDesktop::set_read_only_attribute(HWND field, AttributeValue value) {
  std::lock_guard lock(state_->mutex);
  field_of(*state_, field).options.read_only_attribute = value;
}

void SimDesktop::set_text_layout(HWND field, double origin_x, double origin_y, double char_width,
                                 double line_height) {
  std::lock_guard lock(state_->mutex);
  sim::Field& f = field_of(*state_, field);
  // Screen coordinates, replacing the default that add_field places 2 pixels inside the field's
  // corner.
  f.origin_x = origin_x;
  f.origin_y = origin_y;
  f.char_width = char_width;
  f.line_height = line_height;
}

void SimDesktop::set_empty_range_rectangle(HWND field, bool reported) {
  std::lock_guard lock(state_->mutex);
  field_of(*state_, field).empty_range_rectangle = reported;
}

void SimDesktop::set_caret(HWND field, std::optional<RECT> rect) {
  std::lock_guard lock(state_->mutex);
  field_of(*state_, field).caret = rect;
}

void SimDesktop::set_hung(HWND hwnd, bool hung) {
  std::lock_guard lock(state_->mutex);
  existing(*state_, hwnd).hung = hung;
}

void SimDesktop::set_composition(HWND hwnd, const std::u16string& composition) {
  std::lock_guard lock(state_->mutex);
  field_of(*state_, hwnd).composition = composition;
}

void SimDesktop::set_ime(HWND field, bool open, bool hangul) {
  std::lock_guard lock(state_->mutex);
  sim::Field& f = field_of(*state_, field);
  f.ime_open = open;
  f.ime_hangul = hangul;
  // Composing needs both conditions, so closing the input method or switching it to Latin ends a
  // composition in progress.
  if (!open || !hangul) sim::finish_composition(f);
}

void SimDesktop::set_composition_commits(HWND hwnd, bool commits) {
  std::lock_guard lock(state_->mutex);
  field_of(*state_, hwnd).composition_commits = commits;
}

// Does not deliver queued input first, unlike text(); call flush_input() before it when keys were
// just sent.
std::u16string SimDesktop::composition(HWND hwnd) {
  std::lock_guard lock(state_->mutex);
  return field_of(*state_, hwnd).composition;
}

}  // namespace win32
