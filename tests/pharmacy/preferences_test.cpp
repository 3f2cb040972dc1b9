/*
 * Checks the stored favourites and watch words of the pharmacy workspace, from the validation of a
 * record to the file that holds it. The first tests give records straight to validate_preferences,
 * which returns a normalised copy or refuses with a fixed message. The later ones open Preferences
 * on a path in a temporary folder, save one list at a time, and compare the value in memory with
 * the bytes on disk. The rule behind most of them is that a refused or failed save leaves both as
 * they were. A file that can't be read also blocks every later save, so the user's data is not
 * overwritten.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/platform/text_lines.h"
#include "foundation/secure_crypto.h"
#include "pharmacy/pharmacy_workflow_preferences.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"

namespace velmora::pharmacy_workflow {
namespace {

namespace fs = std::filesystem;
using velmora::testing::read_file;
using velmora::testing::TempDir;
using velmora::testing::write_file;

// This message comes from validate_preferences itself. A Preferences object whose file could not
// be loaded reports kRefused instead, whatever the cause was.
const std::string kUnreadable = "저장한 즐겨찾기를 읽지 못했습니다. 기존 자료는 보존했습니다.";
const std::string kBadFavorites = "즐겨찾기는 최대 50개 품목까지 저장할 수 있습니다.";
const std::string kBadWatchwords = "관심 검색어는 100자 이하, 최대 40개까지 저장할 수 있습니다.";
const std::string kDuplicate = "이미 저장된 항목입니다.";
const std::string kRefused = "즐겨찾기를 읽지 못해 저장을 중단했습니다. 기존 자료는 보존했습니다.";

using velmora::testing::refusal;

Json content(Json favorites, Json watchwords) {
  return Json{
      {"version", 1}, {"favorites", std::move(favorites)}, {"watchwords", std::move(watchwords)}};
}

// Gives distinct nine-digit ids counting up from 100000000, so a list that is too long is refused
// for its length and not for a repeated entry.
Json ids(int count) {
  Json out = Json::array();
  for (int i = 0; i < count; ++i)
    out.push_back(std::to_string(100000000 + i));
  return out;
}

// Looks for files with the name prefix of the temporaries that a save writes first. The folder
// must exist, since the directory iterator throws otherwise.
bool leftover_temporary(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("pharmacy-prefs-")) return true;
  return false;
}

TEST(Fold, RemovesWhiteSpaceAndFoldsCase) {
  EXPECT_EQ(fold(" Tyle\u3000nol \t"), "tylenol");
  // Full case folding turns ß into "ss". Plain lower-casing would leave the two spellings
  // different.
  EXPECT_EQ(fold("Straße"), fold("STRASSE"));
  EXPECT_EQ(fold("타이 레놀"), "타이레놀");
}

TEST(ValidatePreferences, RecordShape) {
  // The version must be the integer 1, so true, 1.0 and "1" are all refused although they look
  // equal to it. A missing member and an additional one are refused too.
  const Json bad[] = {
      Json::array(),
      Json("text"),
      Json{{"version", 2}, {"favorites", Json::array()}, {"watchwords", Json::array()}},
      Json{{"version", true}, {"favorites", Json::array()}, {"watchwords", Json::array()}},
      Json{{"version", 1.0}, {"favorites", Json::array()}, {"watchwords", Json::array()}},
      Json{{"version", "1"}, {"favorites", Json::array()}, {"watchwords", Json::array()}},
      Json{{"favorites", Json::array()}, {"watchwords", Json::array()}},
      Json{{"version", 1}, {"favorites", Json::array()}},
      Json{{"version", 1}, {"favorites", Json::array()}, {"watchwords", Json::array()}, {"x", 1}},
  };
  for (const Json& value : bad)
    EXPECT_EQ(refusal([&] { validate_preferences(value); }), kUnreadable) << value.dump();
  // Member order in the result is fixed whatever the input's order.
  Json reordered{{"watchwords", Json::array({" 품절 "})}, {"favorites", ids(1)}, {"version", 1}};
  // The result is a rebuilt record: the members come out in the fixed order and the spaces around
  // the watch word are gone.
  EXPECT_EQ(json::dump_compact(validate_preferences(reordered)),
            R"({"version": 1, "favorites": ["100000000"], "watchwords": ["품절"]})");
}

TEST(ValidatePreferences, Favorites) {
  EXPECT_NO_THROW(validate_preferences(content(ids(50), Json::array())));
  // Arabic-Indic digits count as digits, and the length is taken in characters: these nine take
  // eighteen bytes in UTF-8.
  EXPECT_NO_THROW(validate_preferences(content(Json::array({"٠١٢٣٤٥٦٧٨"}), Json::array())));
  // The list holds one id too many, then ids with eight digits, ten digits, a letter, a number
  // instead of text, and a leading space. The last value is no list at all. The id with the space
  // has nine characters, so ids are evidently not trimmed before the check.
  const Json bad[] = {ids(51),
                      Json::array({"12345678"}),
                      Json::array({"1234567890"}),
                      Json::array({"1234a6789"}),
                      Json::array({123456789}),
                      Json::array({" 12345678"}),
                      Json("123456789")};
  for (const Json& favorites : bad)
    EXPECT_EQ(refusal([&] { validate_preferences(content(favorites, Json::array())); }),
              kBadFavorites)
        << favorites.dump();
  // Both ids are well formed, so the repetition is reported with its own message and not with the
  // one about the limit.
  EXPECT_EQ(refusal([&] {
              validate_preferences(content(Json::array({"123456789", "123456789"}), Json::array()));
            }),
            kDuplicate);
}

TEST(ValidatePreferences, Watchwords) {
  Json forty = Json::array();
  for (int i = 0; i < 40; ++i)
    forty.push_back("w" + std::to_string(i));
  EXPECT_NO_THROW(validate_preferences(content(Json::array(), forty)));
  // Trimming also removes the ideographic space U+3000 at the end, but the space between the two
  // words stays.
  EXPECT_EQ(validate_preferences(
                content(Json::array(), Json::array({"  품절 예정 \u3000"})))["watchwords"],
            Json::array({"품절 예정"}));
  EXPECT_NO_THROW(
      validate_preferences(content(Json::array(), Json::array({std::string(100, 'a')}))));

  Json forty_one = forty;
  forty_one.push_back("w40");
  // Length and control characters are judged before trimming. A hundred letters and a space make
  // 101 characters and are refused, though trimming would bring them back to 100. In the same way
  // "a\n" is refused instead of losing its line end.
  const Json bad[] = {forty_one,
                      Json::array({"   "}),
                      Json::array({""}),
                      Json::array({std::string(100, 'a') + " "}),
                      Json::array({"a\tb"}),
                      Json::array({"a\nb"}),
                      Json::array({"a\n"}),
                      Json::array({7}),
                      Json::object()};
  for (const Json& words : bad)
    EXPECT_EQ(refusal([&] { validate_preferences(content(Json::array(), words)); }), kBadWatchwords)
        << words.dump();
  // Duplicates are compared in folded form: both words become "tylenol".
  EXPECT_EQ(refusal([&] {
              validate_preferences(content(Json::array(), Json::array({"Tyle nol", "TYLENOL"})));
            }),
            kDuplicate);
}

TEST(Preferences, NoFileThenFirstSaveCreatesFolderAndFile) {
  TempDir dir;
  fs::path path = dir / "new" / "folder" / "pharmacy-workspace.json";
  Preferences prefs(path);
  EXPECT_EQ(prefs.error(), "");
  // A missing file is a normal start with two empty lists and no error, and opening it creates
  // nothing on disk.
  EXPECT_EQ(prefs.value(), content(Json::array(), Json::array()));
  EXPECT_FALSE(fs::exists(path));

  prefs.save("favorites", Json::array({"123456789"}));
  // Written as text: the system's line ends.
  EXPECT_EQ(read_file(path),
            platform::as_text_file("{\n  \"version\": 1,\n  \"favorites\": [\n    \"123456789\"\n"
                                   "  ],\n  \"watchwords\": []\n}"));
  // Each save replaces one list and keeps the other, so the favourite saved before must still be
  // there.
  prefs.save("watchwords", Json::array({" 품절 "}));
  EXPECT_EQ(prefs.value(), content(Json::array({"123456789"}), Json::array({"품절"})));
  // A second object reads the file afresh, which shows that the disk holds what the first one has
  // in memory.
  EXPECT_EQ(Preferences(path).value(), prefs.value());
  EXPECT_FALSE(leftover_temporary(path.parent_path()));
}

TEST(Preferences, WindowsAndLinuxFilesReadAlike) {
  TempDir dir;
  const std::string lf =
      "{\n  \"version\": 1,\n  \"favorites\": [\n    \"123456789\"\n  ],\n"
      "  \"watchwords\": [\n    \"품절\"\n  ]\n}";
  const std::string crlf = platform::with_line_ends(lf, "\r\n");
  // Without a real difference between the two texts the loop below would test the same bytes
  // twice.
  ASSERT_NE(crlf, lf);
  for (const std::string& bytes : {lf, crlf}) {
    write_file(dir / "p.json", bytes);
    Preferences prefs(dir / "p.json");
    EXPECT_EQ(prefs.error(), "");
    EXPECT_EQ(prefs.value(), content(Json::array({"123456789"}), Json::array({"품절"})));
    // Saving the same content writes it back in this system's form.
    prefs.save("favorites", Json::array({"123456789"}));
    EXPECT_EQ(read_file(dir / "p.json"), platform::as_text_file(lf));
  }
}

TEST(Preferences, DefaultPathLiesInTheConfigurationFolder) {
  // The sandbox must exist before the default path is asked for, because the path is expected
  // inside its configuration folder.
  velmora::testing::Sandbox sandbox;
  EXPECT_EQ(PREFERENCES(), sandbox.config() / "pharmacy-workspace.json");
  EXPECT_EQ(Preferences().path(), PREFERENCES());
}

TEST(Preferences, SizeLimitIsCountedOnTheFile) {
  TempDir dir;
  fs::path path = dir / "pharmacy-workspace.json";
  std::string valid = json::dump_indented(content(ids(2), Json::array()));
  // Blanks after the closing brace are valid JSON, so padding changes only the size of the file:
  // 32768 bytes are accepted and 32769 are refused.
  write_file(path, valid + std::string(32768 - valid.size(), ' '));
  EXPECT_EQ(Preferences(path).error(), "");
  EXPECT_EQ(Preferences(path).value()["favorites"], ids(2));
  write_file(path, valid + std::string(32769 - valid.size(), ' '));
  EXPECT_EQ(Preferences(path).error(), kRefused);
}

TEST(Preferences, DamagedFileRefusesEverySaveAndKeepsItsBytes) {
  // After the wrong version, the additional member and the missing one come a byte order mark, an
  // escape, a cut-off text and an empty file. The raw literal keeps the backslash of \xff, so the
  // parser meets an escape that JSON does not have, not a single byte.
  const std::string damaged[] = {
      R"({"version": 2, "favorites": [], "watchwords": []})",
      R"({"version": 1, "favorites": [], "watchwords": [], "more": 1})",
      R"({"version": 1, "favorites": []})",
      "\xEF\xBB\xBF"
      R"({"version": 1, "favorites": [], "watchwords": []})",
      R"({"version": 1, "favorites": [], "watchwords": ["\xff"]})",
      R"({"version": 1, "favorites": [)",
      "",
  };
  for (const std::string& bytes : damaged) {
    TempDir dir;
    fs::path path = dir / "pharmacy-workspace.json";
    write_file(path, bytes);
    Preferences prefs(path);
    EXPECT_EQ(prefs.error(), kRefused) << bytes;
    EXPECT_EQ(prefs.value(), content(Json::array(), Json::array()));
    // Even the unknown key "other" gets this message, so the failed load is checked before the
    // key.
    for (const char* key : {"favorites", "watchwords", "other"})
      EXPECT_EQ(refusal([&] { prefs.save(key, Json::array()); }), kRefused);
    EXPECT_EQ(read_file(path), bytes);
  }
}

TEST(Preferences, UnreadablePathIsRefusedNotThrown) {
  TempDir dir;
  // A folder stands where the file should be: the path exists but can't be read as a file. The
  // constructor must report this through error() and not throw.
  fs::create_directories(dir / "pharmacy-workspace.json");
  Preferences prefs(dir / "pharmacy-workspace.json");
  EXPECT_EQ(prefs.error(), kRefused);
}

TEST(Preferences, RepeatedMemberKeepsTheLastValue) {
  TempDir dir;
  fs::path path = dir / "pharmacy-workspace.json";
  write_file(path, R"({"version": 1, "favorites": ["111111111"], "watchwords": [],)"
                   R"( "favorites": ["222222222"]})");
  EXPECT_EQ(Preferences(path).value()["favorites"], Json::array({"222222222"}));
}

TEST(Preferences, SaveRefusalsWriteNothing) {
  TempDir dir;
  fs::path path = dir / "pharmacy-workspace.json";
  Preferences prefs(path);
  // The key is checked before the value. Only the two lists can be saved, so "version" is refused
  // without a complaint about the text given for it.
  EXPECT_EQ(refusal([&] { prefs.save("version", Json("not even a list")); }),
            "저장할 항목을 확인하세요.");
  EXPECT_EQ(refusal([&] { prefs.save("favorites", ids(51)); }), kBadFavorites);
  EXPECT_EQ(refusal([&] { prefs.save("watchwords", Json::array({"a", "A"})); }), kDuplicate);
  EXPECT_FALSE(fs::exists(path));
  // The value in memory must also be untouched, or a later valid save would write the refused
  // entries with it.
  EXPECT_EQ(prefs.value(), content(Json::array(), Json::array()));
}

// Stands in for a failing rename, the step that would put the finished temporary file in place of
// the old one.
void fail_rename(const fs::path&) {
  throw OsError("rename refused");
}

TEST(Preferences, FailedWriteKeepsFileValueAndNoTemporary) {
  TempDir dir;
  fs::path path = dir / "pharmacy-workspace.json";
  Preferences prefs(path);
  prefs.save("favorites", ids(1));
  std::string before = read_file(path);

  // The fault is a global setting, so it is taken out again right after the one save. EXPECT_THROW
  // does not leave the test when it fails, so the reset is still reached.
  secure_crypto::set_atomic_write_fault_for_testing(&fail_rename);
  EXPECT_THROW(prefs.save("favorites", ids(3)), OsError);
  secure_crypto::set_atomic_write_fault_for_testing(nullptr);

  EXPECT_EQ(read_file(path), before);
  // The value still holds one id and not three: memory follows the file only when the write has
  // succeeded.
  EXPECT_EQ(prefs.value()["favorites"], ids(1));
  EXPECT_FALSE(leftover_temporary(dir.path()));
}

}  // namespace
}  // namespace velmora::pharmacy_workflow
