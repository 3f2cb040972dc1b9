/*
 * Checks how an encrypted term database is opened and what the connection then allows. The fixture
 * writes a fresh two-row database into a temporary folder for each test, and the tests open it
 * with the raw key, a damaged key or none. Failures are told apart by error type: a missing file,
 * a key of the wrong length and content that doesn't decrypt each have their own. Refused opens
 * must also leave no handle on the file.
 */
#include <gtest/gtest.h>

#include <thread>

#include "foundation/cipher/secure_cipher.h"
#include "foundation/errors.h"
#include "tests/support/cipher_fixture.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using secure_cipher::open_encrypted;

const char* const kSchema =
    "CREATE TABLE terms(id INTEGER PRIMARY KEY, name TEXT);"
    "INSERT INTO terms(name) VALUES ('아세트아미노펜'), ('tylenol');";

class Cipher : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = testing::build_dictionary_key();
    db_ = dir_ / "autocomplete.cdb";
    testing::make_encrypted_db(db_, key_, kSchema);
  }
  testing::TempDir dir_;
  fs::path db_;
  std::string key_;
};

TEST_F(Cipher, OpensReadOnlyWithTheRawKey) {
  auto db = open_encrypted(db_, key_);
  // Hangul in UTF-8 starts with bytes above any ASCII letter, so both names pass the bound and
  // tylenol sorts first. Row 1 is therefore the Hangul name, inserted first with id 1.
  auto rows =
      db.query("SELECT id, name FROM terms WHERE name >= ? ORDER BY name", {std::string("a")});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text("name"), "tylenol");
  EXPECT_EQ(std::get<std::int64_t>(rows[1][0]), 1);
  EXPECT_THROW(rows[0]["missing"], KeyError);
}

TEST_F(Cipher, ConnectionStaysOnItsThread) {
  auto db = open_encrypted(db_, key_);
  std::string error;
  // The error is caught inside the thread, since an exception leaving a thread function ends the
  // process. It is read only after the join.
  std::thread other([&] {
    try {
      db.query("SELECT 1");
    } catch (const DatabaseError& e) {
      error = e.what();
    }
  });
  other.join();
  EXPECT_NE(error, "");
  EXPECT_EQ(db.query("SELECT 1").size(), 1u);
}

TEST_F(Cipher, KeyOfWrongLengthIsRefusedAndNothingStaysOpen) {
  // Sixty-four hex digits would spell 32 bytes, but the key is taken as raw bytes, so this text is
  // refused like the others.
  std::string hex_text(64, 'a');
  for (const std::string& key : {key_.substr(0, 31), key_ + "x", hex_text, std::string()}) {
    try {
      open_encrypted(db_, key);
      FAIL() << "opened with a key of " << key.size() << " bytes";
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), "Invalid dictionary key");
    }
    EXPECT_EQ(testing::open_handles_to(db_), 0);
  }
}

TEST_F(Cipher, MissingFileIsReportedBeforeTheKey) {
  // The key is bad as well, so getting OperationalError and not ValueError shows which check runs
  // first.
  EXPECT_THROW(open_encrypted(dir_ / "missing.cdb", "short"), OperationalError);
  EXPECT_FALSE(fs::exists(dir_ / "missing.cdb"));
}

TEST_F(Cipher, WrongKeyOrPlainFileFailsAtTheFirstRead) {
  std::string other = key_;
  // Flipping one bit keeps the length valid, so the key passes the length check and fails only on
  // the content.
  other[0] ^= 1;
  testing::make_plain_db(dir_ / "plain.sqlite", kSchema);
  for (const fs::path& path : {db_, dir_ / "plain.sqlite"}) {
    const std::string& key = path == db_ ? other : key_;
    try {
      // The open itself makes the first read, so a bad key shows up here and not at the caller's
      // first query.
      open_encrypted(path, key);
      FAIL() << path;
    } catch (const OperationalError&) {
      FAIL() << "failed at the open, not at the first read";
    } catch (const DatabaseError& e) {
      EXPECT_EQ(e.code(), 26) << e.what();  // the engine's not-a-database error
    }
    EXPECT_EQ(testing::open_handles_to(path), 0);
  }
}

TEST_F(Cipher, RefusesAttachAndEveryWrite) {
  auto db = open_encrypted(db_, key_);
  // This file is valid and has the same key, so the refusal below can't come from an unreadable
  // database.
  testing::make_encrypted_db(dir_ / "other.cdb", key_, kSchema);
  EXPECT_THROW(db.execute("ATTACH DATABASE ? AS other", {(dir_ / "other.cdb").string()}),
               DatabaseError);
  EXPECT_THROW(db.execute("DETACH DATABASE main"), DatabaseError);
  EXPECT_EQ(db.query("SELECT count(*) AS n FROM terms")[0].integer("n"), 2);
  for (const char* sql : {"INSERT INTO terms(name) VALUES ('x')", "UPDATE terms SET name = 'x'",
                          "DELETE FROM terms", "CREATE TABLE t(x)"})
    EXPECT_THROW(db.execute(sql), DatabaseError) << sql;
  EXPECT_EQ(db.query("SELECT count(*) AS n FROM terms")[0].integer("n"), 2);
}

TEST_F(Cipher, PathsWithSpacesHangulAndUriCharactersOpen) {
  // Left unescaped in a URI, # would start a fragment, ? a query with mode=rw, and %20 would turn
  // into a space. Escaping the percent sign makes that last part %2520.
  fs::path odd = dir_ / "내 사전 #1 %20 ?mode=rw&x" / "autocomplete.cdb";
  testing::make_encrypted_db(odd, key_, kSchema);
  auto db = open_encrypted(odd, key_);
  EXPECT_EQ(db.query("SELECT count(*) AS n FROM terms")[0].integer("n"), 2);
  EXPECT_THROW(db.execute("DELETE FROM terms"), DatabaseError);
  std::string uri = secure_cipher::file_uri(odd);
  EXPECT_EQ(uri.find('?'), std::string::npos);
  EXPECT_EQ(uri.find('#'), std::string::npos);
  EXPECT_NE(uri.find("%25"), std::string::npos);
}

}  // namespace
}  // namespace velmora
