// Moving values between the saved settings record and the settings form.
#include "dictionary/client_terms.h"
#include "engine/input_policy/input_policy.h"
#include "foundation/errors.h"
#include "qt/kit/desktop_modern_kit.h"
#include "window/desktop_modern_settings_page.h"
#include "window/desktop_shortcuts_editor.h"
#include "windows/win32/hotkeys/desktop_win32_hotkeys.h"

namespace velmora::desktop_modern {
namespace {

// A missing key, a null and an empty value count alike as no size set with the mouse.
bool has_dimensions(const Json& settings) {
  const auto found = settings.find("popup_dimensions");
  return found != settings.end() && !found->is_null() && !found->empty();
}

// "".splitlines() is empty; a trailing line feed ends the last line.
Json lines(const std::string& text) {
  // "a\r\nb\n" gives "a" and "b": the carriage return is cut from the first line, and after the
  // last line feed start equals the size, so no empty line follows. An empty line between two
  // others is kept.
  Json result = Json::array();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    result.push_back(line);
    start = end + 1;
  }
  return result;
}

}  // namespace

// Reads the widgets as they stand, without checking them; value() does the checking. dirty()
// compares this record with clean, so both must hold the same set of keys.
Json SettingsPage::raw() const {
  Json form = Json::object();
  // Stands when no source button is checked.
  form["autocomplete_source"] = "both";
  for (const auto& [value, radio] : source_buttons) {
    if (radio->isChecked()) {
      form["autocomplete_source"] = value;
      break;
    }
  }
  for (const auto& [key, widget] : controls) {
    if (auto* list = dynamic_cast<SettingsCombo*>(widget))
      form[key] = list->value();
    else if (auto* field = dynamic_cast<desktop_shortcuts::ShortcutEditor*>(widget))
      form[key] = field->text().trimmed().toStdString();
  }
  // The form has no control for this key. The empty text becomes an empty list in value().
  form["excluded"] = "";
  return form;
}

void SettingsPage::refresh_source_hint() {
  QRadioButton* excel = nullptr;
  for (const auto& [value, radio] : source_buttons)
    if (value == "excel") excel = radio;
  if (excel && excel->isChecked()) {
    source_hint->setText("엑셀을 등록해야 단어가 나옵니다. 기본 단어는 표시하지 않습니다.");
    source_hint->setVisible(true);
  } else {
    source_hint->setText({});
    source_hint->setVisible(false);
  }
}

// Adds the custom item when the saved settings hold popup dimensions and the list lacks it, so
// repeated calls add no second one. Removing it is left to reset().
void SettingsPage::sync_custom_size() {
  SettingsCombo* sizes = combo("popup_size");
  if (sizes && has_dimensions(window.controller().settings()) && sizes->find_value("custom") < 0)
    sizes->addItem(CUSTOM_SIZE_LABEL, QString("custom"));
}

// Discards edits and fills the form from the controller's record. The constructor, the revert
// button, a save and a restored backup all end up here.
void SettingsPage::reset() {
  baseline = window.controller().settings();
  const Json source = baseline.value("autocomplete_source", Json("both"));
  for (const auto& [value, radio] : source_buttons)
    if (source == value) radio->setChecked(true);
  refresh_source_hint();
  // The custom item has to be in the list before the loop below selects by value; otherwise a
  // saved "custom" would find no item and leave the list without a selection.
  sync_custom_size();
  if (SettingsCombo* sizes = combo("popup_size"); sizes && !has_dimensions(baseline)) {
    if (const int custom = sizes->find_value("custom"); custom >= 0) sizes->removeItem(custom);
  }
  for (const auto& [key, widget] : controls) {
    // A key missing from the record reads as null, which leaves a list without a matching item
    // unselected and a shortcut field empty.
    const Json saved = baseline.value(key, Json());
    if (auto* list = dynamic_cast<SettingsCombo*>(widget))
      list->select(saved);
    else if (auto* field = dynamic_cast<desktop_shortcuts::ShortcutEditor*>(widget))
      field->setText(saved.is_string() ? QString::fromStdString(saved.get<std::string>()) : "");
  }
  // Taken from the form, not from baseline: the record has keys without a control, and a saved
  // value may have no list item. Reading the widgets back makes dirty() false right after a reset.
  clean = raw();
  note({});
}

// Starts from the complete saved record and lays the form over it, so settings without a control
// survive a save. The normalized options are written last and win over the form's values.
Json SettingsPage::value() const {
  window.controller().ensure_settings_writable();
  const Json form = raw();
  Json record = window.controller().settings();
  for (const auto& [key, item] : form.items())
    if (key != "excluded") record[key] = item;
  record["domain"] = "clinical";
  record["pharmacy_mode"] = "all";
  record["excluded"] = client_terms::excluded_words(lines(form.at("excluded").get<std::string>()));
  // The comparison uses what hotkey() returns, not the texts. In an edition that shows one role,
  // the other role's key comes from the saved record and is still compared.
  const auto physician = desktop_win32::hotkey(record.value("hotkey", Json()));
  const auto pharmacist = desktop_win32::hotkey(record.value("pharmacy_hotkey", Json()));
  if (physician == pharmacist) throw ValueError("의사용과 약사용 단축키는 서로 다르게 지정하세요.");
  record["app_scope"] = "all";
  record["app_list"] = Json::array();
  record["field_scope"] = "all";
  record["field_list"] = Json::array();
  // Runs after the form values and the fixed scopes are in the record, because it works from the
  // record it is given.
  const Json options = input_policy::normalize_options(record);
  for (const auto& [key, item] : options.items())
    record[key] = item;
  return record;
}

// Checks, binds, writes, then reloads the form. A refusal by value() or by the binding ends in a
// note, with nothing written and the edits still on the form.
bool SettingsPage::save() {
  AppController& controller = window.controller();
  try {
    const Json record = value();
    controller.bind_settings(record);
    try {
      controller.persist(record);
    } catch (const Error& failure) {
      if (!dynamic_cast<const OsError*>(&failure) && !dynamic_cast<const ValueError*>(&failure))
        throw;
      // The new keys are bound already: put the ones in use back first. A
      // failure of that must not hide why the save failed.
      try {
        controller.bind_settings(controller.settings());
      } catch (const ValueError&) {
      } catch (const OsError&) {
      }
      // Passes on the failure of persist(), since the inner handlers are finished by now. The
      // outer ones turn it into the note.
      throw;
    }
  } catch (const OsError& failure) {
    note(failure_message(failure, "설정을 저장하지 못했습니다."), true);
    return false;
  } catch (const ValueError& failure) {
    note(failure_message(failure, "설정을 저장하지 못했습니다."), true);
    return false;
  }
  reset();
  // Has to follow reset(), which ends by clearing the message.
  note(SAVED_NOTE);
  window.apply_font();
  window.sync_role();
  return true;
}

// The names in changes pick what to update; the values are read from the controller. For a popup
// resized with the mouse, the size list moves to the saved item while an unsaved hotkey text stays
// and still counts as an edit.
void SettingsPage::sync_saved_options(const Json& changes) {
  // Comes first so that a saved "custom" size has an item to select.
  sync_custom_size();
  for (const auto& [key, ignored] : changes.items()) {
    const Json saved = window.controller().settings().value(key, Json());
    baseline[key] = saved;
    if (SettingsCombo* list = combo(key)) {
      list->select(saved);
      // Written just for keys with a list. A key such as popup_dimensions has no entry in raw(),
      // and adding it to clean would make dirty() true for good.
      clean[key] = saved;
    }
  }
}

}  // namespace velmora::desktop_modern
