// Ticking rows, the header box and counts, and registering the ticked rows
// as a new list or in place of a chosen one.
#include <QSignalBlocker>
#include <set>

#include "excel/term_store.h"
#include "excel/ui/excel_terms_dialog.h"
#include "foundation/errors.h"
#include "qt/kit/desktop_modern_kit.h"
#include "window/desktop_modern_prompts.h"

namespace velmora::excel_terms_ui {
namespace {

bool has_warnings(const Json& entry) {
  auto found = entry.find("warnings");
  return found != entry.end() && found->is_array() && !found->empty();
}

}  // namespace

// Runs change with the table's signals off, so many ticks lead to one recount. The closing work
// sits in a destructor so that signals return and the labels are refreshed even if change throws.
template <class Change>
void ExcelTermsDialog::selection_change(Change change) {
  struct Recount {
    ExcelTermsDialog& dialog;
    ~Recount() {
      dialog.table->blockSignals(false);
      dialog.update_selection();
    }
  };
  table->blockSignals(true);
  Recount recount{*this};
  change();
}

// Derives the header box, buttons and labels from the tick boxes, which are the only record of the
// selection. m counts registrable entries, n the ticked ones among them, and w the ticked ones
// with warnings.
void ExcelTermsDialog::update_selection() {
  static const Json none = Json::array();
  const Json& entries = report ? report->at("entries") : none;
  int m = 0, n = 0, w = 0;
  int i = 0;
  for (const Json& entry : entries) {
    // Advanced before any continue, because the table also has a row for each entry passed over
    // here.
    const int row = i++;
    if (!excel_terms::registrable(entry)) continue;
    ++m;
    QTableWidgetItem* item = table->item(row, 0);
    if (!item || item->checkState() != Qt::Checked) continue;
    ++n;
    w += has_warnings(entry);
  }
  {
    // Keeps this change from being taken for a click on the box. Zero is tested first, so with
    // nothing registrable (n = m = 0) the box is unticked; 4 of 10 leaves it partly ticked.
    const QSignalBlocker quiet(select_all_checkbox);
    select_all_checkbox->setCheckState(n == 0   ? Qt::Unchecked
                                       : n == m ? Qt::Checked
                                                : Qt::PartiallyChecked);
  }
  select_all_checkbox->setEnabled(m > 0);
  all_button->setEnabled(m > 0);
  clear_button->setEnabled(m > 0);
  QString label = QString("선택한 항목 %1개 / 등록 가능한 항목 %2개").arg(n).arg(m);
  if (w > 0) label += QString(" · 내용 확인 필요 %1개 포함").arg(w);
  selection_label->setText(label);
  save_button->setText(replace_id ? QString("선택한 %1개로 목록 바꾸기").arg(n)
                                  : QString("선택한 %1개 등록").arg(n));
  save_button->setEnabled(n > 0 && !saved);
  // Enter does the step at hand: register the preview once there is one, else open a workbook.
  (save_button->isEnabled() ? save_button : import_button)->setDefault(true);
  if (saved) save_button->setText("등록 완료");
}

// A partly ticked box also means "tick all"; the recount after select_all() then shows it fully
// ticked.
void ExcelTermsDialog::toggle_all() {
  if (select_all_checkbox->checkState() == Qt::Unchecked)
    clear_selection();
  else
    select_all();
}

void ExcelTermsDialog::select_all() {
  if (!report) return;
  // Rows that cannot be registered are unticked explicitly, since save() takes every ticked row.
  selection_change([this] {
    int i = 0;
    for (const Json& entry : report->at("entries"))
      if (QTableWidgetItem* item = table->item(i++, 0))
        item->setCheckState(excel_terms::registrable(entry) ? Qt::Checked : Qt::Unchecked);
  });
}

// Walks the table, not the report, so it needs no report to be present.
void ExcelTermsDialog::clear_selection() {
  selection_change([this] {
    for (int i = 0; i < table->rowCount(); ++i)
      if (QTableWidgetItem* item = table->item(i, 0)) item->setCheckState(Qt::Unchecked);
  });
}

// Stricter than select_all(): entries with warnings are left out too. Of 10 registrable entries, 3
// of them with warnings, 7 end up ticked.
void ExcelTermsDialog::select_valid() {
  if (!report) return;
  selection_change([this] {
    int i = 0;
    for (const Json& entry : report->at("entries"))
      if (QTableWidgetItem* item = table->item(i++, 0))
        item->setCheckState(
            excel_terms::registrable(entry) && !has_warnings(entry) ? Qt::Checked : Qt::Unchecked);
  });
}

// Collects the ticked entries by the sheet row number stored in them, not by table position. Does
// nothing once saved is set, so one preview is not registered twice.
void ExcelTermsDialog::save() {
  if (!report || saved) return;
  std::set<long long> rows;
  int i = 0;
  for (const Json& entry : report->at("entries")) {
    QTableWidgetItem* item = table->item(i++, 0);
    if (item && item->checkState() == Qt::Checked) rows.insert(entry.at("row").get<long long>());
  }
  // Only a replacement asks first; answering no leaves the ticks and the report untouched.
  if (replace_id &&
      !desktop_modern::prompts::question(
          this, "목록 교체",
          "선택한 기존 목록을 현재 선택 항목으로 교체할까요? 다른 목록은 유지됩니다."))
    return;
  try {
    const Json record = excel_terms::register_list(role, *report, rows, list_name, code_search,
                                                   replace_id.value_or(std::string()));
    // Set only after register_list() has returned: if that call throws, the button stays usable
    // for another try. update_selection() must come after it to show the finished state.
    saved = true;
    refresh();
    update_selection();
    summary->setText(
        desktop_modern::breakable(QString::fromStdString(record.at("name").get<std::string>())) +
        QString(" · %1행 등록 완료. 다음 자동완성 조회부터 적용됩니다.")
            .arg(record.at("entries").size()));
  } catch (const Error& e) {
    error(e);
  } catch (const std::exception& e) {
    error(e);
  }
}

}  // namespace velmora::excel_terms_ui
