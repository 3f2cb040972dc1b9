#pragma once
// Names the calling thread for debuggers and process listings.
#include <string_view>

namespace velmora::platform {

// Systems with a length limit get the name cut to fit.
void name_current_thread(std::string_view name) noexcept;

}  // namespace velmora::platform
