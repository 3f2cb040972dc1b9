/*
 * Exercises export, inspection and restore of a personal backup with real files in temporary
 * folders. A backup is a JSON object whose digest covers the canonical text of its other members,
 * so many tests start from a correctly sealed object, change it or its layout, and see whether it
 * is still accepted. Refusals are compared by their exact message, which shows which check stopped
 * the input. The restore tests then look at the folder itself: replaced files, safety copies, and
 * the rollback after a write that a shared countdown makes fail.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/secure_crypto.h"
#include "foundation/secure_store.h"
#include "phrases/personal_backup.h"
#include "phrases/personal_phrases.h"
#include "settings/desktop_settings.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"

namespace velmora::personal_backup {
namespace {

namespace fs = std::filesystem;
using velmora::testing::read_file;
using velmora::testing::TempDir;
using velmora::testing::write_file;

const std::string kTampered = "백업 파일 내용이 변경되었거나 손상되었습니다.";
const std::string kUnsupported = "지원하는 개인 자료 백업 형식이 아닙니다.";
const std::string kNotBackup = "벨모라 개인 자료 백업 파일인지 확인하세요.";
const std::string kTooLarge = "백업 파일이 너무 큽니다.";

using velmora::testing::refusal;

// The phrases are the two EXAMPLES, which is where the count of 2 in the inspected summary comes
// from.
Json settings_record(bool enabled = false) {
  Json record = desktop_app::DEFAULTS();
  record["phrases"] = personal_phrases::EXAMPLES;
  record["enabled"] = enabled;
  return record;
}

// Builds distinct nine-digit ids from 200000000 upwards, so a count of 51 fails on the number of
// favourites and not on a duplicate.
Json preferences_record(int favorites = 2) {
  Json ids = Json::array();
  for (int i = 0; i < favorites; ++i)
    ids.push_back(std::to_string(200000000 + i));
  return Json{{"version", 1}, {"favorites", ids}, {"watchwords", Json::array({"품절"})}};
}

// A backup object with a correct digest over whatever `files` holds.
Json sealed(Json files, Json created = "2026-01-02T03:04:05+00:00") {
  Json backup{{"format", 1},
              {"product", "velmora-personal"},
              {"created_at", created},
              {"files", std::move(files)}};
  // The digest is computed while the object has just its four content members; adding it first
  // would make it cover itself. With a matching digest, a test can put wrong data in `files` and
  // reach the checks on that data.
  backup["sha256"] = secure_store::sha256_hex(canonical(backup));
  return backup;
}

// Looks through subfolders as well, so a temporary left inside a safety folder is found too. The
// folder has to exist, because the iterator throws on a missing path.
bool has_temporary(const fs::path& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename().string().starts_with("personal-")) return true;
  return false;
}

// Fails the n-th atomic write from now (1-based) at the point of its rename.
std::atomic<int> g_writes_left{0};
void fail_nth(const fs::path&) {
  // Throws solely when the countdown lands on zero. With 2, the first write brings it to 1 and
  // passes, the second brings it to 0 and fails, and later ones go negative and pass. The rollback
  // after the failure can therefore still write.
  if (--g_writes_left == 0) throw OsError("disk full");
}
struct FailNthWrite {
  explicit FailNthWrite(int n) {
    // The countdown is set before the hook is installed, so the hook never runs with a stale
    // number.
    g_writes_left = n;
    secure_crypto::set_atomic_write_fault_for_testing(&fail_nth);
  }
  // Removing the hook in the destructor keeps the fault inside its scope, even when an exception
  // or a failed assertion leaves that scope early.
  ~FailNthWrite() { secure_crypto::set_atomic_write_fault_for_testing(nullptr); }
};

TEST(Canonical, SortedCompactRawUtf8) {
  // The keys are given as b, a and come out sorted, and "é" stays as its two UTF-8 bytes instead
  // of an escape.
  EXPECT_EQ(canonical(Json{{"b", 1}, {"a", "é"}}), "{\"a\":\"\xC3\xA9\",\"b\":1}");
  EXPECT_EQ(canonical(Json{{"z", Json{{"y", Json::array({true, nullptr, -3})}, {"x", "/"}}}}),
            R"({"z":{"x":"/","y":[true,null,-3]}})");
  EXPECT_EQ(canonical(Json("\"\\\b\f\n\r\t\x01\x1f\x7f")), R"("\"\\\b\f\n\r\t\u0001\u001f)"
                                                           "\x7f\"");
  // Code-point order: U+E000 before U+10000 (UTF-16 order would swap them).
  EXPECT_EQ(canonical(Json{{"\U00010000", 1}, {"\uE000", 2}, {"Z", 3}, {"a", 4}}),
            "{\"Z\":3,\"a\":4,\"\uE000\":2,\"\U00010000\":1}");
}

TEST(Backup, ExportWritesTheFileItReturns) {
  TempDir dir;
  fs::path path = dir / "out" / "벨모라-내자료.json";
  Json backup = export_backup(path, settings_record(true), preferences_record());
  // The file holds the indented form, while the digest is taken over the canonical text, so the
  // two strings are not interchangeable.
  EXPECT_EQ(read_file(path), json::dump_indented(backup));
  std::vector<std::string> members;
  for (const auto& [name, value] : backup.items())
    members.push_back(name);
  EXPECT_EQ(members,
            (std::vector<std::string>{"format", "product", "created_at", "files", "sha256"}));
  // The fraction is either absent or exactly six digits, and the offset has to be written as
  // +00:00, not as Z.
  EXPECT_TRUE(std::regex_match(backup["created_at"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?\+00:00)")));
  Json content = backup;
  content.erase("sha256");
  EXPECT_EQ(backup["sha256"], secure_store::sha256_hex(canonical(content)));
  // The comparison goes through validate_settings because the export stores the validated record,
  // not the one passed in.
  EXPECT_EQ(backup["files"]["desktop-settings.json"],
            desktop_app::validate_settings(settings_record(true)));
  EXPECT_FALSE(has_temporary(dir.path()));
}

TEST(Backup, ExportRefusesBadRecordsBeforeWriting) {
  TempDir dir;
  // One more than the limit of 50.
  Json bad_prefs = preferences_record(51);
  EXPECT_EQ(refusal([&] { export_backup(dir / "b.json", settings_record(), bad_prefs); }),
            "즐겨찾기는 최대 50개 품목까지 저장할 수 있습니다.");
  EXPECT_EQ(refusal([&] { export_backup(dir / "b.json", Json::array(), preferences_record()); }),
            "저장된 설정 형식이 잘못되었습니다.");
  EXPECT_FALSE(fs::exists(dir / "b.json"));
}

TEST(Backup, RoundTripIgnoresLayoutAndMemberOrder) {
  TempDir dir;
  Json backup = export_backup(dir / "b.json", settings_record(), preferences_record(3));
  Inspection seen = inspect(dir / "b.json");
  EXPECT_EQ(seen.files, backup["files"]);
  EXPECT_EQ(seen.summary,
            (Json{{"phrases", 2}, {"favorites", 3}, {"created_at", backup["created_at"]}}));

  // Writes the members in reverse. The digest still matches because canonical sorts the keys
  // before hashing.
  Json reordered = Json::object();
  for (const char* name : {"sha256", "files", "created_at", "product", "format"})
    reordered[name] = backup[name];
  write_file(dir / "c.json", json::dump_compact(reordered));
  EXPECT_EQ(inspect(dir / "c.json").files, backup["files"]);
  // A UTF-8 byte order mark in front and a line feed at the end are both tolerated; neither is
  // part of the hashed content.
  write_file(dir / "d.json", "\xEF\xBB\xBF" + json::dump_indented(backup) + "\n");
  EXPECT_EQ(inspect(dir / "d.json").files, backup["files"]);
}

TEST(Backup, ChangesAreDetected) {
  TempDir dir;
  Json good = export_backup(dir / "b.json", settings_record(), preferences_record());
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    std::string message;
  };
  // The changes leave the old digest in place, so those to the product, format or member set break
  // the digest as well. They still expect kUnsupported, which means the shape is judged before the
  // digest. The format must be the integer 1: neither true nor 1.0 will do.
  const Case cases[] = {
      {"created_at", [](Json& b) { b["created_at"] = "2000-01-01T00:00:00+00:00"; }, kTampered},
      {"phrase body",
       [](Json& b) { b["files"]["desktop-settings.json"]["phrases"][0]["body"] = "다른 문구"; },
       kTampered},
      {"favourite",
       [](Json& b) { b["files"]["pharmacy-workspace.json"]["favorites"][0] = "999999999"; },
       kTampered},
      {"upper-case digest",
       [](Json& b) {
         // The same hash value in capitals is refused, so the digest is compared as text and not
         // as a number.
         std::string d = b["sha256"];
         // The cast to unsigned char matters because std::toupper is undefined for negative
         // values, which a plain char can hold.
         for (char& c : d)
           c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         b["sha256"] = d;
       },
       kTampered},
      {"digest not text", [](Json& b) { b["sha256"] = 1; }, kTampered},
      {"product", [](Json& b) { b["product"] = "velmora"; }, kUnsupported},
      {"format 2", [](Json& b) { b["format"] = 2; }, kUnsupported},
      {"format true", [](Json& b) { b["format"] = true; }, kUnsupported},
      {"format 1.0", [](Json& b) { b["format"] = 1.0; }, kUnsupported},
      {"sixth member", [](Json& b) { b["note"] = ""; }, kUnsupported},
      {"no created_at", [](Json& b) { b.erase("created_at"); }, kUnsupported},
      {"not an object", [](Json& b) { b = Json::array({b}); }, kUnsupported},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one change from leaking into the next.
    Json changed = good;
    c.change(changed);
    write_file(dir / "x.json", json::dump_indented(changed));
    EXPECT_EQ(refusal([&] { inspect(dir / "x.json"); }), c.message) << c.name;
  }
}

TEST(Backup, FilesRecordIsChecked) {
  TempDir dir;
  // Each value is sealed with a correct digest, so the refusal comes from `files` itself. The
  // settings entry is required, the preferences entry is optional, and another name is refused.
  // After that each record is judged by its own rules and gives its own message.
  const std::pair<Json, std::string> cases[] = {
      {Json{{"desktop-settings.json", settings_record()}, {"other.json", Json::object()}},
       kNotBackup},
      {Json{{"pharmacy-workspace.json", preferences_record()}}, kNotBackup},
      {Json::array(), kNotBackup},
      {Json{{"desktop-settings.json", "text"}}, "저장된 설정 형식이 잘못되었습니다."},
      {Json{{"desktop-settings.json", settings_record()},
            {"pharmacy-workspace.json", Json{{"version", 2}}}},
       "저장한 즐겨찾기를 읽지 못했습니다. 기존 자료는 보존했습니다."},
  };
  for (const auto& [files, message] : cases) {
    write_file(dir / "x.json", json::dump_indented(sealed(files)));
    EXPECT_EQ(refusal([&] { inspect(dir / "x.json"); }), message) << files.dump();
  }
}

TEST(Backup, SizeLimitIsExactAndComesBeforeParsing) {
  TempDir dir;
  std::string text =
      json::dump_indented(sealed(Json{{"desktop-settings.json", settings_record()}}));
  // Trailing spaces are valid JSON whitespace, so they bring the file to exactly MAX_BYTES without
  // changing its content.
  write_file(dir / "b.json", text + std::string(MAX_BYTES - text.size(), ' '));
  EXPECT_EQ(fs::file_size(dir / "b.json"), 2097152u);
  EXPECT_NO_THROW(inspect(dir / "b.json"));
  write_file(dir / "b.json", text + std::string(MAX_BYTES + 1 - text.size(), ' '));
  EXPECT_EQ(refusal([&] { inspect(dir / "b.json"); }), kTooLarge);
  // This text is also malformed JSON. Getting the size message shows that the length is checked
  // before the parser sees the content.
  write_file(dir / "b.json", std::string(MAX_BYTES + 1, '{'));
  EXPECT_EQ(refusal([&] { inspect(dir / "b.json"); }), kTooLarge);
}

TEST(Backup, UnreadableInputFails) {
  TempDir dir;
  // A file that can't be opened gives OsError, while one that can be read but not understood gives
  // ValueError.
  EXPECT_THROW(inspect(dir / "missing.json"), OsError);
  // The byte 0xff can't occur in UTF-8, so this input fails on its encoding; the next one is cut
  // off in mid-object.
  write_file(dir / "bad.json", "{\"format\": \"\xff\"}");
  EXPECT_THROW(inspect(dir / "bad.json"), ValueError);
  write_file(dir / "bad.json", "{\"format\": ");
  EXPECT_THROW(inspect(dir / "bad.json"), ValueError);
}

TEST(Restore, ReplacesFilesKeepsSafetyCopiesAndSwitchesOff) {
  TempDir dir;
  fs::path config = dir / "config";
  // The old contents are deliberately not JSON: the safety copies must keep the bytes as they are,
  // without parsing them.
  write_file(config / "desktop-settings.json", "old settings");
  write_file(config / "pharmacy-workspace.json", "old preferences");
  export_backup(dir / "b.json", settings_record(true), preferences_record());

  Restoration done = restore(dir / "b.json", config);
  // The backup was exported with `enabled` true, so the false here is set by the restore.
  EXPECT_EQ(done.files["desktop-settings.json"]["enabled"], false);
  EXPECT_EQ(done.summary["favorites"], 2);
  EXPECT_EQ(done.safety_folder.parent_path(), config / "restore-backups");
  EXPECT_TRUE(
      std::regex_match(done.safety_folder.filename().string(), std::regex(R"(\d{8}-\d{6}-\d{6})")));
  EXPECT_EQ(read_file(done.safety_folder / "desktop-settings.json"), "old settings");
  EXPECT_EQ(read_file(done.safety_folder / "pharmacy-workspace.json"), "old preferences");
  for (std::string_view name : FILES)
    EXPECT_EQ(read_file(config / name), json::dump_indented(done.files[std::string(name)])) << name;
  EXPECT_FALSE(has_temporary(config));

  // A second restore keeps what the first one wrote.
  Restoration again = restore(dir / "b.json", config);
  // The two restores run right after each other, and a shared folder name would let the second
  // overwrite the first one's safety copies.
  EXPECT_NE(again.safety_folder, done.safety_folder);
  EXPECT_EQ(read_file(again.safety_folder / "desktop-settings.json"),
            json::dump_indented(done.files["desktop-settings.json"]));
}

TEST(Restore, BackupWithoutPreferencesLeavesThemAlone) {
  TempDir dir;
  write_file(dir / "pharmacy-workspace.json", "current preferences");
  write_file(dir / "b.json",
             json::dump_indented(sealed(Json{{"desktop-settings.json", settings_record()}})));
  // A missing preferences record counts as 0 favourites in the summary and is no error.
  EXPECT_EQ(inspect(dir / "b.json").summary["favorites"], 0);
  Restoration done = restore(dir / "b.json", dir.path());
  EXPECT_EQ(read_file(dir / "pharmacy-workspace.json"), "current preferences");
  // A safety copy is made just for a file that is about to be replaced, and the preferences are
  // not.
  EXPECT_FALSE(fs::exists(done.safety_folder / "pharmacy-workspace.json"));
  EXPECT_TRUE(fs::exists(dir / "desktop-settings.json"));
}

TEST(Restore, RefusedBackupTouchesNothing) {
  TempDir dir;
  Json backup = export_backup(dir / "b.json", settings_record(), preferences_record());
  // The digest is left as it was, so the backup no longer matches it.
  backup["created_at"] = "changed";
  write_file(dir / "b.json", json::dump_indented(backup));
  EXPECT_EQ(refusal([&] { restore(dir / "b.json", dir / "config"); }), kTampered);
  // Not even the configuration folder is created, so the backup is checked before the first change
  // on disk.
  EXPECT_FALSE(fs::exists(dir / "config"));
}

TEST(Restore, FailedWriteIntoEmptyFolderRemovesWhatWasWritten) {
  TempDir dir;
  fs::path config = dir / "fresh";
  export_backup(dir / "b.json", settings_record(), preferences_record());
  {
    // The folder starts without files, so no safety copies are written and the settings are write
    // number 1.
    FailNthWrite fault(2);  // settings written, preferences fail
    EXPECT_THROW(restore(dir / "b.json", config), OsError);
  }
  // There was no earlier file to put back, so undoing the first write means deleting it.
  EXPECT_FALSE(fs::exists(config / "desktop-settings.json"));
  EXPECT_FALSE(fs::exists(config / "pharmacy-workspace.json"));
  ASSERT_TRUE(fs::exists(config / "restore-backups"));
  // One restore makes one safety folder, so the first entry is the one wanted. The assertion above
  // guards the iterator, which would throw if the folder were missing.
  fs::path safety = fs::directory_iterator(config / "restore-backups")->path();
  EXPECT_TRUE(fs::is_empty(safety));
  EXPECT_FALSE(has_temporary(config));
}

TEST(Restore, FailedWriteRollsBackAndKeepsTheSafetyFolder) {
  TempDir dir;
  write_file(dir / "desktop-settings.json", "old settings");
  write_file(dir / "pharmacy-workspace.json", "old preferences");
  export_backup(dir / "b.json", settings_record(), preferences_record());
  {
    FailNthWrite fault(4);  // two safety copies, the settings, then the preferences fail
    EXPECT_THROW(restore(dir / "b.json", dir.path()), OsError);
  }
  // The settings had already been replaced when the fourth write failed, so this content can only
  // be there because it was put back.
  EXPECT_EQ(read_file(dir / "desktop-settings.json"), "old settings");
  EXPECT_EQ(read_file(dir / "pharmacy-workspace.json"), "old preferences");
  fs::path safety = fs::directory_iterator(dir / "restore-backups")->path();
  // The safety copies stay after a successful rollback, so the old data then exists twice.
  EXPECT_EQ(read_file(safety / "desktop-settings.json"), "old settings");
  EXPECT_EQ(read_file(safety / "pharmacy-workspace.json"), "old preferences");
  EXPECT_FALSE(has_temporary(dir.path()));
}

TEST(Restore, DefaultsToTheConfigurationFolder) {
  velmora::testing::Sandbox sandbox;
  TempDir dir;
  export_backup(dir / "b.json", settings_record(), preferences_record());
  // Without a folder argument the restore has to land in the sandbox's configuration folder, so
  // the sandbox must outlive this call.
  restore(dir / "b.json");
  EXPECT_TRUE(fs::exists(sandbox.config() / "desktop-settings.json"));
  EXPECT_TRUE(fs::exists(sandbox.config() / "pharmacy-workspace.json"));
}

}  // namespace
}  // namespace velmora::personal_backup
