#pragma once
// Focus moves between threads only with their input joined: the fill dialogs
// of both windows hand focus back to the program they type into.
#include <set>
#include <vector>

#include "windows/win32/api.h"

namespace win32 {

// Joins the calling thread's input with the threads of `windows` for the
// length of `body`, and parts them again on every path.
template <typename Body>
void with_input_attached(const std::vector<HWND>& windows, Body&& body) {
  Api& facade = api();
  const DWORD self = facade.GetCurrentThreadId();
  std::set<DWORD> threads;
  for (HWND window : windows)
    threads.insert(facade.GetWindowThreadProcessId(window, nullptr));
  std::vector<DWORD> attached;
  for (DWORD thread : threads)
    if (thread != 0 && thread != self && facade.AttachThreadInput(self, thread, 1))
      attached.push_back(thread);
  struct Detach {
    Api& facade;
    DWORD self;
    const std::vector<DWORD>& threads;
    ~Detach() {
      for (DWORD thread : threads)
        facade.AttachThreadInput(self, thread, 0);
    }
  } detach{facade, self, attached};
  body();
}

}  // namespace win32
