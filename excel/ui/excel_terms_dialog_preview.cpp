// The preview table and the review cycle: one row per entry with its tick
// box and coloured status, the counts line, and one button that steps
// through the rows with errors or warnings.
#include <QBrush>
#include <QColor>
#include <QSignalBlocker>
#include <QStringList>
#include <filesystem>

#include "excel/term_store.h"
#include "excel/ui/excel_terms_dialog.h"
#include "foundation/platform/path_text.h"
#include "foundation/text.h"

namespace velmora::excel_terms_ui {
namespace {

QString qtext(const std::string& text) {
  return QString::fromStdString(text);
}

// A missing key, or a value that is not an array, gives an empty list. An element that is not a
// string comes out as its JSON text, so it still shows in the table.
QStringList messages(const Json& entry, const char* name) {
  QStringList out;
  auto found = entry.find(name);
  if (found == entry.end() || !found->is_array()) return out;
  for (const Json& message : *found)
    out << qtext(message.is_string() ? message.get<std::string>() : message.dump());
  return out;
}

bool has_messages(const Json& entry, const char* name) {
  return !messages(entry, name).isEmpty();
}

bool skipped(const Json& entry) {
  return entry.value("skipped", false) == true;
}

// A missing key and a null both become empty text; a JSON number such as 12 becomes "12".
QString field(const Json& entry, const char* name) {
  auto found = entry.find(name);
  if (found == entry.end() || found->is_null()) return {};
  return found->is_string() ? qtext(found->get<std::string>()) : qtext(found->dump());
}

// A skipped entry gets its own sentence whatever messages it carries. Otherwise a single error is
// enough for the refusal prefix, and the warnings follow the errors: errors [A] with warnings [B,
// C] read "등록 불가: A / B / C".
QString status_text(const Json& entry) {
  if (skipped(entry)) return "빈 이름 — 자동으로 건너뜀";
  const QStringList errors = messages(entry, "errors");
  const QStringList warnings = messages(entry, "warnings");
  if (errors.isEmpty() && warnings.isEmpty()) return "등록 가능";
  const QString prefix = !errors.isEmpty() ? "등록 불가: " : "확인 필요: ";
  return prefix + (errors + warnings).join(" / ");
}

QColor status_colour(const Json& entry) {
  if (has_messages(entry, "errors")) return QColor("#a12622");
  if (has_messages(entry, "warnings")) return QColor("#855000");
  return QColor("#21315e");
}

// The tooltip repeats the text for when the column is too narrow to show it. The item belongs to
// nobody until setItem() hands it to the table.
QTableWidgetItem* text_item(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setToolTip(text);
  return item;
}

}  // namespace

// Column 0 is the tick box that the selection methods read, and column 6 is the status cell that
// next_review() scrolls to, so moving a column means changing those methods too. setItem() deletes
// the item that stood in the cell before.
void ExcelTermsDialog::fill_row(int i, const Json& entry) {
  auto* check = new QTableWidgetItem;
  if (excel_terms::registrable(entry)) {
    check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    check->setCheckState(Qt::Checked);
  } else {
    // save() looks at the check state alone and does not ask registrable() again, so such a row
    // must start unticked, and without flags the user cannot tick it.
    check->setFlags(Qt::NoItemFlags);
    check->setCheckState(Qt::Unchecked);
  }
  if (skipped(entry))
    check->setToolTip("입력할 이름이 없는 행입니다. 나머지 항목은 그대로 등록할 수 있습니다.");
  else if (has_messages(entry, "errors"))
    check->setToolTip("등록할 수 없습니다. 오른쪽 내용을 확인하고 엑셀을 수정하세요.");
  else
    check->setToolTip("체크하면 이 항목을 등록합니다.");
  table->setItem(i, 0, check);
  table->setItem(i, 1, text_item(QString::number(entry.value("row", 0LL))));
  table->setItem(i, 2, text_item(field(entry, "group_name")));
  table->setItem(i, 3, text_item(field(entry, "category")));
  table->setItem(i, 4, text_item(field(entry, "code")));
  table->setItem(i, 5, text_item(field(entry, "display")));
  QTableWidgetItem* status = text_item(status_text(entry));
  status->setForeground(QBrush(status_colour(entry)));
  table->setItem(i, 6, status);
}

// Shows the table in place of the example and rebuilds the preview from shown. The closing
// update_selection() reads saved, report and the tick boxes, so all three must be set before it
// runs.
void ExcelTermsDialog::present(const Json& shown) {
  example_panel->hide();
  table->show();
  for (QWidget* control : preview_controls)
    control->show();
  saved = false;
  // When a list is being replaced, list_name stays as it is. Otherwise it is taken from the file
  // name without its extension, "terms.xlsx" giving "terms", with a fixed name if nothing is left.
  if (!replace_id || replace_id->empty()) {
    const std::string stem =
        platform::path_text(platform::to_path(shown.value("filename", std::string())).stem());
    list_name = text::cut(stem, excel_terms::MAX_LIST_NAME);
    if (list_name.empty()) list_name = "엑셀 목록";
  }
  reset_review(&shown);
  const Json& entries = shown.at("entries");
  {
    // Without this the table would signal changes while it is only half filled. The single
    // update_selection() at the end does the counting instead.
    const QSignalBlocker quiet(table);
    report = shown;
    table->setRowCount(static_cast<int>(entries.size()));
    int i = 0;
    for (const Json& entry : entries)
      fill_row(i++, entry);
  }
  long long r = 0, s = 0, b = 0, w = 0;
  for (const Json& entry : entries) {
    // The booleans add as 0 or 1. An entry with both errors and warnings counts only in b: one
    // such entry plus one with warnings alone gives b = 1 and w = 1.
    r += excel_terms::registrable(entry);
    s += skipped(entry);
    const bool errors = has_messages(entry, "errors");
    b += errors;
    w += !errors && has_messages(entry, "warnings");
  }
  QString text = QString("총 %1행 · 등록 가능 %2개 · 빈 이름 %3개는 자동으로 건너뜁니다.")
                     .arg(entries.size())
                     .arg(r)
                     .arg(s);
  if (b != 0) text += QString(" · 등록 불가 %1개").arg(b);
  text += QString(
              "\n등록 가능한 항목은 모두 선택했습니다. 원문 확인 %1개도 그대로 등록할 수 "
              "있습니다.")
              .arg(w);
  summary->setText(text);
  update_selection();
}

// Null empties the cycle and disables the button. Otherwise the positions of entries with messages
// are kept; they serve as table rows as well, because present() fills the table in entry order.
void ExcelTermsDialog::reset_review(const Json* shown) {
  review_rows.clear();
  if (shown) {
    int i = 0;
    for (const Json& entry : shown->at("entries")) {
      if (has_messages(entry, "errors") || has_messages(entry, "warnings"))
        review_rows.push_back(i);
      ++i;
    }
  }
  // One before the first position, so that the next press lands on 0.
  review_position = -1;
  review_detail->clear();
  review_detail->hide();
  review_button->setEnabled(!review_rows.empty());
  review_button->setText(QString("확인 필요한 항목 (%1개)").arg(review_rows.size()));
}

// Each press moves one step and wraps at the end: with three rows the position runs -1, 0, 1, 2,
// 0. The numbers in review_rows index both the report's entries and the table, so they must come
// from the report now shown.
void ExcelTermsDialog::next_review() {
  if (!report || review_rows.empty()) return;
  const int count = static_cast<int>(review_rows.size());
  review_position = (review_position + 1) % count;
  const int r = review_rows[static_cast<std::size_t>(review_position)];
  const Json& entry = report->at("entries").at(static_cast<std::size_t>(r));
  // Selecting the row first: selectRow would move the current cell to another column.
  table->selectRow(r);
  table->setCurrentCell(r, 6);
  const QStringList errors = messages(entry, "errors");
  const QString p = QString::number(review_position + 1);
  review_detail->setText(QString("%1 / %2번째 · 엑셀 %3줄 · %4\n")
                             .arg(p)
                             .arg(count)
                             .arg(entry.value("row", 0LL))
                             .arg(field(entry, "display")) +
                         (errors.isEmpty() ? "확인 필요: " : "등록 불가: ") +
                         (errors + messages(entry, "warnings")).join(" / "));
  review_detail->show();
  table->scrollToItem(table->item(r, 6), QAbstractItemView::PositionAtCenter);
  review_button->setText(QString("확인 필요한 항목 (%1/%2) → 다음").arg(p).arg(count));
}

}  // namespace velmora::excel_terms_ui
