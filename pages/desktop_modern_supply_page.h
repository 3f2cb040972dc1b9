#pragma once
// "공급중단 · 부족 소식": reported supply stops and shortages, searched by
// name, narrowed by kind or to the pharmacist's watch words, one notice read
// at a time beside the list (in its place when the window is small).
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QTextBrowser>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "foundation/json.h"
#include "qt/kit/desktop_modern_page.h"
#include "window/desktop_modern_pager.h"
#include "window/desktop_modern_services.h"

namespace velmora::desktop_modern {

// The drug-data generation ("server", minute); only compared for equality.
using DataGeneration = std::pair<std::string, std::int64_t>;

// One search as the user asked it: the trimmed text, the kind, and the watch
// words copied at that moment (null when the search is not limited to them).
struct SupplyRequest {
  std::string text;
  std::string kind;
  Json watchwords;
  bool operator==(const SupplyRequest&) const = default;
};

class SupplyPage : public Page, public Adaptable, public Expandable {
 public:
  explicit SupplyPage(WindowServices& window);

  // Lays the page out for the window's own size; the host's flag (height
  // only) is not enough here, the width counts too.
  void adapt(bool compact) override;
  bool expanded() const override { return expanded_; }
  void collapse() override { back_to_list(); }

  void back_to_list();
  void search();
  void search_page(int page = 0);
  // Searches when nothing is loaded or the drug data may have changed.
  void refresh_if_changed();
  // Shows the notice of a list row; no row: nothing happens.
  void select(QListWidgetItem* item, QListWidgetItem* previous = nullptr);
  void open_notice();
  void prepare();
  // The modal "관심 검색어" dialog.
  void edit_watchwords();

  // Compact below 780 high or 1080 wide.
  static bool compact_at(int width, int height);

  WindowServices& window;
  std::optional<Json> notice;
  bool loaded = false;
  std::optional<DataGeneration> generation;
  std::optional<SupplyRequest> search_request;
  // Where the generation is read (a worker thread may call it); tests move it on.
  std::function<DataGeneration()> generation_source;

  QWidget* search_bar;
  QBoxLayout* search_row;
  QLineEdit* query;
  QPushButton* search_button;
  QWidget* filters;
  QComboBox* kind;
  QCheckBox* watched;
  QPushButton* watch_button;
  QLabel* source;
  QSplitter* split;
  QListWidget* rows;
  QWidget* list_panel;
  CatalogPager* pager;
  QFrame* detail;
  QPushButton* show_list;
  QLabel* notice_title;
  QTextBrowser* body;
  QPushButton* official;
  QPushButton* inquiry;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Loaded;
  // The filters beside the search bar (compact and room enough) or on
  // their own row under it.
  void place_filters(bool compact);
  void finish(const Loaded& result);
  // The caption of a failed read: the failure's own sentence after it, a
  // library's text only in the log.
  void fail(const std::exception_ptr& failure);
  void set_expanded(bool value);

  bool expanded_ = false;
};

// The caption of a loaded page: counts, range, collection date, source note.
QString supply_caption(const Json& result, bool development);
// 1234567 as "1,234,567".
QString digit_groups(std::int64_t value);
// A notice's member as the user reads it: a text as it is, nothing for a
// missing or null member, anything else in its JSON form.
std::string notice_field(const Json& notice, const char* key);
// The five paragraphs of one notice, as plain text.
std::string notice_text(const Json& notice);

}  // namespace velmora::desktop_modern
