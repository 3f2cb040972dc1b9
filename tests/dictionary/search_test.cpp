/*
 * Tests the searches that rank clinical and pharmacy terms, called directly on an encrypted
 * database and so without the settings checks and cache of the full lookup. One data set is built
 * for the whole fixture and opened again for each test, which only reads it. Expectations are
 * mostly complete lists of displayed names, so adding a term to the shared sources can shift the
 * results of several tests. Rankings and term kinds that need hand-made rows get small databases
 * written in SQL.
 */
#include <gtest/gtest.h>

#include "dictionary/autocomplete_local_search.h"
#include "dictionary/autocomplete_store.h"
#include "foundation/cipher/secure_cipher.h"
#include "foundation/errors.h"
#include "tests/dictionary/dataset_fixture.h"
#include "tests/support/cipher_fixture.h"
#include "tests/support/sandbox.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using autocomplete_local::clinical;
using autocomplete_local::pharmacy;
using autocomplete_local::render;

// Code C and version 1 are the same for every term made here; a later test reads the code back
// from its row.
dataset::ClinicalTerm term(std::string ko, std::string en, std::string source,
                           std::vector<std::string> aliases = {},
                           std::vector<std::string> cases = {},
                           std::vector<std::string> specialties = {}) {
  return {std::move(ko), std::move(en),      std::move(source), "C",
          "1",           std::move(aliases), std::move(cases),  std::move(specialties)};
}

dataset::PharmacyTerm drug(std::string ko, std::string en, std::string kind,
                           std::string source = "s1", std::vector<std::string> aliases = {},
                           std::string display = "") {
  // The display falls back from the given text to the Korean name and then to the English one.
  // Elements of a braced list are evaluated from left to right, so this line reads ko and en
  // before the lines below move them away; reordering the fields would break that.
  return {display.empty() ? (ko.empty() ? en : ko) : display,
          std::move(ko),
          std::move(en),
          std::move(kind),
          std::move(source),
          std::move(aliases)};
}

dataset::Sources search_sources() {
  dataset::Sources s;
  // The terms starting with 통 differ in source, specialty and length, so that one query exercises
  // the ranking keys in turn. 두드러기 has no English name, which the language filter tests rely on.
  s.clinical = {
      term("통", "Tong", "X"),
      term("통증", "Pain", "KCD9"),
      term("통풍", "Gout", "KOSTOM-V7", {}, {}, {"internal-medicine"}),
      term("통증성 질환", "Painful disease", "X"),
      term("통각", "Nociception", "Velmora-practice"),
      term("통계", "Statistics", "KCD9", {}, {}, {"dermatology"}),
      term("고혈압", "Hypertension", "KCD9", {"htn"}, {"HTN"}),
      term("혈압", "Blood pressure", "KCD9", {"htn"}),
      term("MRI", "mri", "KCD9"),
      term("두통", "Headache", "KCD9", {}, {}, {"internal-medicine"}),
      term("두드러기", "", "KCD9"),
  };
  // 타이레놀 appears twice with different kinds and sources so that the two can be merged. 파라세타몰 and
  // 해열제 do not start with 아세 and are found for it only through their aliases.
  s.pharmacy = {
      drug("타이레놀", "Tylenol", "product", "s1"),
      drug("타이레놀", "Tylenol", "ingredient", "s2"),
      drug("타이", "", "form"),
      drug("아세", "", "additive"),
      drug("아세트아미노펜", "Acetaminophen", "product"),
      drug("아세틸", "", "pharmacy-term"),
      drug("아세톤", "", "quasi"),
      drug("파라세타몰", "Paracetamol", "product", "s1", {"아세"}),
      drug("해열제", "", "product", "s1", {"아세트"}),
      drug("아세틱", "", "material", "Velmora-practice", {"아세"}),
      drug("1일 2회", "twice a day", "pharmacy-term", "Velmora-practice", {"b.i.d."}, "bid"),
      drug("바이딜", "Bidil", "product"),
  };
  return s;
}

class Search : public ::testing::Test {
 protected:
  // The set is built once for all tests of the fixture. It is held by pointer so that the folder
  // can be removed when the last of them ends, after each test has dropped its own connection.
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir();
    testing::build_set(dir_->path(), search_sources(), 1);
  }
  static void TearDownTestSuite() { delete dir_; }
  void SetUp() override {
    db_ = secure_cipher::open_encrypted(dir_->path() / "autocomplete.cdb",
                                        testing::build_dictionary_key());
  }
  static std::vector<std::string> displays(const std::vector<Json>& rows) {
    std::vector<std::string> out;
    for (const Json& row : rows)
      out.push_back(row["display"].get<std::string>());
    return out;
  }
  static testing::TempDir* dir_;
  secure_cipher::Connection db_;
};
testing::TempDir* Search::dir_ = nullptr;

using Names = std::vector<std::string>;

TEST(Render, PicksTheNameForTheLanguage) {
  EXPECT_EQ(render("두통", "Headache", "", "ko"), "두통");
  EXPECT_EQ(render("", "Headache", "", "ko"), "Headache");
  EXPECT_EQ(render("두통", "Headache", "", "en"), "Headache");
  EXPECT_EQ(render("두통", "", "", "en"), "두통");
  // With both, the Korean name follows in brackets, but when the two names differ only in case, as
  // MRI and mri do, just the Korean field is shown. The third argument is used only when both
  // names are empty.
  EXPECT_EQ(render("두통", "Headache", "", "both"), "Headache (두통)");
  EXPECT_EQ(render("MRI", "mri", "", "both"), "MRI");
  EXPECT_EQ(render("", "", "orig", "both"), "orig");
  EXPECT_EQ(render("", "", "", "en"), "");
}

TEST_F(Search, ClinicalRankingKeys) {
  struct Case {
    const char* query;
    const char* specialty;
    Names expected;
  };
  // Specialty makes the difference between the first two cases: 통풍 comes third for internal
  // medicine through its membership, and for dermatology 통계 takes that place and 통풍 falls behind
  // 통증. For htn no case alias applies, so the shorter 혈압 leads; HTN lifts 고혈압 above it.
  const Case cases[] = {
      // exact, practice vocabulary, specialty, source rank, length, text
      {"통", "internal-medicine", {"통", "통각", "통풍", "통계", "통증", "통증성 질환"}},
      {"통", "dermatology", {"통", "통각", "통계", "통증", "통풍", "통증성 질환"}},
      // the case alias compares the raw query, spaces around allowed
      {" HTN ", "internal-medicine", {"고혈압", "혈압"}},
      {"htn", "internal-medicine", {"혈압", "고혈압"}},
      // capitals and two spaces: "head ache" and "headache" are both searched
      {"Head  ache", "internal-medicine", {"두통"}},
      {"없음", "internal-medicine", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(displays(clinical(db_, c.query, c.specialty, "ko", 80)), c.expected) << c.query;
}

// The thread's own connection ranks as any other connection to the same
// file, also after a change of specialty.
TEST_F(Search, ThreadConnectionRanksSpecialtiesAlike) {
  testing::TempDir state;
  autocomplete_store::reset_for_testing();
  autocomplete_store::close_thread();
  autocomplete_store::initialize(dir_->path(), state.path());
  secure_cipher::Connection& own = autocomplete_store::connection().db;
  // The first specialty returns after another one, so a ranking left over on the connection from
  // the earlier specialty would show. The value none belongs to no term and tests the order
  // without a specialty.
  for (const char* specialty : {"internal-medicine", "dermatology", "internal-medicine", "none"})
    for (const char* query : {"통", "두", " HTN ", "htn"})
      EXPECT_EQ(displays(clinical(own, query, specialty, "ko", 80)),
                displays(clinical(db_, query, specialty, "ko", 80)))
          << specialty << " " << query;
  // The loop only shows that the two connections agree; this fixed list makes sure that they are
  // not wrong in the same way.
  EXPECT_EQ(displays(clinical(own, "통", "dermatology", "ko", 80)),
            Names({"통", "통각", "통계", "통증", "통풍", "통증성 질환"}));
  // The reference own points to the thread's connection, so it must not be used after this call.
  autocomplete_store::close_thread();
  autocomplete_store::reset_for_testing();
}

TEST_F(Search, ClinicalRowsAndLanguageFilter) {
  std::vector<Json> rows = clinical(db_, "두통", "internal-medicine", "ko", 80);
  ASSERT_EQ(rows.size(), 1u);
  Names members;
  for (auto it = rows[0].begin(); it != rows[0].end(); ++it)
    members.push_back(it.key());
  // The names are compared in iteration order, so a moved or added member fails as well as a
  // missing one. The expected order is not alphabetical, which means that rows must keep the order
  // in which their members were added.
  EXPECT_EQ(members, Names({"id", "display", "korean", "english", "source", "code", "version"}));
  EXPECT_EQ(rows[0]["code"], "C");

  // 두드러기 also starts with the query but has no English name, so it is left out for both and en and
  // appears only for ko.
  EXPECT_EQ(displays(clinical(db_, "두", "internal-medicine", "both", 80)),
            Names{"Headache (두통)"});
  EXPECT_EQ(displays(clinical(db_, "두", "internal-medicine", "en", 80)), Names{"Headache"});
  EXPECT_EQ(displays(clinical(db_, "두", "internal-medicine", "ko", 80)),
            Names({"두통", "두드러기"}));
  EXPECT_EQ(displays(clinical(db_, "mr", "internal-medicine", "both", 80)), Names{"MRI"});
  EXPECT_EQ(clinical(db_, "통", "internal-medicine", "ko", 2).size(), 2u);
}

TEST_F(Search, PharmacyMatchRankPracticeAndKind) {
  // 아세틱 is from the practice vocabulary and has the query itself as an alias; it comes before even
  // the exact name 아세. The names that start with the query follow by kind, so the long product
  // 아세트아미노펜 precedes the shorter 아세틸. Terms found only through an alias come last, and there the
  // exact alias 아세 of 파라세타몰 beats the longer 아세트 of 해열제.
  EXPECT_EQ(
      displays(pharmacy(db_, "아세", "ko", "all", 80)),
      Names({"아세틱", "아세", "아세트아미노펜", "아세틸", "아세톤", "파라세타몰", "해열제"}));
  EXPECT_EQ(displays(pharmacy(db_, "아세", "ko", "product", 80)),
            Names({"아세트아미노펜", "파라세타몰", "해열제"}));
}

TEST_F(Search, PharmacyMergesEqualDisplays) {
  std::vector<Json> rows = pharmacy(db_, "타이레", "ko", "all", 80);
  ASSERT_EQ(rows.size(), 1u);
  // The product from s1 and the ingredient from s2 have the same names, so they become one row
  // that joins both sources and names both kinds in its category. Comparing dumps also fixes the
  // member order.
  EXPECT_EQ(rows[0].dump(), Json({{"display", "타이레놀"},
                                  {"korean", "타이레놀"},
                                  {"english", "Tylenol"},
                                  {"source", "s1,s2"},
                                  {"pharmacy", true},
                                  {"category", "약품명·성분명"}})
                                .dump());
  EXPECT_EQ(displays(pharmacy(db_, "타이레", "both", "all", 80)), Names{"Tylenol (타이레놀)"});
  // No language filter here: a Korean-only term shows its Korean name.
  EXPECT_EQ(displays(pharmacy(db_, "타이", "en", "form", 80)), Names{"타이"});
}

TEST_F(Search, PracticeAbbreviations) {
  for (const char* query : {"bid", "BID", "b.i.d."}) {
    // Bidil starts with bid as well, yet a single row comes back: when the query equals a practice
    // alias, that term is the whole answer and the ordinary prefix search adds nothing.
    std::vector<Json> rows = pharmacy(db_, query, "ko", "all", 80);
    ASSERT_EQ(rows.size(), 1u) << query;
    EXPECT_EQ(rows[0].dump(), Json({{"display", "1일 2회"},
                                    {"korean", "1일 2회"},
                                    {"english", "twice a day"},
                                    {"source", "Velmora-practice"},
                                    {"pharmacy", true},
                                    {"category", "약학 용어"}})
                                  .dump());
  }
  // Not the practice path: one letter, or no practice alias equal to it.
  EXPECT_EQ(displays(pharmacy(db_, "b", "en", "all", 80)), Names({"Bidil", "twice a day"}));
  EXPECT_EQ(displays(pharmacy(db_, "bi", "en", "all", 80)), Names({"Bidil", "twice a day"}));
  // A practice alias of another kind is not taken under a kind filter.
  EXPECT_EQ(displays(pharmacy(db_, "bid", "en", "product", 80)), Names({"Bidil"}));
}

TEST_F(Search, CommonTermsAndTheFallback) {
  // In common mode the rows come from the clinical terms, keep their code and are marked as
  // pharmacy rows. Without an English name 두드러기 drops out here too.
  std::vector<Json> rows = pharmacy(db_, "두", "both", "common", 80);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["display"], "Headache (두통)");
  EXPECT_EQ(rows[0]["category"], "공통용어");
  EXPECT_EQ(rows[0]["pharmacy"], true);
  EXPECT_EQ(rows[0]["code"], "C");
  // No pharmacy term starts with 두, so a search over all kinds falls back to the common terms.
  // Under a kind filter, as on the next line, there is no such fallback.
  EXPECT_EQ(displays(pharmacy(db_, "두", "ko", "all", 80)), Names({"두통", "두드러기"}));
  EXPECT_TRUE(pharmacy(db_, "두", "ko", "product", 80).empty());
}

// The two pharmacy tables alone, for hand-made rankings.
const char* const kPharmacyTables =
    "CREATE TABLE pharmacy_terms(id INTEGER PRIMARY KEY, display TEXT, korean TEXT, english TEXT,"
    " kind TEXT, source TEXT, ko_fold TEXT, en_fold TEXT, display_fold TEXT);"
    "CREATE TABLE pharmacy_aliases(term_id INTEGER, normalized TEXT);";

// Equal match rank and kind rank: the shorter display first, then code-point
// order, then Korean and English; a merged row takes the best rank of its terms;
// take keeps the best rows.
TEST(SearchKinds, PharmacyTiesAndTheMergedKindRank) {
  testing::TempDir dir;
  fs::path path = dir / "ties.cdb";
  testing::make_encrypted_db(
      path, testing::build_dictionary_key(),
      std::string(kPharmacyTables) +
          "CREATE INDEX pharmacy_aliases_prefix ON pharmacy_aliases(normalized, term_id);"
          "INSERT INTO pharmacy_terms VALUES"
          " (1, '가라', '가라', 'Gara', 'material', 's', '가라', 'gara', '가라'),"
          " (2, '가나다', '가나다', '', 'product', 's', '가나다', '', '가나다'),"
          " (3, '가다', '가다', 'Gada', 'product', 's', '가다', 'gada', '가다'),"
          " (4, '가나', '가나', 'Gana', 'product', 's', '가나', 'gana', '가나'),"
          " (5, '가나', '가나', '', 'product', 's', '가나', '', '가나'),"
          " (6, '나무', '나무', '', 'product', 's', '나무', '', '나무'),"
          " (7, '가라', '가라', 'Gara', 'product', 't', '가라', 'gara', '가라');"
          "INSERT INTO pharmacy_aliases VALUES (1, '가라'), (2, '가나다'), (3, '가다'), (4, "
          "'가나'),"
          " (5, '가나'), (6, '나무'), (6, '가'), (7, '가라');");
  auto db = secure_cipher::open_encrypted(path, testing::build_dictionary_key());
  std::vector<Json> rows = pharmacy(db, "가", "ko", "all", 80);
  std::vector<std::string> shown;
  for (const Json& row : rows)
    shown.push_back(row["display"].get<std::string>() + "/" + row["english"].get<std::string>());
  // Terms 4 and 5 share a display but not an English name, so they stay apart, the empty name
  // first. Terms 1 and 7 agree in all names and merge; with the product's better rank 가라 precedes
  // the longer 가나다, which a material alone would not. 나무 is last although it is short, because
  // only its alias matches.
  EXPECT_EQ(shown, Names({"가나/", "가나/Gana", "가다/Gada", "가라/Gara", "가나다/", "나무/"}));
  EXPECT_EQ(rows[3]["source"], "s,t");
  EXPECT_EQ(rows[3]["category"], "원료·생약·약품명");
  // The cut to three rows is made after ranking: the last one kept is 가다, the third of the full
  // list.
  EXPECT_EQ(pharmacy(db, "가", "ko", "all", 3).size(), 3u);
  EXPECT_EQ(pharmacy(db, "가", "ko", "all", 3)[2]["display"], "가다");
}

TEST(SearchKinds, AnUnknownKindIsAKeyError) {
  testing::TempDir dir;
  fs::path path = dir / "odd.cdb";
  testing::make_encrypted_db(
      path, testing::build_dictionary_key(),
      std::string(kPharmacyTables) +
          "INSERT INTO pharmacy_terms VALUES (1, 'zz', '', 'zz', 'gadget', 'Velmora-practice', '',"
          " 'zz', 'zz');"
          "INSERT INTO pharmacy_aliases VALUES (1, 'zz');");
  auto db = secure_cipher::open_encrypted(path, testing::build_dictionary_key());
  // The two queries reach the unknown kind by different ways: zz equals a practice alias, while
  // the single letter z goes through the ordinary prefix search. Both must throw and not return a
  // row without a category.
  EXPECT_THROW(pharmacy(db, "zz", "ko", "all", 10), KeyError);
  EXPECT_THROW(pharmacy(db, "z", "ko", "all", 10), KeyError);
}

}  // namespace
}  // namespace velmora
