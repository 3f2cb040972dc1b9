// What is real on this system behind the facade: named mutexes seen by other
// processes, child processes, data protection and RSA signature checks;
// and the registry value the updater reads.
#include <openssl/sha.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "foundation/secure_crypto.h"
#include "tests/support/sandbox.h"
#include "tests/support/signing_fixture.h"
#include "tests/windows/win32/sim_fixture.h"

namespace velmora::testing {
namespace {

using namespace win32;

// Points XDG_RUNTIME_DIR at a directory of the test's own and puts the old value back afterwards.
// A child made by fork inherits the variable, so both processes of a test see the same directory.
class SystemTest : public SimTest {
 protected:
  SystemTest() {
    // The value is copied because the pointer from getenv may not outlive the setenv that follows.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) previous_ = runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
  }
  ~SystemTest() override {
    // Empty means that there was nothing to save. The variable is then removed, since an empty
    // string would still count as set.
    if (previous_.empty())
      ::unsetenv("XDG_RUNTIME_DIR");
    else
      ::setenv("XDG_RUNTIME_DIR", previous_.c_str(), 1);
  }
  // Members are destroyed after the destructor's body, so the variable no longer names this
  // directory when it goes.
  TempDir runtime_;
  std::string previous_;
};

constexpr const char16_t* kName = u"Local\\VelmoraPharmacist";

TEST_F(SystemTest, MutexNameExistsWhileAHandleIsOpen) {
  // Opening never creates: with no holder of the name it gives null and a last error.
  EXPECT_EQ(api.OpenMutexW(SYNCHRONIZE, 0, kName), nullptr);
  EXPECT_EQ(api.GetLastError(), ERROR_FILE_NOT_FOUND);

  HANDLE first = api.CreateMutexW(nullptr, 0, kName);
  ASSERT_NE(first, nullptr);
  // Creating succeeds whether or not the name exists. Only the last error tells the first creator
  // from a later one, so it has to be read before any other call.
  EXPECT_EQ(api.GetLastError(), ERROR_SUCCESS);
  HANDLE second = api.CreateMutexW(nullptr, 0, kName);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(api.GetLastError(), ERROR_ALREADY_EXISTS);
  HANDLE probe = api.OpenMutexW(SYNCHRONIZE, 0, kName);
  EXPECT_NE(probe, nullptr);
  EXPECT_NE(api.CloseHandle(probe), 0);

  api.CloseHandle(first);
  EXPECT_NE(api.OpenMutexW(SYNCHRONIZE, 0, kName), nullptr);  // second still holds it
  api.CloseHandle(second);
  // This longer name begins with kName but was never created, so a match by prefix would fail
  // here.
  EXPECT_EQ(api.OpenMutexW(SYNCHRONIZE, 0, u"Local\\VelmoraPharmacistUpdating"), nullptr);
  // The handle was closed two lines above. A second close is reported as an error and is not
  // ignored.
  EXPECT_EQ(api.CloseHandle(second), 0);
  EXPECT_EQ(api.GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SystemTest, MutexIsSeenFromASecondProcess) {
  // One pipe for each direction: to_parent carries the child's report, to_child the byte that lets
  // it end. Index 0 is the reading end, 1 the writing end.
  int to_child[2], to_parent[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(to_parent), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other program: takes the update mutex and holds it until told.
    SimDesktop other;
    // The child works through a desktop object of its own, so the parent can learn of the mutex
    // only through the system. It reports x for no handle, n for a new name and e for one that
    // already existed.
    HANDLE handle = other.CreateMutexW(nullptr, 0, u"Local\\VelmoraPharmacistUpdating");
    char report = handle == nullptr ? 'x' : (other.GetLastError() == 0 ? 'n' : 'e');
    (void)!::write(to_parent[1], &report, 1);
    // Blocks with the handle still open, so the name exists while the parent looks. _exit then
    // runs no destructors, which leaves it to the end of the process to release the mutex.
    char go = 0;
    (void)!::read(to_child[0], &go, 1);
    ::_exit(0);
  }
  char report = 0;
  // This read returns only after the child has tried to create the mutex, so the checks below
  // don't race with it.
  ASSERT_EQ(::read(to_parent[0], &report, 1), 1);
  EXPECT_EQ(report, 'n');
  HANDLE seen = api.OpenMutexW(SYNCHRONIZE, 0, u"Local\\VelmoraPharmacistUpdating");
  EXPECT_NE(seen, nullptr);
  HANDLE created = api.CreateMutexW(nullptr, 0, u"Local\\VelmoraPharmacistUpdating");
  EXPECT_EQ(api.GetLastError(), ERROR_ALREADY_EXISTS);
  api.CloseHandle(seen);
  api.CloseHandle(created);
  (void)!::write(to_child[1], "g", 1);
  // Waiting for the child comes before the last check, because the name may still be held until
  // the process has ended.
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(api.OpenMutexW(SYNCHRONIZE, 0, u"Local\\VelmoraPharmacistUpdating"), nullptr);
  EXPECT_EQ(api.GetLastError(), ERROR_FILE_NOT_FOUND);
  for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]})
    ::close(fd);
}

TEST_F(SystemTest, ProcessesStartAndReportTheirExitCode) {
  TempDir work;
  // The script records its folder, stays alive for 300 ms so that the running state can be
  // observed, and ends with a code that can't be mistaken for plain success or failure.
  std::u16string line = command_line({u"/bin/sh", u"-c", u"pwd > where.txt; sleep 0.3; exit 3"});
  std::u16string folder = widen(work.path().string());
  PROCESS_INFORMATION info;
  ASSERT_NE(api.CreateProcessW(nullptr, line.c_str(), CREATE_NO_WINDOW, folder.c_str(), &info), 0);
  DWORD code = 0;
  EXPECT_NE(api.GetExitCodeProcess(info.hProcess, &code), 0);
  // A process that is still running has no exit code yet; the call succeeds all the same and gives
  // this marker.
  EXPECT_EQ(code, STILL_ACTIVE);
  // 10 ms lies well inside the script's sleep of 300 ms, so this wait has to time out.
  EXPECT_EQ(api.WaitForSingleObject(info.hProcess, 10), WAIT_TIMEOUT);
  EXPECT_EQ(api.WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  api.GetExitCodeProcess(info.hProcess, &code);
  EXPECT_EQ(code, 3u);
  // The folder passed to CreateProcessW became the child's working directory; the line break comes
  // from pwd.
  EXPECT_EQ(read_file(work / "where.txt"), work.path().string() + "\n");
  // The caller owns both handles and closes each of them.
  api.CloseHandle(info.hThread);
  api.CloseHandle(info.hProcess);

  std::u16string missing = u"/no/such/program";
  // A program that doesn't exist fails in the call itself, not later through an exit code.
  EXPECT_EQ(api.CreateProcessW(missing.c_str(), missing.c_str(), 0, nullptr, &info), 0);
  EXPECT_EQ(api.GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SystemTest, ProcessImageNames) {
  HANDLE own = api.OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, 0, api.GetCurrentProcessId());
  ASSERT_NE(own, nullptr);
  std::u16string buffer(MAX_PATH_UNITS, u'\0');
  // Goes in as the capacity of the buffer and comes back as the length of the name, which is what
  // the resize below relies on.
  DWORD size = MAX_PATH_UNITS;
  ASSERT_NE(api.QueryFullProcessImageNameW(own, 0, buffer.data(), &size), 0);
  buffer.resize(size);
  // The test's own process reports its real image, while the program added below has the path the
  // simulation was given.
  EXPECT_NE(buffer.find(u"win32_tests"), std::u16string::npos);
  api.CloseHandle(own);

  DWORD pid = sim.add_program(u"C:\\Program Files\\Notepad.EXE");
  HANDLE other = api.OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, 0, pid);
  // The path has 28 units, so a capacity of 5 must be refused, not filled with a shortened name.
  size = 5;
  EXPECT_EQ(api.QueryFullProcessImageNameW(other, 0, buffer.data(), &size), 0);
  EXPECT_EQ(api.GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  api.CloseHandle(other);
  EXPECT_EQ(api.OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, 0, 0), nullptr);
}

TEST_F(SystemTest, RegistryValueOfTheInstaller) {
  const std::u16string key =
      u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{Velmora}_is1";
  // Registry calls return their error code directly, so GetLastError plays no part in this test.
  HKEY opened = nullptr;
  EXPECT_EQ(
      api.RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &opened),
      static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  sim.set_registry_value(HKEY_CURRENT_USER, key, u"InstallLocation", u"C:\\Velmora\\");
  ASSERT_EQ(
      api.RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &opened), 0);
  DWORD type = 0, size = 0;
  // Without a data buffer the call only reports the type and the size needed.
  ASSERT_EQ(api.RegQueryValueExW(opened, u"InstallLocation", &type, nullptr, &size), 0);
  EXPECT_EQ(type, REG_SZ);
  // Sizes are in bytes: 12 units of 2 bytes make 24.
  EXPECT_EQ(size, 24u);  // 11 units and the terminating zero
  std::u16string data(4, u'\0');
  // Matches the 4 units of the buffer. It is a variable of its own so that size keeps the 24
  // needed below.
  DWORD small = 8;
  EXPECT_EQ(api.RegQueryValueExW(opened, u"InstallLocation", &type,
                                 reinterpret_cast<BYTE*>(data.data()), &small),
            static_cast<LONG>(ERROR_MORE_DATA));
  // 24 bytes make 12 units, the last of them the zero, which from_buffer leaves out of its result.
  data.assign(size / 2, u'\0');
  ASSERT_EQ(api.RegQueryValueExW(opened, u"InstallLocation", &type,
                                 reinterpret_cast<BYTE*>(data.data()), &size),
            0);
  EXPECT_EQ(from_buffer(data.data(), data.size()), u"C:\\Velmora\\");
  EXPECT_EQ(api.RegQueryValueExW(opened, u"Missing", &type, nullptr, &size),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(api.RegCloseKey(opened), 0);
}

TEST_F(SystemTest, RegistryDwordValue) {
  const std::u16string key = u"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  // Four different bytes, so that a swapped order or a partial copy would show in the value.
  sim.set_registry_dword(HKEY_CURRENT_USER, key, u"ProxyEnable", 0x01020304);
  HKEY opened = nullptr;
  ASSERT_EQ(api.RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened), 0);
  DWORD type = 0, value = 0, size = 2;
  // The name is written in lower case here. The answer is that the buffer is too small, not that
  // the value is missing, so case doesn't matter in the lookup.
  EXPECT_EQ(
      api.RegQueryValueExW(opened, u"proxyenable", &type, reinterpret_cast<BYTE*>(&value), &size),
      static_cast<LONG>(ERROR_MORE_DATA));
  // The failed call has put the needed size in place, so the next one can pass the same variable.
  EXPECT_EQ(size, 4u);
  ASSERT_EQ(
      api.RegQueryValueExW(opened, u"ProxyEnable", &type, reinterpret_cast<BYTE*>(&value), &size),
      0);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 0x01020304u);
  EXPECT_EQ(api.RegCloseKey(opened), 0);
}

TEST_F(SystemTest, DataProtectionRoundTripsAndRefusesTampering) {
  Sandbox sandbox;
  std::string sealed, opened;
  ASSERT_NE(api.CryptProtectData("token", nullptr, "entropy", CRYPTPROTECT_UI_FORBIDDEN, &sealed),
            0);
  EXPECT_EQ(sealed.find("token"), std::string::npos);
  ASSERT_NE(api.CryptUnprotectData(sealed, "entropy", CRYPTPROTECT_UI_FORBIDDEN, &opened), 0);
  EXPECT_EQ(opened, "token");
  // The entropy is part of what seals the data: the same bytes don't open with another one.
  EXPECT_EQ(api.CryptUnprotectData(sealed, "other", CRYPTPROTECT_UI_FORBIDDEN, &opened), 0);
  // Flips one bit of the last byte. The right entropy no longer helps, as the change itself is
  // detected.
  sealed.back() = static_cast<char>(sealed.back() ^ 1);
  EXPECT_EQ(api.CryptUnprotectData(sealed, "entropy", CRYPTPROTECT_UI_FORBIDDEN, &opened), 0);
  EXPECT_EQ(api.GetLastError(), ERROR_INVALID_DATA);
}

// Builds the public key blob that CNG imports: six 32-bit little-endian fields, then the exponent
// and the modulus, both big-endian. For a 3072-bit key with exponent 65537 the fields after the
// magic are 3072, 3, 384, 0 and 0, and the blob is 24 + 3 + 384 = 411 bytes long.
std::string rsa_blob(const secure_crypto::PublicKey& key) {
  std::string exponent = secure_crypto::decode(key.exponent_b64);
  std::string modulus = secure_crypto::decode(key.modulus_b64);
  std::string blob;
  auto put = [&](std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
      blob += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(BCRYPT_RSAPUBLIC_MAGIC);
  put(static_cast<std::uint32_t>(modulus.size() * 8));
  put(static_cast<std::uint32_t>(exponent.size()));
  put(static_cast<std::uint32_t>(modulus.size()));
  // The last two fields are the sizes of the primes, which a public key doesn't carry.
  put(0);
  put(0);
  return blob + exponent + modulus;
}

TEST_F(SystemTest, RsaSignatureCheckThroughCng) {
  const auto& signer = test_key();
  std::string payload = "installer bytes";
  std::string signature = signer.sign(payload);
  std::string blob = rsa_blob(signer.public_key());
  // SHA-256 of the payload, as the updater computes it.
  std::string digest(SHA256_DIGEST_LENGTH, '\0');
  SHA256(reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
         reinterpret_cast<unsigned char*>(digest.data()));
  auto bytes = [](const std::string& s) { return reinterpret_cast<const BYTE*>(s.data()); };
  auto size = [](const std::string& s) { return static_cast<ULONG>(s.size()); };

  BCRYPT_ALG_HANDLE algorithm = nullptr;
  ASSERT_EQ(api.BCryptOpenAlgorithmProvider(&algorithm, u"RSA", nullptr, 0), STATUS_SUCCESS);
  BCRYPT_KEY_HANDLE key = nullptr;
  ASSERT_EQ(api.BCryptImportKeyPair(algorithm, nullptr, u"RSAPUBLICBLOB", &key, bytes(blob),
                                    size(blob), 0),
            STATUS_SUCCESS);
  // The verifier gets only a digest, so the padding info has to name the hash that the signature
  // was made with.
  BCRYPT_PKCS1_PADDING_INFO padding{u"SHA256"};
  EXPECT_EQ(api.BCryptVerifySignature(key, &padding, bytes(digest), size(digest), bytes(signature),
                                      size(signature), BCRYPT_PAD_PKCS1),
            STATUS_SUCCESS);
  std::string forged = signature;
  // One changed bit at the same length, so it is the signature check that fails and not a size
  // check.
  forged[10] = static_cast<char>(forged[10] ^ 1);
  EXPECT_EQ(api.BCryptVerifySignature(key, &padding, bytes(digest), size(digest), bytes(forged),
                                      size(forged), BCRYPT_PAD_PKCS1),
            STATUS_INVALID_SIGNATURE);
  // One byte short, the blob no longer has the length its header announces, and the import must
  // refuse it.
  std::string broken = blob.substr(0, blob.size() - 1);
  BCRYPT_KEY_HANDLE bad = nullptr;
  EXPECT_NE(api.BCryptImportKeyPair(algorithm, nullptr, u"RSAPUBLICBLOB", &bad, bytes(broken),
                                    size(broken), 0),
            STATUS_SUCCESS);
  EXPECT_EQ(api.BCryptDestroyKey(key), STATUS_SUCCESS);
  EXPECT_EQ(api.BCryptCloseAlgorithmProvider(algorithm, 0), STATUS_SUCCESS);
  // The variable still holds the old value after the key is destroyed; using it again gives an
  // error status.
  EXPECT_EQ(api.BCryptDestroyKey(key), STATUS_INVALID_HANDLE);
}

}  // namespace
}  // namespace velmora::testing
