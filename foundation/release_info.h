#pragma once
#include <filesystem>
#include <string>

namespace velmora::release_info {

extern const std::string ROLE;
extern const std::string VERSION;
extern const bool PROTECTED_EDITION;
extern const std::string RELEASE_REPOSITORY;
extern const std::string UPDATE_URL;
extern const std::string APP_ID;

// "<program folder>/assets/velmora-pharmacist.ico" (or "velmora.ico").
std::filesystem::path icon();
// The icon path with ".svg".
std::filesystem::path logo();
// The icon file name for a role.
std::string icon_name_for(const std::string& role);
// Release host + repository + the manifest path.
std::string update_url_for(const std::string& host, const std::string& repository);

}  // namespace velmora::release_info
