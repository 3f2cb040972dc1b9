// The panel of registered lists: showing it, filling it from the store, and
// switching off, replacing and deleting the chosen list.
#include <QListWidgetItem>
#include <QVariant>

#include "excel/term_store.h"
#include "excel/ui/excel_terms_dialog.h"
#include "window/desktop_modern_prompts.h"

namespace velmora::excel_terms_ui {
namespace {

// The record rides on the item as its compact JSON text, so the item holds
// exactly what the store gave.
QVariant attached(const Json& record) {
  return QString::fromStdString(json::dump_compact(record));
}

// An enabled list "A" with 3 entries reads "켜짐 · A · 3행". A missing field throws, which refresh
// reports.
QString item_text(const Json& record) {
  const bool enabled = record.at("enabled").get<bool>();
  return QString(enabled ? "켜짐" : "꺼짐") + " · " +
         QString::fromStdString(record.at("name").get<std::string>()) + " · " +
         QString::number(record.at("entries").size()) + "행";
}

}  // namespace

void ExcelTermsDialog::toggle_management() {
  // isHidden tells whether the panel itself was hidden, regardless of whether the dialog is on
  // screen; isVisible would be false before the dialog is shown. The label below reads the state
  // after the change.
  manage_panel->setVisible(manage_panel->isHidden());
  manage_button->setText(manage_panel->isHidden() ? "등록한 목록 관리 열기"
                                                  : "등록한 목록 관리 닫기");
}

void ExcelTermsDialog::update_management() {
  const std::optional<Json> record = selected();
  replace_button->setEnabled(record.has_value());
  toggle_button->setEnabled(record.has_value());
  delete_button->setEnabled(record.has_value());
  // A record without "enabled" counts as on. With nothing selected the label falls back to the
  // stop wording.
  const bool off = record && record->value("enabled", true) == false;
  toggle_button->setText(off ? "선택한 목록 다시 사용" : "선택한 목록 사용 중지");
}

// Rebuilds the list from the store. If loading fails the list stays empty; if one record is
// malformed, the rows before it remain. Either way the buttons are updated at the end.
void ExcelTermsDialog::refresh() {
  {
    // Keeps clear() from calling update_management while the items are going away; the call at the
    // end covers it.
    const QSignalBlocker quiet(lists);
    lists->clear();
  }
  try {
    const Json document = excel_terms::load(role);
    for (const Json& record : document.at("lists")) {
      auto* item = new QListWidgetItem(item_text(record));
      item->setData(Qt::UserRole, attached(record));
      lists->addItem(item);
    }
  } catch (const std::exception& e) {
    error(e);
  }
  update_management();
}

std::optional<Json> ExcelTermsDialog::selected() const {
  QListWidgetItem* item = lists->currentItem();
  // Nothing is current after refresh clears the list, so callers must handle an empty result.
  if (!item) return std::nullopt;
  // Our own text of a record the store already accepted.
  return Json::parse(item->data(Qt::UserRole).toString().toStdString());
}

void ExcelTermsDialog::replace() {
  const std::optional<Json> record = selected();
  if (!record) {
    error(QString("교체할 목록을 먼저 선택하세요."));
    return;
  }
  // The store is not changed here; open_file only remembers the id, and the old list stays until
  // the new rows are registered.
  open_file(record);
}

void ExcelTermsDialog::toggle() {
  const std::optional<Json> record = selected();
  if (!record) return;
  try {
    // The same call stops and resumes a list, since change flips the stored state.
    excel_terms::change(role, record->at("id").get<std::string>());
  } catch (const std::exception& e) {
    error(e);
    // Skips the refresh on failure, which keeps the list and its selection for another try.
    return;
  }
  refresh();
}

void ExcelTermsDialog::delete_() {
  const std::optional<Json> record = selected();
  if (!record) return;
  // Asked before the store is touched; declining leaves everything as it was.
  if (!desktop_modern::prompts::question(
          this, "목록 삭제", "이 프로그램에 등록한 목록만 삭제할까요? 원본 엑셀은 유지됩니다."))
    return;
  try {
    excel_terms::change(role, record->at("id").get<std::string>(), true);
  } catch (const std::exception& e) {
    error(e);
    return;
  }
  refresh();
}

}  // namespace velmora::excel_terms_ui
