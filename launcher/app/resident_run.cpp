// The resident desktop until the main window's run takes this place: the
// application object and the facade's message pump on the event loop.
#include <QApplication>

#include "launcher/app/desktop_run.h"
#include "qt/desktop_qt_pump.h"
#include "qt/kit/desktop_modern_app.h"

namespace velmora::app_entry {

void desktop_run(const std::vector<std::string>&) {
  QApplication& app = desktop_modern::create_qt_app();
  desktop_qt_host::MessagePump pump;
  app.exec();
}

}  // namespace velmora::app_entry
