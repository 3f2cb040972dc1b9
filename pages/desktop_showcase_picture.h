#pragma once
// The photo button of every product card and of the detail article: the
// product's photo (from the assets or the download cache) or a section
// glyph. A missing synced photo is asked of the page's photo queue when the
// button is painted; the queue makes it load and draw once the photo is in.
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSize>
#include <QString>
#include <functional>

#include "showcase/qt/desktop_showcase_images_queue.h"
#include "showcase/showcase_product.h"

namespace velmora::desktop_showcase {

struct PictureOptions {
  bool detail = false;           // the detail article's size
  std::function<void()> action;  // opens the seller page; none: not clickable
  desktop_showcase_images::PhotoQueue* photos = nullptr;
};

class ProductPicture : public QPushButton, public desktop_showcase_images::PhotoPicture {
  Q_OBJECT

 public:
  // Largest image (width x height from its header) that is decoded.
  static constexpr qint64 MAX_PIXELS = 20'000'000;
  // The box a photo is decoded into, never enlarged.
  static constexpr int BOX_WIDTH = 700;
  static constexpr int BOX_HEIGHT = 440;

  explicit ProductPicture(ShowcaseProduct row, PictureOptions options = {});

  // (Re)loads picture from the photo or the glyph; true when it is the photo.
  bool load_picture() override;
  // Shows picture as the icon, sized to the button less 20 px each way.
  void draw_picture() override;

  const ShowcaseProduct& row() const { return row_; }
  const QPixmap& picture() const { return picture_; }
  bool loaded() const { return loaded_; }
  bool has_action() const { return static_cast<bool>(action_); }

  // Button height for a row: with or without an image, card or detail.
  static int height_for(const ShowcaseProduct& row, bool detail);
  // The decode size: size scaled into the box, never larger than size.
  static QSize decode_size(QSize size);
  // "velmora-shop:<resolved path>:<mtime ns>:<bytes>".
  static QString cache_key(const std::filesystem::path& path);

  // Test seam: how many images were really decoded (cache misses).
  static int decodes_for_testing();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ShowcaseProduct row_;
  QPointer<desktop_showcase_images::PhotoQueue> photos_;
  std::function<void()> action_;
  QPixmap picture_;
  bool loaded_ = false;
};

}  // namespace velmora::desktop_showcase
