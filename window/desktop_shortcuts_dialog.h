#pragma once
// The modal dialog that records a new mode hotkey. Keys come from the
// low-level capture while it runs (it swallows them, so no program sees the
// combination) and otherwise from the dialog's own Qt key events. From the
// first show until the dialog ends, the controller's shortcut-capture mode
// is on.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "window/desktop_modern_services.h"
#include "window/desktop_shortcuts_capture.h"

namespace velmora::desktop_shortcuts {

// "Ctrl+Space" -> "Ctrl + Space".
QString display_form(const QString& stored);

class ShortcutDialog : public QDialog {
 public:
  // The other mode's hotkey text at the moment of asking ("" for none).
  using OtherValue = std::function<std::string()>;

  ShortcutDialog(desktop_modern::AppController& controller, const QString& title,
                 const QString& current, OtherValue other_value, QWidget* parent = nullptr,
                 CaptureFactory capture_factory = {});

  void poll();
  void record_modifier(int flags);
  void record_key(int flags, int key);
  // Enables "이 키로 지정" exactly when a candidate is held.
  void keys_released();
  void select_preset(int index);
  void restart();
  void accept_candidate();
  bool event(QEvent* event) override;
  void done(int result) override;

  desktop_modern::AppController& controller;
  OtherValue other_value;
  CaptureFactory capture_factory;
  std::optional<std::string> chosen;  // canonical text, "Ctrl+Shift+T"
  int pending_modifiers = 0;
  std::unique_ptr<CaptureSource> capture;
  bool started = false;
  bool recording = true;

  QLabel* preview;
  QLabel* message;
  QComboBox* presets;
  QPushButton* retry;
  QPushButton* cancel;
  QPushButton* save;
  QTimer* timer;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void start_capture();
  bool qt_fallback(QEvent* event);
  // Auto-default on the three buttons; off also drops any default button.
  void buttons_take_enter(bool take);

  // Key events that arrive while the dialog is being built are not recorded.
  bool built_ = false;
};

}  // namespace velmora::desktop_shortcuts
