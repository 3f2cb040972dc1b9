#pragma once
// A fresh simulated desktop per test, with another program ("notepad.exe")
// whose window the user works in.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/errors.h"
#include "windows/win32/api.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/wide.h"

namespace velmora::desktop_win32::testing {

class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest() : desktop_(std::make_shared<win32::SimDesktop>()) {
    win32::set_api(desktop_);
    program_ = sim().add_program(u"C:\\Windows\\System32\\Notepad.EXE");
    window_ = sim().add_window(program_, u"Notepad", win32::RECT{100, 100, 900, 700});
  }

  win32::SimControl& sim() { return desktop_->control(); }
  win32::Api& api() { return *desktop_; }
  win32::HWND window() const { return window_; }
  win32::DWORD program() const { return program_; }

  // A classic edit control of the other program, focused, with text typed into it.
  win32::HWND typed_edit(const std::u16string& typed, win32::DWORD style = 0) {
    const win32::HWND edit = sim().add_edit(window_, u"", style);
    sim().focus(edit);
    sim().type(typed);
    return edit;
  }

  std::string field_text(win32::HWND field) { return win32::narrow(sim().text(field)); }

 private:
  std::shared_ptr<win32::SimDesktop> desktop_;
  win32::DWORD program_ = 0;
  win32::HWND window_ = nullptr;
};

// The Korean sentence of the ValueError that f throws, or "" when it throws none.
template <typename F>
std::string refusal(F&& f) {
  try {
    f();
  } catch (const ValueError& error) {
    return error.what();
  }
  return "";
}

}  // namespace velmora::desktop_win32::testing
