#pragma once
// "Kind: message", the form in which the engine records its failures.
#include <exception>
#include <string>

namespace velmora::desktop_modern_inline {

std::string failure_text(const std::exception& failure);

}  // namespace velmora::desktop_modern_inline
