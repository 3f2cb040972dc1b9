#include "tests/pages/supply_fixture.h"

#include <QLayout>

#include "foundation/errors.h"

namespace velmora::testing {

Json supply_notice(int id, const std::string& name, const std::string& kind,
                   const std::string& date) {
  return Json{{"id", std::to_string(id)},
              {"name", name},
              {"ingredient", "아세트아미노펜"},
              {"kind", kind},
              {"date", date},
              {"form", "정제"},
              {"url", "https://nedrug.mfds.go.kr/pbp/CCBAF10/getItem?id=" + std::to_string(id)}};
}

Json supply_result(Json rows, int page, int pages) {
  const auto count = static_cast<int>(rows.size());
  // Every page but the last counts as full: one row with pages = 3 gives a total of 201, and on
  // page 2 both start and end are 201.
  const int total = (pages - 1) * 100 + count;
  const int start = count == 0 ? 0 : page * 100 + 1;
  return Json{{"page", page},
              {"pages", pages},
              {"total", total},
              {"start", start},
              {"end", count == 0 ? 0 : page * 100 + count},
              {"page_size", 100},
              {"rows", std::move(rows)},
              {"report", {{"fetchedAt", "2024-03-01T15:30:00Z"}}}};
}

SupplyPageTest::SupplyPageTest()
    : service([this](const std::string&, const Json& payload) {
        std::function<Json(const Json&)> reply;
        {
          // Only the copy is made under the lock. A reply that blocks therefore cannot hold up
          // answer() or another request.
          std::lock_guard lock(mutex_);
          reply = reply_;
        }
        return reply(payload);
      }),
      controller(fresh_settings(), folder / "desktop-settings.json"),
      window(controller, folder / "pharmacy-workspace.json") {
  // Set before the page exists, because calling an empty std::function would throw.
  answer([](const Json& payload) {
    return supply_result(Json::array({supply_notice(1, "타이레놀정500밀리그램"),
                                      supply_notice(2, "코대원포르테시럽", "공급중단")}),
                         payload["page"].get<int>());
  });
  window.settings_page()->hide();
  window.phrases_page()->hide();
  page = new desktop_modern::SupplyPage(window);
  page->generation_source = [this]() -> desktop_modern::DataGeneration {
    if (generation_failure == 1) throw OsError("clock unavailable", 5);
    if (generation_failure == 2) throw RuntimeError("broken generation");
    return {"server", minute.load()};
  };
  window.layout()->addWidget(page);
  window.shown = page;
  window.current = "supply";
}

void SupplyPageTest::answer(std::function<Json(const Json&)> reply) {
  std::lock_guard lock(mutex_);
  reply_ = std::move(reply);
}

void SupplyPageTest::size(int width, int height) {
  window.resize(width, height);
  page->adapt(height < 780);
}

void SupplyPageTest::search() {
  page->search();
  window.finish_jobs();
}

std::vector<std::string> SupplyPageTest::payloads() {
  std::vector<std::string> sent;
  for (const Json& payload : service.opener().payloads("supply"))
    sent.push_back(payload.dump());
  return sent;
}

}  // namespace velmora::testing
