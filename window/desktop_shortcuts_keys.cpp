/*
 * Translates Qt key events into modifier bits and Windows virtual key codes. The event overload
 * decides whether the native code may be used, and the other one does the mapping: a nonzero
 * native code first, then the ranges for digits, letters and function keys, and last the NAMED
 * table.
 */
#include "window/desktop_shortcuts_keys.h"

#include <array>

#include "qt/native_window.h"

namespace velmora::desktop_shortcuts {
namespace {

struct Row {
  int from;
  int to;
};

constexpr std::array<std::pair<Qt::KeyboardModifier, int>, 4> MODIFIER_BITS{{
    {Qt::ControlModifier, 2},
    {Qt::AltModifier, 1},
    {Qt::ShiftModifier, 4},
    {Qt::MetaModifier, 8},
}};

// Left and right Shift, Ctrl and Alt become the general codes 16, 17 and 18, the ones the dialog's
// modifier_key tests for.
constexpr std::array<Row, 6> SIDE_FOLD{
    {{160, 16}, {161, 16}, {162, 17}, {163, 17}, {164, 18}, {165, 18}}};

// Several Qt keys may share a code, so the table works in one direction only. Backtab is what Qt
// reports for Shift+Tab, and Plus and Equal sit on one key.
constexpr std::array<Row, 33> NAMED{{
    {Qt::Key_Space, 32},      {Qt::Key_Tab, 9},           {Qt::Key_Backtab, 9},
    {Qt::Key_Return, 13},     {Qt::Key_Enter, 13},        {Qt::Key_Escape, 27},
    {Qt::Key_Backspace, 8},   {Qt::Key_Insert, 45},       {Qt::Key_Delete, 46},
    {Qt::Key_Home, 36},       {Qt::Key_End, 35},          {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},   {Qt::Key_Left, 37},         {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},      {Qt::Key_Down, 40},         {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},        {Qt::Key_Shift, 16},        {Qt::Key_Meta, 91},
    {Qt::Key_Plus, 187},      {Qt::Key_Equal, 187},       {Qt::Key_Minus, 189},
    {Qt::Key_Comma, 188},     {Qt::Key_Period, 190},      {Qt::Key_Slash, 191},
    {Qt::Key_Backslash, 220}, {Qt::Key_Semicolon, 186},   {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteLeft, 192}, {Qt::Key_BracketLeft, 219}, {Qt::Key_BracketRight, 221},
}};

// The fallback sets the meaning of a miss: SIDE_FOLD passes the code itself, so 84 stays 84, while
// NAMED passes 0 for an unknown key.
int lookup(const auto& table, int code, int fallback) {
  for (const Row& row : table)
    if (row.from == code) return row.to;
  return fallback;
}

}  // namespace

std::pair<int, int> qt_key(Qt::KeyboardModifiers modifiers, quint32 native_key, int qt_code) {
  int flags = 0;
  for (const auto& [modifier, bit] : MODIFIER_BITS)
    if (modifiers.testFlag(modifier)) flags |= bit;
  if (native_key != 0) {
    const int code = static_cast<int>(native_key);
    return {flags, lookup(SIDE_FOLD, code, code)};
  }
  // Qt's codes for digits and capital letters equal the virtual keys. Keypad digits lie 48 higher:
  // 5 is 53 in the top row and 101 on the keypad.
  if (qt_code >= Qt::Key_0 && qt_code <= Qt::Key_9)
    return {flags, modifiers.testFlag(Qt::KeypadModifier) ? qt_code + 48 : qt_code};
  if (qt_code >= Qt::Key_A && qt_code <= Qt::Key_Z) return {flags, qt_code};
  // F1 is 112, so F9 becomes 112 + 8 = 120.
  if (qt_code >= Qt::Key_F1 && qt_code <= Qt::Key_F24) return {flags, 112 + (qt_code - Qt::Key_F1)};
  return {flags, lookup(NAMED, qt_code, 0)};
}

std::pair<int, int> qt_key(const QKeyEvent& event) {
  // On the simulated desktop the native code is the window system's own (an
  // X keysym), no Windows virtual key: Qt's key code decides.
  if (qt_native::simulated_desktop()) return qt_key(event.modifiers(), 0, event.key());
  return qt_key(event.modifiers(), event.nativeVirtualKey(), event.key());
}

}  // namespace velmora::desktop_shortcuts
