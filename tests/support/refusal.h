#pragma once
// The message of the ValueError a call raises, or "" when it raises none; any
// other error passes to the test.
#include <functional>
#include <string>

namespace velmora::testing {

std::string refusal(const std::function<void()>& call);

}  // namespace velmora::testing
