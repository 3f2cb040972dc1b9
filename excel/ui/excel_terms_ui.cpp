/*
 * Connects the main window to the import dialog and builds the labels of its guide. install()
 * hands over a callback, which later runs open_manager() with the window it is given. The picture
 * is looked up below assets(), so it depends on the program's root folder.
 */
#include "excel/ui/excel_terms_ui.h"

#include <QPixmap>

#include "excel/ui/excel_terms_dialog.h"
#include "foundation/app_paths.h"
#include "qt/desktop_modern_style.h"
#include "qt/qt_paths.h"
#include "window/desktop_modern_phrases_page.h"
#include "window/desktop_modern_window.h"

namespace velmora::excel_terms_ui {

std::filesystem::path assets() {
  return app_paths::root() / "assets";
}

void open_manager(desktop_modern::ModernWindow& window) {
  ExcelTermsDialog dialog(window);
  dialog.exec();
}

void install() {
  // The callback receives a plain QWidget; casting by reference throws std::bad_cast if it is not
  // a ModernWindow.
  desktop_modern::install_excel_manager(
      [](QWidget& window) { open_manager(dynamic_cast<desktop_modern::ModernWindow&>(window)); });
}

QLabel* example_heading() {
  auto* label = new QLabel("E열에 단어만 적으면 됩니다!\n다른 칸은 비워도 자동완성에 등록됩니다.");
  label->setWordWrap(true);
  label->setStyleSheet(QString::fromStdString(desktop_modern_style::edition_style(
      "font-size:26px; font-weight:bold; color:#204fd2; padding:8px;")));
  return label;
}

QLabel* example_picture(int width) {
  auto* label = new QLabel;
  label->setAlignment(Qt::AlignCenter);
  label->setAccessibleName(
      "노란색 E열 하위코드명칭에만 단어를 적은 예시. A부터 D열은 비어 있습니다.");
  const QPixmap picture(qt_paths::to_qstring(assets() / "autocomplete-grouped-example.png"));
  // A picture that cannot be loaded leaves the label without a pixmap, but its accessible name
  // still describes the example.
  if (!picture.isNull()) label->setPixmap(picture.scaledToWidth(width, Qt::SmoothTransformation));
  return label;
}

}  // namespace velmora::excel_terms_ui
