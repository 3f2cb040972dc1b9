#pragma once
// The drug search page in the stand-in window, its knowledge service scripted
// per route, its preferences file in a temporary folder.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/json.h"
#include "pages/desktop_modern_search_page.h"
#include "tests/support/sandbox.h"
#include "tests/support/shared_service.h"
#include "tests/window/fakes.h"

namespace velmora::testing {

// One product row of routes "products" / "catalog-products".
Json product_row(const std::string& id, const std::string& name,
                 const std::string& supplier = "한국제약");
// One checked page of rows (page size 100).
Json product_page(Json rows, int page = 0, int pages = 1, const std::string& kind = "");
// The server record of a product: sections "기본정보", "효능", "DUR 수록정보".
Json product_reply(const std::string& id, const std::string& name);
// One page of a section (size 10) or of DUR entries (size 25) with its text.
Json text_page(const std::string& text, int page, int pages, int size);

class SearchPageTest : public ::testing::Test {
 private:
  // Before the window: a job the pool dropped may still read them until the
  // window's pool has ended.
  std::mutex mutex_;
  std::map<std::string, std::function<Json(const Json& payload)>> replies_;

 protected:
  SearchPageTest();
  // A job the test left running still calls the scripted service, whose
  // replies are members: let it end first.
  ~SearchPageTest() override { settle(); }

  using Reply = std::function<Json(const Json& payload)>;
  // The reply of route for a payload; runs on a worker thread.
  void answer(const std::string& route, Reply reply);
  // Sizes the window and lays the page out as the host does.
  void size(int width, int height);
  // Searches text from page 0 and delivers the result.
  void search(const QString& text = "타이레놀");
  // Chooses row index and delivers the detail and its first section.
  void open(int row = 0);
  // Delivers every job.
  void settle() { window.finish_jobs(); }
  // The payloads of one route so far, compact.
  std::vector<std::string> sent(const std::string& route);
  QString shown() const { return page->body->toPlainText(); }

  SharedService service;
  TempDir folder;
  FakeController controller;
  FakeWindow window;
  desktop_modern::SearchPage* page;
};

}  // namespace velmora::testing
