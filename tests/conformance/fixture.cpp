/*
 * Readies each test case and undoes what it made. Names from window_class and handles from window
 * go into two private lists, and TearDown empties the desktop of both. Every message a case sends
 * through the fixture goes through send, which fails the case instead of hanging; edit_text reads
 * a control with two such sends. The peer variant wraps the life of a second process inside the
 * base set-up and tear-down.
 */
#include "tests/conformance/fixture.h"

#include <atomic>

namespace conformance {

win32::LRESULT default_procedure(win32::HWND hwnd, win32::UINT msg, win32::WPARAM wp,
                                 win32::LPARAM lp) {
  return win32::api().DefWindowProcW(hwnd, msg, wp, lp);
}

void ConformanceTest::SetUp() {
  backend().reset();
  api = &win32::api();
}

void ConformanceTest::TearDown() {
  // Windows go first, because Windows refuses to unregister a class that still has one. Newest
  // first takes an owned window before its owner; IsWindow skips those a case has already
  // destroyed.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
    if (api->IsWindow(*it)) api->DestroyWindow(*it);
  for (const auto& name : classes_)
    api->UnregisterClassW(name.c_str(), nullptr);
}

std::u16string ConformanceTest::window_class(win32::PROC proc) {
  static std::atomic<int> counter{0};
  std::u16string name = u"VelmoraConformance";
  for (char c : std::to_string(++counter))
    name += static_cast<char16_t>(c);
  win32::WINDOWCLASS wc;
  wc.proc = proc != nullptr ? proc : default_procedure;
  wc.name = name.c_str();
  EXPECT_NE(api->RegisterClassW(&wc), 0);
  classes_.push_back(name);
  return name;
}

win32::HWND ConformanceTest::window(win32::DWORD style, win32::DWORD ex_style, win32::HWND parent) {
  std::u16string name = window_class();
  win32::HWND hwnd = api->CreateWindowExW(ex_style, name.c_str(), u"", style, 0, 0, 0, 0, parent,
                                          nullptr, nullptr, nullptr);
  EXPECT_NE(hwnd, nullptr);
  windows_.push_back(hwnd);
  return hwnd;
}

win32::LRESULT ConformanceTest::send(win32::HWND hwnd, win32::UINT msg, win32::WPARAM wp,
                                     win32::LPARAM lp) {
  win32::ULONG_PTR result = 0;
  EXPECT_NE(api->SendMessageTimeoutW(hwnd, msg, wp, lp, win32::SMTO_ABORTIFHUNG, 2000, &result), 0)
      << "message " << msg;
  return static_cast<win32::LRESULT>(result);
}

std::u16string ConformanceTest::edit_text(win32::HWND edit) {
  auto length = static_cast<std::size_t>(send(edit, win32::WM_GETTEXTLENGTH));
  // One unit more for the terminator: a text of 2 units gets a buffer of 3, and the resize to the
  // 2 copied drops it.
  std::u16string buffer(length + 1, u'\0');
  auto copied = static_cast<std::size_t>(
      send(edit, win32::WM_GETTEXT, length + 1, reinterpret_cast<win32::LPARAM>(buffer.data())));
  buffer.resize(copied);
  return buffer;
}

void PeerTest::SetUp() {
  ConformanceTest::SetUp();
  peer = backend().start_peer();
  ASSERT_NE(peer.edit, nullptr) << "the second process did not start";
}

void PeerTest::TearDown() {
  // GoogleTest runs TearDown even after SetUp fails its assertion, so there may be no peer to
  // stop.
  if (peer.top != nullptr) backend().stop_peer(peer);
  ConformanceTest::TearDown();
}

}  // namespace conformance
