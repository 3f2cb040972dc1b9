#pragma once
// The drop-down list of the settings page: a page list (the wheel scrolls the
// page around a closed list) whose items carry settings values.
#include <QVariant>

#include "foundation/json.h"
#include "qt/kit/desktop_modern_page_combo.h"

namespace velmora::desktop_modern {

class SettingsCombo : public PageCombo {
 public:
  explicit SettingsCombo(QWidget* parent = nullptr);

  // The stored value of the current item (null without one).
  Json value() const;
  // Selects the item whose stored value equals value; none when no item does.
  void select(const Json& value);
  int find_value(const Json& value) const;
};

// Item data <-> settings values (text, whole numbers, null).
QVariant to_variant(const Json& value);
Json to_json(const QVariant& value);

}  // namespace velmora::desktop_modern
