#pragma once
// Data protection bound to the current user and to an entropy value: what one
// user protects under one entropy only that user opens under the same value.
#include <optional>
#include <string>
#include <string_view>

namespace velmora::platform {

// The protected form of raw.
std::optional<std::string> protect_for_user(std::string_view raw, std::string_view entropy);
// The bytes that were protected; nullopt when the blob is damaged, foreign to
// this user or made under another entropy value.
std::optional<std::string> unprotect_for_user(std::string_view blob, std::string_view entropy);

}  // namespace velmora::platform
