// The detail card's server reads (section pages, DUR pages), find in the
// text, the favourite toggle, the official page and the product menu.
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <any>

#include "foundation/errors.h"
#include "knowledge/knowledge_client_pages.h"
#include "knowledge/knowledge_client_shared.h"
#include "pages/desktop_modern_search_page.h"
#include "pharmacy/pharmacy_workflow_supply.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/kit/desktop_modern_kit.h"

namespace velmora::desktop_modern {
namespace {

// The sentence of a reply that lacks what the page shows: such a reply is a
// failed read, never an empty page shown as success.
constexpr char kMalformed[] = "서버 목록 형식을 확인하지 못했습니다.";

// The program's std::string values are taken as UTF-8, so the Korean text survives the step into
// QString.
QString text_of(const std::string& value) {
  return QString::fromStdString(value);
}

// Runs inside the worker jobs, so a reply without a string "text" throws there and reaches the UI
// callback as an error, the same path as a failed request. It hands back the reference it was
// given, so a caller passing a temporary must copy the result within the same statement, as the
// section job does when its return fills the std::any.
const Json& with_text(const Json& value) {
  const auto text = value.find("text");
  if (text == value.end() || !text->is_string()) throw KnowledgeError(kMalformed);
  return value;
}

}  // namespace

// Reads one page of the chosen section in a job and shows it when the reply comes. Everything the
// job needs is copied first, because the selection and the combo box can change while it runs.
void SearchPage::show_remote_section(int page, bool preserve) {
  if (!record || !selected_id) return;
  const std::string ident = *selected_id;
  const QString section = sections->currentText();
  Json payload{{"id", ident}, {"section", section.toStdString()}, {"page", page}};
  // The version goes along only when the record holds a non-empty string for it; otherwise the key
  // is left out of the payload.
  const auto version = record->find("_version");
  if (version != record->end() && version->is_string() && !version->get<std::string>().empty())
    payload["version"] = *version;
  dur_pager->loading();
  // With preserve set, the old text stays on screen until the reply replaces it.
  if (!preserve) readable_text(body, "서버에서 설명을 불러오고 있습니다…");
  window.submit(
      "product-section",
      [payload]() -> std::any {
        return with_text(knowledge_client::page_result(
            knowledge_client::client()->call("section", payload), 10));
      },
      [alive = QPointer<SearchPage>(this), ident, section, preserve](std::any value,
                                                                     std::exception_ptr error) {
        // The page may be destroyed while the job runs; the QPointer is null then and nothing of
        // the page is touched.
        if (!alive) return;
        guarded("the section read", [&] {
          SearchPage& shown = *alive;
          // A reply counts only for the product and section it was asked for. If the user has
          // moved on from section A to B, the late text of A is dropped instead of appearing under
          // B's name.
          if (shown.selected_id != ident || shown.sections->currentText() != section) return;
          if (error) {
            shown.dur_pager->hide();
            readable_text(shown.body,
                          message_after("설명을 불러오지 못했습니다.\n", error).toStdString() +
                              "\n\n위 항목을 다시 선택하거나 「서버 자료 다시 "
                              "확인」을 눌러 주세요.");
            return;
          }
          const Json& result = std::any_cast<const Json&>(value);
          const bool several = result.at("pages").get<std::int64_t>() > 1;
          // Taken from the reply and not from the page asked for, so section_page names the page
          // really shown.
          shown.section_page = result.at("page").get<int>();
          shown.dur_pager->present(result);
          shown.dur_pager->setVisible(several);
          shown.render_text(result.at("text").get<std::string>(), preserve);
          shown.detail_query->setPlaceholderText(several ? "현재 설명 쪽 안에서 찾을 내용"
                                                         : "설명 안에서 찾을 내용");
        });
      });
}

// Reads one page of the DUR records, filtered by the kind and the trimmed text of the find box.
// Here the find box is a filter passed to the records, while in other sections find_detail
// searches the text already shown.
void SearchPage::show_dur_page(int page, bool preserve) {
  if (!record || !dur_records || !dur_section() || !selected_id) return;
  const std::string kind = dur_kind->currentData().toString().toStdString();
  const std::string text = detail_query->text().trimmed().toStdString();
  const std::pair request{kind, text};
  // A page number holds only within one filter. On page 3 of "A", changing the text to "B" starts
  // again at page 0; with no earlier request dur_request is empty, which also counts as different.
  if (request != dur_request) page = 0;
  dur_request = request;
  const std::string ident = *selected_id;
  // The job works on its own copy of the records, so dur_records can be replaced or reset on the
  // page meanwhile.
  const pharmacy_dur::DurRecords records = *dur_records;
  dur_pager->loading();
  if (!preserve) readable_text(body, "서버에서 DUR 자료를 불러오고 있습니다…");
  window.submit(
      "product-dur",
      [records, page, kind, text]() -> std::any {
        Json value = records.page(page, kind, text);
        // Called for its check alone; the returned reference is not needed. The total before
        // filtering is checked next, since present_dur_result prints it.
        with_text(value);
        if (!value.contains("all_total") || !value["all_total"].is_number_integer())
          throw KnowledgeError(kMalformed);
        return value;
      },
      [alive = QPointer<SearchPage>(this), ident, request, preserve](std::any value,
                                                                     std::exception_ptr error) {
        if (!alive) return;
        guarded("the DUR read", [&] {
          SearchPage& shown = *alive;
          // Beyond product and section, the filter must still be the latest one sent, so an answer
          // for an earlier search text cannot overwrite a newer one.
          if (shown.selected_id != ident || !shown.dur_section() || shown.dur_request != request)
            return;
          if (error) {
            shown.dur_pager->hide();
            readable_text(shown.body,
                          message_after("DUR 자료를 불러오지 못했습니다.\n", error).toStdString() +
                              "\n\n「찾기」를 눌러 다시 시도하세요.");
            return;
          }
          shown.present_dur_result(std::any_cast<const Json&>(value), preserve);
        });
      });
}

// Shows one DUR page and remembers it in dur_result and dur_page. With all_total 1234, total 25,
// start 11 and end 20 the status reads "전체 1,234건 중 25건 · 11–20번째".
void SearchPage::present_dur_result(const Json& page_result, bool preserve) {
  const auto count = [&](const char* key) {
    return thousands(page_result.at(key).get<std::int64_t>());
  };
  // Built before any member changes: at() throws on a missing count, and the page then keeps its
  // former state.
  const QString status = "전체 " + count("all_total") + "건 중 " + count("total") + "건 · " +
                         count("start") + "–" + count("end") + "번째";
  dur_result = page_result;
  dur_page = page_result.at("page").get<int>();
  dur_status->setText(status);
  dur_pager->present(page_result);
  dur_pager->setVisible(page_result.at("pages").get<std::int64_t>() > 1);
  update_detail_tools();
  render_text(page_result.at("text").get<std::string>(), preserve);
}

// Typing alone sends no request; find_detail does that. Only emptying the box in a DUR section
// reloads at once, which brings back the unfiltered first page.
void SearchPage::detail_query_changed(const QString& text) {
  find_status->hide();
  if (text.isEmpty() && record && dur_section()) show_dur_page(0);
}

// In a DUR section the direction has no meaning, as the text filters the records and the list
// starts over from page 0. Elsewhere the search moves through the text in body.
void SearchPage::find_detail(bool, bool backward) {
  if (!record) return;
  if (dur_section()) {
    show_dur_page(0);
    return;
  }
  const QString wanted = detail_query->text().trimmed();
  if (wanted.isEmpty()) {
    detail_query->setFocus();
    return;
  }
  const QTextDocument::FindFlags flags =
      backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  // The search starts at the text cursor and selects the match, so pressing again goes on to the
  // next one.
  bool found = body->find(wanted, flags);
  if (!found) {
    // One wrap-around: from the far end once more.
    QTextCursor cursor = body->textCursor();
    cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    body->setTextCursor(cursor);
    found = body->find(wanted, flags);
  }
  find_status->setText(found ? "찾았습니다. 「이전」 또는 「다음 찾기」로 이동하세요."
                             : "이 설명 안에는 일치하는 내용이 없습니다.");
  find_status->show();
  detail_query->setFocus();
}

// Works without an open record; with no product selected the button offers to add.
void SearchPage::refresh_favorite() {
  bool chosen = false;
  if (selected_id)
    for (const Json& each : window.preferences().value().value("favorites", Json::array()))
      chosen = chosen || each == *selected_id;
  favorite->setText(chosen ? "즐겨찾기 해제" : "즐겨찾기");
}

// Builds a new list instead of editing the old one. With ["a","b"], toggling "a" saves ["b"] and
// toggling "c" saves ["a","b","c"]; an id stored twice loses both entries.
void SearchPage::toggle_favorite() {
  if (!record || !selected_id) return;
  Json chosen = window.preferences().value().value("favorites", Json::array());
  Json changed = Json::array();
  bool removed = false;
  for (const Json& each : chosen) {
    if (each == *selected_id)
      removed = true;
    else
      changed.push_back(each);
  }
  if (!removed) changed.push_back(*selected_id);
  // When saving fails the user gets the failure's sentence and the method returns, so the button's
  // text and the success message do not claim a change.
  try {
    window.preferences().save("favorites", changed);
  } catch (const ValueError& failure) {
    window.feedback(QString::fromUtf8(failure.what()));
    return;
  } catch (const OsError& failure) {
    window.feedback(QString::fromUtf8(failure.what()));
    return;
  }
  refresh_favorite();
  window.feedback("즐겨찾기를 변경했습니다.");
}

// A missing or non-string url is passed on as an empty QString.
void SearchPage::open_official() {
  if (!record) return;
  const auto url = record->find("url");
  window.open_url(url != record->end() && url->is_string() ? text_of(url->get<std::string>())
                                                           : QString());
}

// Each call deletes the menu built before, so a pointer from an earlier call must not be kept. The
// first call deletes a null pointer, which does nothing.
QMenu* SearchPage::product_menu() {
  delete menu_;
  menu_ = new QMenu(this);
  // The name is read when an action fires, from the record open then.
  const auto act = [this](const QString& text, std::function<void(const QString& name)> effect) {
    // The effect is captured by value because it must outlive this method: the connection keeps it
    // until the menu's action is deleted.
    connect(menu_->addAction(text), &QAction::triggered, this, [this, effect] {
      guarded("the product menu", [&] {
        if (record) effect(record_name());
      });
    });
  };
  act("식약처 원문 열기", [this](const QString&) { open_official(); });
  act("제품명 복사", [this](const QString& name) { window.copy_text(name); });
  act("공급 소식 찾기", [this](const QString& name) {
    window.supply_query(text_of(pharmacy_workflow::supply_product_query(name.toStdString())));
  });
  act("입고 문의 문장 만들기", [this](const QString& name) { window.prepare_phrase(1, name); });
  return menu_;
}

void SearchPage::product_actions() {
  if (!record) return;
  QMenu* menu = product_menu();
  // exec blocks until the menu closes while events still run, so the open record can change in
  // between; the actions look it up when they fire.
  menu->exec(more->mapToGlobal(more->rect().bottomLeft()));
}

}  // namespace velmora::desktop_modern
