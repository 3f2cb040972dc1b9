/*
 * Holds the stored hotkey text in value_ and shows it spaced in a read-only box. record runs the
 * dialog modally and passes an accepted candidate back through setText; meanwhile the dialog calls
 * other_value to compare candidates with the other mode's hotkey.
 */
#include "window/desktop_shortcuts_editor.h"

#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "window/desktop_modern_settings_page.h"
#include "window/desktop_shortcuts_dialog.h"

namespace velmora::desktop_shortcuts {

ShortcutEditor::ShortcutEditor(desktop_modern::AppController& controller, const QString& title)
    : controller(controller), title(title) {
  display = new QLineEdit;
  display->setReadOnly(true);
  display->setAccessibleName(title + " 현재 단축키");
  change = desktop_modern::button("변경", [this] { record(); });
  change->setAccessibleName(title + " 단축키 변경");
  change->setToolTip("원하는 키 조합을 직접 눌러 지정합니다");
  QBoxLayout* row = desktop_modern::box(this, 0, 8, true);
  row->addWidget(display, 1);
  row->addWidget(change);
  setFocusProxy(change);
}

void ShortcutEditor::setText(const QString& value) {
  value_ = value;
  display->setText(display_form(value));
}

std::string ShortcutEditor::other_value() const {
  // The key names the opposite mode: the "의사용" editor looks up "pharmacy_hotkey", any other title
  // "hotkey". A missing or non-string setting ends as an empty string.
  const std::string key = title == "의사용" ? "pharmacy_hotkey" : "hotkey";
  if (desktop_modern::WindowServices* window = controller.window()) {
    if (desktop_modern::SettingsPage* page = window->settings_page()) {
      if (auto* field = dynamic_cast<ShortcutEditor*>(page->control(key)))
        return field->text().toStdString();
    }
  }
  const Json& settings = controller.settings();
  const auto found = settings.find(key);
  return found != settings.end() && found->is_string() ? found->get<std::string>() : std::string();
}

void ShortcutEditor::record() {
  auto* dialog = new ShortcutDialog(
      controller, title, text(), [this] { return other_value(); }, window());
  // Schedules the deletion on every way out, exceptions included. chosen is still readable below
  // because deleteLater runs only after this scope is left.
  struct Discard {
    QDialog* dialog;
    ~Discard() { dialog->deleteLater(); }
  } discard{dialog};
  if (dialog->exec() == QDialog::Accepted && dialog->chosen)
    setText(QString::fromStdString(*dialog->chosen));
}

}  // namespace velmora::desktop_shortcuts
