#pragma once
// Program updates: the signed update manifest, the guarded HTTPS opener, the
// check, the installer download and its proof. Shared by the main program and
// the update installer, so it links no Qt and no SQLCipher.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/json.h"

namespace velmora::update_service {

inline constexpr std::size_t MAX_MANIFEST = 32768;
inline constexpr std::int64_t MAX_INSTALLER = 1073741824;
inline constexpr std::int64_t MAX_UNPACKED = 8589934592;
inline constexpr std::size_t MAX_NOTES = 3000;
inline constexpr std::string_view PRODUCT = "velmora-pharmacist";
inline constexpr std::string_view PURPOSE = "application-update";
// Free space kept on top of what a download or an installation needs.
inline constexpr std::uintmax_t SPACE_MARGIN = 67108864;
inline constexpr std::size_t PIECE = 262144;

// UPDATE_DIR: CONFIG/"updates", one folder per downloaded version.
std::filesystem::path update_dir();

// --- Manifest ---

using Version = std::array<int, 3>;
// "Velmora-Pharmacist-Setup-<value>.exe"; value is not tested.
std::string release_filename(std::string_view value);
// https://<release host>/<repository>/releases/download/pharmacist-v<value>/<file>.
std::string release_url(std::string_view value);
// The release-file host's "https://<host>/<repository>" (no trailing slash).
std::string release_base();
// The version triple of a version text; anything else is a ValueError.
Version version(const Json& value);
// RSASSA-PKCS1-v1_5/SHA-256 through the platform's CNG with the built-in key.
void verify_signature(std::string_view payload, std::string_view signature);
// The payload when the signed manifest announces a version newer than current,
// else nothing. Every fault is a ValueError with the user's sentence.
std::optional<Json> parse_manifest(std::string_view raw, std::string_view current = {});

// --- Source ---

// A response body read in pieces: read(n) gives at most n bytes, fewer only at
// the end, and an empty result once the body is exhausted.
class Response {
 public:
  virtual ~Response() = default;
  virtual std::string read(std::size_t n) = 0;
};
using Opener = std::function<std::unique_ptr<Response>(const std::string& url)>;

// One request without following redirects: a status, the absolute or relative
// Location of a redirect, and the body of a final answer.
struct Exchange {
  int status = 0;
  std::string location;
  std::unique_ptr<Response> body;
};
using Transport = std::function<Exchange(const std::string& url)>;

// ValueError "업데이트 다운로드 주소가 허용되지 않습니다." unless url is https on one
// of the allowed release hosts, without user information, on port 443.
void trusted_url(const std::string& url);
// The allowed release hosts (lower case).
const std::array<std::string, 3>& allowed_hosts();
// GET through transport; every redirect target passes trusted_url before it is
// contacted. Final statuses outside 200-299 are HttpError.
std::unique_ptr<Response> open_with(const std::string& url, const Transport& transport);
// open_with over HTTPS (libcurl): certificates verified, 20 s time-outs.
std::unique_ptr<Response> open_update(const std::string& url);
// The HTTPS transport itself (one request, no redirect followed).
Exchange https_exchange(const std::string& url);

// Fetches and parses the program's update manifest: (manifest or none, raw).
std::pair<std::optional<Json>, std::string> check(const Opener& opener = {});
// True in the delivered program, false in a development run.
bool packaged();

// --- Download ---

using Progress = std::function<void(int percent)>;
using FreeSpace = std::function<std::uintmax_t(const std::filesystem::path&)>;
// The free bytes of the volume holding a folder.
std::uintmax_t free_space(const std::filesystem::path& folder);

// Size and SHA-256 of an installer against its manifest.
void verify_installer(const std::filesystem::path& path, const Json& item);

struct DownloadOptions {
  Progress progress;
  std::filesystem::path directory;  // empty: update_dir()
  Opener opener;                    // empty: open_update
  FreeSpace space;                  // empty: free_space
};
// Fetches, proves and stores the installer and update.json; returns the latter.
std::filesystem::path download(std::string_view raw, const DownloadOptions& options = {});

// --- Hand-off ---

// The per-user installation folder from its uninstall entry, resolved.
std::filesystem::path installed_directory();
// The running program's own executable, resolved.
std::filesystem::path running_program();
// Windows path equality: either slash, letter case ignored.
bool same_windows_path(const std::filesystem::path& a, const std::filesystem::path& b);
// Copies the installation's updater tree into a fresh runtime folder inside
// destination, proving each file, and leaves the receipt; returns the copied
// VelmoraUpdater.exe.
std::filesystem::path copy_update_runtime(const std::filesystem::path& directory,
                                          const std::filesystem::path& destination);

// Test seam: runs before each file of the runtime tree is copied.
void set_copy_hook_for_testing(std::function<void(const std::filesystem::path& source)> hook);

struct StartOptions {
  FreeSpace space;                   // empty: free_space
  std::filesystem::path executable;  // empty: the running program
  std::optional<bool> packaged;      // empty: packaged()
};
struct Started {
  void* process = nullptr;      // the started update installer's handle
  std::filesystem::path ready;  // appears once it is ready to take over
};
// Checks, copies the runtime, clears stale hand-shake files, starts the copy.
Started start_installer(const std::filesystem::path& manifest, const StartOptions& options = {});

}  // namespace velmora::update_service
