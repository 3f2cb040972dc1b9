/*
 * Makes the NativeApi object that callers hold as a shared Api.
 */
#include "windows/win32/default_api.h"
#include "windows/win32/native/native_api.h"

namespace win32 {

std::shared_ptr<Api> make_default_api() {
  return std::make_shared<NativeApi>();
}

}  // namespace win32
