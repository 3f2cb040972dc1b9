/*
 * Checks how qt_key turns a Qt key press into a pair of modifier bits and a Windows virtual key
 * code. A nonzero native key is taken first, with left and right variants of Shift, Control and
 * Alt folded into one code. When the native key is 0, the code is derived from the Qt key instead.
 * The table drives the overload with separate values, and the second test the one that reads an
 * event.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "window/desktop_shortcuts_keys.h"

namespace velmora::desktop_shortcuts {
namespace {

TEST(QtKeyTest, Table) {
  using M = Qt::KeyboardModifier;
  // expected holds the bits first, then the code. Alt is 1, Ctrl 2, Shift 4 and Win 8, so
  // Ctrl+Shift gives 6 and all four give 15. Code 0 means that the key has none.
  struct Case {
    const char* what;
    Qt::KeyboardModifiers modifiers;
    quint32 native;
    int qt;
    std::pair<int, int> expected;
  };
  const Qt::KeyboardModifiers none;
  // The derived codes count up from a base: keypad 5 is 96 + 5 = 101, and F24 is 112 + 23 = 135.
  const Case cases[] = {
      {"Ctrl+Shift+T native", M::ControlModifier | M::ShiftModifier, 84, Qt::Key_T, {6, 84}},
      {"left Shift folds", M::ShiftModifier, 160, Qt::Key_Shift, {4, 16}},
      {"right Control folds", M::ControlModifier, 163, Qt::Key_Control, {2, 17}},
      {"right Alt folds", M::AltModifier, 165, Qt::Key_Alt, {1, 18}},
      {"left Win passes", M::MetaModifier, 91, Qt::Key_Meta, {8, 91}},
      {"right Win passes", M::MetaModifier, 92, Qt::Key_Meta, {8, 92}},
      {"Alt+F9 native", M::AltModifier, 120, Qt::Key_F9, {1, 120}},
      {"F8 native", none, 119, Qt::Key_F8, {0, 119}},
      {"Hangul native unchanged", M::ControlModifier, 21, 0, {2, 21}},
      {"native wins over the Qt code", none, 65, Qt::Key_F1, {0, 65}},
      {"digit 5", none, 0, Qt::Key_5, {0, 53}},
      {"keypad 5", M::KeypadModifier, 0, Qt::Key_5, {0, 101}},
      {"letter A", none, 0, Qt::Key_A, {0, 65}},
      {"F1", none, 0, Qt::Key_F1, {0, 112}},
      {"F24", none, 0, Qt::Key_F24, {0, 135}},
      {"F25 has no code", none, 0, Qt::Key_F25, {0, 0}},
      {"Backtab", M::ShiftModifier, 0, Qt::Key_Backtab, {4, 9}},
      {"Enter", none, 0, Qt::Key_Enter, {0, 13}},
      {"Return", none, 0, Qt::Key_Return, {0, 13}},
      {"Plus", none, 0, Qt::Key_Plus, {0, 187}},
      {"Equal", none, 0, Qt::Key_Equal, {0, 187}},
      {"Meta", M::MetaModifier, 0, Qt::Key_Meta, {8, 91}},
      {"Space with Ctrl", M::ControlModifier, 0, Qt::Key_Space, {2, 32}},
      {"Escape", none, 0, Qt::Key_Escape, {0, 27}},
      {"QuoteLeft", none, 0, Qt::Key_QuoteLeft, {0, 192}},
      {"BracketRight", none, 0, Qt::Key_BracketRight, {0, 221}},
      {"asterisk has no code", M::KeypadModifier, 0, Qt::Key_Asterisk, {0, 0}},
      {"only the keypad flag gives no bits", M::KeypadModifier, 0, Qt::Key_Minus, {0, 189}},
      {"all four bits",
       M::ControlModifier | M::AltModifier | M::ShiftModifier | M::MetaModifier,
       0,
       Qt::Key_K,
       {15, 75}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qt_key(c.modifiers, c.native, c.qt), c.expected) << c.what;
}

TEST(QtKeyTest, ReadsTheEvent) {
  const QKeyEvent press(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, 0, 84,
                        0);
  EXPECT_EQ(qt_key(press), std::make_pair(6, 84));
  // This event is built without native data, so F5 is derived from the Qt key: 112 + 4 = 116.
  const QKeyEvent plain(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
  EXPECT_EQ(qt_key(plain), std::make_pair(0, 116));
}

}  // namespace
}  // namespace velmora::desktop_shortcuts
