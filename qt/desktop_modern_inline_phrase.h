#pragma once
// What one blank-filling dialog works on: the engine, the captured field, the
// phrase body and the dialog's widgets, with the dialog's actions and the
// delayed insertion into the field. Owned by its dialog.
#include <QObject>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/inline_ports.h"
#include "foundation/json.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;

namespace velmora::desktop_modern_inline {

class PhraseDialog;

class PhraseSession : public QObject {
 public:
  // Builds the dialog's content (the dialog exists and is the engine's phrase window).
  PhraseSession(PhraseDialog* dialog, inline_assist::Inline& engine,
                std::shared_ptr<inline_assist::CaptureTarget> target, std::string body);

  void refresh_preview();
  void insert_action();
  void copy_action();
  void close_step();

  std::vector<std::pair<std::string, QLineEdit*>> fields;
  QTextBrowser* preview = nullptr;
  QLabel* status = nullptr;
  QPushButton* insert_button = nullptr;

 private:
  Json values() const;
  void insertion_step();
  void bring_back_and_insert();

  PhraseDialog* dialog_;
  inline_assist::Inline& engine_;
  std::shared_ptr<inline_assist::CaptureTarget> target_;
  std::string body_;
  std::string completed_;
  bool closed_ = false;
};

}  // namespace velmora::desktop_modern_inline
