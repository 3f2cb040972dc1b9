#pragma once
// The fixture of every conformance case: a fresh desktop, the facade in use,
// and windows of this process that are cleaned up after the case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/conformance/backend.h"
#include "windows/win32/api.h"
#include "windows/win32/constants.h"

namespace conformance {

class ConformanceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A window class of this process with a unique name; unregistered at the end.
  std::u16string window_class(win32::PROC proc = nullptr);
  // A hidden top-level window of this process (parent may be HWND_MESSAGE
  // or an owner); destroyed at the end.
  win32::HWND window(win32::DWORD style = 0, win32::DWORD ex_style = 0,
                     win32::HWND parent = nullptr);
  // Sends one message with a 2 s limit; the message's result.
  win32::LRESULT send(win32::HWND hwnd, win32::UINT msg, win32::WPARAM wp = 0,
                      win32::LPARAM lp = 0);
  std::u16string edit_text(win32::HWND edit);

  win32::Api* api = nullptr;

 private:
  std::vector<std::u16string> classes_;
  std::vector<win32::HWND> windows_;
};

// The same fixture with the second process running.
class PeerTest : public ConformanceTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  Peer peer;
};

// Passes every message on; the procedure of the suite's plain windows.
win32::LRESULT default_procedure(win32::HWND hwnd, win32::UINT msg, win32::WPARAM wp,
                                 win32::LPARAM lp);

}  // namespace conformance
