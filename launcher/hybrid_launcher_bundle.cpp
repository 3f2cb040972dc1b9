/*
 * Compares the program files with the digests listed in bundle-integrity.json and throws at the
 * first one that does not match. The list goes through secure_crypto::verified before any name in
 * it is used. Each name must then pass text, link and containment checks before its file is
 * hashed, so the order of the tests in damaged matters.
 */
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_crypto.h"
#include "foundation/secure_store.h"
#include "launcher/hybrid_launcher.h"

namespace velmora::hybrid_launcher {
namespace {

namespace fs = std::filesystem;

const char* const DAMAGED = "프로그램 파일이 손상되었습니다. 설치파일로 복구하세요.";

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

// A drive with a root ("C:\", "C:/") or a network share ("\\host", "//host").
bool windows_absolute(std::string_view text) {
  if (text.size() >= 3 && is_letter(text[0]) && text[1] == ':' && is_separator(text[2]))
    return true;
  return text.size() >= 2 && is_separator(text[0]) && is_separator(text[1]);
}

// Compares whole components: "a/../b" is caught, "a..b" is not.
bool has_parent_component(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = text.size();
    if (text.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

bool inside(const fs::path& target, const fs::path& base) {
  // Works on the text alone, so both paths must be resolved already. With base /opt/app,
  // /opt/app/lib/x gives lib/x and passes, while /opt/other gives ../other and fails.
  auto rel = target.lexically_relative(base);
  return !rel.empty() && *rel.begin() != ".." && !rel.is_absolute();
}

bool damaged(const fs::path& base, const std::string& text, const Json& expected) {
  if (windows_absolute(text) || has_parent_component(text)) return true;
  // Catches drive-relative names such as "C:x", which windows_absolute lets through for want of a
  // separator.
  if (text.find(':') != std::string::npos || text.find('\\') != std::string::npos) return true;
  fs::path target = base / platform::to_path(text).relative_path();
  std::error_code ec;
  // Tested on the unresolved path, because resolving would follow the link and hide it.
  if (platform::is_link(target)) return true;
  // A leading "/" leaves the base (the root of its drive on Windows).
  fs::path resolved =
      platform::weakly_canonical_path(text.starts_with('/') ? platform::to_path(text) : target, ec);
  if (ec || !inside(resolved, base)) return true;
  return !expected.is_string() || secure_store::digest(target) != expected.get<std::string>();
}

}  // namespace

void verify_bundle() {
  verify_bundle(app_paths::root());
}

void verify_bundle(const fs::path& program_folder) {
  std::error_code ec;
  // Resolved first because damaged compares resolved targets with it: a link left in base would
  // make sound files seem to lie outside.
  fs::path base = platform::canonical_path(program_folder, ec);
  if (ec) throw_os_error(platform::path_text(program_folder), ec.value());
  std::string raw =
      file_io::read_file(base / "bundle-integrity.json", secure_crypto::MAX_ENVELOPE_BYTES);
  Json payload = secure_crypto::verified(raw, "application-files");
  // Four entries and these four keys together leave no room for an extra key.
  bool exact = payload.size() == 4 && payload.contains("format") && payload.contains("product") &&
               payload.contains("purpose") && payload.contains("files");
  if (!exact || !payload["files"].is_object())
    throw ValueError("프로그램 파일 목록이 올바르지 않습니다.");
  for (const auto& [name, expected] : payload["files"].items())
    if (damaged(base, name, expected)) throw ValueError(DAMAGED);
}

}  // namespace velmora::hybrid_launcher
