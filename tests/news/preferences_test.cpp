// The news preferences file and the module's two JSON file functions.
#include <gtest/gtest.h>

#include <functional>

#include "foundation/errors.h"
#include "foundation/secure_crypto.h"
#include "news/medical_news_article.h"
#include "news/medical_news_files.h"
#include "news/medical_news_preferences.h"
#include "tests/news/news_fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using medical_news::Preferences;
using testing::article;

// Every kind of damage gives this one sentence, whatever the cause was.
const std::string kDamaged =
    "저장한 소식 설정을 읽지 못했습니다. 기존 파일은 보존했습니다. 운영자에게 복구를 요청해 "
    "주세요.";
const std::string kTooMany =
    "소식은 200개까지 저장할 수 있습니다. 먼저 읽은 소식의 저장을 해제해 주세요.";

// Gives "" when nothing was thrown, so a missing refusal shows up as a mismatch.
std::string message_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& error) {
    return error.what();
  }
  return "";
}

// A record with `count` saved articles MED:0 ... MED:<count - 1>.
Json record_with(int count) {
  // An explicit object, because a Json without a value is null and the record with no articles
  // needs {}.
  Json saved = Json::object();
  for (int i = 0; i < count; ++i) {
    std::string id = "MED:" + std::to_string(i);
    // Rows are stored in their validated form, so that a record built here can be compared with
    // what the reader returns.
    saved[id] = medical_news::validated_row(article(id));
  }
  return Json{{"version", 1}, {"filters", Json::object()}, {"saved", saved}};
}

// Finds temporary files left behind by a write. The folder must exist, since the iterator throws
// otherwise.
std::vector<std::string> tmp_files(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".tmp") found.push_back(e.path().filename().string());
  return found;
}

// The small topics file has to be in place because filters are checked against it. The "settings"
// folder does not exist until a test puts a file there or a save creates it.
class NewsPreferences : public ::testing::Test {
 protected:
  // Writes raw bytes past the module's own writer, which is how the damaged files are made.
  void put(const std::string& bytes) { testing::write_file(path, bytes); }
  void put(const Json& record) { put(record.dump()); }

  testing::NewsTopics topics;
  testing::TempDir dir;
  fs::path path = dir / "settings" / "medical-news.json";
};

TEST_F(NewsPreferences, NoFileGivesTheDefaultAndTheFirstSaveMakesIt) {
  Preferences preferences(path);
  EXPECT_EQ(preferences.error(), "");
  EXPECT_EQ(preferences.value(),
            (Json{{"version", 1}, {"filters", Json::object()}, {"saved", Json::object()}}));
  // Only the specialty is given; the check adds the empty topic and the seven days before the
  // record is written.
  preferences.set_filters("pharmacist", Json{{"specialty", "한글"}});
  // Fixes the exact bytes: no spaces, Hangul unescaped, and the members in the order version,
  // filters, saved.
  EXPECT_EQ(testing::read_file(path),
            R"({"version":1,"filters":{"pharmacist":{"specialty":"한글","topic":"","days":7}},)"
            R"("saved":{}})");
  EXPECT_EQ(Preferences(path).value(), preferences.value());
  EXPECT_TRUE(tmp_files(path.parent_path()).empty());
}

TEST_F(NewsPreferences, DefaultPathIsInTheConfigurationFolder) {
  testing::Sandbox sandbox;
  // Both paths are functions, so they are worked out after the sandbox has moved the configuration
  // folder.
  EXPECT_EQ(medical_news::PREFERENCES(), sandbox.config() / "medical-news.json");
  EXPECT_EQ(medical_news::CACHE(), sandbox.config() / "cache" / "medical-news");
  Preferences preferences;
  EXPECT_EQ(preferences.path(), sandbox.config() / "medical-news.json");
}

TEST_F(NewsPreferences, ADamagedFileIsKeptAndEverySaveRefused) {
  // A stored filter with only a specialty is valid. It is held back from the table and checked at
  // the end.
  Json filter_only = record_with(0);
  filter_only["filters"]["physician"] = {{"specialty", "x"}};
  Json mismatch = record_with(1);
  // The id and the address are changed together, so the row is valid by itself and only its member
  // name "MED:0" is wrong.
  mismatch["saved"]["MED:0"]["id"] = "MED:9";
  mismatch["saved"]["MED:0"]["url"] = "https://europepmc.org/article/MED/9";
  // Makes one change to a good record of two articles, so each case has a single reason to be
  // refused.
  auto with = [](const std::function<void(Json&)>& change) {
    Json record = record_with(2);
    change(record);
    return record.dump();
  };
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"empty file", ""},
      {"not JSON", "{\"version\": 1,"},
      {"not UTF-8", "{\"version\": 1, \"filters\": {}, \"saved\": {\"\xff\": 1}}"},
      {"a list", "[]"},
      {"fourth member", with([](Json& r) { r["more"] = 1; })},
      {"no saved", with([](Json& r) { r.erase("saved"); })},
      {"version 2", with([](Json& r) { r["version"] = 2; })},
      {"version true", with([](Json& r) { r["version"] = true; })},
      {"role pharmacy", with([](Json& r) {
         r["filters"]["pharmacy"] = {{"specialty", "x"}};
       })},
      {"unknown specialty", with([](Json& r) {
         r["filters"]["physician"] = {{"specialty", "y"}};
       })},
      {"days 14", with([](Json& r) {
         r["filters"]["physician"] = {{"specialty", "x"}, {"days", 14}};
       })},
      {"foreign filter member", with([](Json& r) {
         r["filters"]["physician"] = {{"specialty", "x"}, {"sort", "new"}};
       })},
      {"filter not an object", with([](Json& r) { r["filters"]["physician"] = "x"; })},
      {"filters not an object", with([](Json& r) { r["filters"] = Json::array(); })},
      {"saved not an object", with([](Json& r) { r["saved"] = Json::array(); })},
      {"201 saved", record_with(201).dump()},
      {"id not its member name", mismatch.dump()},
      {"an invalid saved row", with([](Json& r) { r["saved"]["MED:1"]["title"] = ""; })},
  };
  for (const auto& [name, bytes] : damaged) {
    put(bytes);
    Preferences preferences(path);
    EXPECT_EQ(preferences.error(), kDamaged) << name;
    // With a damaged file the program goes on with the default record in memory, while error()
    // tells that it did not come from the file.
    EXPECT_EQ(preferences.value(), record_with(0)) << name;
    // Refused saves leave the file byte for byte; the role is checked first.
    EXPECT_EQ(message_of([&] {
                preferences.set_filters("pharmacist", Json{{"specialty", "x"}});
              }),
              kDamaged)
        << name;
    // An unknown role is reported even though the file is damaged, so the role check runs before
    // the damage check.
    EXPECT_EQ(message_of([&] {
                preferences.set_filters("nurse", Json{{"specialty", "x"}});
              }),
              "사용 모드를 확인하세요.")
        << name;
    EXPECT_EQ(message_of([&] { preferences.toggle(article("MED:5")); }), kDamaged) << name;
    EXPECT_EQ(message_of([&] { preferences.save(record_with(0)); }), kDamaged) << name;
    // Had one of the saves written the default record, the user's articles would be lost.
    EXPECT_EQ(testing::read_file(path), bytes) << name;
  }

  put(filter_only);
  Preferences accepted(path);
  EXPECT_EQ(accepted.error(), "");
  // The reader keeps the filter as it was stored and does not add topic and days, unlike
  // set_filters().
  EXPECT_EQ(accepted.value()["filters"]["physician"], (Json{{"specialty", "x"}}));
}

TEST_F(NewsPreferences, TheReadCapIsTwentyMebibytes) {
  std::string exact = record_with(0).dump();
  // Spaces after the record are legal JSON, so the file has exactly the permitted size; one more
  // byte makes the same record unreadable.
  exact.resize(medical_news::PREFERENCES_CAP, ' ');
  put(exact);
  EXPECT_EQ(Preferences(path).error(), "");
  put(exact + " ");
  EXPECT_EQ(Preferences(path).error(), kDamaged);
}

TEST_F(NewsPreferences, SavesAtMostTwoHundredArticles) {
  put(record_with(200));
  Preferences preferences(path);
  ASSERT_EQ(preferences.error(), "");
  const std::string before = testing::read_file(path);
  // The 201st article is refused before the memory or the file changes, as the next two lines
  // show.
  EXPECT_EQ(message_of([&] { preferences.toggle(article("MED:200")); }), kTooMany);
  EXPECT_EQ(preferences.value(), record_with(200));
  EXPECT_EQ(testing::read_file(path), before);

  preferences.toggle(article("MED:7"));  // unsaving still works
  EXPECT_EQ(preferences.value()["saved"].size(), 199u);
  EXPECT_FALSE(preferences.value()["saved"].contains("MED:7"));
  // The record keeps the order of insertion. MED:7 was in the middle and moves to the end when it
  // is saved again.
  preferences.toggle(article("MED:7"));  // saved again: now the last member
  EXPECT_EQ((--preferences.value()["saved"].end()).key(), "MED:7");
  EXPECT_EQ(Preferences(path).value(), preferences.value());
}

// An article as long as the record allows, in Hangul: some 250 KB written.
// Made and checked once; the others are copies under other ids.
Json long_article(int number) {
  // Built and validated on the first call only, since checking texts of this length for each copy
  // would be slow. One Hangul syllable takes three bytes in UTF-8, so the 77,000 syllables below
  // come to 231,000 bytes.
  static const Json first = [] {
    const auto hangul = [](std::size_t count) {
      std::string text;
      for (std::size_t i = 0; i < count; ++i)
        text += "가";
      return text;
    };
    Json row = article("MED:0");
    row["title"] = hangul(2000);
    row["abstract"] = hangul(60000);
    row["kind"] = hangul(2000);
    row["authors"] = hangul(12000);
    row["journal"] = hangul(1000);
    row["license"] = "CC BY 4.0";
    return medical_news::validated_row(row);
  }();
  Json row = first;
  // The id and the address must change together, or the copy would not be a valid row.
  row["id"] = "MED:" + std::to_string(number);
  row["url"] = "https://europepmc.org/article/MED/" + std::to_string(number);
  return row;
}

Json record_of(const std::vector<Json>& articles) {
  Json record = record_with(0);
  // Each article is stored under its own id, which the reader demands.
  for (const Json& row : articles)
    record["saved"][row["id"].get<std::string>()] = row;
  return record;
}

TEST_F(NewsPreferences, ARecordTheNextStartWouldRefuseIsNeverWritten) {
  const std::string kTooLarge =
      "저장한 소식의 분량이 너무 많아 더 저장할 수 없습니다. 먼저 읽은 소식의 저장을 해제해 "
      "주세요.";
  // As many long articles as fit under the read cap, and one more.
  std::vector<Json> articles;
  // Starts with the bytes of the empty record and adds each member as it would be written. The
  // loop ends with the first article that goes over the cap, so the last one in the list is the
  // one too many.
  std::size_t size = medical_news::compact_json(record_with(0)).size();
  while (size <= medical_news::PREFERENCES_CAP) {
    articles.push_back(long_article(static_cast<int>(articles.size())));
    // "<id>":<article>, and a comma before every member but the first.
    size += articles.back()["id"].get<std::string>().size() + 3 +
            medical_news::compact_json(articles.back()).size() + (articles.size() > 1 ? 1 : 0);
  }
  const Json over = articles.back();
  articles.pop_back();
  // There must be fewer articles than the count limit allows, or the refusal below would come from
  // that limit and not from the size.
  ASSERT_LT(articles.size(), medical_news::MAX_SAVED);

  Preferences preferences(path);
  preferences.save(record_of(articles));
  // The reader's size rule, which the next start applies.
  EXPECT_LE(fs::file_size(path), medical_news::PREFERENCES_CAP);
  const std::string before = testing::read_file(path);

  // The size is checked on the finished text before anything is replaced, so the file, the record
  // in memory and the folder all stay as they were.
  EXPECT_EQ(message_of([&] { preferences.toggle(over); }), kTooLarge);
  EXPECT_EQ(testing::read_file(path), before);
  EXPECT_EQ(preferences.value()["saved"].size(), articles.size());
  EXPECT_TRUE(tmp_files(path.parent_path()).empty());
}

TEST_F(NewsPreferences, ToggleSavesTheValidatedArticle) {
  Preferences preferences(path);
  Json row = article("PMC:PMC5");
  // The spelling "cc-by" is stored as "CC BY", which shows that the validated row is saved and not
  // the one passed in.
  row["license"] = "cc-by";
  preferences.toggle(row);
  Json saved = preferences.value()["saved"]["PMC:PMC5"];
  EXPECT_EQ(saved["license"], "CC BY");
  // The same unvalidated row removes the article again, although its license differs from the
  // stored text.
  preferences.toggle(row);
  EXPECT_TRUE(preferences.value()["saved"].empty());
  Json bad = article();
  // An address on another host is refused, even with a valid id and title.
  bad["url"] = "https://example.org/";
  EXPECT_EQ(message_of([&] { preferences.toggle(bad); }), "소식의 출처를 확인하지 못했습니다.");
}

TEST_F(NewsPreferences, FilterChecksComeFromTheTopics) {
  Preferences preferences(path);
  EXPECT_EQ(message_of([&] {
              preferences.set_filters("nurse", Json{{"specialty", "x"}});
            }),
            "사용 모드를 확인하세요.");
  EXPECT_EQ(message_of([&] {
              preferences.set_filters("physician", Json{{"specialty", "x"}, {"days", 14}});
            }),
            "소식 분야와 기간을 다시 선택해 주세요.");
  EXPECT_EQ(message_of([&] {
              preferences.set_filters("physician", Json{{"specialty", "x"}, {"topic", "?"}});
            }),
            "관심 분야를 다시 선택해 주세요.");
  // The three refusals came before any write, so not even the file was created.
  EXPECT_FALSE(fs::exists(path));
  preferences.set_filters("physician", Json{{"specialty", "x"}, {"topic", "T"}, {"days", 30}});
  preferences.set_filters("pharmacist", Json{{"specialty", "pharmacy"}});
  // Each role has its own filter, and saving the second leaves the first in place.
  EXPECT_EQ(Preferences(path).value()["filters"],
            (Json{{"physician", {{"specialty", "x"}, {"topic", "T"}, {"days", 30}}},
                  {"pharmacist", {{"specialty", "pharmacy"}, {"topic", ""}, {"days", 7}}}}));
}

TEST_F(NewsPreferences, AFailedWriteChangesNothing) {
  put(record_with(1));
  Preferences preferences(path);
  const std::string before = testing::read_file(path);
  // The fault applies to the whole process. It has to be cleared below, and EXPECT_THROW rather
  // than ASSERT_THROW makes sure that line is reached; otherwise later writes would fail as well.
  secure_crypto::set_atomic_write_fault_for_testing(
      [](const fs::path&) { throw OsError("No space left on device", 28); });
  EXPECT_THROW(preferences.toggle(article("MED:3")), OsError);
  secure_crypto::set_atomic_write_fault_for_testing(nullptr);
  EXPECT_EQ(testing::read_file(path), before);
  // The record in memory changes only once the file is written, so the two cannot drift apart
  // after a full disk.
  EXPECT_EQ(preferences.value(), record_with(1));
  EXPECT_TRUE(tmp_files(path.parent_path()).empty());
}

TEST(NewsFiles, ReadJsonCapsTheBytesRead) {
  testing::TempDir dir;
  testing::write_file(dir / "ten.json", R"({"a": 123})");
  // The text is exactly 10 bytes long, so the cap itself is still allowed; the 11 bytes below are
  // refused at 10 and read at 11.
  EXPECT_EQ(medical_news::read_json(dir / "ten.json", 10), (Json{{"a", 123}}));
  testing::write_file(dir / "eleven.json", "[1,2,3,4,5]");
  try {
    medical_news::read_json(dir / "eleven.json", 10);
    // Reached only if nothing was thrown, which would otherwise pass unnoticed.
    ADD_FAILURE();
  } catch (const ValueError& error) {
    EXPECT_STREQ(error.what(), "저장 자료 크기를 확인해 주세요.");
  }
  EXPECT_EQ(medical_news::read_json(dir / "eleven.json", 11), Json::parse("[1,2,3,4,5]"));
  // A missing file has its own error type, so it can be told apart from one that cannot be parsed.
  EXPECT_THROW(medical_news::read_json(dir / "none.json", 10), FileNotFoundError);
  testing::write_file(dir / "bad.json", "{1}");
  EXPECT_THROW(medical_news::read_json(dir / "bad.json", 10), ValueError);
}

TEST(NewsFiles, AtomicJsonWritesCompactlyIntoNewFolders) {
  testing::TempDir dir;
  fs::path target = dir / "a" / "b" / "page.json";
  // Neither "a" nor "b" exists yet; the writer creates both.
  medical_news::atomic_json(target, Json{{"이름", "값"}, {"list", {1, 2.5, nullptr}}});
  EXPECT_EQ(testing::read_file(target), R"({"이름":"값","list":[1,2.5,null]})");
  EXPECT_TRUE(tmp_files(target.parent_path()).empty());
  // A value the writer refuses leaves the old file as it was.
  EXPECT_THROW(medical_news::atomic_json(target, Json("\xff")), ValueError);
  // The byte 0xFF is not valid UTF-8, so the value cannot be turned into text, and the earlier
  // content must still be complete.
  EXPECT_EQ(testing::read_file(target), R"({"이름":"값","list":[1,2.5,null]})");
  EXPECT_TRUE(tmp_files(target.parent_path()).empty());
}

}  // namespace
}  // namespace velmora
