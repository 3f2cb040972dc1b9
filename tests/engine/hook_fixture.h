#pragma once
// A fresh simulated desktop per test with one program in front, a frozen
// engine clock, and a way to call a hook procedure directly.
#include <gtest/gtest.h>

#include <memory>

#include "engine/clock.h"
#include "engine/inline_assist_keys.h"
#include "windows/win32/sim/sim_desktop.h"

namespace velmora::testing {

class HookFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = std::make_shared<win32::SimDesktop>();
    win32::set_api(sim);
    inline_assist::set_manual_clock(1000.0);
    pid = sim->add_program(u"C:\\Program Files\\Pharm\\pharm.exe");
    window = sim->add_window(pid, u"PharmMain", {100, 100, 900, 700});
    field = sim->add_edit(window, u"");
    sim->focus(field);
  }
  void TearDown() override { inline_assist::use_system_clock(); }

  // One key event straight into the hook procedure; true when swallowed.
  static bool call(inline_assist::Keys& hook, win32::UINT message, int vk,
                   win32::ULONG_PTR extra = 0, win32::DWORD flags = 0, int code = 0) {
    win32::KEYINFO info;
    info.vk = static_cast<win32::DWORD>(vk);
    info.flags = flags;
    info.extra = extra;
    return hook.callback(code, message, reinterpret_cast<win32::LPARAM>(&info)) == 1;
  }
  static bool down(inline_assist::Keys& hook, int vk) { return call(hook, 256, vk); }
  static bool up(inline_assist::Keys& hook, int vk) { return call(hook, 257, vk); }

  static std::vector<inline_assist::KeyEvent> drain(inline_assist::Keys& hook) {
    std::vector<inline_assist::KeyEvent> events;
    while (auto event = hook.take_event())
      events.push_back(*event);
    return events;
  }

  std::shared_ptr<win32::SimDesktop> sim;
  win32::DWORD pid = 0;
  win32::HWND window = nullptr;
  win32::HWND field = nullptr;
};

}  // namespace velmora::testing
