#pragma once
// The blank-filling dialog of a personal phrase: one line per blank, a live
// preview, and insert / copy / cancel. It answers the two calls the engine
// makes on its phrase window, also once Qt has deleted it.
#include <QDialog>
#include <memory>

#include "engine/inline_ports.h"

namespace velmora::desktop_modern_inline {

class PhraseDialog : public QDialog {
 public:
  PhraseDialog();

  bool winfo_exists() const { return *alive_; }
  // Hides without counting as a cancel, then lets Qt delete the dialog.
  void destroy();
  // The engine's handle; its answers outlive the dialog.
  std::shared_ptr<inline_assist::PhraseWindow> window();
  std::shared_ptr<const bool> alive() const { return alive_; }

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velmora::desktop_modern_inline
