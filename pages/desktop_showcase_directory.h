#pragma once
// The medicines section's two views: the manufacturer directory (one card per
// manufacturer, then that manufacturer's products) and all medicines. The
// three moves only set the page's view state and render it again.
#include <QFrame>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "pages/desktop_showcase_host.h"

namespace velmora::desktop_showcase {

// "makers" or "products", stored as given; leaves an open article.
void set_medicine_view(ShowcaseHost& host, const std::string& view);
// A company key of the loaded catalog; any other key changes nothing.
void choose_manufacturer(ShowcaseHost& host, const std::string& key);
// Back from one manufacturer's products to the directory.
void clear_manufacturer(ShowcaseHost& host);

// One manufacturer of the directory with its rows in result order.
struct MakerGroup {
  std::string key;
  std::vector<const ShowcaseProduct*> rows;
};

// rows grouped by manufacturer, sorted by the first row's manufacturer name
// (code points, stable).
std::vector<MakerGroup> directory_groups(const std::vector<const ShowcaseProduct*>& rows);
// "제조사 {groups}곳 · 상품 {rows}개".
QString directory_status(const std::vector<MakerGroup>& groups, std::size_t rows);
// The directory card of a group; choose runs with the group's key.
QFrame* directory_card(const MakerGroup& group, const ShowcaseCatalog* catalog, bool demo,
                       std::function<void(const std::string&)> choose);

}  // namespace velmora::desktop_showcase
