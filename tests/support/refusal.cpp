/*
 * Turns a ValueError into comparable text; an empty message looks like no error.
 */
#include "tests/support/refusal.h"

#include "foundation/errors.h"

namespace velmora::testing {

std::string refusal(const std::function<void()>& call) {
  try {
    call();
  } catch (const ValueError& e) {
    return e.what();
  }
  return "";
}

}  // namespace velmora::testing
