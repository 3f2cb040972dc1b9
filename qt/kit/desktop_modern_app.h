#pragma once
// The process's one Qt application object, set up for the desktop program.
#include <QApplication>

namespace velmora::desktop_modern {

// Creates the application (or takes the one that exists) and gives it the
// product's names, the edition's icon, quit-on-last-window-closed off, the
// "Fusion" style and the base font. Call on the thread that runs the event
// loop. None of the program's options reaches Qt.
QApplication& create_qt_app();

// Where the named Windows faces are missing (Linux), their text falls back
// to the installed Korean faces instead of a face without Hangul.
void install_korean_font_fallbacks();

}  // namespace velmora::desktop_modern
