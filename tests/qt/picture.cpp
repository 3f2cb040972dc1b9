/*
 * Renders a widget into a PNG under the build folder, creating the folder when it is absent and
 * throwing when the file can't be written.
 */
#include "tests/qt/picture.h"

#include <QApplication>
#include <QLayout>
#include <QPixmap>
#include <stdexcept>

namespace velmora::testing {

std::filesystem::path save_picture(QWidget& widget, const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(VELMORA_BUILD_DIR) / "pictures";
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / (name + ".png");
  if (!widget.isVisible()) widget.ensurePolished();
  if (widget.layout() != nullptr) widget.layout()->activate();
  // Lets queued layout and resize events run first, so the grab shows settled sizes.
  QApplication::processEvents();
  if (!widget.grab().save(QString::fromStdString(path.string()), "PNG"))
    throw std::runtime_error("cannot write " + path.string());
  return path;
}

}  // namespace velmora::testing
