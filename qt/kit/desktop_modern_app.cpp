#include "qt/kit/desktop_modern_app.h"

#include <QFont>
#include <QIcon>
#include <QString>
#include <string>

#include "foundation/app_paths.h"
#include "foundation/release_info.h"

namespace velmora::desktop_modern {
namespace {

QApplication& application() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  // Qt keeps references to argc and argv for the application's life.
  static int argc = 1;
  static std::string program = (app_paths::root() / "velmora").string();
  static char* argv[] = {program.data(), nullptr};
  static QApplication* made = new QApplication(argc, argv);
  return *made;
}

}  // namespace

void install_korean_font_fallbacks() {
  const QStringList gothic{"NanumGothic", "NanumBarunGothic"};
  const QStringList serif{"NanumMyeongjo"};
  QFont::insertSubstitutions("맑은 고딕", QStringList{"Malgun Gothic"} + gothic);
  QFont::insertSubstitutions("Malgun Gothic", gothic);
  QFont::insertSubstitutions("바탕", QStringList{"Batang"} + serif);
  QFont::insertSubstitutions("Batang", serif);
}

QApplication& create_qt_app() {
  QApplication& app = application();
  install_korean_font_fallbacks();
  QApplication::setApplicationName("벨모라");
  QApplication::setOrganizationName("Velmora");
  QApplication::setWindowIcon(QIcon(QString::fromStdString(release_info::icon().string())));
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setStyle("Fusion");
  QFont font("맑은 고딕");
  font.setPixelSize(17);
  QApplication::setFont(font);
  return app;
}

}  // namespace velmora::desktop_modern
