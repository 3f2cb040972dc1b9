/*
 * Makes or finds the single Qt application and applies the program's fonts, names, icon, style and
 * translation to it. The application must exist before the icon and style are set, so it is
 * fetched first. Further calls return the same object.
 */
#include "qt/kit/desktop_modern_app.h"

#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>
#include <string>

#include "foundation/app_paths.h"
#include "foundation/platform/path_text.h"
#include "foundation/release_info.h"
#include "qt/qt_paths.h"

namespace velmora::desktop_modern {
namespace {

QApplication& application() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  // Qt keeps references to argc and argv for the application's life.
  static int argc = 1;
  // Static because argv points into this string's buffer for as long as Qt runs.
  static std::string program = platform::path_text(app_paths::root() / "velmora");
  static char* argv[] = {program.data(), nullptr};
  // Never deleted, so it is not torn down among the other statics at exit.
  static QApplication* made = new QApplication(argc, argv);
  return *made;
}

// Qt's own texts (file dialogs, standard buttons) in Korean, when the
// system ships Qt's Korean translation.
void install_qt_korean(QApplication& app) {
  // A second call would otherwise stack another translator on the application.
  static bool installed = false;
  if (installed) return;
  installed = true;
  auto* translator = new QTranslator(&app);
  if (translator->load(QLocale(QLocale::Korean, QLocale::SouthKorea), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(translator);
  else
    delete translator;
}

}  // namespace

void install_korean_font_fallbacks() {
  const QStringList gothic{"NanumGothic", "NanumBarunGothic"};
  const QStringList serif{"NanumMyeongjo"};
  // Substitutes are tried in order: the face's English name first, then the Nanum faces.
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
  QApplication::setWindowIcon(QIcon(qt_paths::to_qstring(release_info::icon())));
  // Closing the last window leaves the event loop running, so ending the program takes an explicit
  // quit.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setStyle("Fusion");
  QFont font("맑은 고딕");
  // Set in pixels, not points, so the size does not follow the screen's reported DPI.
  font.setPixelSize(17);
  QApplication::setFont(font);
  install_qt_korean(app);
  return app;
}

}  // namespace velmora::desktop_modern
