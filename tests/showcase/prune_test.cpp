/*
 * Tests how prune brings the photo folder down to its budget, which the cases place at exactly 160
 * MB. Each test fills a temporary folder with files of chosen size and age, calls prune and
 * compares the names that are left. Files get their age relative to a time taken once per test, so
 * equal ages give identical timestamps and the tie-breaking rules can be tested.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "showcase/desktop_showcase_images.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace dsi = desktop_showcase_images;
// Decimal on purpose of the limit: 100 MB + 60 MB has to meet the budget to the byte, and one byte
// more has to exceed it.
constexpr std::uint64_t MB = 1'000'000;

std::string photo(char digit) {
  return std::string(64, digit) + ".jpg";
}

// A cache folder of sparse files: sizes near the budget cost no disk.
class Prune : public ::testing::Test {
 protected:
  fs::path folder() const { return dir_.path() / "product-images"; }

  // A file of size bytes modified age minutes ago.
  void add(const std::string& name, std::uint64_t size, int age) {
    fs::create_directories(folder());
    const fs::path path = folder() / name;
    // The time is set last because writing and resizing both change a file's modification time.
    testing::write_file(path, "");
    fs::resize_file(path, size);
    fs::last_write_time(path, now_ - std::chrono::minutes(age));
  }
  std::set<std::string> left() const {
    std::set<std::string> names;
    // The iterator throws if the folder is missing, so call this only after something was added.
    // Links and folders are listed by their own names.
    for (const auto& entry : fs::directory_iterator(folder()))
      names.insert(entry.path().filename().string());
    return names;
  }

  testing::TempDir dir_;
  fs::file_time_type now_ = fs::file_time_type::clock::now();
};

TEST_F(Prune, OldestGoFirstThenSmallerThenByName) {
  struct Case {
    const char* what;
    std::vector<std::tuple<char, std::uint64_t, int>> files;  // digit, size, age
    std::set<std::string> keep;
    std::set<char> deleted;
  };
  // With five files of 50 MB the total is 250: dropping 1 leaves 200, still too much, dropping 2
  // leaves 150, and pruning stops. In the case with a kept file the total is 180; photo 1 is the
  // oldest but stays, so 2 goes and leaves 150. For the tie by name, b is listed first so that the
  // order of creation can't pass for the order of names.
  const std::vector<Case> cases = {
      {"exactly the budget", {{'1', 100 * MB, 9}, {'2', 60 * MB, 1}}, {}, {}},
      {"one byte over: the oldest goes", {{'1', 100 * MB, 1}, {'2', 60 * MB + 1, 9}}, {}, {'2'}},
      {"only as many as needed",
       {{'1', 50 * MB, 9},
        {'2', 50 * MB, 8},
        {'3', 50 * MB, 7},
        {'4', 50 * MB, 6},
        {'5', 50 * MB, 5}},
       {},
       {'1', '2'}},
      {"same age: the smaller first",
       {{'1', 90 * MB, 5}, {'2', 80 * MB, 5}, {'3', 10 * MB, 1}},
       {},
       {'2'}},
      {"same age and size: by name", {{'b', 90 * MB, 5}, {'a', 90 * MB, 5}}, {}, {'a'}},
      {"kept files count but stay",
       {{'1', 120 * MB, 9}, {'2', 30 * MB, 8}, {'3', 30 * MB, 1}},
       {photo('1')},
       {'2'}},
      {"all kept: over the budget all the same",
       {{'1', 120 * MB, 9}, {'2', 120 * MB, 8}},
       {photo('1'), photo('2')},
       {}},
  };
  for (const Case& c : cases) {
    fs::remove_all(folder());
    std::set<std::string> expected;
    for (const auto& [digit, size, age] : c.files) {
      add(photo(digit), size, age);
      if (!c.deleted.contains(digit)) expected.insert(photo(digit));
    }
    dsi::prune(folder(), c.keep);
    EXPECT_EQ(left(), expected) << c.what;
  }
}

TEST_F(Prune, OtherNamesLinksAndFoldersAreNeitherCountedNorDeleted) {
  const fs::path outside = dir_.path() / "outside.bin";
  testing::write_file(outside, "");
  // Each stray item stands for 200 MB, more than the budget by itself, so counting even one would
  // cost photo 1. The stray files are also older than photo 1 and would be the first to go.
  fs::resize_file(outside, 200 * MB);
  add(photo('1'), 100 * MB, 9);
  add(std::string(64, 'A') + ".jpg", 200 * MB, 10);
  add(photo('2') + ".x1y2z3ab.tmp", 200 * MB, 10);
  add(std::string(64, '3') + ".png", 200 * MB, 10);
  fs::create_symlink(outside, folder() / photo('4'));
  fs::create_directory(folder() / photo('5'));
  const std::set<std::string> before = left();

  dsi::prune(folder(), {});
  EXPECT_EQ(left(), before);
  EXPECT_TRUE(fs::exists(outside));
}

TEST_F(Prune, AMissingOrLinkedFolderIsLeftAlone) {
  // There is no folder yet; prune must neither throw nor create it.
  EXPECT_NO_THROW(dsi::prune(folder(), {}));
  EXPECT_FALSE(fs::exists(folder()));

  const fs::path real = dir_.path() / "real";
  fs::create_directories(real);
  testing::write_file(real / photo('1'), "");
  fs::resize_file(real / photo('1'), 200 * MB);
  // The file behind the link has a valid photo name and exceeds the budget, so it would be deleted
  // if prune followed the link.
  fs::create_directory_symlink(real, folder());
  dsi::prune(folder(), {});
  EXPECT_TRUE(fs::exists(real / photo('1')));
}

}  // namespace
}  // namespace velmora
