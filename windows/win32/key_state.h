#pragma once
// Whether keys are down now, as GetAsyncKeyState reports it; the one list of
// modifier keys that every check of held keys uses.
#include <array>

#include "windows/win32/api.h"
#include "windows/win32/constants.h"

namespace win32 {

// Shift, Ctrl, Alt and the two Windows keys.
inline constexpr std::array<int, 5> MODIFIER_KEYS = {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN,
                                                     VK_RWIN};

// The high bit of GetAsyncKeyState: the key is down now.
bool key_held(Api& api, int vk);
bool modifier_held(Api& api);

}  // namespace win32
