#pragma once
// "의사·약사 쇼핑몰": the open product showcase, a newspaper-styled list of
// supplies and of medicines by manufacturer with search, filters, saved
// products, a detail article and links to sellers. The catalog is the synced
// release when one is open, else the built-in file; the page never syncs.
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pages/desktop_showcase_page_sync.h"
#include "qt/kit/desktop_modern_page.h"
#include "showcase/product_showcase.h"
#include "showcase/product_showcase_preferences.h"
#include "showcase/qt/desktop_showcase_images_queue.h"
#include "window/desktop_modern_services.h"

namespace velmora::desktop_showcase {

class ShowcaseComingSoonPage;

// A plain-text label that wraps inside its column and never widens it.
QLabel* readable(const QString& text = {}, const QString& kind = "muted");

class ShowcasePage : public desktop_modern::Page,
                     public desktop_modern::Adaptable,
                     public desktop_modern::Expandable {
 public:
  // Sections in the order of their tabs.
  static constexpr int PAGE_SIZE = 24;
  static constexpr int DEBOUNCE_MS = 180;
  inline static const QString LOAD_FAILED = "목록을 읽지 못했습니다. 잠시 후 다시 읽어 주세요.";

  // sync: the window's showcase sync, or none (no synced content).
  explicit ShowcasePage(desktop_modern::WindowServices& window, ShowcaseSync* sync = nullptr);
  ~ShowcasePage() override;

  // Host contract.
  void on_enter();
  void adapt(bool compact) override;
  bool expanded() const override { return expanded_; }
  void collapse() override { back_to_list(); }

  // Loading, sections and filters.
  void reload();
  void refresh_content();
  bool release_open() const;
  void update_manufacturers();
  void set_section(const std::string& key);
  void reset_filters();
  void toggle_filters();
  void filters_changed();
  void toggle_medicine_saved();
  std::vector<const ShowcaseProduct*> matches() const;
  void sync_back();

  // The list.
  void render();
  void arrange();
  void show_more();
  template <class T>
  std::vector<T> medicine_slice(const std::vector<T>& rows);
  void turn_medicine_page(int delta);

  // Directory, detail, saved products and links.
  void set_medicine_view(const std::string& view);
  void find_ingredient();
  void choose_manufacturer(const std::string& key);
  void clear_manufacturer();
  void show_product(const ShowcaseProduct* row);
  void back_to_list();
  void refresh_bookmark();
  void toggle_saved(const ShowcaseProduct* row);
  void render_stores();
  void open_selected();
  bool can_open_product(const ShowcaseProduct& row) const;
  void open_product(const ShowcaseProduct& row);
  void open_source();
  void open_external(const std::string& url);
  void open_store(const ShowcaseStore& store);
  void launch(const std::string& url);
  void refresh_heading();
  void show_release_preview();
  void toggle_demo();

  // Whether the layout is narrow: under 1000 wide or a font scale of 120 or more.
  bool narrow() const;
  int font_scale() const;

  desktop_modern::WindowServices& window;
  QPointer<ShowcaseSync> showcase_sync;
  // The built-in catalog; tests point it at their own file.
  std::filesystem::path catalog_path = product_showcase::catalog_file();

  // State.
  std::filesystem::path preferences_path;
  std::unique_ptr<product_showcase::Preferences> preferences;
  // The catalog on screen and the real one; either may be shared with the sync.
  std::shared_ptr<const ShowcaseCatalog> data;
  std::shared_ptr<const ShowcaseCatalog> actual;
  bool demo = false;
  QString error;
  std::string role;
  std::string section = "supplies";
  std::string manufacturer;
  // The product of the detail article: a copy, so a new catalog never leaves
  // it dangling.
  std::optional<ShowcaseProduct> selected;
  int limit = PAGE_SIZE;
  int columns = 1;
  std::vector<QFrame*> tiles;
  bool compact = false;
  bool filters_open = false;
  bool previewing_release = false;
  ShowcaseComingSoonPage* release_preview = nullptr;
  std::filesystem::path demo_path = product_showcase::demo_file();
  std::string medicine_view = "makers";
  int medicine_page = 0;
  int medicine_pages = 1;
  desktop_showcase_images::PhotoQueue* photos;

  // Widgets.
  QStackedWidget* stack;
  QLabel* paper_masthead;
  QLabel* sync_note;
  QWidget* dev_tools;
  QBoxLayout* dev_row;
  QLabel* demo_notice;
  QPushButton* complete_example_button;
  QPushButton* medicine_example_button;
  QPushButton* release_preview_button;
  QBoxLayout* tabs;
  std::map<std::string, QPushButton*> tab_buttons;
  QButtonGroup* tab_group;
  QLineEdit* query;
  QPushButton* filter_toggle;
  QWidget* filter_fields;
  QBoxLayout* filter_row;
  QComboBox* category;
  QComboBox* maker_choice;
  QPushButton* saved_button;
  QPushButton* reset_button;
  QWidget* medicine_fields;
  QBoxLayout* medicine_views;
  std::map<std::string, QPushButton*> view_buttons;
  QButtonGroup* view_group;
  QPushButton* medicine_saved;
  QPushButton* medicine_reset;
  QWidget* medicine_filters;
  QBoxLayout* medicine_filter_row;
  QComboBox* medicine_category;
  QComboBox* medicine_form;
  QComboBox* medicine_class;
  QTimer* debounce;
  QPushButton* maker_back;
  QLabel* status;
  QLabel* manufacturer_note;
  QLabel* list_hint;
  QWidget* medicine_pager;
  QPushButton* medicine_previous;
  QLabel* medicine_position;
  QPushButton* medicine_next;
  QWidget* cards;
  QGridLayout* grid;
  QFrame* empty;
  QLabel* empty_title;
  QLabel* empty_text;
  QPushButton* reload_button;
  QPushButton* more_button;
  QFrame* stores_panel;
  QBoxLayout* stores_column;
  QPushButton* example_button;
  QScrollArea* list_scroll;
  QPushButton* back_button;
  QLabel* detail_badge;
  QLabel* detail_title;
  QWidget* detail_picture_holder;
  QBoxLayout* detail_picture_layout;
  QLabel* detail_maker;
  QLabel* detail_supplier;
  QLabel* detail_summary;
  QLabel* detail_specs;
  QLabel* detail_price;
  QLabel* detail_sponsor;
  QLabel* detail_date;
  QBoxLayout* detail_actions;
  QPushButton* external;
  QPushButton* bookmark;
  QPushButton* source_button;
  QPushButton* ingredient_button;
  QLabel* purchase_note;
  QScrollArea* detail_scroll;

 private:
  void build_list(QBoxLayout* column);
  void build_detail(QBoxLayout* column);
  QComboBox* medicine_filter_combo(const QString& title,
                                   const std::vector<std::pair<QString, QString>>& pairs);
  QFrame* directory_card(const std::string& key, const std::vector<const ShowcaseProduct*>& rows);
  QFrame* product_card(const ShowcaseProduct& row, bool medicine_mode);
  std::vector<QString> filter_summary() const;
  const ShowcaseSnapshot* snapshot() const;
  // Whether a row with the same id and url is listed for the role.
  bool known_link(const ShowcaseProduct& row) const;

  bool expanded_ = false;
};

}  // namespace velmora::desktop_showcase
