#pragma once
// The fit table's simulated screens (fit_main sets them up), by name, and
// where its pictures are taken: the laptop at 125 %, the hardest of the
// three, at the largest font step.
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <stdexcept>
#include <string>

namespace velmora::testing {

inline QScreen* fit_screen(const QString& name) {
  for (QScreen* screen : QGuiApplication::screens())
    if (screen->name() == name) return screen;
  throw std::logic_error("no simulated screen " + name.toStdString());
}

// 1366x768 at 100 %: the primary screen.
inline QScreen* laptop() {
  return fit_screen("laptop");
}
// 1920x1080 at 125 %.
inline QScreen* wide_screen() {
  return fit_screen("wide");
}
// 1366x768 at 125 %: 1093x614 in Qt's pixels.
inline QScreen* laptop_125() {
  return fit_screen("laptop-125");
}

// "fit-window" -> "fit-window-1366-125-step10".
inline std::string picture_name(const std::string& what) {
  return what + "-1366-125-step10";
}

}  // namespace velmora::testing
