#include "foundation/platform/windows/entry_attributes.h"

namespace velmora::platform::windows {

static_assert(kAttributeDirectory == FILE_ATTRIBUTE_DIRECTORY);
static_assert(kAttributeReparsePoint == FILE_ATTRIBUTE_REPARSE_POINT);

bool entry_attributes(const std::filesystem::path& path, EntryAttributes& entry) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  entry = {attributes, 0};
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  // The listing carries the tag of the entry itself.
  WIN32_FIND_DATAW found{};
  HANDLE listing = FindFirstFileW(path.c_str(), &found);
  if (listing != INVALID_HANDLE_VALUE) {
    FindClose(listing);
    entry.attributes = found.dwFileAttributes;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
      entry.reparse_tag = found.dwReserved0;
    return true;
  }
  // A name the listing does not take (a root, a trailing separator): the
  // entry's own handle. Without a tag it stays a link.
  HANDLE own = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (own != INVALID_HANDLE_VALUE) {
    EntryAttributes held;
    if (handle_attributes(own, held)) entry.reparse_tag = held.reparse_tag;
    CloseHandle(own);
  }
  return true;
}

bool handle_attributes(HANDLE handle, EntryAttributes& entry) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info)) return false;
  entry = {info.FileAttributes,
           (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? info.ReparseTag : 0};
  return true;
}

}  // namespace velmora::platform::windows
