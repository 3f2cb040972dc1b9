// The hook procedures allocate nothing: a counting operator new around
// direct calls, after one warm-up pass lets the simulated facade settle
// its own bookkeeping.
#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/clock.h"
#include "engine/inline_assist_capture.h"
#include "engine/inline_assist_mode_keys.h"
#include "tests/engine/hook_fixture.h"
#include "windows/win32/constants.h"

namespace {

thread_local bool counting = false;
thread_local std::size_t allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace velmora::inline_assist {
namespace {

using testing::HookFixture;

// Runs `keys` once uncounted, then again counting the calling thread's allocations.
template <typename Keys>
std::size_t allocations_of(Keys&& keys) {
  keys();
  allocations = 0;
  counting = true;
  keys();
  counting = false;
  return allocations;
}

// Counts its wakes and wakes nobody.
class CountingWaker final : public Waker {
 public:
  void wake() noexcept override { wakes.fetch_add(1, std::memory_order_relaxed); }
  std::atomic<int> wakes{0};
};

class HookAllocationTest : public HookFixture {
 protected:
  // Typing, a swallowed Down with its repeat, an accepted Enter, one of the
  // program's own keys and a mouse move, straight into the hook procedures.
  std::size_t accept_key_allocations(Keys& keys) {
    keys.set_enabled(true);
    keys.set_accept_mode("enter");
    return allocations_of([&] {
      for (int vk : {65, win32::VK_SPACE}) {  // typing posts "changed"
        call(keys, 256, vk);
        call(keys, 257, vk);
      }
      keys.set_armed(arming_for(window, monotonic(), 3, true));
      call(keys, 256, win32::VK_DOWN);  // swallowed, posts "next"
      call(keys, 256, win32::VK_DOWN);  // its repeat
      call(keys, 257, win32::VK_DOWN);
      keys.set_armed(arming_for(window, monotonic(), 3, true));
      call(keys, 256, win32::VK_RETURN);  // "accept" at the release
      call(keys, 257, win32::VK_RETURN);
      call(keys, 256, 65, OWN_INPUT);
      win32::MOUSEINFO mouse;  // the mouse hook beside it
      keys.mouse_callback(0, win32::WM_MOUSEMOVE, reinterpret_cast<win32::LPARAM>(&mouse));
      while (keys.take_event()) {
      }
    });
  }
};

TEST_F(HookAllocationTest, AcceptKeyHookAllocatesNothing) {
  Keys keys;
  EXPECT_EQ(accept_key_allocations(keys), 0u);
}

TEST_F(HookAllocationTest, WakingTheEngineAllocatesNothing) {
  auto waker = std::make_shared<CountingWaker>();
  Keys keys(waker);
  EXPECT_EQ(accept_key_allocations(keys), 0u);
  EXPECT_EQ(waker->wakes.load(), 2 * 4);  // each of the four events wakes, in both passes
}

TEST_F(HookAllocationTest, ModeKeyAndCaptureHooksAllocateNothing) {
  ModeKeys mode([](win32::HWND, const std::string&) {});
  mode.configure({{{2, win32::VK_SPACE}, "pharmacist"}});
  sim->set_held(win32::VK_CONTROL, true);
  auto mode_presses = [&] {
    call(mode, 256, win32::VK_SPACE);
    call(mode, 256, win32::VK_SPACE);
    call(mode, 257, win32::VK_SPACE);
    call(mode, 256, 65);
    mode.discard();
  };
  EXPECT_EQ(allocations_of(mode_presses), 0u);
  sim->set_held(win32::VK_CONTROL, false);

  win32::DWORD own = sim->add_program(u"C:\\Velmora\\velmora.exe", sim->GetCurrentProcessId());
  win32::HWND dialog = sim->add_window(own, u"Recorder", {0, 0, 300, 200});
  sim->activate(dialog);
  ShortcutCapture capture(dialog);
  auto capture_presses = [&] {
    call(capture, 256, win32::VK_LCONTROL);
    call(capture, 256, 75);
    call(capture, 257, 75);
    call(capture, 257, win32::VK_LCONTROL);
    while (capture.take_event()) {
    }
  };
  EXPECT_EQ(allocations_of(capture_presses), 0u);
}

}  // namespace
}  // namespace velmora::inline_assist
