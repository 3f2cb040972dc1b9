/*
 * Converts settings values to item data and back, and finds list items by comparing both sides as
 * JSON. A selection without a match becomes index -1, which value() reports as null.
 */
#include "window/desktop_modern_settings_combo.h"

namespace velmora::desktop_modern {

QVariant to_variant(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number_integer()) return QVariant::fromValue(value.get<qlonglong>());
  if (value.is_boolean()) return value.get<bool>();
  return {};
}

Json to_json(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::QString:
      return value.toString().toStdString();
    // Int and LongLong end as the same JSON number, so an item added with the int 100 matches a
    // saved 100.
    case QMetaType::Int:
    case QMetaType::LongLong:
      return value.toLongLong();
    case QMetaType::Bool:
      return value.toBool();
    default:
      return nullptr;
  }
}

SettingsCombo::SettingsCombo(QWidget* parent) : PageCombo(parent) {
  setMaximumWidth(420);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

Json SettingsCombo::value() const {
  return currentIndex() < 0 ? Json(nullptr) : to_json(currentData());
}

int SettingsCombo::find_value(const Json& value) const {
  for (int index = 0; index < count(); ++index)
    if (to_json(itemData(index)) == value) return index;
  return -1;
}

void SettingsCombo::select(const Json& value) {
  // An unmatched value clears the selection instead of leaving the earlier item, which would pass
  // for the saved one.
  setCurrentIndex(find_value(value));
}

}  // namespace velmora::desktop_modern
