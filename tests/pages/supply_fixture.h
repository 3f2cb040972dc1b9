#pragma once
// The supply notices page in the stand-in window, its knowledge service
// scripted per request, its preferences file in a temporary folder.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "foundation/json.h"
#include "pages/desktop_modern_supply_page.h"
#include "tests/support/sandbox.h"
#include "tests/support/shared_service.h"
#include "tests/window/fakes.h"

namespace velmora::testing {

// One notice as the service sends it.
Json supply_notice(int id, const std::string& name, const std::string& kind = "공급부족",
                   const std::string& date = "2024-03-01");
// One checked page of route "supply": rows, page numbers, counts and report.
Json supply_result(Json rows, int page = 0, int pages = 1);

class SupplyPageTest : public ::testing::Test {
 protected:
  SupplyPageTest();
  // A job the test left running still calls the scripted service, whose
  // replies are members: let it end first.
  ~SupplyPageTest() override { window.finish_jobs(); }

  // The reply for a request's payload ({query, kind, page}); runs on a worker.
  void answer(std::function<Json(const Json& payload)> reply);
  // Sizes the window and lays the page out as the host does (height only).
  void size(int width, int height);
  // Searches from page 0 and delivers the result.
  void search();
  // The "supply" payloads so far, compact.
  std::vector<std::string> payloads();
  // The data generation the page reads: this minute, or an error.
  std::atomic<std::int64_t> minute{1};
  std::atomic<int> generation_failure{0};  // 0 none, 1 OsError, 2 RuntimeError

  SharedService service;
  TempDir folder;
  FakeController controller;
  FakeWindow window;
  desktop_modern::SupplyPage* page;

 private:
  std::mutex mutex_;
  std::function<Json(const Json&)> reply_;
};

}  // namespace velmora::testing
