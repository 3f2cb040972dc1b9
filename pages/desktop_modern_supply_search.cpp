// The supply search: the request taken on the UI thread, the notices fetched
// on the window's job pool, the list and caption filled from the result.
#include <QPointer>
#include <any>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "pages/desktop_modern_supply_page.h"
#include "pharmacy/pharmacy_official.h"
#include "pharmacy/pharmacy_workflow_supply.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_rows.h"

namespace velmora::desktop_modern {
namespace {

constexpr char kJob[] = "supply";

QString text_of(const std::string& value) {
  return QString::fromStdString(value);
}

}  // namespace

// What the work hands back: the service's page and the generation taken
// before it was fetched, so data that changed meanwhile counts as newer.
struct SupplyPage::Loaded {
  Json result;
  DataGeneration generation;
};

QString digit_groups(std::int64_t value) {
  QString digits = QString::number(value);
  for (qsizetype at = digits.size() - 3; at > 0 && digits[at - 1].isDigit(); at -= 3)
    digits.insert(at, ',');
  return digits;
}

QString supply_caption(const Json& result, bool development) {
  const auto number = [&](const char* key) {
    return digit_groups(result.at(key).get<std::int64_t>());
  };
  const auto report = result.find("report");
  Json fetched = "";
  if (report != result.end() && report->is_object()) fetched = report->value("fetchedAt", Json(""));
  QString collected = text_of(pharmacy_official::collected_date(fetched));
  if (collected.isEmpty()) collected = "확인 불가";
  const QString note =
      development
          ? "개발 PC에서 별도로 수집한 자료입니다. 실행할 때 식약처를 직접 조회하지 않습니다."
          : "실행할 때 운영자가 배포한 새 자료를 확인합니다. 식약처를 실시간 조회하지 "
            "않습니다.";
  QString caption = "검색 결과 " + number("total") + "건 · " + number("start") + "–" +
                    number("end") + "번째 · 식약처 수집일 " + collected + "\n" + note;
  // A watch-word walk that a limit stopped says so: its counts are partial.
  if (result.value("incomplete", false) == true)
    caption += "\n" + text_of(result.value("message", std::string()));
  return caption;
}

void SupplyPage::search() {
  search_page(0);
}

void SupplyPage::search_page(int page) {
  set_expanded(false);
  loaded = false;
  rows->clear();
  notice.reset();
  readable_text(body, "목록에서 소식을 선택하세요.\n\n제품명과 보고일을 함께 확인해 주세요.");
  pager->loading();
  notice_title->setText("소식을 선택하세요");
  official->setEnabled(false);
  inquiry->setEnabled(false);
  source->setText("자료를 찾고 있습니다…");

  SupplyRequest request{query->text().trimmed().toStdString(), kind->currentText().toStdString(),
                        nullptr};
  // A copy: a save while the search runs does not change what it looks for.
  if (watched->isChecked())
    request.watchwords = window.preferences().value().value("watchwords", Json::array());
  if (request != search_request) page = 0;
  search_request = request;

  window.submit(
      kJob,
      [request, page, generation_of = generation_source]() -> std::any {
        DataGeneration taken = generation_of();
        Json result = pharmacy_workflow::supply_notices(request.text, request.kind,
                                                        request.watchwords, Json(page));
        return Loaded{std::move(result), std::move(taken)};
      },
      [page_alive = QPointer<SupplyPage>(this)](std::any value, std::exception_ptr error) {
        if (!page_alive) return;
        guarded("the supply search", [&] {
          if (error)
            page_alive->fail(error);
          else
            page_alive->finish(std::any_cast<const Loaded&>(value));
        });
      });
}

void SupplyPage::fail(const std::exception_ptr& failure) {
  pager->hide();
  source->setText(
      message_after("자료를 불러오지 못했습니다. 검색을 눌러 다시 시도해 주세요. ", failure));
}

void SupplyPage::finish(const Loaded& loaded_page) {
  const Json& result = loaded_page.result;
  // Everything that reads the result comes first: a result that cannot be
  // shown is a failed search, never a half-filled page.
  QString caption;
  bool several = false;
  std::vector<std::pair<QString, QString>> lines;
  try {
    caption = supply_caption(result, app_paths::development());
    several = result.at("pages").get<std::int64_t>() > 1;
    for (const Json& each : result.value("rows", Json::array()))
      lines.emplace_back(
          text_of(notice_field(each, "name")),
          text_of(notice_field(each, "kind") + " · 보고일 " + notice_field(each, "date")));
  } catch (const std::exception&) {
    fail(std::current_exception());
    return;
  }

  loaded = true;
  generation = loaded_page.generation;
  pager->present(result);
  pager->setVisible(several);
  const Json notices = result.value("rows", Json::array());
  for (std::size_t index = 0; index < lines.size(); ++index)
    add_row(rows, lines[index].first, lines[index].second,
            {{"entry", QVariant::fromValue(notices[index])}});
  source->setText(caption);
  if (lines.empty())
    readable_text(body,
                  "일치하는 소식이 없습니다.\n\n검색어 또는 관심 검색어 설정을 확인하세요. 이 "
                  "목록에 없다는 이유로 공급이 정상이라고 판단할 수는 없습니다.");
}

void SupplyPage::refresh_if_changed() {
  bool changed = true;
  try {
    changed = generation != generation_source();
  } catch (const OsError&) {
    changed = true;
  }
  if (!loaded || changed) search();
}

}  // namespace velmora::desktop_modern
