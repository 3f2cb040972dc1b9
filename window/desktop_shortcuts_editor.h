#pragma once
// The hotkey field of the settings page: a read-only box with the mode's
// hotkey and a "변경" button that records a new one. Like a line edit it
// offers text() and setText(); nothing is saved until the page saves.
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <string>

#include "window/desktop_modern_services.h"

namespace velmora::desktop_shortcuts {

class ShortcutEditor : public QWidget {
 public:
  // title: "의사용" or "약사용".
  ShortcutEditor(desktop_modern::AppController& controller, const QString& title);

  // The stored form ("Ctrl+Space"); the box shows "Ctrl + Space".
  QString text() const { return value_; }
  void setText(const QString& value);
  // The other mode's hotkey: its field on the settings page when there is
  // one (saved or not), else the saved setting.
  std::string other_value() const;
  // Runs the capture dialog; an accepted recording becomes the text.
  void record();

  desktop_modern::AppController& controller;
  QString title;
  QLineEdit* display;
  QPushButton* change;

 private:
  QString value_;
};

}  // namespace velmora::desktop_shortcuts
