#pragma once
// Folders of the developer's source tree, in the flat and the reorganised layout.
#include <filesystem>

namespace velmora::project_paths {

struct Layout {
  std::filesystem::path app_dir;
  bool reorganized = false;
  std::filesystem::path project_root;
  std::filesystem::path medical_data;
  std::filesystem::path developer_data;
  std::filesystem::path prototype_db;
  std::filesystem::path build_dir;
  std::filesystem::path releases_dir;
  std::filesystem::path cloudflare_dir;
  std::filesystem::path dist_dir;
};

// The layout derived from a given app folder (pure; used by tests).
Layout layout_for(const std::filesystem::path& app_dir);
// The process's layout, computed once.
const Layout& paths();

}  // namespace velmora::project_paths
