/*
 * Supplies the line icons, both as SVG text and as tinted pixmaps. PATHS() decides which names
 * exist, and icon_svg() and icon() both throw KeyError for any other. icon() does not use the SVG
 * markup: it loads a grey PNG through glyph_mask(), scales it, blends each pixel between the ink
 * colour and white, and keeps the result in Qt's global pixmap cache. Both routes pass the colour
 * through edition_style() first, so callers can name the blue palette in either edition.
 */
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPixmapCache>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/platform/path_text.h"
#include "qt/desktop_modern_style.h"
#include "qt/qt_paths.h"

namespace velmora::desktop_modern_style {

// std::less<> lets find() take a string_view without building a string. The map is created on the
// first call and lives until the program ends, so references into it stay valid. A new name needs
// a PNG of the same name under assets/icons as well, or icon() throws OsError for it.
const std::map<std::string, std::string, std::less<>>& PATHS() {
  static const std::map<std::string, std::string, std::less<>> paths{
      {"spreadsheet",
       R"(<rect x="3" y="3" width="18" height="18" rx="2"/><path d="M3 9h18M3 15h18M9 3v18M15 9v12"/>)"},
      {"lock",
       R"(<rect x="5" y="10" width="14" height="11" rx="2"/><path d="M8 10V7a4 4 0 0 1 8 0v3M12 14v3"/>)"},
      {"shop",
       R"(<path d="M3 9 5 3h14l2 6M3 9v3a3 3 0 0 0 6 0 3 3 0 0 0 6 0 3 3 0 0 0 6 0V9M5 15v6h14v-6M10 21v-5h4v5M3 9h18"/>)"},
      {"news",
       R"(<rect x="3" y="3" width="18" height="18" rx="3"/><path d="M7 7h10M7 17h10M7 11h3v3H7zM14 11h3M14 14h3"/>)"},
      {"home", R"(<path d="m3 10 9-7 9 7v10a1 1 0 0 1-1 1h-5v-7H9v7H4a1 1 0 0 1-1-1Z"/>)"},
      {"search", R"(<circle cx="10.5" cy="10.5" r="6.5"/><path d="m16 16 5 5"/>)"},
      {"phrase",
       R"(<path d="M5 4h14a2 2 0 0 1 2 2v11a2 2 0 0 1-2 2H9l-6 3V6a2 2 0 0 1 2-2Z"/><path d="M7 9h10M7 13h7"/>)"},
      {"notice", R"(<path d="M18 8a6 6 0 0 0-12 0c0 7-3 7-3 10h18c0-3-3-3-3-10M10 22h4"/>)"},
      {"settings",
       R"(<path d="M4 7h16M4 17h16"/><circle cx="9" cy="7" r="3" fill="white"/><circle cx="16" cy="17" r="3" fill="white"/>)"},
      {"guide",
       R"(<circle cx="12" cy="12" r="9"/><path d="M9 9a3 3 0 1 1 5 2c-2 1-2 2-2 3M12 17v.1"/>)"},
      {"back", R"(<path d="m14 5-7 7 7 7M7 12h14"/>)"},
      {"arrow", R"(<path d="M4 12h16m-6-6 6 6-6 6"/>)"},
      {"copy",
       R"(<rect x="8" y="8" width="13" height="13" rx="3"/><path d="M16 8V5a2 2 0 0 0-2-2H5a2 2 0 0 0-2 2v9a2 2 0 0 0 2 2h3"/>)"},
      {"star",
       R"(<path d="m12 3 2.8 5.8 6.4.9-4.6 4.5 1.1 6.3L12 17.5l-5.7 3 1.1-6.3L2.8 9.7l6.4-.9Z"/>)"},
      {"expand", R"(<path d="M9 3H3v6m12-6h6v6M3 15v6h6m12-6v6h-6"/>)"},
      {"external",
       R"(<path d="M14 3h7v7m0-7L10 14M10 4H5a2 2 0 0 0-2 2v13a2 2 0 0 0 2 2h13a2 2 0 0 0 2-2v-5"/>)"},
      {"plus", R"(<path d="M12 4v16M4 12h16"/>)"},
      // A capsule across the diagonal with its middle line: a pill, never a
      // slashed circle.
      {"pill",
       R"(<path d="M10.3 19.3 19.3 10.3A4 4 0 0 0 13.7 4.7L4.7 13.7A4 4 0 0 0 10.3 19.3Z"/><path d="m9.2 9.2 5.6 5.6"/>)"},
      {"check", R"(<path d="m4 12 5 5L20 6"/>)"},
  };
  return paths;
}

// The root sets fill to none and the stroke to the colour; a shape may override this, as the
// circles of "settings" do with a white fill. The colour is inserted as given, without escaping.
std::string icon_svg(std::string_view name, std::string_view color) {
  const auto& paths = PATHS();
  auto found = paths.find(name);
  if (found == paths.end()) throw KeyError(std::string(name));
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"" +
         edition_style(std::string(color)) +
         "\" stroke-width=\"1.7\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" +
         found->second + "</svg>";
}

// The build draws each glyph once as a grey mask (ink black, white fills
// white), so no SVG is drawn at run time.
QImage glyph_mask(std::string_view name) {
  const auto file =
      app_paths::root() / "assets" / "icons" / platform::to_path(std::string(name) + ".png");
  QImage mask(qt_paths::to_qstring(file));
  // QImage reports a missing file and one it cannot decode in the same way, as a null image.
  if (mask.isNull()) throw OsError("Icon missing: " + platform::generic_path_text(file));
  return mask;
}

QIcon icon(std::string_view name, std::string_view color, int size) {
  if (PATHS().find(name) == PATHS().end()) throw KeyError(std::string(name));
  // The key uses the colour after the edition's replacement, so two blues that map to the same
  // green share one cache entry.
  const std::string ink_name = edition_style(std::string(color));
  // A list draws the same few icons on every card it rebuilds: each name,
  // ink and size is read and tinted once.
  const QString key = QString("velmora-icon:%1:%2:%3:%4")
                          .arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                               QString::fromStdString(ink_name), QString::number(size),
                               qt_paths::to_qstring(app_paths::root()));
  QPixmap cached;
  // The cache may drop entries at any time to stay within its limit, so a miss is normal and
  // simply draws the icon again.
  if (QPixmapCache::find(key, &cached)) return QIcon(cached);
  const QColor ink(QString::fromStdString(ink_name));
  // At size 24 the mask is fitted into 48 x 48 pixels. The conversion to ARGB32 is required by the
  // loop below, which reads each scan line as an array of QRgb.
  QImage image = glyph_mask(name)
                     .scaled(size * 2, size * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32);
  // Grey g between ink (0) and white (255), its alpha kept.
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // The mask is grey, so its red channel stands for all three.
      const int g = qRed(line[x]);
      // Adding 127 before the division rounds to the nearest value. For channel 32, g 0 gives 32,
      // g 255 gives 255, and g 128 gives 36831 / 255, which is 144.
      auto mix = [g](int channel) { return (channel * (255 - g) + 255 * g + 127) / 255; };
      line[x] = qRgba(mix(ink.red()), mix(ink.green()), mix(ink.blue()), qAlpha(line[x]));
    }
  }
  QPixmap pixmap = QPixmap::fromImage(image);
  // Tells Qt that two pixels make one logical pixel, so the 48 pixel image takes up 24; without it
  // the icon would count as twice the size.
  pixmap.setDevicePixelRatio(2);
  QPixmapCache::insert(key, pixmap);
  return QIcon(pixmap);
}

}  // namespace velmora::desktop_modern_style
