// Windows, window classes, focus and icons of the simulated desktop.
#include <algorithm>
#include <fstream>

#include "foundation/platform/path_text.h"
#include "foundation/platform/process.h"
#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/sim/state.h"
#include "windows/win32/wide.h"

namespace win32 {

using sim::failed;
using sim::last_error;

namespace {}  // namespace

HWND SimDesktop::GetParent(HWND hwnd) {
  std::lock_guard lock(state_->mutex);
  sim::Window* w = state_->window(hwnd);
  if (w == nullptr) return failed<HWND>(ERROR_INVALID_WINDOW_HANDLE);
  // CreateWindowExW stores the parent for every style, but an overlapped window's is not reported:
  // it gets null although the call did not fail.
  if ((w->style & WS_CHILD) != 0 || (w->style & WS_POPUP) != 0) return w->parent;
  return nullptr;
}

HWND SimDesktop::GetForegroundWindow() {
  std::lock_guard lock(state_->mutex);
  state_->enter("GetForegroundWindow");
  return state_->foreground;
}

BOOL SimDesktop::SetForegroundWindow(HWND hwnd) {
  std::lock_guard lock(state_->mutex);
  if (auto error = state_->enter("SetForegroundWindow")) return failed<BOOL>(*error);
  // A child handle is accepted and stands for its top-level window, which is the one moved to the
  // front.
  HWND top = state_->top_level(hwnd);
  if (top == nullptr) return failed<BOOL>(ERROR_INVALID_WINDOW_HANDLE);
  if (top == state_->foreground) return 1;  // already in front: nothing to move
  // The foreground lock: only the process in front (or one whose thread is
  // attached to the foreground thread) may move the foreground; Windows
  // flashes the taskbar button instead and answers 0.
  const sim::Window* front = state_->window(state_->foreground);
  // With no window in front there is nobody to protect, so any caller may go ahead. The attachment
  // must be stored as caller first, front thread second; the reverse pair does not count here,
  // though SetFocus accepts it.
  const auto own = static_cast<DWORD>(velmora::platform::current_process_id());
  if (front != nullptr && front->pid != own &&
      state_->attached.count({sim::current_thread(), front->thread}) == 0)
    return 0;
  state_->foreground = top;
  auto& z = state_->z_order;
  // Removed before it is inserted, so the window is listed once: A, B, C with C brought forward
  // becomes C, A, B.
  z.erase(std::remove(z.begin(), z.end(), top), z.end());
  z.insert(z.begin(), top);
  state_->thread_active[state_->window(top)->thread] = top;
  return 1;
}

BOOL SimDesktop::IsWindow(HWND hwnd) {
  std::lock_guard lock(state_->mutex);
  return state_->window(hwnd) != nullptr ? 1 : 0;
}

LONG_PTR SimDesktop::SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  std::lock_guard lock(state_->mutex);
  // A previous value of 0 is a valid result, so the error is cleared first; the caller can then
  // tell such a 0 from a failure by the last error.
  last_error() = 0;
  sim::Window* w = state_->window(hwnd);
  if (w == nullptr) return failed<LONG_PTR>(ERROR_INVALID_WINDOW_HANDLE);
  LONG_PTR previous = 0;
  if (index == GWL_STYLE) {
    previous = w->style;
    w->style = value;
  } else if (index == GWL_EXSTYLE) {
    previous = w->ex_style;
    w->ex_style = value;
    // The topmost flag is kept beside the extended style and must follow it, as GetWindowLongPtrW
    // and SetWindowPos work with the flag.
    w->topmost = (value & WS_EX_TOPMOST) != 0;
  } else {
    return failed<LONG_PTR>(ERROR_INVALID_PARAMETER);
  }
  return previous;
}

LONG_PTR SimDesktop::GetWindowLongPtrW(HWND hwnd, int index) {
  std::lock_guard lock(state_->mutex);
  sim::Window* w = state_->window(hwnd);
  if (w == nullptr) return failed<LONG_PTR>(ERROR_INVALID_WINDOW_HANDLE);
  if (index == GWL_STYLE) return w->style;
  // SetWindowPos can make a window topmost without touching ex_style, so the bit is added from the
  // flag when it is read.
  if (index == GWL_EXSTYLE) return w->ex_style | (w->topmost ? WS_EX_TOPMOST : 0);
  return failed<LONG_PTR>(ERROR_INVALID_PARAMETER);
}

LONG SimDesktop::GetWindowLongW(HWND hwnd, int index) {
  // Takes no lock of its own, because GetWindowLongPtrW does. The result is cut to the size of
  // LONG.
  return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

BOOL SimDesktop::SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int width, int height,
                              UINT flags) {
  std::lock_guard lock(state_->mutex);
  state_->enter("SetWindowPos");
  sim::Window* w = state_->window(hwnd);
  if (w == nullptr) return failed<BOOL>(ERROR_INVALID_WINDOW_HANDLE);
  if ((flags & SWP_NOMOVE) == 0) {
    // The rectangle stores edges, not a size, so a move has to carry the old width and height
    // along: 10,10,110,60 moved to 0,0 becomes 0,0,100,50.
    LONG wide = w->rect.right - w->rect.left, high = w->rect.bottom - w->rect.top;
    w->rect = RECT{x, y, x + wide, y + high};
  }
  if ((flags & SWP_NOSIZE) == 0) {
    // Runs after the move, since the right and bottom edges are measured from the final left and
    // top.
    w->rect.right = w->rect.left + width;
    w->rect.bottom = w->rect.top + height;
  }
  // Only the two special values of insert_after have an effect. Another window's handle leaves
  // both the flag and z_order as they were.
  if ((flags & SWP_NOZORDER) == 0) {
    if (insert_after == HWND_TOPMOST) w->topmost = true;
    if (insert_after == HWND_NOTOPMOST) w->topmost = false;
  }
  if ((flags & SWP_HIDEWINDOW) != 0) w->visible = false;
  // Handled after hiding, so a call with both flags leaves the window visible.
  if ((flags & SWP_SHOWWINDOW) != 0) {
    w->visible = true;
    // Showing without SWP_NOACTIVATE activates the window, as on Windows.
    if ((flags & SWP_NOACTIVATE) == 0 && (w->style & WS_CHILD) == 0) state_->foreground = hwnd;
  }
  return 1;
}

BOOL SimDesktop::ShowWindow(HWND hwnd, int command) {
  std::lock_guard lock(state_->mutex);
  state_->enter("ShowWindow");
  sim::Window* w = state_->window(hwnd);
  if (w == nullptr) return failed<BOOL>(ERROR_INVALID_WINDOW_HANDLE);
  // The result is the visibility before the call, not success: 0 is also the normal answer for
  // showing a hidden window.
  BOOL was_visible = w->visible ? 1 : 0;
  switch (command) {
    case SW_HIDE:
      w->visible = false;
      // No other window is promoted, so the desktop has no foreground window until something sets
      // one.
      if (state_->foreground == hwnd) state_->foreground = nullptr;
      break;
    // These commands leave the foreground alone; the default branch gives it to the window unless
    // that is a child.
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
    case SW_MINIMIZE:
      w->visible = true;
      break;
    default:
      w->visible = true;
      if ((w->style & WS_CHILD) == 0) state_->foreground = hwnd;
      break;
  }
  return was_visible;
}

DWORD SimDesktop::GetWindowThreadProcessId(HWND hwnd, DWORD* pid) {
  std::lock_guard lock(state_->mutex);
  sim::Window* w = state_->window(hwnd);
  if (w == nullptr) return failed<DWORD>(ERROR_INVALID_WINDOW_HANDLE);
  // The process identifier is optional, and on a bad handle the caller's variable is left
  // unwritten.
  if (pid != nullptr) *pid = w->pid;
  return w->thread;
}

UINT SimDesktop::RegisterWindowMessageW(LPCWSTR name) {
  std::lock_guard lock(state_->mutex);
  if (wide_length(name) == 0) return failed<UINT>(ERROR_INVALID_PARAMETER);
  // Names are compared folded, so spellings that fold alike share one number. The number is drawn
  // from a counter that RegisterClassW also uses for its atoms: two new names in a row get n and n
  // + 1, and repeating the first gives n again.
  auto key = sim::fold(name);
  auto found = state_->window_messages.find(key);
  if (found != state_->window_messages.end()) return found->second;
  UINT number = state_->next_window_message++;
  state_->window_messages[key] = number;
  return number;
}

ATOM SimDesktop::RegisterClassW(const WINDOWCLASS* window_class) {
  std::lock_guard lock(state_->mutex);
  if (auto error = state_->enter("RegisterClassW")) return failed<ATOM>(*error);
  if (window_class == nullptr || wide_length(window_class->name) == 0)
    return failed<ATOM>(ERROR_INVALID_PARAMETER);
  auto key = sim::fold(window_class->name);
  // The class is stored under its folded name, while the entry keeps the name as it was given,
  // which is what windows of the class report.
  if (state_->classes.count(key) != 0) return failed<ATOM>(ERROR_CLASS_ALREADY_EXISTS);
  sim::WindowClass entry;
  entry.atom = static_cast<ATOM>(state_->next_window_message++);
  entry.name = window_class->name;
  entry.proc = window_class->proc;
  state_->classes[key] = entry;
  return entry.atom;
}

BOOL SimDesktop::UnregisterClassW(LPCWSTR name, HINSTANCE) {
  std::lock_guard lock(state_->mutex);
  state_->enter("UnregisterClassW");
  auto key = sim::fold(name == nullptr ? u"" : name);
  auto found = state_->classes.find(key);
  if (found == state_->classes.end()) return failed<BOOL>(ERROR_CLASS_DOES_NOT_EXIST);
  // Windows without a procedure do not count, so ones that merely bear the same class name do not
  // hold the class. For the others the class must stay until they are destroyed.
  for (auto& [handle, w] : state_->windows)
    if (w.proc != nullptr && sim::fold(w.class_name) == key)
      return failed<BOOL>(ERROR_CLASS_HAS_WINDOWS);
  state_->classes.erase(found);
  return 1;
}

// Works in two stages: the window is recorded under the lock, then WM_CREATE is sent after the
// lock is released, so that the procedure can call back into the desktop. The handle and procedure
// are copied out for the second stage.
HWND SimDesktop::CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR, DWORD style, int x,
                                 int y, int width, int height, HWND parent, HMENU, HINSTANCE,
                                 void*) {
  HWND hwnd = nullptr;
  PROC proc = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    if (auto error = state_->enter("CreateWindowExW")) return failed<HWND>(*error);
    auto found = state_->classes.find(sim::fold(class_name == nullptr ? u"" : class_name));
    if (found == state_->classes.end()) return failed<HWND>(ERROR_CANNOT_FIND_WND_CLASS);
    // HWND_MESSAGE is a marker and not a window, so it must be replaced with null before the
    // parent is looked up, or the call would fail with an invalid handle.
    bool message_only = parent == HWND_MESSAGE;
    if (message_only) parent = nullptr;
    if (parent != nullptr && state_->window(parent) == nullptr)
      return failed<HWND>(ERROR_INVALID_WINDOW_HANDLE);
    sim::Window w;
    w.message_only = message_only;
    w.handle = reinterpret_cast<HWND>(state_->new_handle());
    w.thread = sim::current_thread();
    w.pid = static_cast<DWORD>(velmora::platform::current_process_id());
    w.class_name = found->second.name;
    w.parent = parent;
    w.style = style;
    w.ex_style = ex_style;
    w.topmost = (ex_style & WS_EX_TOPMOST) != 0;
    w.visible = (style & WS_VISIBLE) != 0;
    w.rect = RECT{x, y, x + width, y + height};
    w.proc = found->second.proc;
    hwnd = w.handle;
    proc = w.proc;
    // Must happen before WM_CREATE is sent, because the procedure may already use its handle. The
    // map gets a copy, so later changes to the local w would not reach it.
    state_->windows[hwnd] = w;
    // Child windows are not part of the top-level order. A new window goes to the back, and
    // SetForegroundWindow moves it to the front.
    if ((style & WS_CHILD) == 0) state_->z_order.push_back(hwnd);
    state_->queue(w.thread);
  }
  // A procedure refuses creation by returning -1. It gets zero for both parameters, so it must not
  // expect creation data behind the last one.
  if (proc != nullptr && proc(hwnd, WM_CREATE, 0, 0) == -1) {
    // The window is already recorded and has to be taken out again, which also sends WM_DESTROY.
    // The error is set afterwards so that nothing done during the destruction replaces it.
    DestroyWindow(hwnd);
    return failed<HWND>(ERROR_ACCESS_DENIED);
  }
  return hwnd;
}

LRESULT SimDesktop::DefWindowProcW(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  // A window that passes WM_CLOSE on is destroyed by it; one that handles the message itself
  // stays. Every message gets 0 as its answer.
  if (msg == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

BOOL SimDesktop::DestroyWindow(HWND hwnd) {
  // Copied out under the lock and called after it is released, since a procedure may use other
  // desktop calls while handling WM_DESTROY.
  PROC proc = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    state_->enter("DestroyWindow");
    sim::Window* w = state_->window(hwnd);
    if (w == nullptr) return failed<BOOL>(ERROR_INVALID_WINDOW_HANDLE);
    // A window with a procedure may be destroyed only by the thread that created it, because the
    // procedure is called directly on the calling thread. Windows without one can be removed from
    // any thread.
    if (w->proc != nullptr && w->thread != sim::current_thread())
      return failed<BOOL>(ERROR_ACCESS_DENIED);
    proc = w->proc;
  }
  if (proc != nullptr) proc(hwnd, WM_DESTROY, 0, 0);
  // Comes after WM_DESTROY, so the handle is still valid while the procedure runs. Child windows
  // are dropped with it, without a call to their procedures.
  remove_window(hwnd);
  return 1;
}

// Takes the window and its descendants out of everything that refers to them by handle: the order,
// the foreground, focus and active windows, and registrations. A handle that is already gone does
// no harm.
void SimDesktop::remove_window(HWND hwnd) {
  std::lock_guard lock(state_->mutex);
  std::vector<HWND> doomed{hwnd};
  // The list grows while it is walked, which is why it is indexed: iterators would not survive
  // push_back. For A with child B and grandchild C it goes from A to A, B and then A, B, C. Only
  // WS_CHILD windows follow; owned popups stay. Erasing waits for the second loop, as it would
  // disturb the walk over windows.
  for (std::size_t i = 0; i < doomed.size(); ++i)
    for (auto& [handle, w] : state_->windows)
      if (w.parent == doomed[i] && (w.style & WS_CHILD) != 0) doomed.push_back(handle);
  for (HWND h : doomed) {
    state_->windows.erase(h);
    auto& z = state_->z_order;
    z.erase(std::remove(z.begin(), z.end(), h), z.end());
    if (state_->foreground == h) state_->foreground = nullptr;
    // The thread's entry is set to null rather than erased, so the thread stays in the map without
    // a focus or active window.
    for (auto* map : {&state_->thread_focus, &state_->thread_active})
      for (auto& [thread, focus] : *map)
        if (focus == h) focus = nullptr;
    auto& regs = state_->registrations;
    regs.erase(std::remove_if(regs.begin(), regs.end(),
                              [&](const sim::Registration& r) { return r.hwnd == h; }),
               regs.end());
  }
}

HICON SimDesktop::LoadIconW(HINSTANCE instance, ULONG_PTR name) {
  std::lock_guard lock(state_->mutex);
  state_->enter("LoadIconW");
  // The nine identifiers from IDI_APPLICATION on share a single icon handle, so the result does
  // not tell which of them was asked for.
  if (instance == nullptr && name >= IDI_APPLICATION && name <= IDI_APPLICATION + 8)
    return state_->stock_icon;
  return failed<HICON>(1814);  // ERROR_RESOURCE_NAME_NOT_FOUND
}

HANDLE SimDesktop::LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int, int, UINT flags) {
  std::lock_guard lock(state_->mutex);
  if (auto error = state_->enter("LoadImageW")) return failed<HANDLE>(*error);
  if (type != IMAGE_ICON || (flags & LR_LOADFROMFILE) == 0 || name == nullptr)
    return failed<HANDLE>(ERROR_INVALID_PARAMETER);
  std::ifstream file(velmora::platform::to_path(narrow(name)), std::ios::binary);
  if (!file) return failed<HANDLE>(ERROR_FILE_NOT_FOUND);
  // Only the first six bytes are examined, so a file with a good header and damaged images still
  // loads. The last two hold the image count, low byte first: 1, 0 is one image. A shorter file is
  // caught by gcount.
  char header[6] = {};
  file.read(header, sizeof header);
  // An icon file starts with reserved 0, type 1 and at least one image.
  if (file.gcount() != 6 || header[0] != 0 || header[1] != 0 || header[2] != 1 || header[3] != 0 ||
      (header[4] == 0 && header[5] == 0))
    return failed<HANDLE>(ERROR_INVALID_DATA);
  auto icon = reinterpret_cast<HICON>(state_->new_handle());
  // Remembered so that DestroyIcon accepts the handle.
  state_->icons.insert(icon);
  return icon;
}

BOOL SimDesktop::DestroyIcon(HICON icon) {
  std::lock_guard lock(state_->mutex);
  state_->enter("DestroyIcon");
  if (icon == state_->stock_icon) {
    // Noted so that icon_destroyed can report it, while the stock icon itself stays in use and
    // LoadIconW goes on returning it.
    state_->destroyed_icons.insert(icon);  // shared icons must never be destroyed
    return 1;
  }
  // Erasing doubles as the check: an unknown handle, or one destroyed before, removes nothing and
  // fails.
  if (state_->icons.erase(icon) == 0) return failed<BOOL>(1402);  // ERROR_INVALID_CURSOR_HANDLE
  state_->destroyed_icons.insert(icon);
  return 1;
}

bool SimDesktop::icon_destroyed(HICON icon) {
  std::lock_guard lock(state_->mutex);
  return state_->destroyed_icons.count(icon) != 0;
}

BOOL SimDesktop::GetGUIThreadInfo(DWORD thread, GUIINFO* info) {
  std::lock_guard lock(state_->mutex);
  if (auto error = state_->enter("GetGUIThreadInfo")) return failed<BOOL>(*error);
  // The caller must fill in the size before the call, as with the real structure.
  if (info == nullptr || info->size != sizeof(GUIINFO))
    return failed<BOOL>(ERROR_INVALID_PARAMETER);
  // Thread 0 is the foreground thread, as Windows takes it.
  if (thread == 0) {
    sim::Window* front = state_->window(state_->foreground);
    if (front == nullptr) return failed<BOOL>(ERROR_INVALID_PARAMETER);
    thread = front->thread;
  }
  // A thread counts as known if it has a message queue or belongs to one of the simulated
  // programs. A known thread without focus still succeeds, with whatever the fresh structure
  // holds.
  bool known = state_->queues.count(thread) != 0;
  for (auto& [pid, program] : state_->programs)
    known = known || program.thread == thread;
  if (!known) return failed<BOOL>(ERROR_INVALID_PARAMETER);
  // Filled in separately and copied out at the end, so a failed call leaves the caller's structure
  // as it was.
  GUIINFO out;
  out.size = sizeof(GUIINFO);
  if (auto a = state_->thread_active.find(thread); a != state_->thread_active.end())
    out.active = a->second;
  if (auto f = state_->thread_focus.find(thread); f != state_->thread_focus.end()) {
    out.focus = f->second;
    sim::Window* w = state_->window(f->second);
    // The caret is reported only when the focused window is a field that has one; otherwise the
    // flags and caret members keep their initial values.
    if (w != nullptr && w->field && w->field->caret) {
      out.flags = 1;  // GUI_CARETBLINKING
      out.caret = w->handle;
      out.rect = *w->field->caret;
    }
  }
  *info = out;
  return 1;
}

BOOL SimDesktop::AttachThreadInput(DWORD attach, DWORD attach_to, BOOL attach_flag) {
  std::lock_guard lock(state_->mutex);
  if (auto error = state_->enter("AttachThreadInput")) return failed<BOOL>(*error);
  if (state_->attach_fails || attach == attach_to) return failed<BOOL>(ERROR_INVALID_PARAMETER);
  if (attach_flag != 0) {
    // The pair is ordered, so detaching must name the threads in the same order: after attaching 5
    // to 7, detaching 7 from 5 fails.
    state_->attached.insert({attach, attach_to});
    return 1;
  }
  if (state_->attached.erase({attach, attach_to}) == 0)
    return failed<BOOL>(ERROR_INVALID_PARAMETER);
  return 1;
}

HWND SimDesktop::SetFocus(HWND hwnd) {
  std::lock_guard lock(state_->mutex);
  if (auto error = state_->enter("SetFocus")) return failed<HWND>(*error);
  DWORD caller = sim::current_thread();
  // An attachment in either direction makes two threads share input, so both orders of the pair
  // are looked up.
  auto shares_input = [&](DWORD thread) {
    return thread == caller || state_->attached.count({caller, thread}) != 0 ||
           state_->attached.count({thread, caller}) != 0;
  };
  if (hwnd == nullptr) {
    // Takes the focus away from the calling thread's (shared) input state.
    HWND previous = nullptr;
    for (auto& [thread, focus] : state_->thread_focus)
      if (shares_input(thread) && focus != nullptr) {
        // If several threads share input, each of them loses its focus and the last one found is
        // returned.
        previous = focus;
        state_->set_focus(thread, nullptr);
      }
    return previous;
  }
  sim::Window* w = state_->window(hwnd);
  if (w == nullptr) return failed<HWND>(ERROR_INVALID_WINDOW_HANDLE);
  if (!shares_input(w->thread)) return failed<HWND>(ERROR_ACCESS_DENIED);
  // A disabled target is refused with a plain null, without an error code, and the focus stays
  // where it was.
  if ((w->style & WS_DISABLED) != 0 || (w->field && !w->field->enabled)) return nullptr;
  // A thread that never had a focus gets a null entry here, so null is a normal result and not a
  // sign of failure.
  HWND previous = state_->thread_focus[w->thread];
  state_->set_focus(w->thread, hwnd);
  // The active window is the top-level one around the target, so focusing a child activates its
  // frame. The foreground window is not changed.
  state_->thread_active[w->thread] = state_->top_level(hwnd);
  return previous;
}

BOOL SimDesktop::GetCursorPos(POINT* point) {
  std::lock_guard lock(state_->mutex);
  if (point == nullptr) return failed<BOOL>(ERROR_INVALID_PARAMETER);
  *point = state_->cursor;
  return 1;
}

BOOL SimDesktop::ClientToScreen(HWND hwnd, POINT* point) {
  std::lock_guard lock(state_->mutex);
  if (auto error = state_->enter("ClientToScreen")) return failed<BOOL>(*error);
  sim::Window* w = state_->window(hwnd);
  if (w == nullptr || point == nullptr) return failed<BOOL>(ERROR_INVALID_WINDOW_HANDLE);
  // The window's rectangle serves as its client area, with no allowance for a border or caption:
  // with the left edge at 100, x = 5 becomes 105.
  point->x += w->rect.left;
  point->y += w->rect.top;
  return 1;
}

void SimDesktop::set_cursor_pos(POINT point) {
  std::lock_guard lock(state_->mutex);
  state_->cursor = point;
}

void SimDesktop::set_attach_fails(bool fails) {
  std::lock_guard lock(state_->mutex);
  // While set, AttachThreadInput refuses both attaching and detaching. Attachments made before
  // stay in force.
  state_->attach_fails = fails;
}

}  // namespace win32
