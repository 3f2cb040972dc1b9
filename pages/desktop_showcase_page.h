#pragma once
// "의사·약사 쇼핑몰": the open product showcase, a newspaper-styled list of
// supplies and of medicines by manufacturer with search, filters, saved
// products, a detail article and links to sellers. The catalog is the synced
// release when one is open, else the built-in file; the page never syncs.
// The picture, article, directory, links, previews and layout are parts that
// reach the page through ShowcaseHost.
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

#include "pages/desktop_showcase_detail.h"
#include "pages/desktop_showcase_host.h"
#include "pages/desktop_showcase_links.h"
#include "pages/desktop_showcase_masthead.h"
#include "pages/desktop_showcase_page_sync.h"
#include "pages/desktop_showcase_preview.h"
#include "qt/kit/desktop_modern_page.h"
#include "showcase/product_showcase.h"
#include "showcase/product_showcase_preferences.h"
#include "showcase/product_showcase_refine.h"
#include "showcase/qt/desktop_showcase_images_queue.h"
#include "window/desktop_modern_services.h"

namespace velmora::desktop_showcase {

class ShowcasePage : public desktop_modern::Page,
                     public desktop_modern::Adaptable,
                     public desktop_modern::Expandable,
                     public ShowcaseHost {
  // First: the names below refer into it.
  ShowcaseState state_;

 public:
  static constexpr int DEBOUNCE_MS = 180;
  inline static const QString LOAD_FAILED = "목록을 읽지 못했습니다. 잠시 후 다시 읽어 주세요.";

  // sync: the window's showcase sync, or none (no synced content).
  explicit ShowcasePage(desktop_modern::WindowServices& window, ShowcaseSync* sync = nullptr);
  ~ShowcasePage() override;

  // Host contract.
  void on_enter() override;
  void adapt(bool compact) override;
  bool expanded() const override { return state_.expanded; }
  void collapse() override { back_to_list(); }

  // What the parts ask of the page.
  ShowcaseState& state() override { return state_; }
  desktop_modern::WindowServices& services() override { return window; }
  desktop_modern::Page& page() override { return *this; }
  void set_query_now(const QString& text) override;
  QStackedWidget& stack() override { return *stack_; }
  QScrollArea& list_scroll() override { return *list_scroll_; }
  desktop_showcase_images::PhotoQueue* photos() override { return photos_; }

  // Loading, sections and filters.
  void reload() override;
  void refresh_content();
  bool release_open() override;
  void update_manufacturers();
  void set_section(const std::string& key) override;
  void reset_filters() override;
  void toggle_filters();
  void filters_changed();
  void toggle_medicine_saved();
  std::vector<const ShowcaseProduct*> matches() override;
  void sync_back() override;

  // The list.
  void render() override;
  void arrange() override;
  void show_more();
  void turn_medicine_page(int delta);

  // The parts' operations, as the page offers them.
  void set_medicine_view(const std::string& view);
  void choose_manufacturer(const std::string& key);
  void clear_manufacturer();
  void show_product(const ShowcaseProduct* row);
  void back_to_list();
  void toggle_saved(const ShowcaseProduct* row);
  void render_stores();
  void refresh_heading();

  desktop_modern::WindowServices& window;
  QPointer<ShowcaseSync> showcase_sync;
  // The built-in catalog; tests point it at their own file.
  std::filesystem::path catalog_path = product_showcase::catalog_file();

  // The state the page shares with its parts, by the names the page uses.
  std::filesystem::path& preferences_path = state_.preferences_path;
  std::unique_ptr<product_showcase::Preferences>& preferences = state_.preferences;
  std::shared_ptr<const ShowcaseCatalog>& data = state_.data;
  std::shared_ptr<const ShowcaseCatalog>& actual = state_.actual;
  bool& demo = state_.demo;
  std::string& role = state_.role;
  std::string& section = state_.section;
  std::string& manufacturer = state_.manufacturer;
  std::optional<ShowcaseProduct>& selected = state_.selected;
  int& limit = state_.limit;
  int& columns = state_.columns;
  bool& compact = state_.compact;
  bool& filters_open = state_.filters_open;
  bool& previewing_release = state_.previewing_release;
  std::string& medicine_view = state_.medicine_view;
  int& medicine_page = state_.medicine_page;

  QString error;
  int medicine_pages = 1;
  std::vector<QFrame*> tiles;

  // Parts.
  ShowcaseLinks links{*this};
  ProductDetail* detail;
  DevelopmentPreviews* previews;

  // Widgets.
  QLabel* paper_masthead;
  QLabel* sync_note;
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

 private:
  void build_list(QBoxLayout* column);
  QComboBox* medicine_filter_combo(const QString& title,
                                   const std::vector<std::pair<QString, QString>>& pairs);
  QFrame* product_card(const ShowcaseProduct& row, bool medicine_mode);
  std::vector<QString> filter_summary() const;
  const ShowcaseSnapshot* snapshot() const;
  template <class T>
  std::vector<T> medicine_slice(const std::vector<T>& rows);

  QStackedWidget* stack_;
  QScrollArea* list_scroll_;
  desktop_showcase_images::PhotoQueue* photos_;
  product_showcase::IncrementalFind finder_;
};

}  // namespace velmora::desktop_showcase
