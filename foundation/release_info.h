#pragma once
// Build constants of the release. Each is constant-initialised (constinit in the
// source), so code running during another unit's static initialisation sees them.
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora::release_info {

extern const std::string_view ROLE;
extern const std::string_view VERSION;
extern const bool PROTECTED_EDITION;
extern const std::string_view RELEASE_REPOSITORY;
extern const std::string_view UPDATE_URL;
extern const std::string_view APP_ID;

// "<program folder>/assets/velmora-pharmacist.ico" (or "velmora.ico").
std::filesystem::path icon();
// The icon path with ".svg".
std::filesystem::path logo();
// The icon file name for a role.
std::string icon_name_for(std::string_view role);
// Release host + repository + the manifest path.
std::string update_url_for(std::string_view host, std::string_view repository);

}  // namespace velmora::release_info
