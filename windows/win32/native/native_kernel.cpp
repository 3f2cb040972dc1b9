// kernel32, advapi32, crypt32 and bcrypt: forwarded to the system.
#include "windows/win32/native/native_api.h"
// The facade's headers come first: the Windows headers define their
// constants as macros of the same names.
#include <windows.h>
// after windows.h, whose types they use
#include <bcrypt.h>
#include <dpapi.h>

#include <string>

#include "windows/win32/native/native_cast.h"
#include "windows/win32/wide.h"

namespace win32 {

using native::cast;
using native::wide;

// The value belongs to the calling thread and later system calls can overwrite it, so read it
// straight after the call that failed.
DWORD NativeApi::GetLastError() {
  return ::GetLastError();
}

void NativeApi::SetLastError(DWORD code) {
  ::SetLastError(code);
}

DWORD NativeApi::GetCurrentThreadId() {
  return ::GetCurrentThreadId();
}

DWORD NativeApi::GetCurrentProcessId() {
  return ::GetCurrentProcessId();
}

// Returns null on failure; a real handle is the caller's to pass to CloseHandle.
HANDLE NativeApi::OpenProcess(DWORD access, BOOL inherit, DWORD pid) {
  return ::OpenProcess(access, inherit, pid);
}

// The size counts characters: on entry the buffer's room including the terminator, on success the
// length written without it.
BOOL NativeApi::QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR buffer,
                                           DWORD* size) {
  auto units = static_cast<::DWORD>(size != nullptr ? *size : 0);
  // The system works on a local count, which is then copied back whether or not the call
  // succeeded. A null size stays null, so the system reports the mistake.
  BOOL ok = ::QueryFullProcessImageNameW(process, flags, wide(buffer), size ? &units : nullptr);
  if (size != nullptr) *size = units;
  return ok;
}

BOOL NativeApi::CloseHandle(HANDLE handle) {
  return ::CloseHandle(handle);
}

// The result has two meanings. For the 19 characters of C:\Windows\system32, a buffer of 20
// returns 19, while one of 10 returns 20, the room needed with the terminator.
UINT NativeApi::GetSystemDirectoryW(LPWSTR buffer, UINT size) {
  return ::GetSystemDirectoryW(wide(buffer), size);
}

std::u16string NativeApi::FormatMessageW(DWORD code) {
  // Looking up a message must not disturb the error being reported, so the last error is restored
  // on return.
  native::KeepLastError keep;
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer it allocated, so the address of text is
  // passed in disguise as a buffer. IGNORE_INSERTS leaves marks such as %1 alone, as no arguments
  // are supplied for them.
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string result;
  if (length != 0 && text != nullptr)
    result.assign(reinterpret_cast<const char16_t*>(text), length);
  // The buffer comes from LocalAlloc, so only LocalFree may release it; the result already holds a
  // copy.
  if (text != nullptr) ::LocalFree(text);
  // The system's texts end with a line break; callers put them in sentences.
  while (!result.empty() &&
         (result.back() == u'\r' || result.back() == u'\n' || result.back() == u' '))
    result.pop_back();
  // Reached when the system has no text for the code, or only blanks that the loop removed, so the
  // result is not empty. Code 123456 without a text gives "Unknown error 123456."
  if (result.empty()) result = widen("Unknown error " + std::to_string(code) + ".");
  return result;
}

// If the name already exists, this still returns a valid handle and sets the last error to
// ERROR_ALREADY_EXISTS. Callers that want a single instance must check that error, not just the
// handle.
HANDLE NativeApi::CreateMutexW(void* security, BOOL initial_owner, LPCWSTR name) {
  return ::CreateMutexW(static_cast<SECURITY_ATTRIBUTES*>(security), initial_owner, wide(name));
}

// Opens an existing mutex only; when there is none by that name the result is null.
HANDLE NativeApi::OpenMutexW(DWORD access, BOOL inherit, LPCWSTR name) {
  return ::OpenMutexW(access, inherit, wide(name));
}

BOOL NativeApi::CreateProcessW(LPCWSTR application, LPCWSTR command_line, DWORD creation_flags,
                               LPCWSTR current_directory, PROCESS_INFORMATION* information) {
  // CreateProcessW may write into the command line: hand it a copy.
  std::u16string line = command_line != nullptr ? command_line : u"";
  STARTUPINFOW startup{};
  // The system uses cb to recognise the structure's version, so it must be set even though all
  // else stays zero.
  startup.cb = sizeof startup;
  ::PROCESS_INFORMATION process{};
  // A null command line stays null rather than becoming the empty copy, so the system falls back
  // to the application name. The child inherits no handles, and it gets this process's
  // environment.
  BOOL ok = ::CreateProcessW(wide(application), command_line ? wide(line.data()) : nullptr, nullptr,
                             nullptr, FALSE, creation_flags, nullptr, wide(current_directory),
                             &startup, &process);
  // The record is filled only on success. The caller then owns both handles and must close each
  // one.
  if (ok && information != nullptr) {
    information->hProcess = process.hProcess;
    information->hThread = process.hThread;
    information->dwProcessId = process.dwProcessId;
    information->dwThreadId = process.dwThreadId;
  }
  return ok;
}

DWORD NativeApi::WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return ::WaitForSingleObject(handle, milliseconds);
}

// A process that is still running reports 259 (STILL_ACTIVE), which is also a possible exit code;
// wait on the handle to tell them apart.
BOOL NativeApi::GetExitCodeProcess(HANDLE process, DWORD* code) {
  ::DWORD value = 0;
  BOOL ok = ::GetExitCodeProcess(process, &value);
  if (ok && code != nullptr) *code = value;
  return ok;
}

// The registry calls return their error code directly, so check the status and not GetLastError.
LONG NativeApi::RegOpenKeyExW(HKEY key, LPCWSTR subkey, DWORD options, DWORD access, HKEY* result) {
  ::HKEY opened = nullptr;
  LONG status = ::RegOpenKeyExW(cast<::HKEY>(key), wide(subkey), options, access, &opened);
  // Written on failure as well, when the key is null unless the system stored one.
  if (result != nullptr) *result = cast<HKEY>(opened);
  return status;
}

// Sizes are in bytes: a three-letter string with its terminator takes 8. Null data with a size
// asks only for the length.
LONG NativeApi::RegQueryValueExW(HKEY key, LPCWSTR name, DWORD* type, BYTE* data, DWORD* size) {
  ::DWORD kind = 0;
  ::DWORD bytes = size != nullptr ? *size : 0;
  LONG status = ::RegQueryValueExW(cast<::HKEY>(key), wide(name), nullptr, &kind, data,
                                   size != nullptr ? &bytes : nullptr);
  if (type != nullptr) *type = kind;
  // Copied back even on failure, because ERROR_MORE_DATA reports the size needed this way.
  if (size != nullptr) *size = bytes;
  return status;
}

LONG NativeApi::RegCloseKey(HKEY key) {
  return ::RegCloseKey(cast<::HKEY>(key));
}

namespace {

// The blob borrows the caller's bytes without copying, so the view must outlive the system call.
// The const_cast only satisfies the struct's non-const pointer; both users pass the blob as input.
DATA_BLOB blob(std::string_view bytes) {
  DATA_BLOB result{};
  result.cbData = static_cast<::DWORD>(bytes.size());
  result.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
  return result;
}

// Takes the system's output buffer, frees it and keeps the last error.
BOOL take(BOOL ok, DATA_BLOB& output, std::string* out) {
  // LocalFree may change the last error; the destructor puts back the one left by the encryption
  // call, so callers can still read why it failed.
  native::KeepLastError keep;
  // On failure the caller's string keeps its old content.
  if (ok && out != nullptr)
    out->assign(reinterpret_cast<const char*>(output.pbData), output.cbData);
  if (output.pbData != nullptr) ::LocalFree(output.pbData);
  return ok;
}

}  // namespace

// The same entropy must be given again to CryptUnprotectData, or decryption fails.
BOOL NativeApi::CryptProtectData(std::string_view data, LPCWSTR description,
                                 std::string_view entropy, DWORD flags, std::string* out) {
  DATA_BLOB input = blob(data);
  DATA_BLOB extra = blob(entropy);
  DATA_BLOB output{};
  // Empty entropy is passed as null, meaning none, and CryptUnprotectData below does the same, so
  // the two agree. The output starts zeroed, which lets take() skip the free when nothing was
  // allocated.
  BOOL ok = ::CryptProtectData(&input, wide(description), entropy.empty() ? nullptr : &extra,
                               nullptr, nullptr, flags, &output);
  return take(ok, output, out);
}

BOOL NativeApi::CryptUnprotectData(std::string_view data, std::string_view entropy, DWORD flags,
                                   std::string* out) {
  DATA_BLOB input = blob(data);
  DATA_BLOB extra = blob(entropy);
  DATA_BLOB output{};
  // The null second argument declines the stored description, which would otherwise be another
  // buffer to free.
  BOOL ok = ::CryptUnprotectData(&input, nullptr, entropy.empty() ? nullptr : &extra, nullptr,
                                 nullptr, flags, &output);
  return take(ok, output, out);
}

// The order is open, import a key, verify, destroy the key, then close the provider. These calls
// report through the returned NTSTATUS, where negative values are failures, not through the last
// error.
NTSTATUS NativeApi::BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* algorithm, LPCWSTR id,
                                                LPCWSTR implementation, ULONG flags) {
  return ::BCryptOpenAlgorithmProvider(reinterpret_cast<::BCRYPT_ALG_HANDLE*>(algorithm), wide(id),
                                       wide(implementation), flags);
}

// The parameter blob hides the helper function of that name. The system writes the new handle
// straight into *key.
NTSTATUS NativeApi::BCryptImportKeyPair(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE import_key,
                                        LPCWSTR blob_type, BCRYPT_KEY_HANDLE* key, const BYTE* blob,
                                        ULONG blob_size, ULONG flags) {
  return ::BCryptImportKeyPair(
      cast<::BCRYPT_ALG_HANDLE>(algorithm), cast<::BCRYPT_KEY_HANDLE>(import_key), wide(blob_type),
      reinterpret_cast<::BCRYPT_KEY_HANDLE*>(key), const_cast<BYTE*>(blob), blob_size, flags);
}

NTSTATUS NativeApi::BCryptVerifySignature(BCRYPT_KEY_HANDLE key, const void* padding_info,
                                          const BYTE* hash, ULONG hash_size, const BYTE* signature,
                                          ULONG signature_size, ULONG flags) {
  // The casts only drop const, since bcrypt.h declares these inputs without it. A signature that
  // does not match comes back as a failing status, so anything but success must count as
  // unverified.
  return ::BCryptVerifySignature(cast<::BCRYPT_KEY_HANDLE>(key), const_cast<void*>(padding_info),
                                 const_cast<BYTE*>(hash), hash_size, const_cast<BYTE*>(signature),
                                 signature_size, flags);
}

NTSTATUS NativeApi::BCryptDestroyKey(BCRYPT_KEY_HANDLE key) {
  return ::BCryptDestroyKey(cast<::BCRYPT_KEY_HANDLE>(key));
}

NTSTATUS NativeApi::BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm, ULONG flags) {
  return ::BCryptCloseAlgorithmProvider(cast<::BCRYPT_ALG_HANDLE>(algorithm), flags);
}

}  // namespace win32
