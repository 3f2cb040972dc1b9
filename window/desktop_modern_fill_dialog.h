#pragma once
// The small dialog of "문장 채우고 복사": one line per blank of the phrase;
// the copy button fills the phrase and hands it on, or shows why not.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::desktop_modern {

class FillDialog : public QDialog {
 public:
  // copy receives the filled text; names are the blanks in order.
  FillDialog(QWidget* window, std::string text, const std::vector<std::string>& names,
             std::function<void(const QString&)> copy);

  // Fills and copies, then closes; a refusal stays in `error`.
  void copy_filled();

  std::vector<std::pair<std::string, QLineEdit*>> fields;
  QLabel* error;
  QPushButton* copy_button;

 private:
  std::string text_;
  std::function<void(const QString&)> copy_;
};

}  // namespace velmora::desktop_modern
