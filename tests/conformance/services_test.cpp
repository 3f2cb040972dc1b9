// The system services the program calls besides windows and input: the
// registry value the update hand-off reads, RSA signature checks, the tray
// icon, message boxes, cursor and client points, and the IME window.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/conformance/fixture.h"
#include "windows/win32/wide.h"

namespace conformance {
namespace {

using namespace win32;

// Builds known inputs, passes them through the win32 facade and compares the answers. The small
// helpers turn hex text and integers into the bytes of an RSA key blob and an icon file, and put
// the process id into names so that two runs do not share them. Where the facade alone is not
// enough, backend() steps in: it writes and removes the registry keys and arranges the answer to a
// message box. That preparation comes before the facade call that relies on it.
std::u16string unique(const char16_t* prefix) {
  return prefix + widen(std::to_string(win32::api().GetCurrentProcessId()));
}

// A 2048-bit RSA key made for this suite, the SHA-256 digest of
// "velmora conformance" and its PKCS #1 v1.5 signature under that key.
const char* const MODULUS =
    "c9156d45cf42fa32cbe9b6e5bf436c91ad2e844392353b9bfb9576f943e25de5"
    "ceb4703171347d33e4e51df071a51fd65964f3805cfcb822f18760ac8062ab62"
    "e24ca18416ae967e1285d34d666c993076b7557487c75953614ea8a8761e9a08"
    "f994a4fe56d2a30278db8bdaadea8e3154776d018fd7e336fad058001efadcad"
    "6163a483815f77f5f21b09b4442955d64daf486cb95f22dfff3bbc814852a7ae"
    "040cdc19cf66f10c27eabee7f43e461f13c4e71759ed16ea4010fe326cd1a892"
    "2d4e29903bdee3b55a5916f567fc1b8803be4f6eea4c83b3e05c56e9a2d13a1a"
    "197b8ed0ccba5c44ac44d2df80b5b327dad83230c3ca4780955fbc3dbb7eaf0f";
const char* const DIGEST = "ad73276912758f6f96972f1ce5f6d892a913ba9ae46556806db76e147c709064";
const char* const SIGNATURE =
    "bed9a6a957703ff20937e033a8915382fa33c87b1001f34a06564965041ad4af"
    "b8f89944f2ee859bd3bb807a6113031cf786a2f6999f0c892f3cb4e40edfd179"
    "ccdfe9d37e2efbb8ce742f04df9e27c61143b53053a300ab86b51a84d54fa565"
    "5a94099c8aff7d65404f04c7ab7449f021755122e5005e21db0d10e3a4183401"
    "8fda938f0479aeb5f8fa0dff2854e3b9f1f337ba83048310cc44c81f4b60ff69"
    "f8cd7bb5cd76c4b182551de4b68a4478f21ea4e6efd7c4d9300c9ab27ae4cc28"
    "558b45c7fbc1b2c2ece3a17e8cc39baf69ea0c7dc86b380cc7c19606c62a3c92"
    "02f114a2b6e0b7d18af6fbef995b979a0ec2459e6101fe955d642d18109046de";

// Reads two hex digits at a time from the front of a copy, so "c915" gives 0xc9 and then 0x15. The
// loop stops below two digits, so an odd last digit is dropped.
std::vector<BYTE> bytes(const char* hex) {
  std::vector<BYTE> out;
  for (std::string text = hex; text.size() >= 2; text.erase(0, 2))
    out.push_back(static_cast<BYTE>(std::stoi(text.substr(0, 2), nullptr, 16)));
  return out;
}

// Appends the value as four bytes, lowest first, whatever the byte order of the machine: 40
// becomes 28 00 00 00 in hex.
void put(std::vector<BYTE>& blob, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    blob.push_back(static_cast<BYTE>(value >> shift));
}

// RSAPUBLICBLOB: the header, then exponent and modulus, both big-endian.
std::vector<BYTE> public_blob() {
  const std::vector<BYTE> modulus = bytes(MODULUS);
  // 65537 in big-endian form without leading zeros; its length of 3 goes into the header below.
  const std::vector<BYTE> exponent = {0x01, 0x00, 0x01};
  std::vector<BYTE> blob;
  put(blob, BCRYPT_RSAPUBLIC_MAGIC);
  // The header wants the key length in bits but the lengths of exponent and modulus in bytes: 2048
  // bits here, then 3 and 256.
  put(blob, static_cast<std::uint32_t>(modulus.size() * 8));
  put(blob, static_cast<std::uint32_t>(exponent.size()));
  put(blob, static_cast<std::uint32_t>(modulus.size()));
  // The last two header fields are the lengths of the primes. A public key carries none, so both
  // are zero, but they must be present to fill the header's 24 bytes.
  put(blob, 0);
  put(blob, 0);
  blob.insert(blob.end(), exponent.begin(), exponent.end());
  blob.insert(blob.end(), modulus.begin(), modulus.end());
  return blob;
}

// One 16 x 16 icon, 32 bits per pixel, fully opaque blue.
std::filesystem::path write_icon(const std::filesystem::path& file) {
  std::vector<BYTE> data = {0, 0, 1, 0, 1, 0};
  // Header, colour rows and mask rows: 40 + 1024 + 64 = 1128 bytes. A mask row needs 16 bits but
  // is padded to 4 bytes, which gives 16 * 4 for the 16 rows.
  const std::uint32_t image = 40 + 16 * 16 * 4 + 16 * 4;
  for (BYTE b : {16, 16, 0, 0, 1, 0, 32, 0})
    data.push_back(b);
  put(data, image);
  // Offset of the image in the file: the 6-byte directory and its single 16-byte entry come before
  // it, so it starts at byte 22.
  put(data, 6 + 16);
  put(data, 40);
  put(data, 16);
  put(data, 32);  // colour and mask rows together
  for (BYTE b : {1, 0, 32, 0})
    data.push_back(b);
  // Sixteen bytes of the image header are written by now; these 24 zeros bring it to the 40 it
  // declares.
  for (int zero = 0; zero < 24; ++zero)
    data.push_back(0);
  // The bytes of a pixel go blue, green, red, alpha; the final 0xff is what makes it opaque.
  for (int pixel = 0; pixel < 16 * 16; ++pixel)
    for (BYTE b : {0xd2, 0x4f, 0x20, 0xff})
      data.push_back(b);
  data.insert(data.end(), 16 * 4, 0);
  // The stream is a temporary that closes at the end of this statement, so the data has been
  // flushed before the caller gets the path and loads the file.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return file;
}

TEST_F(ConformanceTest, RegistryTextReadsBackWithItsTerminator) {
  const std::u16string key = unique(u"Software\\VelmoraConformance");
  const std::u16string folder = u"C:\\Users\\약국\\Velmora";
  backend().set_registry_string(key, u"InstallLocation", folder);
  HKEY handle = nullptr;
  ASSERT_EQ(api->RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle),
            static_cast<LONG>(ERROR_SUCCESS));

  DWORD type = 0;
  DWORD size = 0;
  // A null data pointer asks for type and size without copying anything. The size is in bytes and
  // counts the terminator: 19 units of text give (19 + 1) * 2 = 40.
  EXPECT_EQ(api->RegQueryValueExW(handle, u"InstallLocation", &type, nullptr, &size),
            static_cast<LONG>(ERROR_SUCCESS));
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, (folder.size() + 1) * sizeof(char16_t));

  // Filled with x and one unit longer than the text, so the zero expected at its end can come from
  // the query alone.
  std::u16string text(folder.size() + 1, u'x');
  // Room for two units is too little. The call fails and replaces the 4 with the size it needs.
  DWORD small = 4;
  EXPECT_EQ(api->RegQueryValueExW(handle, u"InstallLocation", &type,
                                  reinterpret_cast<BYTE*>(text.data()), &small),
            static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(small, size);
  DWORD room = size;
  EXPECT_EQ(api->RegQueryValueExW(handle, u"InstallLocation", &type,
                                  reinterpret_cast<BYTE*>(text.data()), &room),
            static_cast<LONG>(ERROR_SUCCESS));
  // Compares the terminator as well, since text keeps its full length of 20 units.
  EXPECT_EQ(text, folder + u'\0');

  EXPECT_EQ(api->RegQueryValueExW(handle, u"Missing", &type, nullptr, &size),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(api->RegCloseKey(handle), static_cast<LONG>(ERROR_SUCCESS));
  backend().remove_registry_key(key);
}

TEST_F(ConformanceTest, RegistryDwordReadsBackAsFourBytes) {
  const std::u16string key = unique(u"Software\\VelmoraConformance");
  // Four different bytes, so a shortened or reordered read would give another number.
  backend().set_registry_dword(key, u"ProxyEnable", 0x01020304);
  HKEY handle = nullptr;
  ASSERT_EQ(api->RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle),
            static_cast<LONG>(ERROR_SUCCESS));
  // The size starts at half a DWORD to force the first query to fail. That query raises it to 4,
  // and the second one uses it unchanged, so their order matters.
  DWORD type = 0, value = 0, size = 2;
  EXPECT_EQ(
      api->RegQueryValueExW(handle, u"ProxyEnable", &type, reinterpret_cast<BYTE*>(&value), &size),
      static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(size, sizeof value);
  EXPECT_EQ(
      api->RegQueryValueExW(handle, u"ProxyEnable", &type, reinterpret_cast<BYTE*>(&value), &size),
      static_cast<LONG>(ERROR_SUCCESS));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 0x01020304u);
  EXPECT_EQ(api->RegCloseKey(handle), static_cast<LONG>(ERROR_SUCCESS));
  backend().remove_registry_key(key);
}

TEST_F(ConformanceTest, RsaSignaturesVerifyAndAlteredOnesAreRefused) {
  BCRYPT_ALG_HANDLE provider = nullptr;
  ASSERT_EQ(api->BCryptOpenAlgorithmProvider(&provider, u"RSA", nullptr, 0), 0);
  const std::vector<BYTE> blob = public_blob();
  BCRYPT_KEY_HANDLE key = nullptr;
  ASSERT_EQ(api->BCryptImportKeyPair(provider, nullptr, u"RSAPUBLICBLOB", &key, blob.data(),
                                     static_cast<ULONG>(blob.size()), 0),
            0);
  BCRYPT_PKCS1_PADDING_INFO padding;
  // PKCS #1 v1.5 encodes the hash algorithm into the signature, so this name has to match the hash
  // that made DIGEST.
  padding.pszAlgId = u"SHA256";
  std::vector<BYTE> digest = bytes(DIGEST);
  std::vector<BYTE> signature = bytes(SIGNATURE);
  // Captures by reference, so a call checks the digest and signature as they stand at that moment,
  // including the flipped bits below.
  auto verify = [&] {
    return api->BCryptVerifySignature(key, &padding, digest.data(),
                                      static_cast<ULONG>(digest.size()), signature.data(),
                                      static_cast<ULONG>(signature.size()), BCRYPT_PAD_PKCS1);
  };
  EXPECT_EQ(verify(), 0);
  // Flips one bit, turning the last byte from 0xde into 0xdf.
  signature.back() ^= 1;
  EXPECT_EQ(verify(), STATUS_INVALID_SIGNATURE);
  // The same flip again restores the signature, so the next refusal can only be due to the digest.
  signature.back() ^= 1;
  digest.front() ^= 1;
  EXPECT_EQ(verify(), STATUS_INVALID_SIGNATURE);
  // The key goes before the provider it was imported through.
  EXPECT_EQ(api->BCryptDestroyKey(key), 0);
  EXPECT_EQ(api->BCryptCloseAlgorithmProvider(provider, 0), 0);

  // A blob that claims more bytes than it holds is no key.
  std::vector<BYTE> short_blob(blob.begin(), blob.end() - 1);
  BCRYPT_ALG_HANDLE again = nullptr;
  ASSERT_EQ(api->BCryptOpenAlgorithmProvider(&again, u"RSA", nullptr, 0), 0);
  // The header still announces 24 + 3 + 256 = 283 bytes, while 282 are passed.
  EXPECT_NE(api->BCryptImportKeyPair(again, nullptr, u"RSAPUBLICBLOB", &key, short_blob.data(),
                                     static_cast<ULONG>(short_blob.size()), 0),
            0);
  EXPECT_EQ(api->BCryptCloseAlgorithmProvider(again, 0), 0);
}

TEST_F(ConformanceTest, TrayIconsAreAddedChangedAndRemoved) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("velmora-conformance-" + std::to_string(api->GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  const std::u16string file = write_icon(folder / "tray.ico").u16string();
  const std::u16string missing = (folder / "missing.ico").u16string();
  EXPECT_EQ(
      api->LoadImageW(nullptr, missing.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE),
      nullptr);
  auto icon = static_cast<HICON>(
      api->LoadImageW(nullptr, file.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE));
  ASSERT_NE(icon, nullptr);

  ICON data;
  data.cbSize = sizeof data;
  data.hWnd = window();
  // Window and id together name the icon, so the change and delete calls below must carry the same
  // pair as the add.
  data.uID = 1;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = WM_APP + 5;
  data.hIcon = icon;
  const std::u16string tip = u"벨모라 약사용";
  std::copy(tip.begin(), tip.end(), data.szTip);
  EXPECT_NE(api->Shell_NotifyIconW(NIM_ADD, &data), 0);
  const std::u16string off = u"벨모라 약사용 - 꺼짐";
  // The copy writes no terminator. This text has 12 units and the first had 7, so it covers the
  // old one fully; a shorter text would leave the old tail behind.
  std::copy(off.begin(), off.end(), data.szTip);
  EXPECT_NE(api->Shell_NotifyIconW(NIM_MODIFY, &data), 0);
  EXPECT_NE(api->Shell_NotifyIconW(NIM_DELETE, &data), 0);
  EXPECT_EQ(api->Shell_NotifyIconW(NIM_DELETE, &data), 0) << "the icon is gone";
  EXPECT_NE(api->DestroyIcon(icon), 0);
  // With an error code, remove_all reports a failed cleanup instead of throwing, so a leftover
  // file does not fail the case.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

TEST_F(ConformanceTest, MessageBoxesAnswerWithTheButtonPressed) {
  const std::u16string caption = unique(u"벨모라 ");
  // Has to come before the box opens, because MessageBoxW does not return until it is answered.
  backend().answer_message_box(caption, IDOK);
  EXPECT_EQ(api->MessageBoxW(nullptr, u"이미 실행 중입니다.", caption.c_str(),
                             MB_ICONINFORMATION | MB_OK),
            IDOK);
  // A second box with another button shows that the result follows the press and is not a
  // constant.
  backend().answer_message_box(caption, IDCANCEL);
  EXPECT_EQ(api->MessageBoxW(nullptr, u"계속할까요?", caption.c_str(), MB_OKCANCEL), IDCANCEL);
}

TEST_F(ConformanceTest, ClientPointsBecomeScreenPoints) {
  // A plain popup has no caption or border, so its client area starts at the window's corner: 120
  // + 5 = 125 and 80 + 7 = 87.
  HWND popup = window(WS_POPUP);
  ASSERT_NE(api->SetWindowPos(popup, nullptr, 120, 80, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE), 0);
  POINT point{5, 7};
  ASSERT_NE(api->ClientToScreen(popup, &point), 0);
  EXPECT_EQ(point.x, 125);
  EXPECT_EQ(point.y, 87);
  // A start value that the call must overwrite. The real position depends on the desktop, so no
  // exact point is expected.
  POINT cursor{-1, -1};
  EXPECT_NE(api->GetCursorPos(&cursor), 0);
  EXPECT_FALSE(cursor.x == -1 && cursor.y == -1);
}

TEST_F(PeerTest, EachThreadHasOneDefaultImeWindow) {
  HWND first = window();
  HWND second = window();
  HWND ours = api->ImmGetDefaultIMEWnd(first);
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(api->ImmGetDefaultIMEWnd(second), ours);
  HWND theirs = api->ImmGetDefaultIMEWnd(peer.edit);
  // Windows answers for any process's window (the composition font is set
  // through the focused program's IME window); Wine only for its own.
  if (theirs == nullptr && !on_sim())
    GTEST_SKIP() << "Wine 8 gives no default IME window of another process";
  // Reached with null only on the simulated desktop, where a missing window is a failure and not a
  // reason to skip.
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(theirs, ours);
  // The peer's top window and edit live on one thread, so both must name the same IME window.
  EXPECT_EQ(api->ImmGetDefaultIMEWnd(peer.top), theirs);
}

}  // namespace
}  // namespace conformance
