/*
 * Checks which data set the store selects, when activation replaces it, and how threads reach it.
 * initialize needs a valid starting set, then prefers the set named by active-data.json or
 * previous-data.json in the state folder if it is usable and not older. activate turns down a
 * sequence equal to the current one; on success the old active manifest moves to
 * previous-data.json. The selection is shared by the process while connections belong to threads,
 * so the fixture clears both around a test.
 */
#include <gtest/gtest.h>

#include <thread>

#include "dictionary/autocomplete_store.h"
#include "foundation/errors.h"
#include "tests/dictionary/dataset_fixture.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace store = autocomplete_store;

// A starting data set in bundled/ and room for newer ones in state/.
class Selection : public ::testing::Test {
 protected:
  // The starting set has sequence 5, and the tests pick theirs around it: 4 is older, 6 is newer.
  void SetUp() override {
    store::reset_for_testing();
    store::close_thread();
    bundled_ = testing::build_set(dir_ / "bundled", testing::tiny_sources(), 5);
  }
  // Runs before dir_ is destroyed, so this thread has no connection open on a file in the folder
  // by then.
  void TearDown() override {
    store::close_thread();
    store::reset_for_testing();
  }
  // A data set of the given sequence, staged in the state folder; returns the manifest.
  std::string staged(std::int64_t sequence, const std::string& version) {
    // The version also names the build folder, so calls within one test need different ones, as
    // with "first" and "same", which share sequence 6.
    testing::BuiltSet set =
        testing::build_set(dir_ / ("build-" + version), testing::tiny_sources(), sequence, version);
    return testing::stage(set, state());
  }
  fs::path state() const { return dir_ / "state"; }
  // A database is named after the digest in its manifest, so the manifest alone leads to its file
  // and sets with different bytes can lie side by side.
  fs::path data_file(const std::string& manifest) const {
    return state() / "data" /
           (store::manifest(manifest)["file"]["sha256"].get<std::string>() + ".cdb");
  }
  // May be called again within a test to choose anew from what the state folder holds by then.
  Json init() { return store::initialize(dir_ / "bundled", state()); }

  testing::TempDir dir_;
  testing::BuiltSet bundled_;
};

TEST_F(Selection, EmptyStateFolderChoosesTheStartingDataSet) {
  EXPECT_EQ(init(), bundled_.payload);
  ASSERT_TRUE(store::current());
  EXPECT_EQ(store::current()->path, dir_ / "bundled" / "autocomplete.cdb");
}

TEST_F(Selection, ActiveDataSetWinsWhenNotOlder) {
  struct Case {
    std::int64_t sequence;
    bool chosen;
  };
  for (Case c : {Case{6, true}, Case{5, true}, Case{4, false}}) {
    std::string raw = staged(c.sequence, "v" + std::to_string(c.sequence));
    // Written directly, because activate turns down an equal sequence and could not set up the
    // case of 5 against 5, which the active set wins.
    testing::write_file(state() / "active-data.json", raw);
    Json chosen = init();
    EXPECT_EQ(chosen["sequence"], c.chosen ? c.sequence : 5) << c.sequence;
    EXPECT_EQ(store::current()->path == data_file(raw), c.chosen);
  }
}

TEST_F(Selection, BrokenActiveIsSkippedForAGoodPrevious) {
  std::string active = staged(8, "active");
  std::string previous = staged(6, "previous");
  testing::write_file(state() / "active-data.json", active);
  testing::write_file(state() / "previous-data.json", previous);
  // The manifest keeps its good signature; just the database it names is gone.
  fs::remove(data_file(active));
  EXPECT_EQ(init()["sequence"], 6);
  EXPECT_EQ(store::current()->path, data_file(previous));
  // A manifest that is not even JSON is skipped the same way.
  testing::write_file(state() / "previous-data.json", "not json");
  // With both manifests unusable the choice falls back to the starting set.
  EXPECT_EQ(init()["sequence"], 5);
}

TEST_F(Selection, BrokenStartingDataSetFailsWhateverTheStateHolds) {
  testing::write_file(state() / "active-data.json", staged(9, "newer"));
  std::string bytes = testing::read_file(bundled_.database);
  // The flip keeps the size, so the digest is what fails. The intact set 9 must not stand in for a
  // broken starting set, and nothing is left selected.
  bytes[bytes.size() - 1] ^= 1;
  testing::write_file(bundled_.database, bytes);
  EXPECT_THROW(init(), ValueError);
  EXPECT_FALSE(store::current());
}

TEST_F(Selection, ActivationRefusesEqualSequencesAndKeepsThePreviousManifest) {
  init();
  // The first activation in a fresh state folder writes only the active manifest.
  std::string first = staged(6, "first");
  EXPECT_TRUE(store::activate(first, state()));
  EXPECT_EQ(testing::read_file(state() / "active-data.json"), first);
  EXPECT_FALSE(fs::exists(state() / "previous-data.json"));
  EXPECT_EQ(store::current()->path, data_file(first));

  std::string same = staged(6, "same");
  EXPECT_FALSE(store::activate(same, state()));
  EXPECT_EQ(testing::read_file(state() / "active-data.json"), first);
  // Still no previous manifest: the refusal comes before either file is rewritten. Otherwise
  // "first" would have become its own fallback.
  EXPECT_FALSE(fs::exists(state() / "previous-data.json"));

  std::string second = staged(7, "second");
  EXPECT_TRUE(store::activate(second, state()));
  EXPECT_EQ(testing::read_file(state() / "active-data.json"), second);
  EXPECT_EQ(testing::read_file(state() / "previous-data.json"), first);
  EXPECT_EQ(store::current()->payload["sequence"], 7);
}

TEST_F(Selection, ActivationOfADamagedDataSetChangesNothing) {
  init();
  fs::create_directories(state() / "data");
  // Same bytes as a good data set, with one byte of the last page changed: the
  // manifest names the damaged file, so only the engine finds the damage.
  testing::BuiltSet set = testing::build_set(dir_ / "damaged", testing::tiny_sources(), 9, "d");
  std::string bytes = testing::read_file(set.database);
  bytes[bytes.size() - 100] ^= 1;
  testing::write_file(set.database, bytes);
  Json payload = set.payload;
  // A new digest and signature make the manifest true of the damaged bytes, so activate gets as
  // far as its full integrity check.
  payload["file"]["sha256"] = store::digest(set.database);
  std::string raw = testing::sign(payload);
  testing::BuiltSet damaged{raw, payload, set.database};
  testing::stage(damaged, state());
  try {
    store::activate(raw, state());
    ADD_FAILURE() << "a damaged data set was activated";
  } catch (const Error& e) {
    EXPECT_EQ(e.describe(), "ValueError: 자동완성 자료 무결성 확인에 실패했습니다.");
  }
  // The check has to come before the manifest is written and the selection changed; both are still
  // as they were.
  EXPECT_FALSE(fs::exists(state() / "active-data.json"));
  EXPECT_EQ(store::current()->payload, bundled_.payload);
}

TEST_F(Selection, ConnectionsArePerThreadAndFollowActivation) {
  EXPECT_THROW(store::connection(), ValueError);
  init();
  store::ThreadConnection first = store::connection();
  store::ThreadConnection again = store::connection();
  // Compares addresses: a second call on the same thread hands back the connection already open.
  EXPECT_EQ(&first.db, &again.db);
  EXPECT_EQ(first.generation, bundled_.payload["file"]["sha256"]);

  // Kept for its address alone. The thread closes the connection before it ends, so it must not be
  // dereferenced after the join.
  const secure_cipher::Connection* other = nullptr;
  std::string other_generation;
  std::thread([&] {
    store::ThreadConnection mine = store::connection();
    other = &mine.db;
    other_generation = mine.generation;
    store::close_thread();  // a thread that never opened one may call it too
    store::close_thread();
  }).join();
  EXPECT_NE(other, &first.db);
  EXPECT_EQ(other_generation, first.generation);

  std::string newer = staged(6, "newer");
  ASSERT_TRUE(store::activate(newer, state()));
  store::ThreadConnection after = store::connection();
  // The generation is the digest of the file a connection was opened on; once it differs from the
  // selected set, the next call opens the new file.
  EXPECT_EQ(after.generation, store::manifest(newer)["file"]["sha256"]);
  // count(*) yields one row whatever the number of terms, so this proves that the new connection
  // can read the table, not how many terms it holds.
  EXPECT_EQ(after.db.query("SELECT count(*) FROM pharmacy_terms").size(), 1u);
}

TEST_F(Selection, AFailedOpenIsRetriedOnTheNextCall) {
  init();
  fs::path file = dir_ / "bundled" / "autocomplete.cdb";
  // Moved after init, so the selection is good and the open alone fails. SQLite's default open
  // would create a missing file; the expected error shows that this one does not.
  fs::rename(file, dir_ / "aside.cdb");
  try {
    store::connection();
    ADD_FAILURE() << "a missing database file was opened";
  } catch (const Error& e) {
    EXPECT_EQ(e.describe(), "OperationalError: unable to open database file");
  }
  fs::rename(dir_ / "aside.cdb", file);
  // The same thread succeeds once the file is back, so the failure was not kept in place of a
  // connection.
  EXPECT_NO_THROW(store::connection());
}

}  // namespace
}  // namespace velmora
