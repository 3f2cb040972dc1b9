/*
 * Makes the links, junctions and foreign reparse points that tests need, and clears them away
 * afterwards. The makers return an empty string on success and a reason otherwise, so that a test
 * can skip with that reason where the system cannot make one. On Windows they use the system
 * calls; under Wine, folder links and stubborn trees fall back to the host's own ln and rm.
 * Elsewhere, symbolic links stand in for junctions too.
 */
#include "tests/foundation/platform/seam_links.h"

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <functional>
#include <vector>
#endif

#include <system_error>

#include "foundation/platform/links.h"

namespace velmora::seam_test {

namespace fs = std::filesystem;

const char* name_of(LinkKind kind) {
  switch (kind) {
    case LinkKind::file_link:
      return "file link";
    case LinkKind::folder_link:
      return "folder link";
    case LinkKind::junction:
      return "junction";
  }
  // Reached only by a value outside the named kinds.
  return "?";
}

#ifdef _WIN32

namespace {

std::string failure(const char* call, DWORD error) {
  return std::string(call) + " failed with error " + std::to_string(error);
}

// A mount-point reparse buffer, as the documentation lays it out.
std::string make_junction(const fs::path& target, const fs::path& link) {
  // A junction is a directory that carries a reparse point, so an empty directory must exist
  // before the data can be set on it.
  if (!CreateDirectoryW(link.c_str(), nullptr)) return failure("CreateDirectoryW", GetLastError());
  const std::wstring substitute = L"\\??\\" + fs::absolute(target).wstring();
  const std::wstring print = fs::absolute(target).wstring();
  const std::size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
  // For the target C:\t the names have 8 and 4 characters. With their terminators they take 28
  // bytes, so the buffer has 44 and the data length is 36. The substitute name has offset 0 and
  // length 16, the print name offset 18 and length 8.
  std::vector<char> buffer(16 + names);
  // The fields are 16 bits wide, so lengths and offsets in bytes must fit in that.
  auto put16 = [&](std::size_t at, std::size_t value) {
    const WORD word = static_cast<WORD>(value);
    std::memcpy(buffer.data() + at, &word, 2);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(buffer.data(), &tag, 4);
  put16(4, 8 + names);  // ReparseDataLength
  put16(8, 0);
  put16(10, substitute.size() * sizeof(wchar_t));
  put16(12, (substitute.size() + 1) * sizeof(wchar_t));
  put16(14, print.size() * sizeof(wchar_t));
  // The names begin at byte 16, after the 8-byte header and four 16-bit fields. Offsets count from
  // here; the terminators are copied but not part of the lengths.
  std::memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
  std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), print.c_str(),
              (print.size() + 1) * sizeof(wchar_t));
  // Backup semantics are required to open a directory at all, and the second flag opens the
  // directory itself instead of following a reparse point.
  HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failure("CreateFileW", GetLastError());
  DWORD returned = 0;
  const BOOL set =
      DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                      nullptr, 0, &returned, nullptr);
  // Saved at once, because CloseHandle may overwrite the last error.
  const DWORD error = GetLastError();
  CloseHandle(h);
  if (!set) {
    // Without its reparse point the link would be an ordinary empty folder, which must not be left
    // under that name.
    RemoveDirectoryW(link.c_str());
    return failure("FSCTL_SET_REPARSE_POINT", error);
  }
  return {};
}

// Under Wine: a Unix program, given by its DOS name, with paths of this
// system as its arguments; done() tells when it has had its effect, since
// Wine's handle of a Unix process may be signalled before the process ends.
std::string run_host(const char* program, const std::vector<std::wstring>& options,
                     const std::vector<fs::path>& paths, const std::function<bool()>& done) {
  using UnixName = char*(__cdecl*)(LPCWSTR);
  using DosName = WCHAR*(__cdecl*)(const char*);
  HMODULE kernel = GetModuleHandleW(L"kernel32");
  // These functions are exported by Wine alone, so they are looked up at run time; linking to them
  // would keep the program from starting on Windows.
  auto unix_name = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
  auto dos_name = reinterpret_cast<DosName>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
  if (unix_name == nullptr || dos_name == nullptr) return "no Wine file-name calls";
  // The program is passed separately to CreateProcessW, so this word merely fills the place of
  // argv[0].
  std::wstring line = L"host";
  for (const std::wstring& option : options)
    line += L" " + option;
  for (const fs::path& path : paths) {
    char* name = unix_name(fs::absolute(path).c_str());
    if (name == nullptr) return "no Unix name for a path";
    // UTF-16 never needs more units than UTF-8 has bytes, so this size is enough. The returned
    // count includes the terminator, hence the minus one: a 3-byte Hangul syllable gets 4 places,
    // the call returns 2, and one character remains.
    std::wstring wide(std::strlen(name) + 1, L'\0');
    wide.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, name, -1, wide.data(),
                                                             static_cast<int>(wide.size()))) -
                1);
    // Wine allocates the name on the process heap, and the caller has to free it there.
    HeapFree(GetProcessHeap(), 0, name);
    line += L" \"" + wide + L"\"";
  }
  WCHAR* dos = dos_name(program);
  if (dos == nullptr) return "no DOS name for the host's program";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
  const BOOL started = CreateProcessW(dos, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &process);
  const DWORD error = GetLastError();
  HeapFree(GetProcessHeap(), 0, dos);
  if (!started) return failure("CreateProcessW of a host program", error);
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Up to 500 pauses of 10 ms, about 5 seconds, on top of the wait above. The effect decides the
  // result, not the exit code.
  for (int attempt = 0; attempt < 500 && !done(); ++attempt)
    Sleep(10);
  return done() ? std::string() : std::string("the host's program had no effect");
}

}  // namespace

bool on_wine() {
  // Wine's ntdll exports this name and that of Windows does not.
  return GetProcAddress(GetModuleHandleW(L"ntdll"), "wine_get_version") != nullptr;
}

std::string make_link(LinkKind kind, const fs::path& target, const fs::path& link) {
  if (kind == LinkKind::junction) return make_junction(target, link);
  // Lets an account without the symbolic-link privilege make links when developer mode is on.
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  // Windows records in the link whether it leads to a folder, so the kind must be right when it is
  // made.
  if (kind == LinkKind::folder_link) flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), flags))
    return failure("CreateSymbolicLinkW", GetLastError());
  // A successful call is not enough: the link must really be there, or a test would go on with
  // nothing to examine.
  if (platform::is_link(link)) return {};
  std::string reason = "CreateSymbolicLinkW answered success and made no link";
  // Wine shows a Unix link to a folder as a reparse point; one to a file
  // looks like the file itself.
  if (kind == LinkKind::folder_link && on_wine()) {
    // ln takes the target first and the link name second, the order given here.
    const std::string host =
        run_host("/bin/ln", {L"-s"}, {target, link}, [&] { return platform::is_link(link); });
    if (host.empty()) return {};
    reason += "; " + host;
  }
  return reason;
}

// A reparse point of another maker: its tag has neither the Microsoft nor
// the name-surrogate bit, and its buffer carries the maker's GUID.
std::string make_placeholder(const fs::path& file) {
  constexpr DWORD tag = 0x00005E11;
  const std::string data = "velmora test placeholder";
  // The data follows the header directly. The length field counts the 24 bytes of text alone,
  // without the header.
  std::vector<char> buffer(REPARSE_GUID_DATA_BUFFER_HEADER_SIZE + data.size());
  auto* header = reinterpret_cast<REPARSE_GUID_DATA_BUFFER*>(buffer.data());
  header->ReparseTag = tag;
  header->ReparseDataLength = static_cast<WORD>(data.size());
  header->ReparseGuid = {
      0x5e11a7c2, 0x41d3, 0x4b8e, {0x9a, 0x61, 0x2f, 0x0c, 0x73, 0xd4, 0x18, 0xb5}};
  std::memcpy(buffer.data() + REPARSE_GUID_DATA_BUFFER_HEADER_SIZE, data.data(), data.size());
  // OPEN_EXISTING means that the caller must have created the file already.
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failure("CreateFileW", GetLastError());
  DWORD returned = 0;
  const BOOL set =
      DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                      nullptr, 0, &returned, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(h);
  return set ? std::string() : failure("FSCTL_SET_REPARSE_POINT", error);
}

void remove_test_tree(const fs::path& root) {
  // An error here is not reported; under Wine it starts the second attempt, whose result is
  // dropped as well.
  std::error_code ec;
  platform::remove_tree(root, ec);
  // Wine cannot remove a link the host made: the host removes the tree.
  if (ec && on_wine())
    run_host("/bin/rm", {L"-rf"}, {root},
             [&] { return !platform::is_link(root) && !fs::exists(root); });
}

#else

bool on_wine() {
  return false;
}

std::string make_link(LinkKind kind, const fs::path& target, const fs::path& link) {
  std::error_code ec;
  // A junction request also ends in a folder symlink here, so tests for that kind still get a link
  // to work on.
  if (kind == LinkKind::file_link)
    fs::create_symlink(target, link, ec);
  else
    fs::create_directory_symlink(target, link, ec);
  return ec ? ec.message() : std::string();
}

std::string make_placeholder(const fs::path&) {
  // A fixed reason instead of an empty string tells the caller that nothing was made.
  return "POSIX has no reparse points";
}

void remove_test_tree(const fs::path& root) {
  std::error_code ignored;
  platform::remove_tree(root, ignored);
}

#endif

}  // namespace velmora::seam_test
