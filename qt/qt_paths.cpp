/*
 * Converts between Qt strings and file system paths with UTF-8 in between. Lengths are passed
 * along explicitly, so neither direction relies on a terminating null.
 */
#include "qt/qt_paths.h"

#include <QByteArray>

#include "foundation/platform/path_text.h"

namespace velmora::qt_paths {

std::filesystem::path to_path(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return platform::to_path(
      std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString to_qstring(const std::filesystem::path& path) {
  const std::string utf8 = platform::path_text(path);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace velmora::qt_paths
