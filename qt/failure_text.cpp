/*
 * Turns an exception into one line: the program's own errors describe themselves, others are
 * labelled RuntimeError.
 */
#include "qt/failure_text.h"

#include "foundation/errors.h"

namespace velmora::desktop_modern_inline {

std::string failure_text(const std::exception& failure) {
  if (auto* error = dynamic_cast<const Error*>(&failure)) return error->describe();
  return std::string("RuntimeError: ") + failure.what();
}

}  // namespace velmora::desktop_modern_inline
