// The list side of the drug search: searches and the stored catalogue run on
// the window's job pool; the rows, the pager and the caption come from the
// result. A failed request keeps the earlier list on screen, with the mode,
// request and filters it was asked with; the query box keeps what the user
// typed, and the pager pages the list shown until the box is edited.
#include <QLocale>
#include <QPointer>
#include <QSignalBlocker>
#include <any>
#include <utility>

#include "knowledge/catalog_browse.h"
#include "pages/desktop_modern_search_page.h"
#include "pharmacy/pharmacy_workflow_products.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_rows.h"

namespace velmora::desktop_modern {
namespace {

// Runs both kinds of product list, a search or a page of the stored catalogue, through one cycle.
// start_search and browse clear the detail side, record the mode and submit a job with a
// ListOrigin snapshot of what was asked. The callback hands a good reply to finish_search or
// finish_browse and an error to fail_list. The finish methods build the caption first, then
// replace the rows together with result and listed_, the pair fail_list later reads to go back to
// the list still on screen.
constexpr char kListJob[] = "product-search";

QString text_of(const std::string& value) {
  return QString::fromStdString(value);
}

// A member as text: nothing for a missing or null member, JSON for others.
std::string field(const Json& row, const char* key) {
  const auto found = row.find(key);
  if (found == row.end() || found->is_null()) return {};
  if (found->is_string()) return found->get<std::string>();
  return found->dump();
}

// Throws when the member is missing or not a number. The finish methods count on that: they catch
// it and turn the reply into a failed request.
QString number(const Json& result, const char* key) {
  return thousands(result.at(key).get<std::int64_t>());
}

}  // namespace

// The C locale leaves out group separators by default, so clearing its number options brings them
// back: 1234567 becomes "1,234,567" whatever the user's system locale is.
QString thousands(std::int64_t value) {
  QLocale plain = QLocale::c();
  plain.setNumberOptions({});
  return plain.toString(static_cast<qlonglong>(value));
}

// Joins the non-empty parts with " · ". The usual status and product type are left out so that
// exceptions stand out. A row with status "취소", type "완제의약품", form "정제" and nothing else gives "취소
// · 공식 설명 불러오기 · 정제". The badge has text in both cases, so the subtitle is not empty.
QString product_subtitle(const Json& row, const std::string& search_kind) {
  std::string status = field(row, "status");
  if (status == "정상") status.clear();
  std::string type = field(row, "product_type");
  if (type == "완제의약품") type.clear();
  // The category overrides the type, even one that was just blanked.
  if (field(row, "category") == "의약외품") type = "의약외품";
  const auto flag = row.find("description_available");
  // The type is checked before get<bool>, which would throw on a text or null flag; such a row
  // counts as having no description.
  const bool described = flag != row.end() && flag->is_boolean() && flag->get<bool>();
  const std::string badge = described ? "설명 수록" : "공식 설명 불러오기";
  const std::string note =
      search_kind == "classification" ? "ATC " + field(row, "atc") : field(row, "match_excerpt");
  QStringList parts;
  for (const std::string& part :
       {status, type, badge, note, field(row, "form"), field(row, "supplier")})
    if (!part.empty()) parts << text_of(part);
  return parts.join(" · ");
}

// Throws if total or pages is missing, or if start or end is missing when there are several pages.
// With total 1234, several pages, start 21 and end 40, the count reads "1,234개 · 21–40번째"; a
// single page shows the total alone.
QString search_caption(const Json& result, const std::string& query, bool favorites_only) {
  const std::int64_t total = result.at("total").get<std::int64_t>();
  const bool several = result.at("pages").get<std::int64_t>() > 1;
  const QString range =
      several ? " · " + number(result, "start") + "–" + number(result, "end") + "번째" : QString();
  const QString count = thousands(total) + "개" + range;
  // An empty result is explained before the search kind is looked at. With a query, the reply's
  // own empty_reason wins over the general hint; favorites_only matters just for an empty query.
  if (total == 0) {
    if (!query.empty()) {
      const std::string reason = field(result, "empty_reason");
      return reason.empty() ? "일치하는 자료가 없습니다. 이름을 짧게 입력하거나 성분명으로 "
                              "찾아보세요."
                            : text_of(reason);
    }
    return favorites_only ? "즐겨찾기한 제품이 없습니다." : "검색어를 입력해 주세요.";
  }
  const std::string kind = field(result, "search_kind");
  if (kind == "efficacy")
    return "효능 원문에서 ‘" + text_of(field(result, "effective_query")) + "’이 포함된 " + count +
           " · 증상에 맞는 약을 추천한 결과가 아닙니다.";
  if (kind == "initial")
    return "약품명 초성 ‘" + text_of(field(result, "initial_query")) + "’ · 검색 ‘" +
           text_of(query) + "’ · " + count;
  if (kind == "classification")
    return text_of(field(result, "effective_query")) + " · " + count +
           " · 제품의 ATC 코드 기준입니다. 분류 미기재 품목은 제외되며 개별 용도를 확인하세요.";
  return "검색 결과 " + count + " · 제품명과 함량을 확인해 주세요.";
}

// Unlike search_caption it reads start and end even for a single page, so a reply without them
// throws.
QString catalog_caption(const Json& result, bool active_only) {
  return "저장된 약품 " + number(result, "total") + "개 · " + number(result, "start") + "–" +
         number(result, "end") + "번째\n" +
         (active_only ? "정상 완제의약품" : "전체 품목 · 취소·취하·원료 등 포함");
}

void SearchPage::search() {
  search_page(0);
}

// Pages whichever list is shown. After a failed search paged_query_ holds the query of the rows on
// screen, which can differ from the text in the box.
void SearchPage::change_page(int page) {
  if (browsing)
    browse(page);
  else
    start_search(page, paged_query_.value_or(query->text()));
}

// A new search follows the box, so a query kept for paging after a failure is dropped first.
void SearchPage::search_page(int page) {
  paged_query_.reset();
  start_search(page, query->text());
}

void SearchPage::start_search(int page, const QString& typed) {
  // The wide detail view hides the query box and the list, so it is closed before a new list is
  // asked for.
  if (expanded_) toggle_expanded();
  browsing = false;
  pager->hide();
  ProductSearchRequest request;
  request.query = typed.trimmed().toStdString();
  clear_detail();
  // The earlier rows stay until the new ones arrive; none stays chosen.
  products_->setCurrentItem(nullptr);
  result_label->setText("자료를 찾고 있습니다…");
  search_button->setEnabled(false);
  // Null means no favourites filter, while an empty array still means favourites only;
  // finish_search tells the two apart with is_null when it picks the caption.
  request.favorites = favorites->isChecked()
                          ? window.preferences().value().value("favorites", Json::array())
                          : Json(nullptr);
  request.active_only = !all_statuses->isChecked();
  request.scope = scope->currentData().toString().toStdString();
  // A page number belongs to the request it was counted for. If the user edits the box and then
  // asks the pager for page 4, the request differs from search_request and page 0 is fetched
  // instead.
  if (request != search_request) page = 0;
  search_request = request;
  if (page != 0) pager->loading();

  // The job works on copies of the request and page and touches no widget. The origin is captured
  // after browsing and search_request were set above, so it describes this request and not the one
  // before.
  window.submit(
      kListJob,
      [request, page]() -> std::any {
        return pharmacy_workflow::search_products(request.query, request.active_only,
                                                  request.favorites, request.scope, Json(page));
      },
      [alive = QPointer<SearchPage>(this), request, origin = list_origin(typed)](
          std::any value, std::exception_ptr error) {
        // QPointer turns null when the page is destroyed, which can happen while the job is still
        // running.
        if (!alive) return;
        guarded("the drug search", [&] {
          alive->search_button->setEnabled(true);
          if (error) {
            alive->fail_list(message_after("검색하지 못했습니다. 다시 시도해 주세요. ", error));
            return;
          }
          alive->finish_search(request, origin, std::any_cast<const Json&>(value));
        });
      });
}

// Leaves search_request as it was, since the catalogue depends on the page and the status filter
// alone.
void SearchPage::browse(int page) {
  if (expanded_) toggle_expanded();
  browsing = true;
  clear_detail();
  products_->setCurrentItem(nullptr);
  result_label->setText("저장된 모든 약품 자료를 불러오고 있습니다…");
  // start_search turns this button off until its own callback runs; turning it on here means that
  // moving from a pending search to the catalogue does not wait for that.
  search_button->setEnabled(true);
  pager->loading();
  const bool active_only = !all_statuses->isChecked();
  // The exchange hands the text put aside by show_all to this one request and empties
  // cleared_query_, so a later catalogue page cannot bring back old text.
  window.submit(
      kListJob,
      [page, active_only]() -> std::any { return catalog_browse::products(page, active_only); },
      [alive = QPointer<SearchPage>(this), active_only, origin = list_origin(query->text()),
       cleared = std::exchange(cleared_query_, std::nullopt)](std::any value,
                                                              std::exception_ptr error) {
        if (!alive) return;
        guarded("the drug catalogue", [&] {
          if (error) {
            alive->fail_list(message_after("목록을 불러오지 못했습니다. ", error), cleared);
            return;
          }
          alive->finish_browse(active_only, origin, std::any_cast<const Json&>(value));
        });
      });
}

void SearchPage::show_all() {
  // What the user had typed comes back should the catalogue fail.
  cleared_query_ = query->text();
  query->clear();
  {
    // Without the blockers, changing the two check boxes would run their handlers and start
    // requests of their own before the browse(0) below.
    const QSignalBlocker quiet_favorites(favorites);
    const QSignalBlocker quiet_statuses(all_statuses);
    const QSignalBlocker quiet_scope(scope);
    favorites->setChecked(false);
    all_statuses->setChecked(true);
    scope->setCurrentIndex(0);
  }
  browse(0);
}

// Call it after browsing and search_request are set for the new request, as both are copied from
// the members. The typed text is passed in because a paged search may use paged_query_ and not the
// box.
SearchPage::ListOrigin SearchPage::list_origin(const QString& typed) const {
  return {browsing,
          search_request,
          typed,
          favorites->isChecked(),
          scope->currentIndex(),
          all_statuses->isChecked()};
}

void SearchPage::fail_list(const QString& caption, const std::optional<QString>& cleared) {
  // The rows on screen are still the earlier result's; so are its pager, its
  // mode and its filters, or "다음" would page the request that failed. The
  // box keeps the user's text: the pager pages the list's own query until
  // the box is edited or searched.
  paged_query_.reset();
  // Text typed since the catalogue was asked for wins: the old text goes back only into a box that
  // is still empty.
  if (cleared && query->text().isEmpty()) {
    const QSignalBlocker quiet_query(query);
    query->setText(*cleared);
  }
  // Both are set together by the finish methods; without them there is no earlier list to return
  // to.
  if (result && listed_) {
    browsing = listed_->browsing;
    // Lets paging continue. If list "a" is on screen and a search for "b" fails, the next page
    // calls start_search(1, "a"); the request equals search_request again, so page 1 is kept and
    // not reset to 0.
    search_request = listed_->search_request;
    if (!browsing) paged_query_ = listed_->query;
    {
      // Setting the filters back would otherwise fire their handlers and start a new request
      // straight after the failure.
      const QSignalBlocker quiet_favorites(favorites);
      const QSignalBlocker quiet_scope(scope);
      const QSignalBlocker quiet_statuses(all_statuses);
      favorites->setChecked(listed_->favorites);
      scope->setCurrentIndex(listed_->scope);
      all_statuses->setChecked(listed_->all_statuses);
    }
    // Presents the shown result again, because the failed request may have put the pager into its
    // loading state.
    pager->present(*result);
    pager->setVisible(browsing || result->value("pages", 1) > 1);
  } else {
    pager->hide();
  }
  result_label->setText(caption);
}

// Each row carries its whole JSON under "entry", which reopen_product reads back for the id. A
// reply without rows adds nothing.
void SearchPage::show_rows(const Json& page_result) {
  const std::string kind = field(page_result, "search_kind");
  for (const Json& row : page_result.value("rows", Json::array()))
    add_row(products_, text_of(field(row, "name")), product_subtitle(row, kind),
            {{"entry", QVariant::fromValue(row)}});
}

void SearchPage::finish_search(const ProductSearchRequest& request, const ListOrigin& origin,
                               const Json& value) {
  // Everything that reads the reply comes first: a reply that cannot be
  // shown is a failed search, never a half-filled list.
  QString caption;
  try {
    caption = search_caption(value, request.query, !request.favorites.is_null());
  } catch (const std::exception& failure) {
    fail_list(message_after("검색하지 못했습니다. 다시 시도해 주세요. ", failure));
    return;
  }
  products_->clear();
  // Keep result and listed_ in step: fail_list uses one for the pager and the other for the mode
  // and filters.
  result = value;
  listed_ = origin;
  show_rows(value);
  pager->present(value);
  // This read cannot throw here, since search_caption has already read pages from the same reply
  // in the same way.
  pager->setVisible(value.at("pages").get<std::int64_t>() > 1);
  result_label->setText(caption);
}

// Same order as finish_search: the caption is the check on the reply, and the old rows go once it
// has passed.
void SearchPage::finish_browse(bool active_only, const ListOrigin& origin, const Json& value) {
  QString caption;
  try {
    caption = catalog_caption(value, active_only);
  } catch (const std::exception& failure) {
    fail_list(message_after("목록을 불러오지 못했습니다. ", failure));
    return;
  }
  products_->clear();
  result = value;
  listed_ = origin;
  show_rows(value);
  pager->present(value);
  result_label->setText(caption);
}

}  // namespace velmora::desktop_modern
