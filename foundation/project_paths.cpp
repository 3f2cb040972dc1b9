/*
 * Works out where the project's folders lie from the location of the program folder alone. paths()
 * finds that folder once and hands it to layout_for, which recognises the tree by folder names and
 * fills in every path without checking that it exists.
 */
#include "foundation/project_paths.h"

#include "foundation/app_paths.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"

namespace velmora::project_paths {
namespace {

namespace fs = std::filesystem;

// The program folder's own name in the reorganised developer tree.
const char* const kReorganizedAppName = "velmora";
const char* const kPrototypeFolder = "임상지식_원형";

fs::path app_dir() {
#if VELMORA_PACKAGED
  return app_paths::root();
#else
  // A development build runs from the developer's source tree.
  std::error_code ec;
  // When the path cannot be resolved, the configured source folder is used as it stands.
  const fs::path source = platform::to_path(VELMORA_SOURCE_DIR);
  fs::path dir = platform::canonical_path(source, ec);
  return ec ? source : dir;
#endif
}

}  // namespace

Layout layout_for(const fs::path& app) {
  Layout l;
  l.app_dir = app;
  // Both the folder and its parent must match: P/01_프로그램/velmora is reorganised with P as project
  // root, while P/velmora is flat, also with root P.
  l.reorganized = app.filename() == platform::to_path(kReorganizedAppName) &&
                  app.parent_path().filename() == fs::path(u8"01_프로그램");
  if (l.reorganized) {
    // On Windows a plain char string becomes a path through the active code page, so Korean names
    // here use u8 literals or to_path.
    l.project_root = app.parent_path().parent_path();
    l.medical_data = l.project_root / u8"03_의료자료/의료원천";
    l.developer_data = l.project_root / u8"03_의료자료/개발수집자료";
    l.prototype_db = l.project_root / u8"03_의료자료" / platform::to_path(kPrototypeFolder) /
                     "clinical_knowledge.sqlite3";
    l.build_dir = l.project_root / u8"05_개발환경과_빌드/Windows빌드기록";
    l.releases_dir = l.project_root / u8"04_배포파일";
    l.cloudflare_dir = l.project_root / u8"02_서버/Cloudflare";
    l.dist_dir = l.project_root / u8"05_개발환경과_빌드/Windows신규빌드";
  } else {
    l.project_root = app.parent_path();
    l.medical_data = l.project_root / "medical-knowledge";
    l.developer_data = app / "build/developer-data";
    l.prototype_db = app / "clinical_knowledge.sqlite3";
    l.build_dir = app / "build";
    l.releases_dir = l.project_root / u8"배포";
    l.cloudflare_dir = app / "cloudflare";
    l.dist_dir = app;
  }
  return l;
}

const Layout& paths() {
  static const Layout layout = layout_for(app_dir());
  return layout;
}

}  // namespace velmora::project_paths
