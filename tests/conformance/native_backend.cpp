// The native back end under test: the second process is this program
// started again with --peer <window>; it makes a window with a classic
// edit control, takes the hotkey and posts both handles back.
#include <string>

#include "tests/conformance/backend.h"
#include "tests/conformance/native_system.h"
#include "windows/win32/constants.h"
#include "windows/win32/wide.h"

namespace conformance {
namespace {

// Both processes run this same program, so they agree on these numbers; WM_APP and up is the range
// Windows leaves to applications.
constexpr win32::UINT PEER_READY = win32::WM_APP + 1;
constexpr win32::UINT PEER_QUIT = win32::WM_APP + 2;
constexpr win32::DWORD OVERLAPPED_WINDOW = 0x00CF0000;
constexpr win32::DWORD ES_AUTOHSCROLL = 0x0080;

win32::LRESULT peer_procedure(win32::HWND hwnd, win32::UINT msg, win32::WPARAM wp,
                              win32::LPARAM lp) {
  win32::Api& api = win32::api();
  if (msg == PEER_QUIT) {
    // Turns the request into WM_QUIT on this thread's queue, which ends the loop in run_peer; the
    // clean-up after that loop then destroys the window.
    api.PostThreadMessageW(api.GetCurrentThreadId(), win32::WM_QUIT, 0, 0);
    return 0;
  }
  return api.DefWindowProcW(hwnd, msg, wp, lp);
}

win32::LRESULT receiver_procedure(win32::HWND hwnd, win32::UINT msg, win32::WPARAM wp,
                                  win32::LPARAM lp);

// Set only while start_peer pumps, as it points at that function's local Peer. When it is null, a
// late PEER_READY falls through to the default procedure instead of writing to a dead object.
Peer* pending_peer = nullptr;

win32::LRESULT receiver_procedure(win32::HWND hwnd, win32::UINT msg, win32::WPARAM wp,
                                  win32::LPARAM lp) {
  if (msg == PEER_READY && pending_peer != nullptr) {
    pending_peer->top = reinterpret_cast<win32::HWND>(wp);
    pending_peer->edit = reinterpret_cast<win32::HWND>(lp);
    return 0;
  }
  return win32::api().DefWindowProcW(hwnd, msg, wp, lp);
}

// Returns 3 when the class, 4 when a window and 5 when the hotkey could not be had. The handles
// are posted only after all three succeeded, so a test that has them can use the hotkey and the
// edit control at once.
int run_peer(win32::HWND parent) {
  win32::Api& api = win32::api();
  win32::WINDOWCLASS wc;
  wc.proc = peer_procedure;
  wc.name = u"VelmoraPeer";
  if (api.RegisterClassW(&wc) == 0) return 3;
  win32::HWND top =
      api.CreateWindowExW(0, u"VelmoraPeer", u"Peer", OVERLAPPED_WINDOW | win32::WS_VISIBLE, 50, 50,
                          400, 300, nullptr, nullptr, nullptr, nullptr);
  win32::HWND edit =
      api.CreateWindowExW(0, u"EDIT", u"", win32::WS_CHILD | win32::WS_VISIBLE | ES_AUTOHSCROLL, 10,
                          10, 360, 24, top, nullptr, nullptr, nullptr);
  if (top == nullptr || edit == nullptr) return 4;
  api.SetForegroundWindow(top);
  api.SetFocus(edit);
  if (!api.RegisterHotKey(top, 1, PEER_HOTKEY_MODIFIERS, PEER_HOTKEY_KEY)) return 5;
  api.PostMessageW(parent, PEER_READY, reinterpret_cast<win32::WPARAM>(top),
                   reinterpret_cast<win32::LPARAM>(edit));
  // The peer ends with its test process, even one that crashed.
  win32::DWORD parent_pid = 0;
  api.GetWindowThreadProcessId(parent, &parent_pid);
  win32::HANDLE parent_process = api.OpenProcess(win32::SYNCHRONIZE, 0, parent_pid);
  bool running = true;
  while (running) {
    win32::MSG msg;
    // Peeks rather than blocking in GetMessageW, since the loop must also notice the end of the
    // parent process.
    while (api.PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE)) {
      if (msg.message == win32::WM_QUIT) running = false;
      api.TranslateMessage(&msg);
      api.DispatchMessageW(&msg);
    }
    // The wait is both the 10 ms pause between polls and the watch on the parent: a timeout means
    // it still runs. Without a handle there is nothing to watch, so the peer ends rather than risk
    // outliving its test.
    if (parent_process == nullptr ||
        api.WaitForSingleObject(parent_process, 10) != win32::WAIT_TIMEOUT)
      running = false;
  }
  if (parent_process != nullptr) api.CloseHandle(parent_process);
  // Must run on the thread that registered the hotkey, and while its window still exists.
  api.UnregisterHotKey(top, 1);
  api.DestroyWindow(top);
  return 0;
}

class NativeBackend final : public Backend {
 public:
  const char* name() const override { return "native"; }

  void reset() override {}

  // Starts the peer and waits up to 20 s for its answer. A temporary receiver window is the return
  // address: the peer posts its two handles there, and receiver_procedure writes them into the
  // local Peer. If no answer comes they stay null, which PeerTest checks.
  Peer start_peer() override {
    win32::Api& api = win32::api();
    Peer peer;
    win32::WINDOWCLASS wc;
    wc.proc = receiver_procedure;
    wc.name = u"VelmoraPeerReceiver";
    api.RegisterClassW(&wc);
    win32::HWND receiver = api.CreateWindowExW(0, u"VelmoraPeerReceiver", u"", 0, 0, 0, 0, 0,
                                               nullptr, nullptr, nullptr, nullptr);
    // A window handle means the same window in both processes, so its number is enough: 0x1A2
    // travels as "418", and run_helper turns it back into a handle.
    auto handle = reinterpret_cast<unsigned long long>(receiver);
    std::u16string line = self_command({u"--peer", win32::widen(std::to_string(handle))});
    win32::PROCESS_INFORMATION info;
    if (receiver == nullptr || !api.CreateProcessW(nullptr, line.c_str(), 0, nullptr, &info)) {
      if (receiver != nullptr) api.DestroyWindow(receiver);
      return peer;
    }
    api.CloseHandle(info.hThread);
    // Kept open so that stop_peer can wait for the process; the thread handle has no further use.
    process_ = info.hProcess;
    // No lock is needed: the receiver belongs to this thread, so its procedure runs inside the
    // pump_until call below.
    pending_peer = &peer;
    pump_until([&] { return peer.edit != nullptr; }, 20000);
    pending_peer = nullptr;
    // The window has to go before its class can be unregistered, and the next start_peer registers
    // the same name again.
    api.DestroyWindow(receiver);
    api.UnregisterClassW(u"VelmoraPeerReceiver", nullptr);
    peer.pid = info.dwProcessId;
    if (peer.top != nullptr) peer.thread = api.GetWindowThreadProcessId(peer.top, nullptr);
    return peer;
  }

  void stop_peer(const Peer& peer) override {
    win32::Api& api = win32::api();
    api.PostMessageW(peer.top, PEER_QUIT, 0, 0);
    if (process_ != nullptr) {
      // Waiting lets the peer give back its hotkey before the next case starts another peer that
      // asks for the same one.
      api.WaitForSingleObject(process_, 10000);
      api.CloseHandle(process_);
      process_ = nullptr;
    }
  }

  void set_registry_string(const std::u16string& key, const std::u16string& name,
                           const std::u16string& value) override {
    native_set_registry_string(key, name, value);
  }
  void set_registry_dword(const std::u16string& key, const std::u16string& name,
                          win32::DWORD value) override {
    native_set_registry_dword(key, name, value);
  }
  void remove_registry_key(const std::u16string& key) override { native_remove_registry_key(key); }
  void answer_message_box(const std::u16string& caption, int id) override {
    native_answer_message_box(caption, id);
  }

  bool drop_uia8() override { return false; }
  bool run_helper(const std::vector<std::string>& arguments, int* exit_code) override {
    // False tells main that this is no peer start, so the arguments go on to GoogleTest.
    if (arguments.size() != 2 || arguments[0] != "--peer") return false;
    auto parent = reinterpret_cast<win32::HWND>(std::stoull(arguments[1]));
    *exit_code = run_peer(parent);
    return true;
  }

 private:
  win32::HANDLE process_ = nullptr;
};

}  // namespace

Backend& backend() {
  // Made on first use and shared by the whole run, so process_ lasts from start_peer to stop_peer.
  static NativeBackend instance;
  return instance;
}

bool on_sim() {
  return false;
}

}  // namespace conformance
