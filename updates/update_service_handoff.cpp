// Hand-off to the update installer program: where the installation lies, a
// proved copy of its runtime, and the start.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/platform/file.h"
#include "foundation/platform/folders.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "foundation/release_info.h"
#include "foundation/secure_store.h"
#include "updates/file_errors.h"
#include "updates/runtime_receipt.h"
#include "updates/update_service.h"
#include "windows/win32/api.h"
#include "windows/win32/constants.h"
#include "windows/win32/wide.h"

namespace velmora::update_service {
namespace fs = std::filesystem;
namespace {

// Launches the separate installer program for an update whose manifest is already on disk. The
// start step reads the installation folder from the registry, insists that the running program is
// the one installed there, parses the manifest and checks disk space; after that it copies the
// updater next to the manifest and runs the copy. Files are hashed while they are copied and
// compared with both ends afterwards, and a tree copy ends with a receipt of the digests. The
// caller gets back the process handle and the path of a ready file.
const char* const kPathRefused = "업데이트 설치 구성요소 경로가 올바르지 않습니다.";
const char* const kCopyFailed = "업데이트 설치 구성요소 복사 검증에 실패했습니다.";
const char* const kUpdater = "VelmoraUpdater.exe";

// Twelve random bytes become 24 lower-case hex digits, so the byte 0x0f gives "0f".
std::string random_suffix() {
  unsigned char bytes[12];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw OsError("random source unavailable");
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : bytes) {
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 15]);
  }
  return text;
}

// Compares component by component, not as text: with base /a/updater the path /a/updater2/x is
// outside, though its text begins the same. The base itself counts as inside. Only path is
// resolved here, so base must already be canonical.
bool inside(const fs::path& path, const fs::path& base) {
  const fs::path resolved = platform::weakly_canonical_path(path);
  auto mismatch = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
  return mismatch.first == base.end();
}

std::function<void(const fs::path&)>& copy_hook() {
  static std::function<void(const fs::path&)> hook;
  return hook;
}

// Copies one regular file without following a link at either end; returns the
// digest of the bytes copied.
std::string copy_and_hash(const fs::path& from, const fs::path& to) {
  platform::File in;
  try {
    in = platform::File(from, {platform::Access::read, platform::Creation::open_existing, false});
  } catch (const OsError& error) {
    if (error.errno_value() == ELOOP) throw ValueError(kPathRefused);
    throw;
  }
  if (in.info().kind != platform::FileKind::regular) throw ValueError(kPathRefused);
  // create_new makes the open fail if the target exists, so nothing is overwritten here; 0755
  // keeps the copied program executable where mode bits count.
  platform::File out(to,
                     {platform::Access::write, platform::Creation::create_new, false, false, 0755});
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr);
  std::string buffer(PIECE, '\0');
  for (;;) {
    const std::size_t got = in.read(buffer.data(), buffer.size());
    if (got == 0) break;
    EVP_DigestUpdate(hash.get(), buffer.data(), got);
    out.write_all(std::string_view(buffer.data(), got));
  }
  // Flushed and closed before the time is set below, since a later write would change it again,
  // and before proved_copy reads the file back.
  out.flush_to_disk();
  out.close();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(hash.get(), digest, &length);
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    text.push_back(digits[digest[i] >> 4]);
    text.push_back(digits[digest[i] & 15]);
  }
  std::error_code ignored;
  fs::last_write_time(to, fs::last_write_time(from), ignored);
  return text;
}

// The copied bytes, the copy and the source as it is now all agree.
std::string proved_copy(const fs::path& from, const fs::path& to) {
  const std::string copied = copy_and_hash(from, to);
  // The first digest finds a copy that differs from the bytes read, the second a source that
  // changed while it was being copied.
  if (secure_store::digest(to) != copied || secure_store::digest(from) != copied)
    throw ValueError(kCopyFailed);
  return copied;
}

}  // namespace

// Ignores case, slash direction and redundant parts, so C:\Velmora\Velmora.exe equals
// c:/velmora/./VELMORA.EXE. This compares text and opens no file; a caller that wants links
// resolved does so first, as start does.
bool same_windows_path(const fs::path& a, const fs::path& b) {
  auto fold = [](std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  return fold(platform::path_text(a.lexically_normal())) ==
         fold(platform::path_text(b.lexically_normal()));
}

fs::path running_program() {
  return platform::executable_path();
}

fs::path installed_directory() {
  win32::Api& api = win32::api();
  const std::u16string key = u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                             win32::widen(release_info::APP_ID) + u"_is1";
  const char* const missing =
      "설치판에서 새 프로그램을 다운로드하고 설치할 수 있습니다. 먼저 벨모라 설치파일을 "
      "실행하세요.";
  win32::HKEY handle = nullptr;
  win32::LONG code = api.RegOpenKeyExW(win32::HKEY_CURRENT_USER, key.c_str(), 0,
                                       win32::KEY_READ | win32::KEY_WOW64_64KEY, &handle);
  if (code == 2) throw ValueError(missing);  // ERROR_FILE_NOT_FOUND
  if (code != 0) throw OsError(win32::narrow(api.FormatMessageW(code)), code);
  // Closes the key on the return and on each throw below; it is declared after the open succeeded,
  // so a failed open has nothing to close.
  struct Close {
    win32::Api& api;
    win32::HKEY handle;
    ~Close() { api.RegCloseKey(handle); }
  } close{api, handle};
  win32::DWORD type = 0, size = 0;
  code = api.RegQueryValueExW(handle, u"InstallLocation", &type, nullptr, &size);
  if (code == 2) throw ValueError(missing);
  if (code != 0) throw OsError(win32::narrow(api.FormatMessageW(code)), code);
  // size counts bytes, the string counts 16-bit units. For the four characters C:\V and a
  // terminator size is 10: the buffer gets 6 units, the resize leaves 5 and the loop strips the
  // terminator to leave 4. Registry text may come with or without a terminator, hence the loop.
  std::u16string data(size / 2 + 1, u'\0');
  code = api.RegQueryValueExW(handle, u"InstallLocation", &type,
                              reinterpret_cast<win32::BYTE*>(data.data()), &size);
  if (code == 2) throw ValueError(missing);
  if (code != 0) throw OsError(win32::narrow(api.FormatMessageW(code)), code);
  data.resize(std::min<std::size_t>(data.size(), size / 2));
  while (!data.empty() && data.back() == u'\0')
    data.pop_back();
  return platform::weakly_canonical_path(platform::to_path(win32::narrow(data)));
}

namespace {

// Returns the path of the updater to run inside destination. Without an updater folder the single
// program is copied; with one, its tree goes into a fresh installer-runtime folder.
fs::path copy_runtime(const fs::path& directory, const fs::path& destination) {
  const fs::path source = directory / "updater";
  const fs::file_status source_status = platform::link_status(source);
  if (source_status.type() == fs::file_type::symlink) throw ValueError(kPathRefused);
  if (!fs::is_directory(source_status)) {
    // No updater folder: the program itself, with the same link check and proof.
    const fs::path target = destination / platform::to_path(kUpdater);
    // Copied under a random name and renamed after the proof, so no half-written file is put under
    // the final name. The rename replaces a copy left by an earlier run.
    const fs::path temporary =
        destination / platform::to_path(std::string(kUpdater) + "." + random_suffix());
    try {
      proved_copy(directory / platform::to_path(kUpdater), temporary);
      fs::rename(temporary, target);
    } catch (...) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      throw;
    }
    return target;
  }
  const fs::file_status updater = platform::link_status(source / platform::to_path(kUpdater));
  if (!fs::is_regular_file(updater))
    throw ValueError("업데이트 설치 구성요소가 없습니다. 설치파일로 복구하세요.");
  const fs::path base = platform::canonical_path(source);
  // The whole listing is checked before anything is created in destination, so one link or one
  // entry resolving outside the folder refuses the copy with nothing written.
  const std::vector<runtime_receipt::Entry> entries = runtime_receipt::list_tree(source);
  for (const auto& entry : entries)
    if (entry.status.type() == fs::file_type::symlink || !inside(entry.path, base))
      throw ValueError(kPathRefused);
  fs::path runtime;
  for (;;) {
    runtime = destination / platform::to_path("installer-runtime-" + random_suffix());
    if (fs::create_directory(runtime)) break;  // never an existing folder
  }
  Json members = Json::object();
  for (const auto& entry : entries) {
    const fs::path target = runtime / platform::to_path(entry.relative);
    // Directories are created on their own as well, so empty ones survive the copy.
    if (fs::is_directory(entry.status)) {
      fs::create_directories(target);
      continue;
    }
    if (!fs::is_regular_file(entry.status)) continue;
    fs::create_directories(target.parent_path());
    if (copy_hook()) copy_hook()(entry.path);
    members[entry.relative] = proved_copy(entry.path, target);
  }
  // Written after the last file was proved; a copy that fails midway gets no receipt from here.
  const std::string receipt = runtime_receipt::receipt_text(members);
  platform::File out(runtime / ".runtime-files.json",
                     {platform::Access::write, platform::Creation::create_new, false});
  out.write_all(receipt);
  out.close();
  return runtime / platform::to_path(kUpdater);
}

// Nothing is written until the installation, the manifest and the free space have passed. The
// options can replace the packaged flag, the program path and the space query.
Started start(const fs::path& manifest, const StartOptions& options) {
  const fs::path installation = installed_directory();
  const bool built = options.packaged ? *options.packaged : packaged();
  fs::path executable = options.executable;
  if (executable.empty()) executable = running_program();
  if (!built ||
      !same_windows_path(platform::weakly_canonical_path(executable), installation / "Velmora.exe"))
    throw ValueError("설치판에서 업데이트할 수 있습니다. 먼저 벨모라 설치파일을 실행하세요.");
  const std::string raw = file_io::read_file(manifest, MAX_MANIFEST);
  // The file is parsed here with its signature check, so the start does not rest on an earlier
  // one. No value means the announced version is not newer than the running one.
  std::optional<Json> item = parse_manifest(raw);
  if (!item) throw ValueError("설치할 새 버전이 없습니다.");
  const std::uintmax_t needed = (*item)["unpacked_size"].get<std::uintmax_t>() + SPACE_MARGIN;
  const std::uintmax_t available =
      options.space ? options.space(installation) : free_space(installation);
  if (available < needed) throw OsError("설치할 디스크 공간이 부족합니다.");
  const fs::path folder = fs::absolute(manifest).parent_path();
  const fs::path program = copy_update_runtime(installation, folder);
  // Markers of an earlier run must go before the process exists, or an old ready file could pass
  // for the new installer's answer. A missing file is no error here.
  fs::remove(folder / "ready");
  fs::remove(folder / "proceed");
  win32::Api& api = win32::api();
  const std::u16string line =
      win32::command_line({win32::widen(platform::path_text(program)),
                           win32::widen(platform::path_text(fs::absolute(manifest))),
                           win32::widen(platform::path_text(installation))});
  const std::u16string application = win32::widen(platform::path_text(program));
  const std::u16string working = win32::widen(platform::path_text(folder));
  win32::PROCESS_INFORMATION information{};
  if (!api.CreateProcessW(application.c_str(), line.c_str(), win32::CREATE_NO_WINDOW,
                          working.c_str(), &information)) {
    // Fetched before another call can replace the thread's last error.
    win32::DWORD error = api.GetLastError();
    throw OsError(win32::narrow(api.FormatMessageW(error)), static_cast<int>(error));
  }
  // The thread handle is not needed; the process handle passes to the caller in Started.
  if (information.hThread) api.CloseHandle(information.hThread);
  return Started{information.hProcess, folder / "ready"};
}

}  // namespace

fs::path copy_update_runtime(const fs::path& directory, const fs::path& destination) {
  return file_errors::as_os_errors([&] { return copy_runtime(directory, destination); });
}

Started start_installer(const fs::path& manifest, const StartOptions& options) {
  return file_errors::as_os_errors([&] { return start(manifest, options); });
}

void set_copy_hook_for_testing(std::function<void(const fs::path& source)> hook) {
  copy_hook() = std::move(hook);
}

}  // namespace velmora::update_service
