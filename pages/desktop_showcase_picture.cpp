/*
 * Turns a product row into a button icon: it finds the photo file, looks in the pixmap cache,
 * decodes on a miss and falls back to a section glyph. Loading and drawing are separate steps, so
 * a resize only fits the held pixmap again and reads no file. While the glyph stands in for a
 * synced photo, painting asks the photo queue for it, and the queue can then call load_picture()
 * and draw_picture() again.
 */
#include "pages/desktop_showcase_picture.h"

#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmapCache>
#include <QSizePolicy>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>

#include "foundation/errors.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "qt/desktop_modern_style.h"
#include "qt/qt_paths.h"
#include "showcase/desktop_showcase_images.h"
#include "showcase/product_showcase_constants.h"

namespace velmora::desktop_showcase {
namespace fs = std::filesystem;
namespace {

// Counts reads that passed the header check, even those that then fail; a cache hit leaves it
// unchanged.
std::atomic<int> decodes{0};

// An entry equal to a default-built one counts as none, so such a row takes its photo from the
// assets and is not requested from the queue.
bool has_entry(const ShowcaseProduct& row) {
  return row._image_entry && !(*row._image_entry == ShowcaseImageEntry{});
}

// The photo's file, or none when the row has no photo (errors propagate).
std::optional<fs::path> photo_file(const ShowcaseProduct& row) {
  if (has_entry(row)) return desktop_showcase_images::read_photo(row);
  std::optional<fs::path> assets;
  if (row._assets) assets = platform::to_path(row._assets->str());
  return product_showcase::product_image(row.image, assets);
}

QPixmap decode(const fs::path& path) {
  QImageReader reader(qt_paths::to_qstring(path));
  reader.setAutoTransform(true);
  // This is the stored size, before the auto transform turns the image, and the scaled size below
  // applies to that same orientation.
  const QSize size = reader.size();
  // Refused from the header: a huge image is never decoded.
  if (!size.isValid() ||
      static_cast<qint64>(size.width()) * size.height() > ProductPicture::MAX_PIXELS)
    return {};
  reader.setScaledSize(ProductPicture::decode_size(size));
  ++decodes;
  const QImage image = reader.read();
  if (image.isNull()) return {};
  return QPixmap::fromImage(image);
}

}  // namespace

int ProductPicture::decodes_for_testing() {
  return decodes.load();
}

// Depends on the row's image name and not on whether the photo loaded, so a photo that arrives
// later does not change the button's height.
int ProductPicture::height_for(const ShowcaseProduct& row, bool detail) {
  if (row.image.empty()) return detail ? 120 : 76;
  return detail ? 260 : 176;
}

// For example 4000x3000 becomes 586x440, while 300x200 would grow to 660x440 and is cut back to
// 300x200.
QSize ProductPicture::decode_size(QSize size) {
  QSize fitted = size.scaled(BOX_WIDTH, BOX_HEIGHT, Qt::KeepAspectRatio);
  return fitted.boundedTo(size);
}

// The time and byte count give a replaced file a new key, so its old pixmap is not shown again. A
// file that is missing or unreadable makes these calls throw filesystem_error, which
// load_picture() catches.
QString ProductPicture::cache_key(const fs::path& path) {
  const fs::path resolved = platform::canonical_path(fs::absolute(path));
  const auto modified = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            fs::last_write_time(resolved).time_since_epoch())
                            .count();
  const auto bytes = fs::file_size(resolved);
  return QString("velmora-shop:%1:%2:%3")
      .arg(qt_paths::to_qstring(resolved))
      .arg(static_cast<qlonglong>(modified))
      .arg(static_cast<qulonglong>(bytes));
}

ProductPicture::ProductPicture(ShowcaseProduct row, PictureOptions options)
    : row_(std::move(row)), photos_(options.photos), action_(std::move(options.action)) {
  setObjectName("shopPicture");
  setFlat(true);
  const bool active = static_cast<bool>(action_);
  setFocusPolicy(active ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
  if (active) {
    connect(this, &QPushButton::clicked, this, [this](bool) {
      if (action_) action_();
    });
    setToolTip(row_.demo ? "사진을 누르면 예시 판매처 화면으로 이동합니다."
                         : "사진을 누르면 판매처 상품 페이지로 이동합니다.");
  }
  // The ignored width lets the layout set it alone, so a wide icon cannot push its card or column
  // wider.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  const int height = height_for(row_, options.detail);
  setFixedHeight(height);
  setStyleSheet(QString("QPushButton#shopPicture { min-height: %1px; max-height: %1px; "
                        "padding: 0; }")
                    .arg(height));
  const QString name = QString::fromStdString(row_.name);
  if (!active)
    setAccessibleName(name + " 상품 사진");
  else
    setAccessibleName(name + (row_.demo ? " · 예시 판매처 보기" : " · 판매처에서 보기"));
  load_picture();
  draw_picture();
}

// Starts from an empty pixmap, so a failure at any step leads to the glyph. A failed decode is not
// put in the cache, which means the next call tries the file again.
bool ProductPicture::load_picture() {
  picture_ = QPixmap();
  try {
    if (std::optional<fs::path> path = photo_file(row_)) {
      const QString key = cache_key(*path);
      QPixmap cached;
      if (QPixmapCache::find(key, &cached)) {
        picture_ = cached;
      } else {
        QPixmap decoded = decode(*path);
        if (!decoded.isNull()) {
          picture_ = decoded;
          QPixmapCache::insert(key, decoded);
        }
      }
    }
  } catch (const OsError&) {
    // No photo: the glyph below.
  } catch (const ValueError&) {
  } catch (const fs::filesystem_error&) {
  }
  loaded_ = !picture_.isNull();
  if (!loaded_) {
    const char* glyph = row_.section == "medicines" ? "pill" : "shop";
    picture_ = desktop_modern_style::icon(glyph, "#7f856e", 52).pixmap(52, 52);
  }
  return loaded_;
}

void ProductPicture::draw_picture() {
  const QSize room = contentsRect().size() - QSize(20, 20);
  // Before the first layout there may be no room yet; resizeEvent() draws again once there is.
  // Bounding the icon size by the pixmap's own size keeps a small photo from being enlarged.
  if (room.width() <= 0 || room.height() <= 0) return;
  setIcon(QIcon(picture_));
  setIconSize(picture_.size().boundedTo(room));
}

void ProductPicture::paintEvent(QPaintEvent* event) {
  QPushButton::paintEvent(event);
  // Asking on paint means that a button which is never shown requests nothing. Each repaint asks
  // again until loaded_ is true, and the guarded pointer covers a queue that was destroyed first.
  if (!loaded_ && photos_ && has_entry(row_)) photos_->request(*this, row_);
}

void ProductPicture::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  draw_picture();
}

void ProductPicture::keyPressEvent(QKeyEvent* event) {
  // A push button reacts to Space by itself but not in general to Enter, so both Enter keys are
  // turned into a click here.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

}  // namespace velmora::desktop_showcase
