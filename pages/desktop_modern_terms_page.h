#pragma once
// The clinical term search: a typed term is looked up first in the lists
// that feed autocomplete (imported Excel lists, the operator's list) and
// only then in the knowledge service's specialty dictionary; "전체 보기"
// pages through the service's whole stored term catalogue. Both share the
// job key "terms", so the newer request always wins.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <optional>
#include <string>

#include "foundation/json.h"
#include "qt/kit/desktop_modern_example.h"
#include "qt/kit/desktop_modern_page.h"
#include "window/desktop_modern_pager.h"
#include "window/desktop_modern_services.h"

namespace velmora::desktop_modern {

class TermsPage : public Page, public Adaptable, public ExampleSearch {
 public:
  // Builds the page; starts no job.
  explicit TermsPage(WindowServices& window);

  // Hides the header and tightens the spacing, whatever the window's size.
  void adapt(bool compact) override;
  // The context line (lookup mode) or the catalogue (catalogue mode) brought
  // in line with the settings.
  void refresh();
  void search();
  // Empties the field and lists the catalogue from its first page.
  void show_all();
  void browse(int page = 0);
  // The term of the current row to the clipboard; no row: nothing.
  void copy();
  // Puts text into the field and searches.
  void example(const QString& text) override;

  WindowServices& window;
  bool browsing = false;
  // The language the shown catalogue was asked in.
  std::optional<std::string> catalog_language;
  QLineEdit* query;
  QPushButton* search_button;
  QPushButton* browse_button;
  QLabel* context;
  QListWidget* results;
  CatalogPager* pager;
  QLabel* preview;
  QPushButton* copy_button;
  QPushButton* settings_button;

 private:
  void show_lookup(const Json& rows);
  void show_catalogue(const Json& result);
};

// The name of the first profile whose id is the settings' specialty;
// KeyError when none is.
QString specialty_label(const Json& settings);
// The label of the settings' language ("한국어", "영어", "영어 + 한국어");
// KeyError for another code.
QString language_label(const Json& settings);
// A catalogue row's source and code, the empty ones left out, joined by " · ".
QString catalogue_subtitle(const Json& row);

}  // namespace velmora::desktop_modern
