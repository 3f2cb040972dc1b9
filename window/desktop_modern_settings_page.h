#pragma once
// The settings page: the form for the autocomplete settings (word source,
// popup size and font step, each shown role's language and hotkey, accept
// mode) on two tabs, with save and revert in its header. It edits a copy of
// the saved record and saves through the controller, hotkeys bound first.
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/json.h"
#include "qt/kit/desktop_modern_page.h"
#include "window/desktop_modern_services.h"
#include "window/desktop_modern_settings_combo.h"

namespace velmora::personal_backup {
struct Inspection;
struct Restoration;
}  // namespace velmora::personal_backup

namespace velmora::desktop_modern {

class SettingsPage : public Page, public Adaptable {
 public:
  explicit SettingsPage(WindowServices& window);

  // A low window gives the cards the room of the title block: save and
  // revert move onto the tabs' line.
  void adapt(bool compact) override;

  // The control of a settings key (SettingsCombo or ShortcutEditor), or nullptr.
  QWidget* control(std::string_view key) const;
  SettingsCombo* combo(std::string_view key) const;

  // The form record: autocomplete_source, one entry per control, excluded "".
  Json raw() const;
  bool dirty() const { return raw() != clean; }
  void refresh_source_hint();
  void sync_custom_size();
  void reset();
  // The complete record the form describes; ValueError with the sentence
  // when it cannot be saved.
  Json value() const;
  // Binds, writes and adopts; false when an error was shown in `message`.
  bool save();
  // Keys the popup just saved: their controls show the saved values and stop
  // counting as edits; other edits stay.
  void sync_saved_options(const Json& changes);

  // Personal backup, reported in the window's message line.
  void export_backup();
  void import_backup();

  WindowServices& window;
  Json baseline;
  std::vector<std::pair<std::string, QWidget*>> controls;
  QBoxLayout* columns;
  QButtonGroup* source_group;
  std::vector<std::pair<std::string, QRadioButton*>> source_buttons;
  QLabel* source_hint;
  QTabWidget* tabs;
  QLabel* message;
  QPushButton* save_button;
  QPushButton* reset_button;
  Json clean;
  // Save and revert: beside the title, or on the tabs' line in a low window.
  QWidget* actions;

 private:
  QWidget* build_source_card();
  QWidget* build_popup_card();
  void build_input_cards();
  QWidget* build_accept_card();
  void build_tabs(QWidget* source, QWidget* popup, QWidget* accept);
  void build_header();
  QBoxLayout* header_row;
  // Shows text in `message`; an empty text takes no room in the header.
  void note(const QString& text, bool error = false);
  // The import's steps after the file was read and checked.
  void confirm_restore(const std::filesystem::path& path,
                       const personal_backup::Inspection& inspection);
  void adopt_restored(const personal_backup::Restoration& restored);
  // Runs step and shows an OsError's or ValueError's sentence in the message line.
  void reported(const std::function<void()>& step);
};

// The popup-size list's item for a size set with the mouse.
inline constexpr const char* CUSTOM_SIZE_LABEL = "마우스로 조절한 크기";
// Shown after a save until the form changes again.
inline constexpr const char* SAVED_NOTE = "설정을 저장했습니다. 다음 실행에도 그대로 적용됩니다.";

}  // namespace velmora::desktop_modern
