// Pruning deletes only what it can show to be its own.
#include <gtest/gtest.h>

#include <chrono>

#include "foundation/secure_store.h"
#include "tests/support/sandbox.h"
#include "updates/cache_maintenance.h"
#include "updates/runtime_receipt.h"

namespace velmora::cache_maintenance {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

// The prune functions get the time as an argument. With a fixed now, ages are exact to the second
// and limits can be tested on both sides.
const double kNow = 2000000000;
const std::string kHex(64, 'a');

// Dates a file relative to kNow, not to the real clock: an age of 10 gives 1999999990, and a
// negative age lies in the future. The conversion is needed because the file clock may count from
// another epoch than the system clock.
void set_age(const fs::path& path, double seconds_old) {
  using namespace std::chrono;
  auto when = system_clock::time_point(
      duration_cast<system_clock::duration>(duration<double>(kNow - seconds_old)));
  fs::last_write_time(path, std::chrono::file_clock::from_sys(when));
}

// The age is set last because writing the bytes refreshes the modification time.
fs::path file(const fs::path& path, double age, const std::string& bytes = "x") {
  fs::create_directories(path.parent_path());
  write_file(path, bytes);
  set_age(path, age);
  return path;
}

TEST(PruneData, NamesAgesLinksAndKeep) {
  testing::TempDir dir;
  const double week = 7 * SECONDS_PER_DAY;
  file(dir / (kHex + ".cdb"), week);                      // exactly old enough
  file(dir / (std::string(64, 'b') + ".cdb"), week - 1);  // a second younger
  file(dir / (std::string(64, 'c') + ".part"), week);
  // The keep list wins over any age: 99 weeks old, and still not deleted.
  file(dir / (std::string(64, 'd') + ".cdb"), 99 * week);  // kept
  // This file and the next four are old enough and each misses the name pattern in one way:
  // upper-case digits, 63 or 65 characters instead of 64, an upper-case extension, an unknown
  // extension. Only the name protects them.
  file(dir / (std::string(64, 'A') + ".cdb"), week);
  file(dir / (std::string(63, 'e') + ".cdb"), week);
  file(dir / (std::string(65, 'e') + ".cdb"), week);
  file(dir / (std::string(64, 'f') + ".CDB"), week);
  file(dir / (std::string(64, 'f') + ".tmp"), week);
  // The link has a matching name and points to an old file, yet it must be neither deleted nor
  // followed.
  fs::create_symlink(dir / (std::string(64, 'd') + ".cdb"), dir / (std::string(64, '1') + ".cdb"));
  auto deleted = prune_data(dir.path(), {std::string(64, 'd') + ".cdb"}, kNow);
  // Directory order is not defined, so the names are sorted before they are compared.
  std::sort(deleted.begin(), deleted.end());
  EXPECT_EQ(deleted, (std::vector<std::string>{kHex + ".cdb", std::string(64, 'c') + ".part"}));
  EXPECT_TRUE(fs::exists(dir / (std::string(63, 'e') + ".cdb")));
  EXPECT_TRUE(fs::is_symlink(dir / (std::string(64, '1') + ".cdb")));

  // grace 0: everything matching that is not in the future.
  file(dir / (std::string(64, '2') + ".cdb"), -10);
  deleted = prune_data(dir.path(), {}, kNow, 0);
  // This file is dated 10 seconds after kNow, so even a grace of 0 does not make it old enough.
  EXPECT_EQ(std::count(deleted.begin(), deleted.end(), std::string(64, '2') + ".cdb"), 0);
  // One second too young in the first run, this file goes now that the grace is 0.
  EXPECT_EQ(std::count(deleted.begin(), deleted.end(), std::string(64, 'b') + ".cdb"), 1);

  EXPECT_TRUE(prune_data(dir / "missing", {}, kNow).empty());
  testing::TempDir other;
  file(other / (kHex + ".cdb"), week);
  fs::create_directory_symlink(other.path(), dir / "link");
  // The target holds a file that would qualify, so the empty result comes from the folder itself
  // being a link.
  EXPECT_TRUE(prune_data(dir / "link", {}, kNow).empty());
  EXPECT_TRUE(fs::exists(other / (kHex + ".cdb")));
}

// A runtime folder with its receipt, as the hand-off leaves it.
fs::path runtime(const fs::path& where, double age) {
  // The folder named empty is not mentioned in the receipt. Removal is still expected to succeed,
  // so an empty directory does not count as an unlisted member.
  fs::create_directories(where / "sub" / "deeper");
  fs::create_directories(where / "empty");
  Json members = Json::object();
  for (const char* name : {"VelmoraUpdater.exe", "sub/a.dll", "sub/deeper/b.dat"}) {
    write_file(where / name, name);
    members[name] = secure_store::digest(where / name);
  }
  // Written after the members, because the receipt lists the digest of each file as it lies on
  // disk. The receipt does not list itself.
  file(where / RECEIPT, age, runtime_receipt::receipt_text(members));
  return where;
}

TEST(PruneRuntime, MatchingOldReceiptRemovesTheWholeFolder) {
  testing::TempDir dir;
  // An age of exactly INSTALLER_AGE is already enough; the younger receipt case below is one
  // second short of it.
  EXPECT_TRUE(prune_runtime(runtime(dir / "installer-runtime-a", INSTALLER_AGE), kNow));
  EXPECT_FALSE(fs::exists(dir / "installer-runtime-a"));
}

TEST(PruneRuntime, AnyDoubtKeepsTheFolder) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
  } cases[] = {
      {"younger receipt", [](const fs::path& r) { set_age(r / RECEIPT, INSTALLER_AGE - 1); }},
      {"empty object", [](const fs::path& r) { file(r / RECEIPT, INSTALLER_AGE, "{}"); }},
      {"not json", [](const fs::path& r) { file(r / RECEIPT, INSTALLER_AGE, "{"); }},
      {"not utf-8",
       [](const fs::path& r) { file(r / RECEIPT, INSTALLER_AGE, "{\"\xff\": \"x\"}"); }},
      {"too large",
       [](const fs::path& r) {
         file(r / RECEIPT, INSTALLER_AGE, std::string(MAX_RECEIPT + 1, ' '));
       }},
      {"2001 members",
       [](const fs::path& r) {
         Json m = Json::object();
         for (int i = 0; i < 2001; ++i)
           m["f" + std::to_string(i)] = kHex;
         file(r / RECEIPT, INSTALLER_AGE, json::dump_ascii(m));
       }},
      {"missing file", [](const fs::path& r) { fs::remove(r / "sub/a.dll"); }},
      {"unlisted file", [](const fs::path& r) { write_file(r / "extra.txt", "x"); }},
      {"changed file", [](const fs::path& r) { write_file(r / "sub/a.dll", "changed"); }},
      {"link inside",
       [](const fs::path& r) { fs::create_symlink("/etc/hostname", r / "sub" / "link"); }},
  };
  for (const Case& c : cases) {
    // The position in the array gives each case a folder of its own, so what one case spoils
    // cannot affect the next.
    const fs::path r = runtime(
        dir / (std::string("installer-runtime-") + std::to_string(&c - cases)), INSTALLER_AGE);
    c.spoil(r);
    // Several cases rewrite or touch things after the receipt was dated. Setting the age again
    // rules out a young receipt as the reason for keeping the folder, except in the one case that
    // tests just that.
    if (std::string(c.name) != "younger receipt") set_age(r / RECEIPT, INSTALLER_AGE);
    EXPECT_FALSE(prune_runtime(r, kNow)) << c.name;
    // No case touches this file, so its presence shows that a refused folder was not partly
    // deleted either.
    EXPECT_TRUE(fs::exists(r / "VelmoraUpdater.exe")) << c.name;
  }
  // Upper-case digest.
  const fs::path r = runtime(dir / "installer-runtime-upper", INSTALLER_AGE);
  // The digest keeps its value and only its letters change case, so the receipt is compared as
  // text and must be in lower case.
  Json members = json::parse(testing::read_file(r / RECEIPT));
  std::string upper = members["sub/a.dll"];
  for (char& ch : upper)
    ch = static_cast<char>(std::toupper(ch));
  members["sub/a.dll"] = upper;
  file(r / RECEIPT, INSTALLER_AGE, json::dump_ascii(members));
  EXPECT_FALSE(prune_runtime(r, kNow));
  // A receipt of 0 members never proves anything; a link as the folder neither.
  fs::create_directory_symlink(runtime(dir / "target", INSTALLER_AGE), dir / "installer-runtime-l");
  // The target would be removed if named directly, so the link alone is the reason for the
  // refusal.
  EXPECT_FALSE(prune_runtime(dir / "installer-runtime-l", kNow));
}

TEST(PruneInstallers, OnlyOlderThanTheTwoNewestVersions) {
  testing::TempDir dir;
  const double month = INSTALLER_AGE;
  // Versions compare by number: 1.1.0 and 1.0.10 are the two newest, which leaves 1.0.9 to prune.
  // Compared as text, 1.0.9 would rank above 1.0.10.
  for (const char* v : {"1.0.9", "1.0.10", "1.1.0"})
    file(dir / v / (std::string("Velmora-Pharmacist-Setup-") + v + ".exe"), month);
  fs::create_directories(dir / "1.0");
  fs::create_directories(dir / "1.0.9-beta");
  file(dir / "1.0.9" / "Velmora-Setup-1.0.9.exe", month);
  // The version in the name has to match the folder, so this one stays although it is as old as
  // its neighbour.
  file(dir / "1.0.9" / "Velmora-Setup-1.0.8.exe", month);
  for (const char* keep : {"update.json", "ready", "result.json"})
    file(dir / "1.0.9" / keep, 10 * month);
  runtime(dir / "1.0.9" / "installer-runtime-x", month);
  runtime(dir / "1.1.0" / "installer-runtime-y", 10 * month);
  auto deleted = prune_installers(dir.path(), kNow);
  std::sort(deleted.begin(), deleted.end());
  // Names are relative to the given folder, and a runtime folder counts as one entry, not one for
  // each file in it.
  EXPECT_EQ(deleted, (std::vector<std::string>{"1.0.9/Velmora-Pharmacist-Setup-1.0.9.exe",
                                               "1.0.9/Velmora-Setup-1.0.9.exe",
                                               "1.0.9/installer-runtime-x"}));
  for (const char* keep : {"update.json", "ready", "result.json", "Velmora-Setup-1.0.8.exe"})
    EXPECT_TRUE(fs::exists(dir / "1.0.9" / keep)) << keep;
  EXPECT_TRUE(fs::exists(dir / "1.0.10" / "Velmora-Pharmacist-Setup-1.0.10.exe"));
  EXPECT_TRUE(fs::exists(dir / "1.1.0" / "installer-runtime-y"));

  // 29 days old stays.
  file(dir / "1.0.9" / "Velmora-Pharmacist-Setup-1.0.9.exe", month - SECONDS_PER_DAY);
  EXPECT_TRUE(prune_installers(dir.path(), kNow).empty());
  // Two version folders or fewer: nothing.
  testing::TempDir two;
  // Ten times the age limit, but with two versions both are among the newest two, so age is not
  // considered.
  for (const char* v : {"1.0.1", "1.0.2"})
    file(two / v / (std::string("Velmora-Pharmacist-Setup-") + v + ".exe"), 10 * month);
  EXPECT_TRUE(prune_installers(two.path(), kNow).empty());
}

}  // namespace
}  // namespace velmora::cache_maintenance
