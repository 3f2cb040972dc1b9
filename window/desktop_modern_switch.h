#pragma once
// The header's on/off switch: a pill track with a sliding thumb and a label
// naming the state. It only draws, sizes and animates a two-state button;
// the window connects it to autocomplete.
#include <QCheckBox>
#include <QVariantAnimation>

namespace velmora::desktop_modern {

class AutocompleteSwitch : public QCheckBox {
 public:
  explicit AutocompleteSwitch(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  void move_thumb(const QVariant& value);
  void animate(bool checked);

  double position = 0.0;  // 0 left (off) .. 1 right (on)
  QVariantAnimation* motion;

 protected:
  bool hitButton(const QPoint& point) const override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace velmora::desktop_modern
