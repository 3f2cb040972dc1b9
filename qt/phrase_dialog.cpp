/*
 * Closes the dialog in steps, flag and hiding at once but deletion left to the event loop. The
 * handle shares the flag and holds a QPointer, so destroy() on it does nothing once Qt has deleted
 * the dialog.
 */
#include "qt/phrase_dialog.h"

#include <QPointer>

namespace velmora::desktop_modern_inline {
namespace {

class DialogWindow final : public inline_assist::PhraseWindow {
 public:
  explicit DialogWindow(PhraseDialog* dialog) : dialog_(dialog), alive_(dialog->alive()) {}
  bool winfo_exists() const override { return *alive_; }
  void destroy() override {
    if (dialog_) dialog_->destroy();
  }

 private:
  QPointer<PhraseDialog> dialog_;
  std::shared_ptr<const bool> alive_;
};

}  // namespace

PhraseDialog::PhraseDialog() : QDialog(nullptr) {}

void PhraseDialog::destroy() {
  *alive_ = false;
  hide();
  deleteLater();
}

std::shared_ptr<inline_assist::PhraseWindow> PhraseDialog::window() {
  return std::make_shared<DialogWindow>(this);
}

}  // namespace velmora::desktop_modern_inline
