#pragma once
// Paths for Qt's file calls and dialogs, through the platform seam's UTF-8:
// a path made from QString::toStdString() is garbled on Windows.
#include <QString>
#include <filesystem>

namespace velmora::qt_paths {

std::filesystem::path to_path(const QString& text);
QString to_qstring(const std::filesystem::path& path);

}  // namespace velmora::qt_paths
