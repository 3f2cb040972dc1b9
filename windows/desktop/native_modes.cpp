/*
 * Maps hotkey ids to roles and keeps the registrations behind them in step with the bindings. bind
 * swaps the single main key, while bind_modes builds a complete new set in locals and replaces the
 * members only once every key is obtained. Keys the system refuses may move to the hook, whose
 * presses reach the shared event queue through poll. A window must be set before binding.
 */
#include "windows/desktop/native_modes.h"

#include <vector>

#include "foundation/errors.h"
#include "windows/win32/api.h"
#include "windows/win32/constants.h"

namespace velmora::desktop_win32 {
namespace {

constexpr int FIRST_MODE_ID = 10;
constexpr int LAST_MODE_ID = 99;

// Only these may be served by the hook when another program holds them.
bool may_fall_back(const HotkeyPair& pair) {
  // Key 32 is Space; flags 1 and 2 are Alt and Ctrl. The comparison is exact, so Ctrl+Shift+Space
  // does not qualify.
  return pair.key == 32 && (pair.flags == (MOD_NOREPEAT | 1) || pair.flags == (MOD_NOREPEAT | 2));
}

std::string refused_message(const std::string& role) {
  return role == "physician" ? "의사용 단축키가 이미 사용 중입니다. 다른 조합을 지정하세요."
                             : "약사용 단축키가 이미 사용 중입니다. 다른 조합을 지정하세요.";
}

}  // namespace

NativeModes::NativeModes(NativeEvents& events) : events_(events) {}

NativeModes::~NativeModes() {
  close();
}

std::optional<std::string> NativeModes::role(int id) const {
  auto found = mode_bindings_.find(id);
  if (found == mode_bindings_.end()) return std::nullopt;
  return found->second.role;
}

void NativeModes::bind(const Json& value) {
  HotkeyPair pair = hotkey(value);
  // Registering a combination this window already holds would be refused, so an unchanged key
  // returns early.
  if (binding_ && *binding_ == pair) return;
  auto& api = win32::api();
  // Gives the id not in use: 3 - 1 = 2, then 3 - 2 = 1. Both keys can thus be registered briefly,
  // and a refusal leaves the old one working.
  int new_id = 3 - active_id_;
  if (!api.RegisterHotKey(hwnd_, new_id, static_cast<win32::UINT>(pair.flags),
                          static_cast<win32::UINT>(pair.key))) {
    throw ValueError("이미 사용 중이거나 등록할 수 없는 단축키입니다. 다른 조합을 선택하세요.");
  }
  api.UnregisterHotKey(hwnd_, active_id_);
  active_id_ = new_id;
  binding_ = pair;
}

inline_assist::ModeKeys::Bindings NativeModes::hook_map(int mask) const {
  inline_assist::ModeKeys::Bindings map;
  for (int id : fallback_ids_) {
    auto found = mode_bindings_.find(id);
    if (found == mode_bindings_.end()) continue;
    const HotkeyPair& pair = found->second.pair;
    // The mask strips MOD_NOREPEAT: Alt+Space stored as MOD_NOREPEAT | 1 becomes {1, 32} under
    // either 7 or 15.
    map[{pair.flags & mask, pair.key}] = found->second.role;
  }
  return map;
}

void NativeModes::bind_modes(const Json& physician, const Json& pharmacist) {
  std::vector<std::pair<std::string, HotkeyPair>> given;
  if (!physician.is_null()) given.emplace_back("physician", hotkey(physician));
  if (!pharmacist.is_null()) given.emplace_back("pharmacist", hotkey(pharmacist));
  if (given.size() == 2 && given[0].second == given[1].second) {
    throw ValueError("의사용과 약사용 단축키는 서로 다르게 지정하세요.");
  }
  auto& api = win32::api();
  const std::map<int, Binding> old = mode_bindings_;
  std::vector<int> registered;
  std::map<int, Binding> bindings;
  std::set<int> fallback;
  try {
    for (const auto& [role, pair] : given) {
      std::optional<int> id;
      for (const auto& [old_id, binding] : old) {
        // An unchanged combination keeps its id and registration even if its role changes, so
        // swapping the two roles' keys registers nothing new.
        if (binding.pair == pair) id = old_id;
      }
      if (id && fallback_ids_.count(*id) != 0) fallback.insert(*id);
      if (!id) {
        for (int candidate = FIRST_MODE_ID; candidate <= LAST_MODE_ID; ++candidate) {
          // Old ids are skipped too, because they stay registered until the new set is committed.
          // With 10 and 11 in use, a new key gets 12.
          if (old.count(candidate) == 0 && bindings.count(candidate) == 0) {
            id = candidate;
            break;
          }
        }
        if (api.RegisterHotKey(hwnd_, *id, static_cast<win32::UINT>(pair.flags),
                               static_cast<win32::UINT>(pair.key))) {
          registered.push_back(*id);
        } else if (api.GetLastError() == win32::ERROR_HOTKEY_ALREADY_REGISTERED &&
                   may_fall_back(pair)) {
          fallback.insert(*id);
        } else {
          throw ValueError(refused_message(role));
        }
      }
      bindings[*id] = Binding{role, pair};
    }
    if (!fallback.empty() && !mode_keys_) {
      mode_keys_ = std::make_unique<inline_assist::ModeKeys>(
          [this](win32::HWND target, const std::string& role) {
            events_.push(ModeEvent{target, role});
          });
    }
  } catch (...) {
    // Only ids registered by this call are undone; the members still describe the previous keys.
    for (int id : registered)
      api.UnregisterHotKey(hwnd_, id);
    throw;
  }
  mode_bindings_ = std::move(bindings);
  fallback_ids_ = std::move(fallback);
  if (mode_keys_) mode_keys_->configure(hook_map(7));
  for (const auto& [id, binding] : old) {
    // Ids carried over into the new set must survive, so only dropped ones are released.
    if (mode_bindings_.count(id) == 0) api.UnregisterHotKey(hwnd_, id);
  }
}

void NativeModes::suspend(bool suspended) {
  if (!mode_keys_) return;
  mode_keys_->discard();  // presses not yet queued go with the queued ones
  mode_keys_->configure(suspended ? inline_assist::ModeKeys::Bindings{} : hook_map(15));
}

void NativeModes::poll() {
  if (!mode_keys_) return;
  mode_keys_->poll();
  mode_keys_->watch();
}

void NativeModes::close() {
  if (mode_keys_) {
    mode_keys_->close();
    mode_keys_->discard();
  }
  // The window is cleared at the end, so a repeated call, such as the destructor's, releases
  // nothing twice.
  if (hwnd_ == nullptr) return;
  auto& api = win32::api();
  for (const auto& [id, binding] : mode_bindings_)
    api.UnregisterHotKey(hwnd_, id);
  api.UnregisterHotKey(hwnd_, active_id_);
  hwnd_ = nullptr;
}

}  // namespace velmora::desktop_win32
