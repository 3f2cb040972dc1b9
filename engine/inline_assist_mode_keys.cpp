#include "engine/inline_assist_mode_keys.h"

#include "engine/inline_assist_hook_state.h"

namespace velmora::inline_assist {

using namespace win32;

struct ModeKeys::State : Keys::Shared {
  explicit State(OnHotkey callback) : on_hotkey(std::move(callback)) {
    bindings.store(std::make_shared<const Bindings>());
  }

  LRESULT callback(int code, WPARAM wp, LPARAM lp) override {
    if (code < 0) return pass(code, wp, lp);
    const KEYINFO info = *reinterpret_cast<const KEYINFO*>(lp);
    const DWORD vk = info.vk;
    if ((info.flags & LLKHF_INJECTED) != 0 || info.extra == OWN_INPUT) return pass(code, wp, lp);
    if (blocked.contains(vk)) {
      if (is_key_up(wp)) blocked.release(vk);
      return 1;
    }
    if (!is_key_down(wp)) return pass(code, wp, lp);
    int flags = (held(17) ? 2 : 0) + (held(18) ? 1 : 0) + (held(16) ? 4 : 0);
    if (held(91) || held(92)) flags |= 8;
    auto current = bindings.load(std::memory_order_acquire);
    auto found = current->find({flags, static_cast<int>(vk)});
    if (found == current->end()) return pass(code, wp, lp);
    blocked.block(vk, std::nullopt);
    on_hotkey(api->GetForegroundWindow(), found->second);
    return 1;
  }

  OnHotkey on_hotkey;
  std::atomic<std::shared_ptr<const Bindings>> bindings;
};

ModeKeys::ModeKeys(OnHotkey on_hotkey) : Keys(std::make_shared<State>(std::move(on_hotkey))) {
  start();
}

ModeKeys::State& ModeKeys::state() {
  return static_cast<State&>(*shared_);
}

void ModeKeys::configure(const Bindings& bindings) {
  state().bindings.store(std::make_shared<const Bindings>(bindings), std::memory_order_release);
}

}  // namespace velmora::inline_assist
