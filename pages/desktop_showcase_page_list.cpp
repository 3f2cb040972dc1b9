// Entering and loading, sections and filters, and the list of cards with its
// paging. Everything runs on the UI thread.
#include <QLocale>
#include <QScrollBar>
#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "pages/desktop_showcase_directory.h"
#include "pages/desktop_showcase_page.h"
#include "pages/desktop_showcase_picture.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "showcase/showcase_medicines.h"

namespace velmora::desktop_showcase {
namespace {

QString q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string s(const QString& text) {
  return text.toStdString();
}

// Reads the item's data, not its visible text, so a filter works on stored ids and keys whatever
// the label says.
std::string data_of(const QComboBox* combo) {
  return combo->currentData().toString().toStdString();
}

bool chosen(const QComboBox* combo) {
  return !combo->currentData().toString().isEmpty();
}

QString grouped(int value) {
  return QLocale(QLocale::English).toString(value);
}

// Keeps the catalog a card's rows point into alive as long as the card.
class Keep : public QObject {
 public:
  // The parent owns this object, so its share of the catalog ends when Qt destroys the card with
  // its children. A reload in the meantime leaves the old rows valid for a card still awaiting
  // deletion.
  Keep(QObject* parent, std::shared_ptr<const ShowcaseCatalog> data)
      : QObject(parent), data_(std::move(data)) {}

 private:
  std::shared_ptr<const ShowcaseCatalog> data_;
};

}  // namespace

// Null without a sync, after the sync is destroyed (the QPointer clears itself) or while it holds
// no snapshot. Callers read the result at once and don't store it.
const ShowcaseSnapshot* ShowcasePage::snapshot() const {
  if (!showcase_sync || !showcase_sync->snapshot()) return nullptr;
  return &*showcase_sync->snapshot();
}

// A role change drops the open product and manufacturer, as both were picked from rows filtered
// for the former role. Null data means that no load has run or the last one failed, so entering
// the page again retries it.
void ShowcasePage::on_enter() {
  if (previewing_release) {
    sync_back();
    return;
  }
  const std::string current = window.controller().settings().value("role", std::string());
  const bool changed = current != role;
  role = current;
  if (changed) {
    selected.reset();
    manufacturer.clear();
    stack_->setCurrentIndex(0);
  }
  if (!data) {
    reload();
  } else if (changed) {
    update_manufacturers();
    render();
    render_stores();
  } else {
    render();
  }
  refresh_heading();
  if (!preferences->error().empty()) window.feedback(q(preferences->error()), true);
}

// A snapshot's manifest decides whenever there is one, even when it says closed; the built-in flag
// counts just without a snapshot. A manifest without the key reads as closed.
bool ShowcasePage::release_open() {
  if (const ShowcaseSnapshot* current = snapshot())
    return current->manifest.value("available", false) == true;
  return product_showcase::AVAILABLE;
}

// Drops selection, manufacturer and paging, then loads. A failure leaves data null and error set,
// and render() turns that into the error panel, because matches() gives no rows for null data.
void ShowcasePage::reload() {
  error.clear();
  actual.reset();
  selected.reset();
  manufacturer.clear();
  stack_->setCurrentIndex(0);
  try {
    const ShowcaseSnapshot* current = snapshot();
    // The synced catalog needs both an open manifest and loaded data; a snapshot lacking either
    // falls back to the file at catalog_path.
    if (current && current->manifest.value("available", false) == true && current->data)
      actual = current->data;
    else
      actual = std::make_shared<const ShowcaseCatalog>(product_showcase::load(catalog_path));
    // actual is set first and keeps the real catalog while demo puts the example file in data,
    // which is what the list reads.
    data = demo ? std::make_shared<const ShowcaseCatalog>(
                      product_showcase::load(state_.demo_path, true))
                : actual;
  } catch (const OsError&) {
    data.reset();
    error = LOAD_FAILED;
  } catch (const ValueError&) {
    data.reset();
    error = LOAD_FAILED;
  }
  limit = PAGE_SIZE;
  medicine_page = 0;
  update_manufacturers();
  render();
  render_stores();
}

// Reloads without losing the reader's place. reload() clears the selection, manufacturer, limit,
// page and visible stack page, so these are captured first and put back afterwards.
void ShowcasePage::refresh_content() {
  const std::optional<std::string> selected_id =
      selected ? std::optional<std::string>(selected->id) : std::nullopt;
  const std::string kept_manufacturer = manufacturer;
  const int kept_limit = limit;
  const int kept_page = medicine_page;
  const int position = list_scroll_->verticalScrollBar()->value();
  bool previewing = previewing_release;
  reload();
  // The manufacturer returns if the new catalog still knows it. The page number needs no such
  // check, since medicine_slice() clamps it.
  if (data && data->company(kept_manufacturer)) manufacturer = kept_manufacturer;
  limit = kept_limit;
  medicine_page = kept_page;
  render();
  // The product is looked up again by id because old row pointers belong to the replaced catalog.
  // One that no longer passes the current filters is not reopened.
  if (selected_id) {
    for (const ShowcaseProduct* row : matches())
      if (row->id == *selected_id) {
        show_product(row);
        break;
      }
  }
  if (release_open()) {
    previewing = false;
    previewing_release = false;
  }
  if (previewing && previews->release_preview) stack_->setCurrentWidget(previews->release_preview);
  previews->refresh();
  list_scroll_->verticalScrollBar()->setValue(position);
  sync_back();
}

void ShowcasePage::update_manufacturers() {
  const QString remembered = maker_choice->currentData().toString();
  maker_choice->clear();
  maker_choice->addItem("모든 제조사", QString());
  if (!data) {
    maker_choice->setCurrentIndex(0);
    return;
  }
  product_showcase::Filters filters;
  filters.section = "supplies";
  filters.role = role;
  std::vector<std::pair<std::string, std::string>> entries;  // (id, name) in first-row order
  // The views point at strings inside the catalog, which data keeps alive for the whole call;
  // views into entries could break when the vector grows.
  std::unordered_map<std::string_view, std::size_t> place;   // id -> its entry
  for (const ShowcaseProduct* row : product_showcase::find(*data, filters)) {
    // try_emplace leaves an existing id alone and reports its slot. For rows with ids A, B, A the
    // entries are A and B, and the third row overwrites A's name, so the last name seen wins.
    auto [found, added] = place.try_emplace(row->manufacturer, entries.size());
    if (added)
      entries.emplace_back(row->manufacturer, row->manufacturer_name);
    else
      entries[found->second].second = row->manufacturer_name;
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  for (const auto& [id, name] : entries)
    maker_choice->addItem(q(name), q(id));
  const int index = maker_choice->findData(remembered);
  // findData gives -1 for a maker that is gone, and that falls back to the entry for all makers at
  // 0.
  maker_choice->setCurrentIndex(index > 0 ? index : 0);
}

// section and the widget visibility are settled before reset_filters(), whose render() reads
// section. Switching sections also empties the search and the filters, so a choice made in one
// section doesn't narrow the other.
void ShowcasePage::set_section(const std::string& key) {
  section = key;
  if (auto tab = tab_buttons.find(key); tab != tab_buttons.end()) tab->second->setChecked(true);
  const bool medicines = section == "medicines";
  query->setPlaceholderText(medicines ? "약품명·성분·제조사로 찾기  예: ㄱ, 성분명 500"
                                      : "상품명, 제조사, 규격으로 찾기");
  category->setVisible(!medicines);
  maker_choice->setVisible(!medicines);
  medicine_fields->setVisible(medicines);
  filter_fields->setVisible(!medicines && (!compact || filters_open));
  filter_toggle->setVisible(!medicines && compact);
  reset_filters();
  render_stores();
}

void ShowcasePage::reset_filters() {
  debounce->stop();
  query->clear();
  // Clearing the query may emit its change signal and start the timer again, so it is stopped a
  // second time; a late tick would otherwise redo the filtering.
  debounce->stop();
  category->setCurrentIndex(0);
  maker_choice->setCurrentIndex(0);
  saved_button->setChecked(false);
  manufacturer.clear();
  selected.reset();
  medicine_category->setCurrentIndex(0);
  medicine_form->setCurrentIndex(0);
  medicine_class->setCurrentIndex(0);
  medicine_page = 0;
  stack_->setCurrentIndex(0);
  limit = PAGE_SIZE;
  render();
  refresh_heading();
  list_scroll_->verticalScrollBar()->setValue(0);
}

void ShowcasePage::toggle_filters() {
  filters_open = !filters_open;
  filter_fields->setVisible(!compact || filters_open);
  filter_toggle->setText(filters_open ? "검색 조건 접기" : "종류·관심 제품");
}

void ShowcasePage::filters_changed() {
  debounce->stop();
  limit = PAGE_SIZE;
  medicine_page = 0;
  render();
}

void ShowcasePage::toggle_medicine_saved() {
  // saved_button holds the saved-only state for both sections, since matches() reads it alone;
  // render() copies it back to medicine_saved.
  saved_button->setChecked(medicine_saved->isChecked());
  filters_changed();
}

// Returns pointers into the catalog, valid as long as that catalog lives. Supplies take the
// manufacturer from maker_choice, medicines from the manufacturer member. Null data or an empty
// catalog gives an empty list.
std::vector<const ShowcaseProduct*> ShowcasePage::matches() {
  if (!data || data->products.empty()) return {};
  const bool medicines = section == "medicines";
  product_showcase::Filters filters;
  filters.section = section;
  filters.role = role;
  filters.query = s(query->text());
  filters.category = medicines ? data_of(medicine_category) : data_of(category);
  filters.manufacturer = medicines ? manufacturer : data_of(maker_choice);
  if (saved_button->isChecked()) filters.saved = preferences->saved();
  filters.classification = medicines ? data_of(medicine_class) : std::string();
  filters.form = medicines ? data_of(medicine_form) : std::string();
  // A keystroke that only adds to the query filters the rows found before.
  return finder_.find(data, std::move(filters));
}

// expanded says that back has something to close inside this page. The window's button is touched
// just while this page is current, so a refresh in the background leaves another page's button
// alone.
void ShowcasePage::sync_back() {
  state_.expanded = previewing_release || selected.has_value() || !manufacturer.empty();
  if (window.current_page() == std::optional<std::string>("showcase"))
    window.set_back_enabled(state_.expanded || window.has_history());
}

std::vector<QString> ShowcasePage::filter_summary() const {
  std::vector<QString> summary;
  if (saved_button->isChecked()) summary.emplace_back("관심 상품");
  if (section == "supplies") {
    if (chosen(category)) summary.push_back(category->currentText());
    if (chosen(maker_choice)) summary.push_back(maker_choice->currentText());
  } else {
    for (const QComboBox* combo : {medicine_category, medicine_form, medicine_class})
      if (chosen(combo)) summary.push_back(combo->currentText());
  }
  return summary;
}

void ShowcasePage::render() {
  // deleteLater waits for the event loop, so a tile whose own button led to this call is not
  // destroyed while its signal is still running; hiding it keeps it off the screen until then.
  for (QFrame* tile : tiles) {
    grid->removeWidget(tile);
    tile->hide();
    tile->deleteLater();
  }
  tiles.clear();
  const std::vector<const ShowcaseProduct*> rows = matches();
  const bool medicine_mode = section == "medicines";
  const bool directory = medicine_mode && medicine_view == "makers" && manufacturer.empty();

  for (const auto& [key, chip] : view_buttons)
    chip->setChecked(key == medicine_view);
  medicine_saved->setChecked(saved_button->isChecked());

  const std::vector<QString> summary = filter_summary();
  QStringList joined(summary.begin(), summary.end());
  filter_toggle->setText(filters_open       ? "검색 조건 접기"
                         : joined.isEmpty() ? "종류·관심 제품"
                                            : joined.join(" · "));

  maker_back->setVisible(!manufacturer.empty());
  QString note;
  if (data && !manufacturer.empty())
    if (const ShowcaseCompany* company = data->company(manufacturer))
      note = q(company->description);
  manufacturer_note->setText(note);
  manufacturer_note->setVisible(!note.isEmpty());

  sync_back();

  empty->setVisible(rows.empty());
  reload_button->setVisible(!error.isEmpty());
  more_button->hide();
  medicine_pager->hide();
  list_hint->setVisible(!rows.empty() && (directory || !medicine_mode));

  if (rows.empty()) {
    status->setText(saved_button->isChecked() ? "관심 상품" : "상품 목록");
    const bool untouched =
        query->text().trimmed().isEmpty() && summary.empty() && manufacturer.empty();
    // The order of cases matters: a load error also leaves the list empty and must not read as a
    // search without hits. untouched means no text, filter or manufacturer, so nothing the reader
    // entered explains the empty list.
    if (!error.isEmpty()) {
      empty_title->setText("목록을 불러오지 못했습니다");
      empty_text->setText(error);
    } else if (saved_button->isChecked()) {
      empty_title->setText("저장한 상품이 없습니다");
      empty_text->setText("현재 공개 중인 관심 상품이 없습니다. 상품의 별표를 눌러 저장해 보세요.");
    } else if (untouched) {
      empty_title->setText("상품을 준비하고 있습니다");
      empty_text->setText(
          "아직 등록된 상품이 없습니다. 거래처의 상품 정보를 등록하면 이곳에 표시됩니다.");
    } else {
      empty_title->setText("찾는 상품이 없습니다");
      empty_text->setText("다른 이름으로 검색하거나 전체 보기를 눌러 보세요.");
    }
    return;
  }

  std::size_t total = 0;
  if (directory) {
    const std::vector<MakerGroup> groups = directory_groups(rows);
    status->setText(directory_status(groups, rows.size()));
    list_hint->setText("제조사를 누르면 그 회사의 제품이 나옵니다. · 가나다순");
    for (const MakerGroup& group : medicine_slice(groups)) {
      QFrame* tile = directory_card(group, data.get(), demo,
                                    [this](const std::string& key) { choose_manufacturer(key); });
      new Keep(tile, data);
      tiles.push_back(tile);
    }
    total = groups.size();
  } else {
    if (!manufacturer.empty() && data && data->company(manufacturer))
      status->setText(
          QString("%1 · 상품 %2개").arg(q(data->company(manufacturer)->name)).arg(rows.size()));
    else
      status->setText(QString("상품 %1개").arg(rows.size()));
    list_hint->setText(demo ? "제조사·상품명 가나다순"
                            : "제조사·상품명 가나다순 · 유료 소개 상품에는 광고 표시가 붙습니다.");
    std::vector<const ShowcaseProduct*> shown;
    if (medicine_mode)
      shown = medicine_slice(rows);
    else
      shown.assign(rows.begin(), rows.begin() + std::min<std::size_t>(rows.size(), limit));
    for (const ShowcaseProduct* row : shown)
      tiles.push_back(product_card(*row, medicine_mode));
    total = rows.size();
  }
  if (!medicine_mode && total > static_cast<std::size_t>(limit)) {
    more_button->setText("상품 더 보기");
    more_button->show();
  }
  arrange();
}

// The button handlers hold the raw row pointer, which stays valid through the Keep child made for
// this frame.
QFrame* ShowcasePage::product_card(const ShowcaseProduct& row, bool medicine_mode) {
  auto [frame, column] = desktop_modern::card("card", 20);
  frame->setObjectName("showcaseCard");
  new Keep(frame, data);
  const ShowcaseProduct* kept = &row;
  const bool saved = preferences->saved().contains(row.id);

  auto* header = desktop_modern::box(nullptr, 0, 8, true);
  const bool advert = row.sponsored && !demo;
  QLabel* badge = readable(demo            ? "미리보기"
                           : row.sponsored ? "광고"
                                           : "상품 정보",
                           advert ? "adBadge" : "eyebrow");
  header->addWidget(badge, 1);
  QPushButton* save = desktop_modern::button(
      saved ? "저장됨" : "저장", [this, kept] { toggle_saved(kept); }, "quiet", "star");
  save->setCheckable(true);
  save->setChecked(saved);
  save->setAccessibleName(q(row.name) + " 관심 제품 저장 또는 해제");
  header->addWidget(save);
  column->addLayout(header);

  column->addWidget(readable(q(row.name), "sectionTitle"));
  if (medicine_mode) column->addWidget(readable(q(showcase_medicines::brief(row)), "pressEyebrow"));
  const bool openable = links.can_open_product(row);
  std::function<void()> action;
  if (openable) action = [this, kept] { links.open_product(*kept); };
  column->addWidget(new ProductPicture(
      row, PictureOptions{.detail = false, .action = std::move(action), .photos = photos_}));
  if (openable)
    column->addWidget(
        readable(demo ? "사진을 누르면 예시 판매처로 이동 ↗" : "사진을 누르면 판매처로 이동 ↗",
                 "pressEyebrow"));
  column->addWidget(readable("제조사  " + q(row.manufacturer_name), "muted"));
  if (medicine_mode && !row.medicine.ingredient.empty()) {
    QString ingredient = q(row.medicine.ingredient);
    // Counting in UTF-32 cuts between code points, so a surrogate pair is not split. A text of 130
    // code points keeps its first 100 and gains an ellipsis; one of exactly 100 stays whole.
    const std::u32string points = ingredient.toStdU32String();
    if (points.size() > 100) ingredient = QString::fromStdU32String(points.substr(0, 100)) + "…";
    column->addWidget(readable("성분  " + ingredient, "showcaseBody"));
  }
  if (medicine_mode && !row.medicine.strength.empty())
    column->addWidget(readable("함량  " + q(row.medicine.strength), "showcaseBody"));
  column->addWidget(readable(q(row.specification) + "\n포장  " + q(row.pack), "showcaseBody"));
  column->addWidget(readable("판매처  " + q(row.supplier_name), "muted"));
  column->addWidget(
      readable(row.price_text.empty() ? "가격은 판매처에서 확인" : q(row.price_text), "shopPrice"));
  column->addStretch();
  column->addWidget(desktop_modern::button(
      "상품 자세히 보기", [this, kept] { show_product(kept); }, "quiet", "arrow"));
  return frame;
}

// Cuts the current page from products or maker groups alike and refreshes the pager. If PAGE_SIZE
// were 20, 45 rows would give (45 + 19) / 20 = 3 pages, and medicine_page 2 would take indexes 40
// to 44, shown as 41–45.
template <class T>
std::vector<T> ShowcasePage::medicine_slice(const std::vector<T>& rows) {
  const int count = static_cast<int>(rows.size());
  medicine_pages = std::max(1, (count + PAGE_SIZE - 1) / PAGE_SIZE);
  // A page number kept from a longer list is pulled back to the last page; counting at least one
  // page keeps the index from going below 0.
  medicine_page = std::min(medicine_page, medicine_pages - 1);
  const int start = medicine_page * PAGE_SIZE;
  const int last = std::min(start + PAGE_SIZE, count);
  medicine_position->setText(QString("%1–%2 / %3개  ·  %4/%5쪽")
                                 .arg(grouped(start + 1), grouped(last), grouped(count),
                                      grouped(medicine_page + 1), grouped(medicine_pages)));
  medicine_previous->setEnabled(medicine_page > 0);
  medicine_next->setEnabled(medicine_page + 1 < medicine_pages);
  medicine_pager->setVisible(count > PAGE_SIZE);
  return std::vector<T>(rows.begin() + start, rows.begin() + last);
}

void ShowcasePage::turn_medicine_page(int delta) {
  // medicine_pages comes from the last slice, so the step is bounded by the list on screen: going
  // back from page 0 stays on 0.
  medicine_page = std::max(0, std::min(medicine_pages - 1, medicine_page + delta));
  render();
  list_scroll_->ensureWidgetVisible(status, 0, 24);
}

void ShowcasePage::show_more() {
  limit += PAGE_SIZE;
  render();
}

// Can run again for the same tiles when columns changes, so they are first taken out of the grid.
// With 2 columns tile 3 lands in row 1, column 1. columns must be at least 1, as it divides the
// index.
void ShowcasePage::arrange() {
  for (QFrame* tile : tiles)
    grid->removeWidget(tile);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    grid->addWidget(tiles[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    tiles[i]->show();
  }
  grid->setColumnStretch(0, 1);
  // A column without tiles would still take width through its stretch, so a single-column list
  // sets it to 0.
  grid->setColumnStretch(1, columns == 2 ? 1 : 0);
}

}  // namespace velmora::desktop_showcase
