#include "tests/pages/search_fixture.h"

#include <QLayout>

namespace velmora::testing {

Json product_row(const std::string& id, const std::string& name, const std::string& supplier) {
  return Json{{"id", id},
              {"name", name},
              {"status", "정상"},
              {"product_type", "완제의약품"},
              {"description_available", true},
              {"form", "정제"},
              {"supplier", supplier}};
}

// Derives the counters by treating each page before the last as full: one row with pages 3 gives
// total 201, and on page 1 both start and end are 101. Without rows start and end are 0, while
// total still follows pages.
Json product_page(Json rows, int page, int pages, const std::string& kind) {
  const auto count = static_cast<int>(rows.size());
  return Json{{"page", page},
              {"pages", pages},
              {"total", (pages - 1) * 100 + count},
              {"start", count == 0 ? 0 : page * 100 + 1},
              {"end", count == 0 ? 0 : page * 100 + count},
              {"page_size", 100},
              {"rows", std::move(rows)},
              {"search_kind", kind}};
}

Json product_reply(const std::string& id, const std::string& name) {
  return Json{
      {"id", id},
      {"url", "https://nedrug.mfds.go.kr/pbp/CCBBB01/getItemDetail?itemSeq=" + id},
      {"_remote", true},
      {"_version", "v7"},
      {"fetched_at", "2024-03-01T15:30:00Z"},
      {"product",
       {{"제품명", name}, {"업체명", "한국제약"}, {"전문의약품", "일반의약품"}, {"취소/취하", ""}}},
      {"sections", {"기본정보", "효능", "DUR 수록정보"}},
      {"dur_kinds", {{"병용금기", 1234}, {"노인주의", 3}}}};
}

// Here the last page counts as full too: page 1 of 3 with size 25 gives total 75, start 26 and end
// 50. all_total is 1234 whatever the arguments, so a caption can tell a filtered count from the
// whole.
Json text_page(const std::string& text, int page, int pages, int size) {
  return Json{{"page", page},
              {"pages", pages},
              {"total", pages * size},
              {"start", page * size + 1},
              {"end", page * size + size},
              {"page_size", size},
              {"text", text},
              {"all_total", 1234}};
}

SearchPageTest::SearchPageTest()
    : service([this](const std::string& route, const Json& payload) {
        Reply reply;
        {
          // The lock covers only the copy of the reply. The reply itself runs without the mutex,
          // so answer can replace it for later requests in the meantime.
          std::lock_guard lock(mutex_);
          const auto found = replies_.find(route);
          if (found != replies_.end()) reply = found->second;
        }
        // Calling an empty std::function would throw, so an unscripted route gets an object that
        // names it.
        if (!reply) return Json{{"unexpected", route}};
        return reply(payload);
      }),
      controller(fresh_settings(), folder / "desktop-settings.json"),
      window(controller, folder / "pharmacy-workspace.json") {
  answer("products", [](const Json& payload) {
    return product_page(Json::array({product_row("200000001", "타이레놀정500밀리그램"),
                                     product_row("200000002", "타이레놀8시간이알서방정")}),
                        payload["page"].get<int>());
  });
  answer("catalog-products", [](const Json& payload) {
    return product_page(Json::array({product_row("200000003", "가스모틴정")}),
                        payload["page"].get<int>(), 1, "catalog");
  });
  answer("product", [](const Json& payload) {
    const std::string id = payload["id"];
    return product_reply(id,
                         id == "200000001" ? "타이레놀정500밀리그램" : "타이레놀8시간이알서방정");
  });
  answer("section", [](const Json& payload) {
    const std::string section = payload["section"];
    return text_page(section + " 첫 문단\n\n아세트아미노펜 500mg\n\n두통, 치통에 씁니다.",
                     payload["page"].get<int>(), 1, 10);
  });
  answer("dur", [](const Json& payload) {
    return text_page("병용금기 · " + payload["query"].get<std::string>(),
                     payload["page"].get<int>(), 3, 25);
  });
  window.settings_page()->hide();
  window.phrases_page()->hide();
  page = new desktop_modern::SearchPage(window);
  // Adding the page to the layout makes the window its parent and owner.
  window.layout()->addWidget(page);
  window.shown = page;
  window.current = "search";
}

void SearchPageTest::answer(const std::string& route, Reply reply) {
  std::lock_guard lock(mutex_);
  replies_[route] = std::move(reply);
}

void SearchPageTest::size(int width, int height) {
  window.resize(width, height);
  page->adapt(height < 780);
}

void SearchPageTest::search(const QString& text) {
  page->query->setText(text);
  page->search();
  settle();
}

void SearchPageTest::open(int row) {
  page->products()->setCurrentRow(row);
  settle();
}

std::vector<std::string> SearchPageTest::sent(const std::string& route) {
  std::vector<std::string> payloads;
  // Whole payloads are compared as strings, so the order of their keys counts as well.
  for (const Json& payload : service.opener().payloads(route))
    payloads.push_back(payload.dump());
  return payloads;
}

}  // namespace velmora::testing
