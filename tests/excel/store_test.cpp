// The term-list store: loading, limits, registering, replacing, switching.
#include <gtest/gtest.h>

#include "excel/term_store.h"
#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/secure_crypto.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"

namespace velmora::excel_terms {
namespace {

using testing::refusal;

// Has the same members as an entry made by preview(), so the store can be tested without a
// workbook. An empty display makes the entry skipped, as it does there.
Json entry(long long row, const std::string& display, Json errors = Json::array()) {
  return Json{{"row", row},
              {"group", ""},
              {"group_name", ""},
              {"category", ""},
              {"code", ""},
              {"display", display},
              {"errors", errors},
              {"warnings", Json::array()},
              {"skipped", display.empty()},
              {"code_searchable", false}};
}

Json report(const std::vector<Json>& entries) {
  return Json{{"filename", "목록.xlsx"}, {"sha256", std::string(64, 'a')}, {"entries", entries}};
}

// Rows start at 2, below the header, so names(3) gives rows 2, 3 and 4. Selections in the tests
// name these row numbers, not indexes.
Json names(int count, long long first_row = 2) {
  std::vector<Json> out;
  for (int i = 0; i < count; ++i)
    out.push_back(entry(first_row + i, "이름" + std::to_string(i)));
  return report(out);
}

class StoreTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return sandbox_.config() / "excel-terms-pharmacist.json"; }
  // Looks only at files directly in the config folder, the one that holds the store file.
  bool temporaries_left() const {
    for (const auto& item : std::filesystem::directory_iterator(sandbox_.config()))
      if (item.path().extension() == ".tmp") return true;
    return false;
  }
  testing::Sandbox sandbox_;
};

// An unknown role is refused before any file is touched. A role without a file loads as an empty
// document, and each load gives a fresh one: the value pushed into the first copy does not show up
// in the next.
TEST_F(StoreTest, LocationAndEmptyLoad) {
  EXPECT_EQ(location("pharmacist"), file());
  EXPECT_EQ(refusal([] { location("nurse"); }), "직업을 확인하세요.");
  EXPECT_EQ(refusal([] { load("nurse"); }), "직업을 확인하세요.");
  Json a = load("pharmacist");
  EXPECT_EQ(a, Json::parse(R"({"format": 1, "lists": []})"));
  a["lists"].push_back(1);
  EXPECT_TRUE(load("pharmacist")["lists"].empty());
  EXPECT_FALSE(std::filesystem::exists(sandbox_.config() / "excel-terms-nurse.json"));
}

TEST_F(StoreTest, LoadRefusesOversizeAndMisshapenFiles) {
  std::string document = R"({"format": 1, "lists": []})";
  // JSON allows white space after the document, so padding changes the size and nothing else. The
  // limit itself loads and one byte more is refused.
  testing::write_file(file(), document + std::string(MAX_STORE_BYTES - document.size(), ' '));
  EXPECT_TRUE(load("pharmacist")["lists"].empty());
  testing::write_file(file(), document + std::string(MAX_STORE_BYTES + 1 - document.size(), ' '));
  EXPECT_EQ(refusal([] { load("pharmacist"); }), "등록 목록이 너무 큽니다.");
  // Format true is refused although it resembles 1, while 1.0 a few lines below is accepted as
  // equal to 1.
  for (std::string bad : {"[]", R"({"format": 2, "lists": []})", R"({"format": 1})",
                          R"({"format": true, "lists": []})", R"({"format": 1, "lists": {}})"}) {
    testing::write_file(file(), bad);
    EXPECT_EQ(refusal([] { load("pharmacist"); }), "등록 목록 형식이 올바르지 않습니다.") << bad;
  }
  testing::write_file(file(), R"({"format": 1.0, "lists": []})");
  EXPECT_NO_THROW(load("pharmacist"));
  // A byte order mark, a byte that is not UTF-8 and a document cut short fail as ValueError; the
  // wording is left open here.
  for (std::string bad :
       {"\xEF\xBB\xBF" + document, std::string("{\"format\": \xff}"), std::string("{")}) {
    testing::write_file(file(), bad);
    EXPECT_THROW(load("pharmacist"), ValueError);
  }
}

// Row 3 carries a warning and is stored all the same, since only errors bar an entry. Row 4 is not
// selected and stays out of the record. The name is stored stripped.
TEST_F(StoreTest, RegisterStoresTheSelectionCompactly) {
  Json r = report({entry(2, "가"), entry(3, "나 (  )"), entry(4, "", Json::array())});
  r["entries"][1]["warnings"] = Json::array({"경고"});
  Json record = register_list("pharmacist", r, {2, 3}, "  내 목록  ", true);
  EXPECT_EQ(record["id"].get<std::string>().size(), 32u);
  // In a random UUID written as 32 hex digits without dashes, the digit at index 12 is the
  // version, 4.
  EXPECT_EQ(record["id"].get<std::string>()[12], '4');
  EXPECT_EQ(record["name"], "내 목록");
  EXPECT_EQ(record["entries"].size(), 2u);
  Json stored = load("pharmacist");
  EXPECT_EQ(stored["lists"][0], record);
  std::string raw = testing::read_file(file());
  // The file holds exactly what dump_compact() gives for the loaded document. Compact here still
  // means a space after the colon, as the next check shows.
  EXPECT_EQ(raw, json::dump_compact(stored));
  EXPECT_NE(raw.find("\"name\": \"내 목록\""), std::string::npos);
  EXPECT_FALSE(temporaries_left());
}

// Name length is counted in characters, so eighty "가" pass with 240 bytes. It is counted before
// stripping: substr(3) drops one three-byte character, and 79 plus two spaces makes 81, which is
// refused. With a bad name and an empty selection together, the name is reported.
TEST_F(StoreTest, NamesAndSelectionsAreChecked) {
  Json r = names(3);
  const char* bad_name = "목록 이름은 1~80자로 입력하세요.";
  const char* bad_selection = "입력할 이름이 있는 등록 가능한 항목을 한 개 이상 선택하세요.";
  std::string eighty;
  for (int i = 0; i < 80; ++i)
    eighty += "가";
  EXPECT_EQ(register_list("pharmacist", r, {2}, eighty)["name"], eighty);
  EXPECT_EQ(refusal([&] { register_list("pharmacist", r, {2}, eighty + "나"); }), bad_name);
  EXPECT_EQ(refusal([&] { register_list("pharmacist", r, {2}, " " + eighty.substr(3) + " "); }),
            bad_name);
  EXPECT_EQ(refusal([&] { register_list("pharmacist", r, {}, " \u3000 "); }), bad_name);
  EXPECT_EQ(refusal([&] { register_list("pharmacist", r, {}, "a"); }), bad_selection);
  EXPECT_EQ(refusal([&] { register_list("pharmacist", r, {99}, "a"); }), bad_selection);
  // One entry with an error refuses the whole selection; it is not left out silently. The count
  // below confirms that only the first call stored a list.
  Json mixed = report({entry(2, "가"), entry(3, "나", Json::array({"오류"}))});
  EXPECT_EQ(refusal([&] { register_list("pharmacist", mixed, {2, 3}, "a"); }), bad_selection);
  EXPECT_EQ(load("pharmacist")["lists"].size(), 1u);
  // A damaged file fails before the name is looked at.
  testing::write_file(file(), "[]");
  EXPECT_EQ(refusal([&] { register_list("pharmacist", r, {}, ""); }),
            "등록 목록 형식이 올바르지 않습니다.");
}

// A display of white space alone does not count as a name, even with skipped set to false. A
// missing skipped member is read as false, and warnings do not matter, but any error does.
TEST_F(StoreTest, Registrable) {
  Json e = entry(2, " \t ");
  e["skipped"] = false;
  EXPECT_FALSE(registrable(e));
  e = entry(2, "가");
  e["skipped"] = true;
  EXPECT_FALSE(registrable(e));
  e.erase("skipped");
  e["warnings"] = Json::array({"경고"});
  EXPECT_TRUE(registrable(e));
  e["errors"] = Json::array({"오류"});
  EXPECT_FALSE(registrable(e));
}

TEST_F(StoreTest, TwentyThousandEntriesInAllLists) {
  // The count is all the limit looks at, so bare entries keep the file small.
  Json document = load("pharmacist");
  document["lists"].push_back(Json{{"id", "a"}, {"entries", Json::array()}});
  document["lists"].push_back(Json{{"id", "b"}, {"entries", Json::array()}});
  for (int i = 0; i < 15000; ++i)
    document["lists"][0]["entries"].push_back(Json::object());
  for (int i = 0; i < 5000; ++i)
    document["lists"][1]["entries"].push_back(Json::object());
  // 15000 and 5000 entries make exactly 20000, which is still allowed. The limit is on the sum
  // over all lists, so one further entry is refused through register_list() and through write()
  // alike, and the file keeps its bytes.
  write("pharmacist", document);
  std::string before = testing::read_file(file());
  Json one = names(1);
  EXPECT_EQ(refusal([&] { register_list("pharmacist", one, {2}, "c"); }),
            "등록 목록은 합계 20000행까지 가능합니다.");
  document["lists"][1]["entries"].push_back(Json::object());
  EXPECT_EQ(refusal([&] { write("pharmacist", document); }),
            "등록 목록은 합계 20000행까지 가능합니다.");
  EXPECT_EQ(testing::read_file(file()), before);
  EXPECT_FALSE(temporaries_left());
}

// A replacement keeps the old id and place in the order, but takes its entries, name and enabled
// state from the new call. That is why the list switched off before is on again. An unknown id is
// refused and not added as a new list.
TEST_F(StoreTest, ReplaceKeepsIdAndPositionAndSwitchesOn) {
  Json r = names(2);
  Json first = register_list("pharmacist", r, {2}, "first");
  Json second = register_list("pharmacist", r, {3}, "second");
  // A list registered without the flag starts enabled, so one change turns it off.
  change("pharmacist", first["id"]);
  EXPECT_EQ(load("pharmacist")["lists"][0]["enabled"], false);
  Json replaced = register_list("pharmacist", r, {2, 3}, "new", true, first["id"]);
  Json lists = load("pharmacist")["lists"];
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0], replaced);
  EXPECT_EQ(lists[0]["id"], first["id"]);
  EXPECT_EQ(lists[0]["enabled"], true);
  EXPECT_EQ(lists[0]["entries"].size(), 2u);
  EXPECT_EQ(lists[1], second);
  EXPECT_EQ(refusal([&] { register_list("pharmacist", r, {2}, "x", false, "nope"); }),
            "교체할 목록이 없습니다.");
}

// Members the store does not know survive each rewrite. An unknown id changes nothing and raises
// no error, and two flips bring back the same bytes. The third argument deletes the list instead
// of flipping it, leaving "extra" in place.
TEST_F(StoreTest, ChangeFlipsDeletesAndKeepsUnknownMembers) {
  Json r = names(1);
  Json record = register_list("pharmacist", r, {2}, "a");
  Json document = load("pharmacist");
  document["lists"][0]["note"] = "kept";
  document["extra"] = 1;
  write("pharmacist", document);
  std::string before = testing::read_file(file());
  change("pharmacist", "no such id");
  EXPECT_EQ(testing::read_file(file()), before);
  change("pharmacist", record["id"]);
  change("pharmacist", record["id"]);
  EXPECT_EQ(testing::read_file(file()), before);
  change("pharmacist", record["id"], true);
  EXPECT_EQ(load("pharmacist"), Json::parse(R"({"format": 1, "lists": [], "extra": 1})"));
  EXPECT_FALSE(temporaries_left());
}

TEST_F(StoreTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  Json r = names(2);
  register_list("pharmacist", r, {2}, "a");
  std::string before = testing::read_file(file());
  // The hook makes the atomic write fail as a full disk would. It stays set until cleared, so it
  // is reset before the checks; otherwise later writes would fail too.
  secure_crypto::set_atomic_write_fault_for_testing(
      [](const std::filesystem::path&) { throw OsError("disk full"); });
  EXPECT_THROW(register_list("pharmacist", r, {3}, "b"), OsError);
  secure_crypto::set_atomic_write_fault_for_testing(nullptr);
  EXPECT_EQ(testing::read_file(file()), before);
  EXPECT_FALSE(temporaries_left());
}

// set_base_folder() returns the folder it replaces. It has to be put back, because the temporary
// folder is removed when the test ends.
TEST_F(StoreTest, BaseFolderCanBeSwappedAndRestored) {
  testing::TempDir other;
  auto previous = set_base_folder(other.path());
  EXPECT_EQ(location("physician"), other / "excel-terms-physician.json");
  set_base_folder(previous);
  EXPECT_EQ(location("pharmacist"), file());
}

}  // namespace
}  // namespace velmora::excel_terms
