#pragma once
// The drop-down list of the settings page. A closed list never changes its
// value under the mouse wheel: the wheel scrolls the page around it.
#include <QComboBox>
#include <QVariant>

#include "foundation/json.h"

namespace velmora::desktop_modern {

class SettingsCombo : public QComboBox {
 public:
  explicit SettingsCombo(QWidget* parent = nullptr);

  // The stored value of the current item (null without one).
  Json value() const;
  // Selects the item whose stored value equals value; none when no item does.
  void select(const Json& value);
  int find_value(const Json& value) const;

 protected:
  void wheelEvent(QWheelEvent* event) override;
};

// Item data <-> settings values (text, whole numbers, null).
QVariant to_variant(const Json& value);
Json to_json(const QVariant& value);

}  // namespace velmora::desktop_modern
