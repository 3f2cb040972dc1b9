#pragma once
// One Qt key event as the hotkey layer's (modifier flags, virtual key) pair:
// Alt 1, Ctrl 2, Shift 4, Win 8; key 0 when the key has no code here.
#include <QKeyEvent>
#include <utility>

namespace velmora::desktop_shortcuts {

// Flags always come from Qt's modifier state; the native virtual key, when
// the event has one, wins over Qt's key code (left/right modifiers folded).
std::pair<int, int> qt_key(const QKeyEvent& event);
std::pair<int, int> qt_key(Qt::KeyboardModifiers modifiers, quint32 native_key, int qt_code);

}  // namespace velmora::desktop_shortcuts
