#pragma once
// A small showcase page built from the parts alone: the host state, a list
// that renders the manufacturer directory or product cards with their
// pictures, the detail article, the links and the development previews, in
// the stand-in window. It counts what the parts ask of it.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <memory>
#include <string>
#include <vector>

#include "foundation/json.h"
#include "pages/desktop_showcase_detail.h"
#include "pages/desktop_showcase_host.h"
#include "pages/desktop_showcase_layout.h"
#include "pages/desktop_showcase_links.h"
#include "pages/desktop_showcase_picture.h"
#include "pages/desktop_showcase_preview.h"
#include "qt/kit/desktop_modern_page.h"
#include "tests/support/sandbox.h"
#include "tests/window/fakes.h"

namespace velmora::testing {

// A valid catalog with Korean rows: supplies of two makers, medicines of
// three, a store per role; every row current until 2099.
Json showcase_catalog();

class PartsPage : public desktop_modern::Page,
                  public desktop_showcase::ShowcaseHost,
                  public desktop_modern::Expandable {
 public:
  PartsPage(FakeWindow& window, std::filesystem::path preferences_path);
  ~PartsPage() override;

  // The window's back step: expanded collapses through back_to_list.
  bool expanded() const override { return state_.expanded; }
  void collapse() override { detail->back_to_list(); }

  desktop_showcase::ShowcaseState& state() override { return state_; }
  desktop_modern::WindowServices& services() override { return window_; }
  desktop_modern::Page& page() override { return *this; }
  std::vector<const ShowcaseProduct*> matches() override;
  void render() override;
  void reset_filters() override;
  void sync_back() override;
  void on_enter() override;
  void reload() override;
  void set_section(const std::string& section) override;
  bool release_open() override { return open; }
  void arrange() override { ++arranged; }
  void set_query_now(const QString& text) override;
  QStackedWidget& stack() override { return *stack_; }
  QScrollArea& list_scroll() override { return *list_scroll_; }
  desktop_showcase_images::PhotoQueue* photos() override { return queue; }

  // The catalog the real (non-demo) reload shows.
  void show_catalog(const Json& catalog,
                    std::optional<std::filesystem::path> assets = std::nullopt);
  // The first listed row with id.
  const ShowcaseProduct& row(const std::string& id);
  // The pictures of the cards on the list.
  std::vector<desktop_showcase::ProductPicture*> pictures();

  bool open = false;
  int renders = 0;
  int resets = 0;
  int entries = 0;
  int reloads = 0;
  int arranged = 0;
  std::string query;
  QLabel* status;
  QGridLayout* grid;
  std::vector<QWidget*> tiles;
  desktop_showcase_images::PhotoQueue* queue;
  std::unique_ptr<desktop_showcase::ShowcaseLinks> links;
  desktop_showcase::ProductDetail* detail;
  desktop_showcase::DevelopmentPreviews* previews;

 private:
  FakeWindow& window_;
  desktop_showcase::ShowcaseState state_;
  std::shared_ptr<const ShowcaseCatalog> real_;
  QStackedWidget* stack_;
  QScrollArea* list_scroll_;
};

class ShowcasePartsTest : public ::testing::Test {
 protected:
  ShowcasePartsTest();
  ~ShowcasePartsTest() override;

  // The browser's answers through the prompts seam: what it was asked.
  QStringList opened;
  bool browser_works = true;

  Sandbox sandbox;
  TempDir folder;
  FakeController controller;
  FakeWindow window;
  PartsPage* page;
};

}  // namespace velmora::testing
