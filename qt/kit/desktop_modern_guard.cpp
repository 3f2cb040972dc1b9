/*
 * Names the exception being handled and prints it with the place it escaped from.
 */
#include "qt/kit/desktop_modern_guard.h"

#include <iostream>

#include "foundation/errors.h"

namespace velmora::desktop_modern {

std::string describe_current_error() {
  try {
    // Rethrows the exception in flight to sort it by type; with none in flight this terminates the
    // program.
    throw;
  } catch (const Error& error) {
    return error.describe();
  } catch (const std::exception& error) {
    return std::string("Exception: ") + error.what();
  } catch (...) {
    return "unknown failure";
  }
}

void report_current_error(std::string_view where) {
  const std::string text = describe_current_error();
  std::cerr << "Unhandled failure in " << where << ": " << text << std::endl;
}

}  // namespace velmora::desktop_modern
