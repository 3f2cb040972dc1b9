/*
 * Tests the down bit of single keys and, through MODIFIER_KEYS, whether a modifier is held.
 */
#include "windows/win32/key_state.h"

#include <cstdint>

namespace win32 {

bool key_held(Api& api, int vk) {
  // The low bit, a press since an earlier call, is masked off.
  return (static_cast<std::uint16_t>(api.GetAsyncKeyState(vk)) & 0x8000) != 0;
}

bool modifier_held(Api& api) {
  for (int vk : MODIFIER_KEYS)
    if (key_held(api, vk)) return true;
  return false;
}

}  // namespace win32
