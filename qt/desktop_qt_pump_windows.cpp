#include "qt/desktop_qt_pump.h"

#include "windows/win32/api.h"

namespace velmora::desktop_qt_host {

// Qt's own dispatcher takes the UI thread's messages and hands them to the
// facade's windows, so here the pump only stands by: taking messages out of
// the queue would steal Qt's.
MessagePump::MessagePump(int, QObject* parent) : QObject(parent) {}

MessagePump::~MessagePump() = default;

void MessagePump::request() {}

int MessagePump::drain() {
  return 0;
}

void MessagePump::stop() {}

}  // namespace velmora::desktop_qt_host
