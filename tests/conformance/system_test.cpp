// Kernel objects seen by a second process, process start and exit codes,
// monitors and DPI, data protection, the registry and the system folder.
#include <string>

#include "tests/conformance/fixture.h"
#include "windows/win32/wide.h"

namespace conformance {
namespace {

using namespace win32;

// Checks kernel objects, monitors, data protection and system texts, using a second process where
// one is needed. That process is this same program, started again with arguments such as --exit or
// --hold-mutex, and its exit code and the mutex names tell the cases what it did. Object names
// carry the process id so that two runs do not meet. Many cases probe a buffer that is too small
// or a handle no longer valid, and read the last error straight after the failing call.
std::u16string unique(const char16_t* prefix) {
  return prefix + widen(std::to_string(win32::api().GetCurrentProcessId()));
}

// Closes the child's thread handle at once. After true the caller owns info->hProcess and must
// close it; after false there is nothing to close.
bool start(const std::vector<std::u16string>& arguments, PROCESS_INFORMATION* info) {
  std::u16string line = self_command(arguments);
  if (!win32::api().CreateProcessW(nullptr, line.c_str(), 0, nullptr, info)) return false;
  win32::api().CloseHandle(info->hThread);
  return true;
}

TEST_F(ConformanceTest, NamedMutexesAreSeenByAnotherProcess) {
  std::u16string name = unique(u"Local\\VelmoraConformance");
  std::u16string release = name + u"Release";
  // The name must be free before the child starts, or finding it later would prove nothing about
  // the child.
  EXPECT_EQ(api->OpenMutexW(SYNCHRONIZE, 0, name.c_str()), nullptr);
  EXPECT_EQ(api->GetLastError(), ERROR_FILE_NOT_FOUND);

  PROCESS_INFORMATION child;
  ASSERT_TRUE(start({u"--hold-mutex", name, release}, &child));
  HANDLE seen = nullptr;
  // The child needs time to start and create its mutex, so the open is retried. If it never
  // succeeds, seen stays null and the next check ends the case.
  pump_until([&] { return (seen = api->OpenMutexW(SYNCHRONIZE, 0, name.c_str())) != nullptr; },
             10000);
  ASSERT_NE(seen, nullptr);
  // Creating a name that exists still returns a valid handle. Only the last error tells the two
  // outcomes apart, so it is read before any other call.
  HANDLE again = api->CreateMutexW(nullptr, 0, name.c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(api->GetLastError(), ERROR_ALREADY_EXISTS);
  // A named mutex lives as long as some handle to it is open. Both handles of this process must
  // go, or the name would still be found at the end.
  api->CloseHandle(again);
  api->CloseHandle(seen);

  // The child was given this name when it started. The mutex is created just before the wait for
  // the child's end and stays open until that wait is over.
  HANDLE signal = api->CreateMutexW(nullptr, 0, release.c_str());
  ASSERT_EQ(api->WaitForSingleObject(child.hProcess, 10000), WAIT_OBJECT_0);
  // Starts at a value the child is not expected to return, so the 0 below must have been written
  // by the call.
  DWORD code = 99;
  EXPECT_TRUE(api->GetExitCodeProcess(child.hProcess, &code));
  EXPECT_EQ(code, 0u);
  api->CloseHandle(child.hProcess);
  api->CloseHandle(signal);
  // Nobody holds it any more: the name is gone.
  EXPECT_EQ(api->OpenMutexW(SYNCHRONIZE, 0, name.c_str()), nullptr);
  EXPECT_EQ(api->GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(ConformanceTest, ProcessesReportTheirExitCode) {
  PROCESS_INFORMATION child;
  ASSERT_TRUE(start({u"--exit", u"7"}, &child));
  EXPECT_EQ(api->WaitForSingleObject(child.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(api->GetExitCodeProcess(child.hProcess, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(api->CloseHandle(child.hProcess));
  // The handle value is dead after the first close. Opening another handle in between could bring
  // the same value back into use.
  EXPECT_FALSE(api->CloseHandle(child.hProcess));
  EXPECT_EQ(api->GetLastError(), ERROR_INVALID_HANDLE);

  std::u16string missing = u"velmora-no-such-program-here";
  EXPECT_FALSE(api->CreateProcessW(nullptr, missing.c_str(), 0, nullptr, &child));
  EXPECT_EQ(api->GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(ConformanceTest, OwnImageNameNeedsRoomForItsTerminator) {
  HANDLE self = api->OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, 0, api->GetCurrentProcessId());
  ASSERT_NE(self, nullptr);
  std::u16string image(32768, u'\0');
  // Goes in as the capacity of the buffer and comes back as the length of the path without its
  // terminator.
  DWORD size = static_cast<DWORD>(image.size());
  ASSERT_TRUE(api->QueryFullProcessImageNameW(self, 0, image.data(), &size));
  image.resize(size);
  EXPECT_NE(image.find(u"velmora_conformance_test"), std::u16string::npos);
  // Exactly as long as the path, so one unit short: a path of 60 units needs room for 61.
  std::u16string small(image.size(), u'\0');
  size = static_cast<DWORD>(small.size());
  EXPECT_FALSE(api->QueryFullProcessImageNameW(self, 0, small.data(), &size));
  EXPECT_EQ(api->GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  api->CloseHandle(self);
}

TEST_F(ConformanceTest, MonitorsReportWorkAreaDeviceAndDpi) {
  HMONITOR monitor = api->MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONEAREST);
  ASSERT_NE(monitor, nullptr);
  // The size field tells the call which structure it got. This larger one also receives the device
  // name; the plain one below does not, and a size of 0 is refused.
  MONITORINFOEX info;
  info.size = sizeof info;
  ASSERT_TRUE(api->GetMonitorInfoW(monitor, &info));
  EXPECT_GT(info.monitor.right, info.monitor.left);
  EXPECT_GT(info.monitor.bottom, info.monitor.top);
  EXPECT_GE(info.work.left, info.monitor.left);
  EXPECT_LE(info.work.bottom, info.monitor.bottom);
  // The primary monitor has its top left corner at 0,0, so the point used above must have found
  // it.
  EXPECT_NE(info.flags & MONITORINFOF_PRIMARY, 0u);
  EXPECT_NE(info.device[0], 0);

  MONITORINFO plain;
  plain.size = sizeof plain;
  EXPECT_TRUE(api->GetMonitorInfoW(monitor, &plain));
  plain.size = 0;
  EXPECT_FALSE(api->GetMonitorInfoW(monitor, &plain));

  // A point far from any monitor gives null or the primary one, depending on the flag.
  EXPECT_EQ(api->MonitorFromPoint(POINT{-100000, -100000}, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(api->MonitorFromPoint(POINT{-100000, -100000}, MONITOR_DEFAULTTOPRIMARY), monitor);

  UINT x = 0;
  UINT y = 0;
  ASSERT_EQ(api->GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y), S_OK);
  // 96 DPI is the unscaled setting, and effective DPI is the same on both axes.
  EXPECT_GE(x, 96u);
  EXPECT_EQ(x, y);
}

TEST_F(ConformanceTest, ProtectedDataRoundTripsAndRefusesTampering) {
  std::string secret = "server token 서버 토큰";
  std::string entropy = "velmora-entropy";
  std::string sealed;
  ASSERT_TRUE(
      api->CryptProtectData(secret, u"velmora", entropy, CRYPTPROTECT_UI_FORBIDDEN, &sealed));
  EXPECT_EQ(sealed.find(secret), std::string::npos);
  std::string opened;
  ASSERT_TRUE(api->CryptUnprotectData(sealed, entropy, CRYPTPROTECT_UI_FORBIDDEN, &opened));
  EXPECT_EQ(opened, secret);

  EXPECT_FALSE(api->CryptUnprotectData(sealed, "other", CRYPTPROTECT_UI_FORBIDDEN, &opened));
  // Damages one bit in the middle and then one in the last byte, on a fresh copy per round, so
  // that a refusal has a single cause.
  for (std::size_t at : {sealed.size() / 2, sealed.size() - 1}) {
    std::string tampered = sealed;
    tampered[at] = static_cast<char>(tampered[at] ^ 0x01);
    EXPECT_FALSE(api->CryptUnprotectData(tampered, entropy, CRYPTPROTECT_UI_FORBIDDEN, &opened))
        << "byte " << at;
  }
}

TEST_F(ConformanceTest, MissingRegistryKeysAreNotFound) {
  HKEY key = nullptr;
  EXPECT_EQ(api->RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\VelmoraConformanceMissing", 0,
                               KEY_READ, &key),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST_F(ConformanceTest, SystemDirectoryAsksForRoomWhenTheBufferIsSmall) {
  WCHAR tiny[4] = {};
  // When the buffer is too small, the result is the size needed with the terminator; on success it
  // is the length without it. For C:\Windows\system32 that is 20 and then 19.
  UINT needed = api->GetSystemDirectoryW(tiny, 4);
  ASSERT_GT(needed, 4u);
  std::u16string folder(needed, u'\0');
  UINT length = api->GetSystemDirectoryW(folder.data(), needed);
  EXPECT_EQ(length, needed - 1);
  folder.resize(length);
  std::string lower = narrow(folder);
  // The spelling of the folder varies in case. The cast matters because std::tolower is undefined
  // for negative char values, which UTF-8 bytes can be.
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(lower.substr(lower.size() - 9), "\\system32");
}

TEST_F(ConformanceTest, SystemErrorTextsHaveNoLineBreak) {
  std::u16string text = api->FormatMessageW(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find(u'\n'), std::u16string::npos);
  // System messages come with a line break at the end, so a full stop as the last unit shows that
  // nothing trails the sentence.
  EXPECT_EQ(text.back(), u'.');
}

}  // namespace
}  // namespace conformance
