#pragma once
// The "관심 검색어" dialog: the pharmacist's watch words, one a line. Saving
// keeps each distinct word once, in its first order; a refusal stays in the
// dialog with the text as typed.
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <functional>

#include "foundation/json.h"
#include "window/desktop_modern_services.h"

namespace velmora::desktop_modern {

class WatchwordDialog : public QDialog {
 public:
  // saved runs after a successful save has closed the dialog.
  WatchwordDialog(WindowServices& window, std::function<void()> saved);

  // The lines of text, trimmed, without empty ones and without repeats.
  static Json words(const QString& text);
  // Stores the words and closes, or shows why not and stays open.
  void save();

  QPlainTextEdit* editor;
  QLabel* message;
  QPushButton* cancel_button;
  QPushButton* save_button;

 private:
  WindowServices& window_;
  std::function<void()> saved_;
};

}  // namespace velmora::desktop_modern
