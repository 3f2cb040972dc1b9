/*
 * Holds the release constants as compile-time values and derives the icon, logo and update address
 * from them.
 */
#include "foundation/release_info.h"

#include "foundation/app_paths.h"
#include "foundation/platform/path_text.h"

namespace velmora::release_info {

// A macro rather than a constant, because UPDATE_URL joins adjacent string literals at compile
// time and update_url_for needs the same text.
#define VELMORA_MANIFEST_PATH "/releases/download/pharmacist-current/pharmacist-update.json"

// Literals only: no value here depends on another unit's initialisation.
constinit const std::string_view ROLE = VELMORA_ROLE;
constinit const std::string_view VERSION = VELMORA_VERSION;
constinit const bool PROTECTED_EDITION = VELMORA_PROTECTED_EDITION;
constinit const std::string_view RELEASE_REPOSITORY = VELMORA_RELEASE_REPOSITORY;
constinit const std::string_view UPDATE_URL =
    VELMORA_RELEASE_HOST VELMORA_RELEASE_REPOSITORY VELMORA_MANIFEST_PATH;
constinit const std::string_view APP_ID = "{5E0C91B2-3F47-4A8D-B6E1-0D29C7A4F813}";

std::string icon_name_for(std::string_view role) {
  return role == "pharmacist" ? "velmora-pharmacist.ico" : "velmora.ico";
}

std::filesystem::path icon() {
  return app_paths::root() / "assets" / platform::to_path(icon_name_for(ROLE));
}

// Only the extension changes, so each .ico name needs an .svg of the same stem beside it.
std::filesystem::path logo() {
  std::filesystem::path p = icon();
  p.replace_extension(".svg");
  return p;
}

// No separator is added: the manifest path brings its own leading slash, but host and repository
// must already fit together.
std::string update_url_for(std::string_view host, std::string_view repository) {
  return std::string(host) + std::string(repository) + VELMORA_MANIFEST_PATH;
}

}  // namespace velmora::release_info
