#pragma once
// The catch boundary of slots, timer callbacks and event handlers: an error
// is reported on the standard error stream and the program goes on.
#include <exception>
#include <string>
#include <string_view>

namespace velmora::desktop_modern {

// "<Kind>: <message>" of the error in flight (call inside a catch).
std::string describe_current_error();
// Writes "<where>: <Kind>: <message>" of the error in flight to stderr.
void report_current_error(std::string_view where);

template <class F>
void guarded(std::string_view where, F&& body) {
  try {
    body();
  } catch (...) {
    report_current_error(where);
  }
}

}  // namespace velmora::desktop_modern
