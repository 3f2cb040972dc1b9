#pragma once
// "약품 자료 검색": drug products searched on the knowledge service, one
// product read section by section beside the list (DUR entries included),
// find in the text, favourites and the product's actions.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QSplitter>
#include <QTextBrowser>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "foundation/json.h"
#include "pharmacy/pharmacy_dur.h"
#include "qt/kit/desktop_modern_example.h"
#include "qt/kit/desktop_modern_page.h"
#include "window/desktop_modern_pager.h"
#include "window/desktop_modern_services.h"

namespace velmora::desktop_modern {

// One search as it was sent: the trimmed query, the favourite ids copied at
// that moment (null when not limited to them), active only, the scope key.
struct ProductSearchRequest {
  std::string query;
  Json favorites;
  bool active_only = true;
  std::string scope;
  bool operator==(const ProductSearchRequest&) const = default;
};

class SearchPage : public Page,
                   public Adaptable,
                   public Expandable,
                   public Rerenderable,
                   public ExampleSearch {
 public:
  explicit SearchPage(WindowServices& window);

  // The host's hooks.
  void adapt(bool compact) override;
  bool expanded() const override { return expanded_; }
  void collapse() override {
    if (expanded_) toggle_expanded();
  }
  QListWidget* products() override { return products_; }
  bool has_record() const override { return record.has_value(); }
  void render_preserved() override { render(true); }
  void example(const QString& text) override;

  // The list side.
  void search();
  void search_page(int page);
  void browse(int page = 0);
  void show_all();
  void change_page(int page);
  void toggle_options();
  void toggle_expanded();
  void reopen_product(QListWidgetItem* item);
  void clear_detail();
  void show_rows(const Json& result);

  // The detail card.
  void select_product(QListWidgetItem* current, QListWidgetItem* previous = nullptr);
  void update_sections();
  void load_reference();
  void render(bool preserve = false);
  void toggle_detail_tools();
  void update_detail_tools();
  void render_text(const std::string& text, bool preserve = false);
  void change_detail_page(int page);

  // Sections read from the service, DUR pages, find, favourites, actions.
  void show_remote_section(int page = 0, bool preserve = false);
  void show_dur_page(int page = 0, bool preserve = false);
  void present_dur_result(const Json& result, bool preserve = false);
  void detail_query_changed(const QString& text);
  void find_detail(bool checked = false, bool backward = false);
  void refresh_favorite();
  void toggle_favorite();
  void open_official();
  // The "할 일 ▾" menu, run at the lower left corner of more.
  void product_actions();
  // The same menu, built and not run (owned by the page).
  QMenu* product_menu();

  WindowServices& window;

  // Page state.
  std::optional<Json> record;
  std::optional<Json> result;
  std::optional<std::string> selected_id;
  bool browsing = false;
  std::optional<ProductSearchRequest> search_request;
  std::optional<pharmacy_dur::DurRecords> dur_records;
  int dur_page = 0;
  std::optional<Json> dur_result;
  std::optional<std::pair<std::string, std::string>> dur_request;
  std::optional<QString> reader_section;
  int section_page = 0;

  // The list side.
  QLineEdit* query;
  QPushButton* options_button;
  QPushButton* search_button;
  QPushButton* browse_button;
  QWidget* filters;
  QCheckBox* favorites;
  QComboBox* scope;
  QLabel* result_label;
  QSplitter* split;
  QWidget* list_panel;
  CatalogPager* pager;
  QCheckBox* all_statuses;

  // The detail card.
  QFrame* detail;
  QBoxLayout* detail_layout;
  // The card's least width beside the list: 320, none in the narrow view.
  QSpacerItem* detail_floor;
  QLabel* product_title;
  QLabel* product_meta;
  QComboBox* sections;
  QPushButton* find_toggle;
  QPushButton* expand;
  QWidget* find_bar;
  QLineEdit* detail_query;
  QPushButton* find_previous;
  QPushButton* find_next;
  QWidget* dur_filters;
  QComboBox* dur_kind;
  QLabel* dur_status;
  QLabel* find_status;
  QTextBrowser* body;
  CatalogPager* dur_pager;
  QLabel* source;
  QPushButton* favorite;
  QPushButton* fetch_reference;
  QPushButton* official;
  QPushButton* more;

 private:
  struct Detail;
  // What a list was asked with: the mode, the request and the widgets that
  // describe it, the query as typed. A failed request puts back those of the
  // list kept on screen (not the user's text in the box), so the pager and
  // the filters go on acting on that list.
  struct ListOrigin {
    bool browsing = false;
    std::optional<ProductSearchRequest> search_request;
    QString query;
    bool favorites = false;
    int scope = 0;
    bool all_statuses = false;
  };
  ListOrigin list_origin(const QString& typed) const;
  // search_page with the query text given: the box's, or the shown list's
  // for a pager move after a failure.
  void start_search(int page, const QString& typed);
  void finish_search(const ProductSearchRequest& request, const ListOrigin& origin,
                     const Json& value);
  void finish_browse(bool active_only, const ListOrigin& origin, const Json& value);
  // cleared: the text show_all took out of the box, back when the box is
  // still empty.
  void fail_list(const QString& caption, const std::optional<QString>& cleared = std::nullopt);
  void finish_detail(const QString& entry_name, const Detail& loaded);
  void fill_dur_kinds();
  bool small_window() const;
  bool dur_section() const;
  QString record_name() const;

  bool expanded_ = false;
  std::optional<ListOrigin> listed_;
  // The shown list's query while the box holds other text after a failed
  // search; the pager pages it until the box is edited or searched.
  std::optional<QString> paged_query_;
  // The text show_all took out of the box, handed to its catalogue request.
  std::optional<QString> cleared_query_;
  QListWidget* products_;
  QMenu* menu_ = nullptr;
};

// "1,234".
QString thousands(std::int64_t value);
// A row's subtitle: status, type, description badge, match note, form and
// supplier, the empty ones left out, joined with " · ".
QString product_subtitle(const Json& row, const std::string& search_kind);
// The caption of a finished search; query is the trimmed query sent.
QString search_caption(const Json& result, const std::string& query, bool favorites_only);
// The caption of a page of the stored catalogue.
QString catalog_caption(const Json& result, bool active_only);
// "업체명 · 전문의약품 · 취소/취하" of a product map, trimmed of spaces and "·".
QString product_meta_line(const Json& product);
// True when an "api" row of the record's official map came from the permit.
bool has_permit(const Json& record);
// text & < > " ' as HTML entities.
std::string html_escaped(std::string_view text);
// The paragraphs of a section text as HTML (blank lines split, breaks kept).
std::string section_paragraphs(std::string_view text);
// The reading view's document: heading, meta line and paragraphs; sizes
// follow the font scale in percent.
QString detail_document(const QString& title, const QString& meta, const std::string& collected,
                        const std::string& text, int font_scale);

}  // namespace velmora::desktop_modern
