#include "tests/pages/terms_fixture.h"

#include <QLayout>

#include "dictionary/priority_terms.h"

namespace velmora::testing {

Json term_catalogue(Json rows, int page, int pages, int total) {
  const auto count = static_cast<int>(rows.size());
  // A negative total means full pages of 100 before the last one: 3 pages with 2 rows give 2 * 100
  // + 2 = 202.
  if (total < 0) total = (pages - 1) * 100 + count;
  return Json{{"page", page},
              {"pages", pages},
              {"total", total},
              {"start", count == 0 ? 0 : page * 100 + 1},
              {"end", count == 0 ? 0 : page * 100 + count},
              {"page_size", 100},
              {"rows", std::move(rows)}};
}

Json catalogue_row(const std::string& display, const Json& source, const Json& code) {
  return Json{{"display", display}, {"source", source}, {"code", code}, {"id", display}};
}

TermsPageTest::TermsPageTest()
    : service([this](const std::string& route, const Json& payload) {
        // Copied under the lock but called outside it: a reply may block for long, and other
        // requests and answer must still get through.
        std::function<Json(const std::string&, const Json&)> reply;
        {
          std::lock_guard lock(mutex_);
          reply = reply_;
        }
        return reply(route, payload);
      }),
      controller(fresh_settings(), folder / "desktop-settings.json"),
      window(controller, folder / "pharmacy-workspace.json") {
  answer([](const std::string& route, const Json& payload) -> Json {
    if (route == "catalog-terms")
      return term_catalogue(Json::array({catalogue_row("고혈압", "KCD", "I10"),
                                         catalogue_row("당뇨병", "KCD", "E11")}),
                            payload["page"].get<int>(), 3);
    return Json::array({Json{{"display", "고혈압"}, {"source", "진료과 사전"}},
                        Json{{"display", "hypertension"}}});
  });
  window.settings_page()->hide();
  window.phrases_page()->hide();
  page = new desktop_modern::TermsPage(window);
  // Adding it to the layout makes the page a child of the window, which owns it from here on.
  window.layout()->addWidget(page);
  window.shown = page;
  window.current = "terms";
}

void TermsPageTest::answer(std::function<Json(const std::string&, const Json&)> reply) {
  std::lock_guard lock(mutex_);
  reply_ = std::move(reply);
}

void TermsPageTest::set(const Json& changes) {
  Json settings = controller.settings();
  settings.update(changes);
  controller.adopt_settings(settings);
}

void TermsPageTest::priority_list(const std::string& csv_rows) {
  write_file(priority_terms::source(controller.settings().value("role", std::string())),
             "입력어,완성어,우선순위\n" + csv_rows);
}

// Dumped as text, so comparisons cover key order as well as values.
std::vector<std::string> TermsPageTest::payloads(const std::string& route) {
  std::vector<std::string> sent;
  for (const Json& payload : service.opener().payloads(route))
    sent.push_back(payload.dump());
  return sent;
}

std::vector<std::string> TermsPageTest::rows() {
  std::vector<std::string> shown;
  for (int i = 0; i < page->results->count(); ++i) {
    const QVariantMap row = page->results->item(i)->data(Qt::UserRole).toMap();
    shown.push_back((row["title"].toString() + " | " + row["subtitle"].toString()).toStdString());
  }
  return shown;
}

}  // namespace velmora::testing
