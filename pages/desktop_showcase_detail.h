#pragma once
// The detail article of one product: badge, name, large picture, maker and
// seller, summary, specification block, price, sponsor, check date, the
// seller and bookmark buttons, the source and same-ingredient buttons and
// the purchase note. No order is ever taken here.
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QWidget>
#include <optional>

#include "pages/desktop_showcase_host.h"
#include "pages/desktop_showcase_links.h"

namespace velmora::desktop_showcase {

// The longest ingredient the same-ingredient search takes.
inline constexpr int MAX_INGREDIENT = 120;

// The texts of the article for a row (pure, so the page and tests share them).
QString badge_text(const ShowcaseProduct& row, bool demo);
QString specs_text(const ShowcaseProduct& row);
QString purchase_note_for(bool demo, bool can_open);
QString external_caption(bool demo, bool can_open);
// The ingredient the article searches, or none when empty or too long.
std::optional<QString> ingredient_query(const ShowcaseProduct& row);

// Stack page 1 of the showcase: the article on its newspaper sheet in a
// scroll area. Its operations are the page's detail operations.
class ProductDetail : public QWidget {
  Q_OBJECT

 public:
  ProductDetail(ShowcaseHost& host, ShowcaseLinks& links, QWidget* parent = nullptr);

  // Opens a row of the current match list; any other row is ignored.
  void show_product(const ShowcaseProduct& row);
  // Leaves the innermost level: the release preview, the article, or the
  // chosen manufacturer.
  void back_to_list();
  void refresh_bookmark();
  // Saves or unsaves a product (bookmark and card stars).
  void toggle_saved(const ShowcaseProduct& row);
  // Lists the other medicines of the selected product's ingredient.
  void find_ingredient();

  QScrollArea* detail_scroll;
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

 private:
  ShowcaseHost& host_;
  ShowcaseLinks& links_;
};

}  // namespace velmora::desktop_showcase
