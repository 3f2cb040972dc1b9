#pragma once
// A fresh simulated desktop per test, installed as the process's back end,
// and small helpers to run real hook threads and windows against it.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "windows/win32/api.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/wide.h"

namespace velmora::testing {

class SimTest : public ::testing::Test {
 protected:
  SimTest() : desk_(std::make_shared<win32::SimDesktop>()), api(*desk_), sim(*desk_) {
    win32::set_api(desk_);
  }

  // A program with one top-level window at (100, 100).
  win32::HWND program_window(const std::u16string& image = u"C:\\Apps\\Notepad.exe") {
    win32::DWORD pid = sim.add_program(image);
    return sim.add_window(pid, u"Notepad", win32::RECT{100, 100, 900, 700});
  }

  // A hidden window of this program whose procedure is proc.
  win32::HWND message_window(win32::PROC proc) {
    win32::WINDOWCLASS wc;
    wc.proc = proc;
    wc.name = u"VelmoraMessages";
    api.RegisterClassW(&wc);
    return api.CreateWindowExW(0, u"VelmoraMessages", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                               nullptr);
  }

  std::shared_ptr<win32::SimDesktop> desk_;
  win32::Api& api;
  win32::SimControl& sim;
};

// Runs a low-level keyboard hook on a thread of its own with a message loop,
// the way the program's hook threads do.
class HookThread {
 public:
  explicit HookThread(win32::HOOKPROC proc, bool pump = true) {
    std::promise<void> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, proc, pump, &ready] {
      win32::Api& api = win32::api();
      thread_id_ = api.GetCurrentThreadId();
      hook_ = api.SetWindowsHookExW(win32::WH_KEYBOARD_LL, proc, nullptr, 0);
      win32::MSG msg;
      api.PeekMessageW(&msg, nullptr, 0, 0, win32::PM_NOREMOVE);
      ready.set_value();
      if (!pump) {
        std::unique_lock lock(stall_mutex_);
        stall_.wait(lock, [this] { return released_; });
      }
      while (api.GetMessageW(&msg, nullptr, 0, 0) > 0) {
        api.TranslateMessage(&msg);
        api.DispatchMessageW(&msg);
      }
      api.UnhookWindowsHookEx(hook_);
    });
    started.wait();
  }
  ~HookThread() {
    {
      std::lock_guard lock(stall_mutex_);
      released_ = true;
    }
    stall_.notify_all();
    win32::api().PostThreadMessageW(thread_id_, win32::WM_QUIT, 0, 0);
    thread_.join();
  }
  win32::HHOOK hook() const { return hook_; }

 private:
  std::thread thread_;
  win32::DWORD thread_id_ = 0;
  win32::HHOOK hook_ = nullptr;
  std::mutex stall_mutex_;
  std::condition_variable stall_;
  bool released_ = false;
};

// A thread-safe record of what a procedure saw.
template <typename T>
class Recorder {
 public:
  void add(const T& item) {
    std::lock_guard lock(mutex_);
    items_.push_back(item);
  }
  std::vector<T> items() {
    std::lock_guard lock(mutex_);
    return items_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<T> items_;
};

}  // namespace velmora::testing
