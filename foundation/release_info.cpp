#include "foundation/release_info.h"

#include "foundation/app_paths.h"
#include "foundation/product_edition.h"

namespace velmora::release_info {

const std::string ROLE = product_edition::ROLE;
const std::string VERSION = VELMORA_VERSION;
const bool PROTECTED_EDITION = VELMORA_PROTECTED_EDITION;
const std::string RELEASE_REPOSITORY = VELMORA_RELEASE_REPOSITORY;
const std::string UPDATE_URL = update_url_for(VELMORA_RELEASE_HOST, RELEASE_REPOSITORY);
const std::string APP_ID = "{5E0C91B2-3F47-4A8D-B6E1-0D29C7A4F813}";

std::string icon_name_for(const std::string& role) {
  return role == "pharmacist" ? "velmora-pharmacist.ico" : "velmora.ico";
}

std::filesystem::path icon() {
  return app_paths::root() / "assets" / icon_name_for(ROLE);
}

std::filesystem::path logo() {
  std::filesystem::path p = icon();
  p.replace_extension(".svg");
  return p;
}

std::string update_url_for(const std::string& host, const std::string& repository) {
  return host + repository + "/releases/download/pharmacist-current/pharmacist-update.json";
}

}  // namespace velmora::release_info
