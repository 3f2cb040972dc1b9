#pragma once
// The Unicode key events a completion is typed with. Each carries OWN_INPUT,
// so the program's own keyboard hooks let its typing pass untouched.
#include <string_view>
#include <vector>

#include "windows/win32/types.h"

namespace velmora::desktop_win32 {

// Marker in the extra-information field of every key event the program injects.
inline constexpr win32::ULONG_PTR OWN_INPUT = 52533;  // 0xCD35

// A key-down and a key-up record per UTF-16 unit of text, in order (a
// character beyond U+FFFF gives its two surrogates). Refuses with
// "입력할 용어를 확인하세요." text that is empty, over 1000 characters or
// holds a control character.
std::vector<win32::INPUT> text_events(std::string_view text);

}  // namespace velmora::desktop_win32
