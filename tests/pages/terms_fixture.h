#pragma once
// The term page in the stand-in window, its knowledge service scripted per
// request (route "terms" for lookups, "catalog-terms" for the catalogue),
// the operator's priority list in the sandboxed configuration folder.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/json.h"
#include "pages/desktop_modern_terms_page.h"
#include "tests/support/sandbox.h"
#include "tests/support/shared_service.h"
#include "tests/window/fakes.h"

namespace velmora::testing {

// One page of route "catalog-terms": rows, page numbers and counts.
Json term_catalogue(Json rows, int page = 0, int pages = 1, int total = -1);
// One catalogue row.
Json catalogue_row(const std::string& display, const Json& source, const Json& code);

class TermsPageTest : public ::testing::Test {
 protected:
  TermsPageTest();
  // A job the test left running still calls the scripted service, whose
  // replies are members: let it end first.
  ~TermsPageTest() override { window.finish_jobs(); }

  // The reply for a route's payload; runs on a worker.
  void answer(std::function<Json(const std::string& route, const Json& payload)> reply);
  // Changes members of the settings record.
  void set(const Json& changes);
  // Writes the operator's priority list of the settings' role.
  void priority_list(const std::string& csv_rows);
  // The payloads sent on route, compact.
  std::vector<std::string> payloads(const std::string& route);
  // The titles and subtitles of the list, "title | subtitle" each.
  std::vector<std::string> rows();

  SharedService service;
  TempDir folder;
  FakeController controller;
  FakeWindow window;
  desktop_modern::TermsPage* page;

 private:
  std::mutex mutex_;
  std::function<Json(const std::string&, const Json&)> reply_;
};

}  // namespace velmora::testing
