/*
 * Checks reading, writing and toggling of the settings record, mostly against real files under a
 * temporary home. The file cases put bytes or a record on disk, read them back through
 * read_settings, and often compare the bytes left behind too, so a refused file must also stay as
 * it was. Write cases list the folder afterwards for leftover temporaries, and one installs a
 * fault hook that it must take out again. The toggle cases work on records in memory.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/platform/text_lines.h"
#include "foundation/secure_crypto.h"
#include "phrases/personal_phrases.h"
#include "settings/desktop_settings.h"
#include "tests/settings/settings_fixture.h"

namespace velmora::desktop_app {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::SettingsTest;
using testing::write_file;

using SettingsFile = SettingsTest;

TEST_F(SettingsFile, DefaultPathIsInTheConfigurationFolder) {
  EXPECT_EQ(SETTINGS(), sandbox_.config() / "desktop-settings.json");
}

TEST_F(SettingsFile, FirstRunRecordIsFreshAndNotWritten) {
  Json first = read_settings();
  EXPECT_FALSE(fs::exists(sandbox_.config()));
  EXPECT_EQ(first["enabled"], false);
  EXPECT_EQ(first["role"], "pharmacist");
  ASSERT_EQ(first["phrases"].size(), 2u);
  EXPECT_EQ(first["phrases"][0]["shortcut"], "확인문의");
  EXPECT_EQ(first["phrases"][1]["shortcut"], "입고문의");
  EXPECT_EQ(first["phrases"], personal_phrases::EXAMPLES);
  Json defaults_without_phrases = first;
  defaults_without_phrases["phrases"] = Json::array();
  EXPECT_EQ(defaults_without_phrases, DEFAULTS());

  // Changes the returned record, then asks again: if calls shared data, the x or the emptied
  // phrases would show up below.
  first["excluded"].push_back("x");
  first["phrases"].clear();
  EXPECT_EQ(DEFAULTS()["excluded"], Json::array());
  Json again = read_settings();
  EXPECT_EQ(again["excluded"], Json::array());
  EXPECT_EQ(again["phrases"].size(), 2u);
  // A missing folder on the way is no file either.
  EXPECT_EQ(read_settings(sandbox_.home() / "nowhere" / "desktop-settings.json"), again);
}

TEST_F(SettingsFile, WrittenRecordReadsBackEqualWithKoreanKept) {
  // Validated first so that the missing members are filled in; the reader fills them in too, and a
  // partial record would not read back equal.
  Json record = validate_settings(
      {{"specialty", "pediatrics"},
       {"language", "both"},
       {"domain", "clinical"},
       {"hotkey", "Ctrl+Alt+K"},
       {"phrases", {{{"shortcut", "복약"}, {"body", "[약품명]은 식후 30분에 드세요."}}}},
       {"popup_size", "custom"},
       {"popup_dimensions", {640, 480}},
       {"close_notice_seen", true}});
  write_settings(record);
  EXPECT_TRUE(fs::is_directory(sandbox_.config()));
  EXPECT_FALSE(fs::exists(sandbox_.config() / "desktop-settings.tmp"));
  // Written as text: this system's line ends ("\r\n" on Windows).
  std::string bytes = read_file(SETTINGS());
  EXPECT_EQ(bytes, platform::as_text_file(json::dump_indented(record)));
  EXPECT_NE(bytes.find("\"body\": \"[약품명]은 식후 30분에 드세요.\""), std::string::npos);
  EXPECT_NE(bytes.find("\"excluded\": [],"), std::string::npos);
  EXPECT_NE(bytes.back(), '\n');
  EXPECT_EQ(bytes.rfind(platform::as_text_file("{\n  \"specialty\": \"pediatrics\",\n"), 0), 0u);
  Json back = read_settings();
  EXPECT_EQ(back, record);
  EXPECT_EQ(back.dump(), record.dump());

  // Either system's file reads alike.
  for (std::string_view end : {"\n", "\r\n"}) {
    write_file(SETTINGS(), platform::with_line_ends(json::dump_indented(record), end));
    EXPECT_EQ(read_settings(), record) << (end.size() == 1 ? "LF" : "CR LF");
  }
}

TEST_F(SettingsFile, WritesExactlyWhatItIsGivenAndTheReaderRefusesIt) {
  // The writer does not validate: specialty, language and domain are missing here, yet the record
  // is written as given and only the reader objects.
  Json bad = {{"theme", "dark"}, {"hotkey", "Ctrl+Space"}};
  write_settings(bad);
  EXPECT_EQ(read_file(SETTINGS()), "{\n  \"theme\": \"dark\",\n  \"hotkey\": \"Ctrl+Space\"\n}");
  EXPECT_THROW(read_settings(), ValueError);
  EXPECT_EQ(read_file(SETTINGS()), "{\n  \"theme\": \"dark\",\n  \"hotkey\": \"Ctrl+Space\"\n}");
}

// What lies in the folder besides the settings file.
std::vector<std::string> others_in(const fs::path& folder, const std::string& keep) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename() != keep) names.push_back(entry.path().filename().string());
  return names;
}

TEST_F(SettingsFile, ReplacesAnOldFileAndLeavesNoTemporaryOfItsOwn) {
  write_file(sandbox_.config() / "desktop-settings.tmp", "half written");
  write_settings(DEFAULTS());
  Json changed = DEFAULTS();
  changed["enabled"] = true;
  write_settings(changed);
  EXPECT_EQ(read_settings()["enabled"], true);
  // A stale file of a fixed name is not ours to touch; nothing else is left.
  EXPECT_EQ(others_in(sandbox_.config(), "desktop-settings.json"),
            std::vector<std::string>{"desktop-settings.tmp"});
  EXPECT_EQ(read_file(sandbox_.config() / "desktop-settings.tmp"), "half written");
  fs::path other = sandbox_.home() / "elsewhere" / "saved.settings.json";
  write_settings(changed, other);
  EXPECT_EQ(read_settings(other), changed);
  EXPECT_TRUE(others_in(other.parent_path(), "saved.settings.json").empty());
}

TEST_F(SettingsFile, PlantedLinksDoNotRedirectTheWrite) {
  fs::create_directories(sandbox_.config());
  const fs::path victim = sandbox_.home() / "victim.txt";
  write_file(victim, "keep me");
  // The old fixed temporary name, and the settings file itself, as links.
  fs::create_symlink(victim, sandbox_.config() / "desktop-settings.tmp");
  write_settings(DEFAULTS());
  EXPECT_EQ(read_file(victim), "keep me");
  EXPECT_EQ(read_settings(), DEFAULTS());

  fs::remove(SETTINGS());
  fs::create_symlink(victim, SETTINGS());
  write_settings(DEFAULTS());
  EXPECT_EQ(read_file(victim), "keep me");
  // The link itself has to give way to a plain file; a write that followed it would have changed
  // the victim and kept the link.
  EXPECT_FALSE(fs::is_symlink(SETTINGS()));
  EXPECT_EQ(read_settings(), DEFAULTS());
}

// Fault hook for the atomic writer: throws the error of a full disk, so the settings file is not
// replaced.
void fail_before_rename(const fs::path&) {
  throw OsError("[Errno 28] No space left on device");
}

TEST_F(SettingsFile, FailedWriteLeavesTheSettingsFileAsItWas) {
  write_settings(DEFAULTS());
  const std::string before = read_file(SETTINGS());
  Json changed = DEFAULTS();
  changed["enabled"] = true;
  secure_crypto::set_atomic_write_fault_for_testing(fail_before_rename);
  EXPECT_THROW(write_settings(changed), OsError);
  // The hook outlives this test, so leaving it set would make later writes fail. EXPECT_THROW does
  // not end the test, so this line runs even when the check above fails.
  secure_crypto::set_atomic_write_fault_for_testing(nullptr);
  EXPECT_EQ(read_file(SETTINGS()), before);
  EXPECT_TRUE(others_in(sandbox_.config(), "desktop-settings.json").empty());

  if (::geteuid() != 0) {  // permissions do not bind the superuser
    // Without write permission on the folder no new file can be made in it, though the settings
    // file itself stays writable. The refusal therefore also shows that the writer does not fall
    // back to writing in place.
    fs::permissions(sandbox_.config(), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_THROW(write_settings(changed), OsError);
    // Given back before the checks go on, since clearing the folder needs it too.
    fs::permissions(sandbox_.config(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(read_file(SETTINGS()), before);
  }
}

TEST_F(SettingsFile, RefusesDamagedFilesAndLeavesThemUntouched) {
  const std::string valid = json::dump_indented(minimal());
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The UTF-16 bytes carry an explicit length of 6 because they contain NULs; built from the
  // literal alone, the string would end after its first 3 bytes.
  const Case cases[] = {
      {"empty", ""},
      {"empty object", "{}"},
      {"array", "[" + valid + "]"},
      {"byte-order mark", "\xEF\xBB\xBF" + valid},
      {"not UTF-8", "{\"specialty\": \"\xFF\"}"},
      {"UTF-16", std::string("\xFF\xFE{\0}\0", 6)},
      {"truncated", valid.substr(0, valid.size() / 2)},
      {"trailing text", valid + " x"},
  };
  for (const auto& c : cases) {
    write_file(SETTINGS(), c.bytes);
    EXPECT_THROW(read_settings(), ValueError) << c.name;
    EXPECT_EQ(read_file(SETTINGS()), c.bytes) << c.name;
  }
}

// Such a number is refused by the reader wherever it stands, never read as a
// float that a member might take or a later write might change.
TEST_F(SettingsFile, RefusesAnIntegerBeyondSixtyFourBits) {
  const std::string big = "18446744073709551616";  // 2^64
  // theme is not a member of the record and validation would drop it, so its refusal must come
  // from parsing.
  for (const char* member : {"font_scale", "hotkey_defaults", "popup_dimensions", "theme"}) {
    Json record = minimal();
    // A 64-bit integer cannot hold 2^64, so a quoted placeholder is dumped first and its 6
    // characters, quotes included, are then replaced by the bare digits.
    record[member] =
        std::string(member) == "popup_dimensions" ? Json::array({"2^64", 480}) : Json("2^64");
    std::string bytes = json::dump_indented(record);
    bytes.replace(bytes.find("\"2^64\""), 6, big);
    write_file(SETTINGS(), bytes);
    try {
      read_settings();
      ADD_FAILURE() << member << " accepted";
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), ("JSON integer beyond 64 bits: " + big).c_str()) << member;
    }
    EXPECT_EQ(read_file(SETTINGS()), bytes) << member;
  }
}

TEST_F(SettingsFile, ReadsPlainJsonWithAnyLineEndsAndRefusesAFolder) {
  std::string crlf = json::dump_indented(minimal());
  // After the replacement the line feed sits at at + 1, so the search resumes at at + 2; starting
  // one earlier would find the same line feed again without end.
  for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2))
    crlf.replace(at, 1, "\r\n");
  write_file(SETTINGS(), crlf);
  EXPECT_EQ(read_settings(), DEFAULTS());

  // An ordinary settings file, not a signed one: a repeated member is no fault and
  // the later value counts.
  write_file(SETTINGS(), R"({"enabled": true, "specialty": "internal-medicine", "language": "ko",
                             "domain": "clinical", "hotkey": "Ctrl+Space", "enabled": false})");
  // enabled stands first as true and last as false; DEFAULTS() holds false, so equality shows that
  // the last one won.
  EXPECT_EQ(read_settings(), DEFAULTS());

  fs::path folder = sandbox_.home() / "folder.json";
  fs::create_directories(folder);
  // Something that exists but cannot be read is an error, unlike a missing path, which gives the
  // first-run record.
  EXPECT_THROW(read_settings(folder), OsError);
}

TEST_F(SettingsFile, TogglesInThisEdition) {
  struct Case {
    std::optional<std::string> role;
    bool enabled;
    bool toggle_same;
    bool expected;
  };
  // Without a role the state flips whatever toggle_same says. With a role, toggle_same true flips
  // it and false turns it on: pharmacist with enabled true gives false in the first form and true
  // in the second. Either role counts as the same one in this edition.
  const Case cases[] = {
      {std::nullopt, false, true, true}, {std::nullopt, true, true, false},
      {"pharmacist", false, true, true}, {"pharmacist", true, true, false},
      {"physician", false, true, true},  {"physician", true, true, false},
      {"pharmacist", true, false, true}, {"physician", true, false, true},
      {"physician", false, false, true}, {std::nullopt, true, false, false},
  };
  Json settings = DEFAULTS();
  // Both values differ on purpose from what comes out: the role must end as the edition's, and the
  // state must come from the enabled argument, not from the record, which says false throughout.
  settings["role"] = "physician";
  settings["enabled"] = false;
  settings["theme"] = "kept";
  const Json copy = settings;
  for (const auto& c : cases) {
    Json out = toggled_settings(settings, c.enabled, c.role, c.toggle_same);
    EXPECT_EQ(out["enabled"], c.expected) << c.role.value_or("none") << c.enabled;
    EXPECT_EQ(out["role"], "pharmacist");
    EXPECT_EQ(out["theme"], "kept");
    EXPECT_EQ(out["hotkey"], settings["hotkey"]);
  }
  EXPECT_EQ(settings, copy);
}

TEST_F(SettingsFile, TogglesInAnEditionWithBothRoles) {
  Json physician = {{"role", "physician"}, {"enabled", false}};
  // Asking for the other role switches to it and leaves it on, although toggle_same is true; the
  // next lines show the same role flipping instead.
  Json switched = toggled_settings(physician, true, "pharmacist", true, "");
  EXPECT_EQ(switched["role"], "pharmacist");
  EXPECT_EQ(switched["enabled"], true);
  EXPECT_EQ(toggled_settings(physician, true, "physician", true, "")["enabled"], false);
  EXPECT_EQ(toggled_settings(physician, false, "physician", true, "")["enabled"], true);
  Json general = toggled_settings(physician, true, std::nullopt, true, "");
  EXPECT_EQ(general["enabled"], false);
  EXPECT_EQ(general["role"], "physician");
  EXPECT_EQ(toggled_settings(physician, true, "physician", false, "")["enabled"], true);
}

// Role names are matched exactly: Pharmacist with a capital is refused where pharmacist passes.
TEST_F(SettingsFile, RefusesAnUnknownRoleInEveryEdition) {
  for (const char* edition : {"pharmacist", "physician", ""}) {
    for (const char* role : {"", "nurse", "Pharmacist"}) {
      try {
        toggled_settings(DEFAULTS(), false, std::string(role), true, edition);
        ADD_FAILURE() << role;
      } catch (const ValueError& error) {
        EXPECT_STREQ(error.what(), "의사용 또는 약사용을 선택하세요.");
      }
    }
  }
}

}  // namespace
}  // namespace velmora::desktop_app
