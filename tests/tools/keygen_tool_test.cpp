/*
 * Runs the key generator as a separate process, with its key folder and two generated source files
 * inside a temporary folder. The tests look at what is left on disk: file modes, names,
 * modification times and link types. Limits passed to run_tool set the child's umask and largest
 * file size, which lets a test provoke wide permissions or a write that stops part way without
 * changing the test process itself.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>

#include "tests/support/sandbox.h"
#include "tests/support/signing_fixture.h"
#include "tests/tools/tool_run.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class KeygenTool : public ::testing::Test {
 protected:
  std::vector<std::string> args() const {
    return {"--out",
            keys().string(),
            "--pinned-source",
            (dir_ / "pinned.cpp").string(),
            "--dictionary-source",
            (dir_ / "dictionary.cpp").string()};
  }
  // Extra arguments go after the standard ones, so an option given last without a value really is
  // the end of the command line.
  testing::ToolRun keygen(std::vector<std::string> extra = {},
                          const testing::ToolLimits& limits = {}) const {
    std::vector<std::string> all = args();
    all.insert(all.end(), extra.begin(), extra.end());
    return testing::run_tool(VELMORA_KEYGEN_TOOL, all, limits);
  }
  fs::path keys() const { return dir_ / "keys"; }

  testing::TempDir dir_;
};

// lstat reports on a link itself, not its target. The mask drops the file type and keeps the
// permission and special bits. A missing file gives 0, which matches none of the modes expected
// here.
unsigned mode_of(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

// A missing folder gives an empty set, so callers can use it after a run that made nothing.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  if (fs::exists(folder))
    for (const auto& item : fs::directory_iterator(folder))
      names.insert(item.path().filename().string());
  return names;
}

// Even under a umask that would let everyone read, the secrets are the owner's
// alone, and a second run with nothing changed rewrites nothing.
TEST_F(KeygenTool, SecretsAreTheOwnersAloneAndARerunChangesNothing) {
  testing::ToolLimits open_umask;
  // With a umask of 0 the system removes no permission bits, so 0600 can only come from the tool
  // itself.
  open_umask.umask = 0;
  testing::ToolRun run = keygen({}, open_umask);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(names_in(keys()),
            (std::set<std::string>{"dictionary.key", "public-key.json", "signing-private.pem"}));
  EXPECT_EQ(mode_of(keys() / "signing-private.pem"), 0600u);
  EXPECT_EQ(mode_of(keys() / "dictionary.key"), 0600u);
  // The two pieces there give the dictionary key back.
  EXPECT_EQ(mode_of(dir_ / "dictionary.cpp"), 0600u);
  EXPECT_EQ(mode_of(keys() / "public-key.json"), 0644u);
  EXPECT_EQ(mode_of(dir_ / "pinned.cpp"), 0644u);

  // Times are taken between the two runs. Equal times afterwards show the files were left alone,
  // not written again with the same content.
  std::map<std::string, fs::file_time_type> times;
  for (const char* name : {"pinned.cpp", "dictionary.cpp", "keys/dictionary.key"})
    times[name] = fs::last_write_time(dir_ / name);
  const std::string dictionary_source = testing::read_file(dir_ / "dictionary.cpp");
  // This run uses the ordinary umask of 022, and the files must still be left as they are.
  ASSERT_EQ(keygen().status, 0);
  for (const auto& [name, time] : times)
    EXPECT_EQ(fs::last_write_time(dir_ / name), time) << name;
  EXPECT_EQ(testing::read_file(dir_ / "dictionary.cpp"), dictionary_source);
}

// A write that fails part way (here: a file size limit) ends the run with an
// error and leaves neither the key nor a piece of it behind.
TEST_F(KeygenTool, AFailedWriteLeavesNoKeyFile) {
  // With a public key supplied, the run needs no new signing key, which makes the dictionary key
  // the first secret to be written.
  const std::vector<std::string> release_key = {"--public-key", (dir_ / "public.json").string()};
  testing::write_file(dir_ / "public.json", R"({"modulus": "AQAB", "exponent": "AQAB"})");
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    long file_size;
    const char* absent;
  };
  // The limits are in bytes and smaller than the file concerned: a private key in PEM form is far
  // longer than 100, so its write is cut short.
  const Case cases[] = {
      {"signing key", {}, 100, "signing-private.pem"},
      {"dictionary key", release_key, 10, "dictionary.key"},
  };
  for (const Case& c : cases) {
    // Everything but the keys in place, so a key is the first file written.
    ASSERT_EQ(keygen(release_key).status, 0);
    // Only the key folder goes; the two source files from the run above stay.
    fs::remove_all(keys());
    testing::ToolLimits limits;
    limits.file_size = c.file_size;
    limits.umask = 0;
    testing::ToolRun run = keygen(c.extra, limits);
    EXPECT_NE(run.status, 0) << c.name << "\n" << run.output;
    EXPECT_NE(run.output.find("velmora-keygen: cannot write"), std::string::npos) << run.output;
    // symlink_status does not follow links, so even a dangling link left under this name would
    // count as present.
    EXPECT_FALSE(fs::exists(fs::symlink_status(keys() / c.absent))) << c.name;
    // A temporary file could hold part of a key, so none may remain either.
    for (const std::string& name : names_in(keys()))
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << c.name << ": " << name;
  }
}

// A link planted where a key goes is replaced, never written through.
TEST_F(KeygenTool, APlantedLinkIsNotFollowed) {
  for (const char* name : {"signing-private.pem", "dictionary.key"}) {
    fs::remove_all(keys());
    fs::create_directories(keys());
    // The target is never created, so the link dangles. A tool that wrote through it would create
    // the target, and the check below would find it.
    fs::path elsewhere = dir_ / (std::string("elsewhere-") + name);
    fs::create_symlink(elsewhere, keys() / name);
    testing::ToolRun run = keygen();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere))) << name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(keys() / name))) << name;
    EXPECT_EQ(mode_of(keys() / name), 0600u) << name;
  }
}

TEST_F(KeygenTool, RefusesUnknownOrIncompleteArguments) {
  // An unknown flag, an unknown option with a value, and a known option whose value is missing.
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"--force"}, {"--verbose", "1"}, {"--public-key"}}) {
    testing::ToolRun run = keygen(extra);
    EXPECT_EQ(run.status, 2) << extra[0] << "\n" << run.output;
    EXPECT_NE(run.output.find("usage: velmora-keygen"), std::string::npos) << run.output;
    // Arguments must be checked before any work, so not even the key folder exists.
    EXPECT_FALSE(fs::exists(keys())) << extra[0];
  }
}

}  // namespace
}  // namespace velmora
