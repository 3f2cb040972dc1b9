#pragma once
// The back end api() starts with: native on Windows, the simulated desktop
// elsewhere. CMake compiles exactly one definition.
#include <memory>

#include "windows/win32/api.h"

namespace win32 {

std::shared_ptr<Api> make_default_api();

}  // namespace win32
