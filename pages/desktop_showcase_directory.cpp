/*
 * Drives the manufacturer directory of the showcase: which view or manufacturer is chosen, how
 * products are grouped by maker, and the card drawn for each group. The first three functions
 * change the host's shared state and then ask it to render, so the state has to be complete before
 * that call. directory_groups turns product rows into sorted groups, from which directory_status
 * and directory_card take their texts. A card reports a click through the callback it was given.
 */
#include "pages/desktop_showcase_directory.h"

#include <QScrollBar>
#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>

#include "pages/desktop_showcase_masthead.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"

namespace velmora::desktop_showcase {
namespace dm = desktop_modern;

// Starts the view afresh: manufacturer, page and open product are dropped, and the stack returns
// to the list before it is drawn.
void set_medicine_view(ShowcaseHost& host, const std::string& view) {
  ShowcaseState& state = host.state();
  state.medicine_view = view;
  state.manufacturer.clear();
  state.medicine_page = 0;
  state.selected.reset();
  host.stack().setCurrentIndex(0);
  host.render();
}

void choose_manufacturer(ShowcaseHost& host, const std::string& key) {
  ShowcaseState& state = host.state();
  // An unknown key, or a catalog that is not loaded, leaves the present choice as it is.
  if (!state.data || !state.data->company(key)) return;
  state.manufacturer = key;
  state.limit = PAGE_SIZE;
  state.medicine_page = 0;
  host.render();
  // Done after rendering, so the new list starts at its top.
  host.list_scroll().verticalScrollBar()->setValue(0);
}

void clear_manufacturer(ShowcaseHost& host) {
  ShowcaseState& state = host.state();
  state.manufacturer.clear();
  state.limit = PAGE_SIZE;
  state.medicine_page = 0;
  host.render();
}

// Collects rows by manufacturer key, not by name, so two makers sharing a name stay apart. Rows
// keep their incoming order inside a group.
std::vector<MakerGroup> directory_groups(const std::vector<const ShowcaseProduct*>& rows) {
  std::vector<MakerGroup> groups;
  // key -> its group: a large catalog has thousands of manufacturers.
  std::unordered_map<std::string_view, std::size_t> place;
  for (const ShowcaseProduct* row : rows) {
    // The map's keys are views into the rows' own strings, so the products must stay in place
    // while it is in use. For rows of makers A, B, A, the third finds index 0 and joins the first
    // group.
    auto [found, added] = place.try_emplace(row->manufacturer, groups.size());
    if (added)
      groups.push_back({row->manufacturer, {row}});
    else
      groups[found->second].rows.push_back(row);
  }
  // UTF-8 bytes compare in code-point order.
  std::stable_sort(groups.begin(), groups.end(), [](const MakerGroup& a, const MakerGroup& b) {
    // front() is valid because a group is created with its first row. The stable sort keeps makers
    // of equal name in order of first appearance.
    return a.rows.front()->manufacturer_name < b.rows.front()->manufacturer_name;
  });
  return groups;
}

QString directory_status(const std::vector<MakerGroup>& groups, std::size_t rows) {
  return QString("제조사 %1곳 · 상품 %2개").arg(groups.size()).arg(rows);
}

QFrame* directory_card(const MakerGroup& group, const ShowcaseCatalog* catalog, bool demo,
                       std::function<void(const std::string&)> choose) {
  auto [frame, column] = dm::card("card", 20);
  frame->setObjectName("showcaseCard");
  const ShowcaseProduct& first = *group.rows.front();
  column->addWidget(readable("제조사", "eyebrow"));
  column->addWidget(readable(QString::fromStdString(first.manufacturer_name), "sectionTitle"));
  if (catalog)
    if (const ShowcaseCompany* company = catalog->company(group.key);
        company && !company->description.empty())
      column->addWidget(readable(QString::fromStdString(company->description), "pressBody"));
  // The set removes repeats and sorts, so a kind shared by several products is shown once.
  std::set<std::string> kinds;
  for (const ShowcaseProduct* row : group.rows)
    kinds.insert(row->medicine.groups.begin(), row->medicine.groups.end());
  if (!kinds.empty()) {
    QStringList joined;
    for (const std::string& kind : kinds)
      joined << QString::fromStdString(kind);
    column->addWidget(readable(joined.join(" · "), "showcaseBody"));
  }
  QStringList names;
  // At most two names are previewed; a group of five shows two, while the button below counts
  // five.
  for (std::size_t i = 0; i < group.rows.size() && i < 2; ++i)
    names << QString::fromStdString(group.rows[i]->name);
  column->addWidget(readable(names.join(" · "), "muted"));
  column->addStretch(1);
  const bool sponsored = std::any_of(group.rows.begin(), group.rows.end(),
                                     [](const ShowcaseProduct* row) { return row->sponsored; });
  if (!demo && sponsored) column->addWidget(readable("광고 상품 포함", "adBadge"));
  // The key is copied into the handler, so the button does not depend on the group outliving this
  // call.
  column->addWidget(dm::button(
      QString("상품 %1개 보기").arg(group.rows.size()),
      [choose, key = group.key] {
        if (choose) choose(key);
      },
      "quiet", "arrow"));
  return frame;
}

}  // namespace velmora::desktop_showcase
