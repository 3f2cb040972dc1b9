// Loading, starting, discarding, saving and deleting phrases.
#include "foundation/errors.h"
#include "phrases/personal_phrases.h"
#include "qt/kit/desktop_modern_kit.h"
#include "window/desktop_modern_phrases_page.h"

namespace velmora::desktop_modern {
namespace {

QString quoted_saved(const QString& key) {
  return "저장했습니다. ‘" + key + "’로 불러오세요.";
}

// Value and file errors end the step with their sentence; others pass.
template <class F>
bool shown(QLabel* message, F&& body) {
  // True only when body ran to its end. A caught failure leaves the red note on the page and
  // returns false, and save and delete_phrase then stop before touching the editor's state.
  try {
    body();
    return true;
  } catch (const ValueError& failure) {
    show_note(message, failure_message(failure, "문장을 저장하거나 지우지 못했습니다."), true);
  } catch (const OsError& failure) {
    show_note(message, failure_message(failure, "문장을 저장하거나 지우지 못했습니다."), true);
  }
  return false;
}

}  // namespace

bool PhrasesPage::edited() const {
  // An untouched template is dirty, because clean is still the empty pair, yet it equals
  // template_draft and so doesn't count as edited. With no template_draft the second comparison is
  // always true and the result is plain dirty().
  return dirty() && draft() != template_draft;
}

void PhrasesPage::clear_editor() {
  editing.reset();
  shortcut->clear();
  body->clear();
  // Matches the emptied fields, so dirty() is false from here on. The baseline is left to the
  // caller.
  clean = {};
  template_draft.reset();
}

void PhrasesPage::select(QListWidgetItem* item, QListWidgetItem* previous) {
  // Clearing the current row, as new_phrase and cancel do, arrives here as a null item and must
  // leave the editor alone.
  if (!item) return;
  if (edited()) {
    {
      // Going back to the previous row would emit currentItemChanged again and re-enter this
      // method while the draft is still edited.
      const QSignalBlocker quiet(rows);
      rows->setCurrentItem(previous);
    }
    show_note(message, "작성 중인 문장이 있습니다. 먼저 저장하거나 작성 취소를 눌러 주세요.", true);
    return;
  }
  const QVariantMap phrase = item->data(Qt::UserRole).toMap().value("phrase").toMap();
  editing = phrase.value("shortcut").toString().toStdString();
  template_draft.reset();
  baseline = stored_phrases();
  shortcut->setText(phrase.value("shortcut").toString());
  body->setPlainText(phrase.value("body").toString());
  // Read back through draft() rather than taken from the row, because draft() trims: a stored body
  // ending in a blank line would otherwise look dirty at once.
  clean = draft();
  message->clear();
}

bool PhrasesPage::new_phrase() {
  if (edited()) {
    show_note(message, "작성 중인 문장을 먼저 저장하거나 작성 취소해 주세요.", true);
    return false;
  }
  clear_editor();
  rows->setCurrentRow(-1);
  rows->clearSelection();
  shortcut->setFocus();
  editor_area->ensureWidgetVisible(shortcut);
  message->clear();
  baseline = stored_phrases();
  return true;
}

void PhrasesPage::cancel() {
  clear_editor();
  baseline = stored_phrases();
  rows->setCurrentRow(-1);
  rows->clearSelection();
  show_note(message, "작성을 취소했습니다. 저장된 문장은 그대로 있습니다.");
}

void PhrasesPage::persist_phrases(const Json& merged) {
  Json record = window.controller().settings();
  // persist takes a whole record, so the phrases are replaced inside a copy of the current one and
  // the other settings go through unchanged.
  record["phrases"] = merged;
  window.controller().persist(record);
}

bool PhrasesPage::save() {
  const auto [key, text] = draft();
  const Json edited = {{"shortcut", key.toStdString()}, {"body", text.toStdString()}};
  Json merged;
  const bool saved = shown(message, [&] {
    // Drops the phrase under the key it was opened with, then appends the draft. Renaming a to b
    // turns a baseline of a, c into c, b, so no old entry stays behind. For a new phrase editing
    // is empty and the whole baseline is kept.
    Json edited_list = Json::array();
    for (const Json& phrase : baseline)
      if (!editing || phrase.value("shortcut", "") != *editing) edited_list.push_back(phrase);
    edited_list.push_back(edited);
    merged = personal_phrases::merge_edits(baseline, edited_list, stored_phrases());
    persist_phrases(merged);
  });
  // After a failure editing, baseline and clean keep their values, so the typed text is still
  // there and a second attempt merges from the same starting point.
  if (!saved) return false;
  editing = key.toStdString();
  baseline = merged;
  // Must come before setCurrentRow below: that emits currentItemChanged, and select turns the
  // change down while the draft counts as edited.
  clean = draft();
  refresh();
  template_draft.reset();
  for (int row = 0; row < rows->count(); ++row) {
    const QVariantMap phrase = rows->item(row)->data(Qt::UserRole).toMap().value("phrase").toMap();
    if (phrase.value("shortcut").toString() == key) {
      rows->setCurrentRow(row);
      break;
    }
  }
  // Last, because select clears the message when the saved row becomes current.
  show_note(message, quoted_saved(key));
  window.refresh_status();
  return true;
}

void PhrasesPage::delete_phrase() {
  // Stricter than edited(): even an untouched template blocks deletion.
  if (dirty()) {
    show_note(message, "작성 중인 문장을 먼저 저장하거나 작성 취소해 주세요.", true);
    return;
  }
  if (!editing) {
    show_note(message, "삭제할 문장을 목록에서 선택해 주세요.", true);
    return;
  }
  const QString key = QString::fromStdString(*editing);
  if (!window.confirm("문장 삭제", "‘" + key + "’ 단축어와 문장을 삭제할까요?")) return;
  const bool deleted = shown(message, [&] {
    Json edited_list = Json::array();
    for (const Json& phrase : baseline)
      if (phrase.value("shortcut", "") != *editing) edited_list.push_back(phrase);
    persist_phrases(personal_phrases::merge_edits(baseline, edited_list, stored_phrases()));
  });
  if (!deleted) return;
  // Resets editing and takes a fresh baseline without the deleted phrase. It also writes its own
  // note, which the last line here replaces.
  cancel();
  refresh();
  show_note(message, "문장을 삭제했습니다.");
}

}  // namespace velmora::desktop_modern
