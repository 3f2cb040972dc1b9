/*
 * Shows one showcase product as an article and handles the actions on it: opening the seller,
 * bookmarking, searching by ingredient and going back. The constructor builds the sheet once with
 * empty labels, and show_product fills it again for each product it accepts. The chosen product
 * lives in the host's shared state as selected, which the buttons read when clicked, so it must be
 * set before the bookmark caption is refreshed. The free functions work out the wording from the
 * row, the demo flag and whether the product can be opened.
 */
#include "pages/desktop_showcase_detail.h"

#include <QScrollBar>
#include <string_view>

#include "foundation/errors.h"
#include "pages/desktop_showcase_directory.h"
#include "pages/desktop_showcase_masthead.h"
#include "pages/desktop_showcase_picture.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "showcase/showcase_medicines.h"

namespace velmora::desktop_showcase {
namespace dm = desktop_modern;
namespace {

// The length is passed along because a string_view need not end in a zero byte.
QString text(std::string_view value) {
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

}  // namespace

// Demo wins over sponsorship: a sponsored row in the demo is marked as an example, not as an
// advertisement.
QString badge_text(const ShowcaseProduct& row, bool demo) {
  if (demo) return "미리보기 · 예시 상품";
  return row.sponsored ? "광고" : "상품 정보";
}

// Medicines have their own detail block; products of other sections show specification and pack
// size.
QString specs_text(const ShowcaseProduct& row) {
  if (row.section == "medicines") return text(showcase_medicines::details(row));
  return "규격  " + text(row.specification) + "\n\n포장 단위  " + text(row.pack);
}

// can_open matters only in the demo. Real data gets the seller note even when the product has no
// link to open; the button is disabled separately in show_product.
QString purchase_note_for(bool demo, bool can_open) {
  if (!demo)
    return "가격·재고·배송 조건은 판매처에서 확인하세요. 주문과 결제는 판매처 사이트에서 "
           "진행합니다.";
  if (can_open)
    return "사진 또는 아래 버튼을 누르면 예시 판매처 화면이 열립니다. 실제 주문·결제는 되지 "
           "않습니다.";
  return "화면 구성을 살펴보기 위한 예시입니다. 실제 업체·허가 약품·거래 조건을 뜻하지 "
         "않습니다.";
}

// Follows the same cases as purchase_note_for, so caption and note agree. Outside the demo the
// caption stays the same even when the button is disabled.
QString external_caption(bool demo, bool can_open) {
  if (!demo) return "판매처에서 보기";
  return can_open ? "예시 판매처에서 보기" : "예시 제품 · 구매 연결 없음";
}

// A text of 120 code points is accepted and one of 121 is not. toUcs4() counts a character outside
// the basic plane once, where QString::size() would count two. show_product uses the result to
// decide whether the search button appears.
std::optional<QString> ingredient_query(const ShowcaseProduct& row) {
  const QString ingredient = text(row.medicine.ingredient);
  // Code points, as the catalog counts its texts.
  if (ingredient.isEmpty() || ingredient.toUcs4().size() > MAX_INGREDIENT) return std::nullopt;
  return ingredient;
}

// Host and links are kept as references, so both must outlive this widget.
ProductDetail::ProductDetail(ShowcaseHost& host, ShowcaseLinks& links, QWidget* parent)
    : QWidget(parent), host_(host), links_(links) {
  QBoxLayout* outer = dm::box(this, 0, 0);
  auto* paper = new QFrame;
  paper->setObjectName("newsPaper");
  QBoxLayout* column = dm::box(paper, 22, 16);
  detail_scroll = dm::scrolled(paper);
  outer->addWidget(detail_scroll);

  back_button = dm::button(
      "제품 목록으로", [this] { back_to_list(); }, "quiet", "back");
  column->addWidget(back_button, 0, Qt::AlignLeft);

  auto [article, body] = dm::card("showcaseArticle", 26);
  detail_badge = readable({}, "adBadge");
  detail_title = readable({}, "newsLead");
  detail_picture_holder = new QWidget;
  detail_picture_layout = dm::box(detail_picture_holder, 0, 12);
  detail_maker = readable({}, "sectionTitle");
  detail_supplier = readable({}, "muted");
  detail_summary = readable({}, "showcaseBody");
  detail_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  detail_specs = readable({}, "showcaseBody");
  detail_price = readable({}, "shopPrice");
  detail_sponsor = readable({}, "muted");
  detail_date = readable({}, "muted");
  // The order of this list is the reading order of the article. The casts give the entries one
  // common type, which a braced list in a range for needs.
  for (QWidget* widget :
       {static_cast<QWidget*>(detail_badge), static_cast<QWidget*>(detail_title),
        detail_picture_holder, static_cast<QWidget*>(detail_maker),
        static_cast<QWidget*>(detail_supplier), static_cast<QWidget*>(detail_summary),
        static_cast<QWidget*>(detail_specs), static_cast<QWidget*>(detail_price),
        static_cast<QWidget*>(detail_sponsor), static_cast<QWidget*>(detail_date)})
    body->addWidget(widget);

  detail_actions = dm::box(nullptr, 0, 10, true);
  external = dm::button(
      "판매처에서 보기", [this] { links_.open_selected(); }, "primary", "external");
  bookmark = dm::button(
      "관심 제품 저장",
      [this] {
        // The saved product is whichever is selected at the time of the click; with none selected
        // nothing happens.
        if (host_.state().selected) toggle_saved(*host_.state().selected);
      },
      "quiet", "star");
  detail_actions->addWidget(external);
  detail_actions->addWidget(bookmark);
  detail_actions->addStretch(1);
  body->addLayout(detail_actions);

  source_button = dm::button(
      "제품 정보 출처", [this] { links_.open_source(); }, "quiet", "external");
  body->addWidget(source_button, 0, Qt::AlignLeft);
  ingredient_button = dm::button(
      "이 성분으로 다른 제품 찾기", [this] { find_ingredient(); }, "quiet", "search");
  body->addWidget(ingredient_button, 0, Qt::AlignLeft);
  // A starting text only; show_product replaces it for the product it opens.
  purchase_note = readable(purchase_note_for(false, false), "muted");
  body->addWidget(purchase_note);

  column->addWidget(article);
  column->addStretch(1);
}

// Takes a row only if it has an id and is among the host's current matches, so a click from an
// outdated card changes nothing. The selection is then stored, the stack switched and the sheet
// filled.
void ProductDetail::show_product(const ShowcaseProduct& row) {
  if (row.id.empty()) return;
  bool listed = false;
  for (const ShowcaseProduct* match : host_.matches())
    if (match->id == row.id) listed = true;
  if (!listed) return;

  ShowcaseState& state = host_.state();
  state.selected = row;
  host_.stack().setCurrentIndex(1);
  host_.sync_back();
  // The article has its own heading, so the page title and subtitle give way; back_to_list keeps
  // them hidden on return to the list.
  for (QWidget* title :
       {static_cast<QWidget*>(host_.page().title), static_cast<QWidget*>(host_.page().subtitle)})
    if (title) title->hide();

  const bool demo = state.demo;
  const bool can_open = links_.can_open_product(row);
  detail_badge->setText(badge_text(row, demo));

  // takeAt() hands over the layout item, which must be deleted here, while its widget is a
  // separate object. The widget is hidden at once because deleteLater() waits for the event loop,
  // and the old picture could otherwise show beside the new one.
  while (QLayoutItem* item = detail_picture_layout->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  PictureOptions options{.detail = true, .action = {}, .photos = host_.photos()};
  // The row is captured by value since the picture can be clicked long after the caller's row is
  // gone. Without a link the action stays empty.
  if (can_open) options.action = [this, row] { links_.open_product(row); };
  detail_picture_layout->addWidget(new ProductPicture(row, std::move(options)));

  detail_title->setText(text(row.name));
  detail_maker->setText("제조사  " + text(row.manufacturer_name));
  detail_supplier->setText("판매처  " + text(row.supplier_name));
  detail_summary->setText(text(row.summary));
  detail_specs->setText(specs_text(row));
  ingredient_button->setVisible(ingredient_query(row).has_value());
  detail_sponsor->setText(row.sponsored ? "광고 제공  " + text(row.sponsor) : QString());
  // In the demo the sponsor line is hidden even for a sponsored row, in step with badge_text.
  detail_sponsor->setVisible(row.sponsored && !demo);
  detail_price->setText(row.price_text.empty() ? "가격은 판매처에서 확인" : text(row.price_text));
  detail_date->setText(demo ? "화면 확인용 가상 자료" : "제품 정보 확인일  " + text(row.verified));
  external->setEnabled(can_open);
  external->setText(external_caption(demo, can_open));
  source_button->setVisible(!demo);
  purchase_note->setText(purchase_note_for(demo, can_open));
  // Reads the selection stored above, so it has to come after it.
  refresh_bookmark();
  // The scroll area is shared between products and would otherwise keep the position of the last
  // one.
  detail_scroll->verticalScrollBar()->setValue(0);
}

// Each call leaves one level. The release preview is tested first, then the open article, and the
// manufacturer choice is cleared only when neither is active.
void ProductDetail::back_to_list() {
  ShowcaseState& state = host_.state();
  if (state.previewing_release) {
    state.previewing_release = false;
    host_.stack().setCurrentIndex(0);
    host_.sync_back();
    host_.on_enter();
  } else if (state.selected) {
    state.selected.reset();
    host_.stack().setCurrentIndex(0);
    host_.sync_back();
    host_.page().title->hide();
    host_.page().subtitle->hide();
  } else {
    clear_manufacturer(host_);
  }
}

void ProductDetail::refresh_bookmark() {
  const ShowcaseState& state = host_.state();
  // Keeps the present caption when there is no product or no readable preferences to compare with.
  if (!state.selected || !state.preferences) return;
  bookmark->setText(state.preferences->saved().contains(state.selected->id) ? "관심 제품 해제"
                                                                            : "관심 제품 저장");
}

void ProductDetail::toggle_saved(const ShowcaseProduct& row) {
  if (row.id.empty()) return;
  ShowcaseState& state = host_.state();
  bool saved = false;
  try {
    // Missing preferences are raised as a ValueError so that they take the same path as a failed
    // save.
    if (!state.preferences) throw ValueError("저장한 제품 목록을 읽지 못했습니다.");
    saved = state.preferences->toggle(row.id);
  } catch (const OsError&) {
    host_.services().feedback("관심 제품을 저장하지 못했습니다. 기존 저장 목록은 보존했습니다.",
                              true);
    // The list and star are redrawn after a failure as well, so they show what is actually stored.
    host_.render();
    refresh_bookmark();
    return;
  } catch (const ValueError&) {
    host_.services().feedback("관심 제품을 저장하지 못했습니다. 기존 저장 목록은 보존했습니다.",
                              true);
    host_.render();
    refresh_bookmark();
    return;
  }
  host_.render();
  refresh_bookmark();
  host_.services().feedback(saved ? "관심 제품에 저장했습니다." : "관심 제품에서 해제했습니다.");
}

void ProductDetail::find_ingredient() {
  const ShowcaseState& state = host_.state();
  if (!state.selected) return;
  // The ingredient is an independent copy, so it stays valid when set_medicine_view clears the
  // selection it came from.
  const std::optional<QString> ingredient = ingredient_query(*state.selected);
  if (!ingredient) return;
  // Old filters go first so they do not narrow the ingredient search; switching the view last
  // returns to the list and draws it.
  host_.reset_filters();
  host_.set_query_now(*ingredient);
  set_medicine_view(host_, "products");
}

}  // namespace velmora::desktop_showcase
