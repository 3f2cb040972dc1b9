// Catalog files on disk: the capped reader, load, the saved-products file and
// the publishing copy of the built-in photos.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/platform/text_lines.h"
#include "foundation/secure_crypto.h"
#include "showcase/product_showcase.h"
#include "showcase/product_showcase_preferences.h"
#include "showcase/product_showcase_stream.h"
#include "tests/showcase/catalog_fixture.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"

namespace {

namespace fs = std::filesystem;
namespace vt = velmora::testing;
using namespace velmora;
using namespace velmora::product_showcase;
using velmora::testing::read_file;
using velmora::testing::refusal;
using velmora::testing::write_file;

// Tests compare refusals as whole sentences, so rewording one in the program also means changing
// it here.
const std::string TOO_LARGE = "제품 자료 파일이 너무 큽니다.";
const std::string UNREADABLE = "제품 자료 파일을 읽을 수 없습니다.";
const std::string KEPT = "저장한 제품 목록을 읽지 못했습니다. 기존 파일을 보존했습니다.";

// text padded with spaces to exactly size bytes.
std::string padded(std::string text, std::size_t size) {
  // resize would cut text longer than size, so size must be at least the text's own length. The
  // added spaces are JSON whitespace: the document means the same, and just its byte count moves
  // toward a cap.
  text.resize(size, ' ');
  return text;
}

TEST(CatalogReader, CapsBeforeParsing) {
  vt::TempDir dir;
  const fs::path file = dir / "c.json";
  // The nine-byte object grows to 100 bytes. A cap of 100 accepts it and a cap of 99 refuses it,
  // so the cap is inclusive and counts the padding too.
  write_file(file, padded(R"({"a": 1})", 100));
  EXPECT_EQ(read_json(file, 100), Json::parse(R"({"a": 1})"));
  EXPECT_EQ(refusal([&] { read_json(file, 99); }), TOO_LARGE);

  // Any JSON value; the last of repeated members; byte-order marks.
  write_file(file, "[1, 2]");
  EXPECT_EQ(read_json(file), Json::parse("[1, 2]"));
  write_file(file, R"({"a": 1, "a": 2})");
  EXPECT_EQ(read_json(file)["a"], 2);
  write_file(file, "\xEF\xBB\xBF{\"a\": \"\xEA\xB0\x80\"}");
  EXPECT_EQ(read_json(file)["a"], "가");
  // Builds little-endian UTF-16 by hand: the mark FF FE, then the low byte of each unit before the
  // high one. For example "가" is U+AC00 and goes out as 00 AC. The text holds zero bytes, so it is
  // grown as a std::string and never passed as a C string.
  std::string utf16 = "\xFF\xFE";
  for (char16_t c : std::u16string(u"{\"a\": \"가\"}"))
    utf16 += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  write_file(file, utf16);
  EXPECT_EQ(read_json(file)["a"], "가");

  // An unclosed object, an empty file, a lead byte without its continuation byte and a number with
  // a leading zero all end in one sentence, so the reader's user sees no parser detail.
  for (const std::string bad : {"{", "", "\xC3\x28", "{\"a\": 01}"}) {
    write_file(file, bad);
    EXPECT_EQ(refusal([&] { read_json(file); }), UNREADABLE) << bad;
  }
  // A missing file keeps its own exception type instead of the unreadable sentence, so a caller
  // can tell absence from damage.
  EXPECT_THROW(read_json(dir / "missing.json"), FileNotFoundError);
}

TEST(CatalogLoad, DemoOnlyInDevelopment) {
  vt::TempDir dir;
  // The development switch is set through a free function and not through load, so it outlives the
  // call. It has to be set before each load that depends on it, and nullopt at the end takes the
  // forced value away again.
  app_paths::set_development_for_testing(false);
  // Refused before the file is opened: a missing file would be an OsError.
  EXPECT_EQ(refusal([&] { load(dir / "missing.json", true); }),
            "예시 제품은 개발 화면에서만 볼 수 있습니다.");
  write_file(dir / "demo.json", json::dump_compact(vt::demo_catalog()));
  app_paths::set_development_for_testing(true);
  EXPECT_EQ(load(dir / "demo.json", true).products.size(), 2u);
  app_paths::set_development_for_testing(std::nullopt);

  // The gate's own refusal passes through.
  write_file(dir / "real.json", json::dump_compact(vt::real_catalog()));
  EXPECT_EQ(load(dir / "real.json").products.size(), 2u);
  // The demo file is sound in itself but is loaded here without the demo flag, so the catalog gate
  // turns it down and load hands on that sentence unchanged.
  EXPECT_EQ(refusal([&] { load(dir / "demo.json"); }),
            "제품 목록 형식이 맞지 않습니다. 실제 목록과 개발 예시를 구분해 주세요.");
}

// The catalogs the build writes into the program's assets folder pass the
// same load the pages use; the examples only in development mode.
TEST(ShippedCatalogs, LoadFromTheProgramsAssets) {
  // With development mode off, the built-in catalog must still load, while the three example files
  // are refused even though the caller asks for them with the demo flag.
  app_paths::set_development_for_testing(false);
  const ShowcaseCatalog built_in = load();
  EXPECT_FALSE(built_in.demo);
  for (const fs::path& example : {demo_file(), example_file(), medicine_demo_file()})
    EXPECT_EQ(refusal([&] { load(example, true); }), "예시 제품은 개발 화면에서만 볼 수 있습니다.");

  app_paths::set_development_for_testing(true);
  const ShowcaseCatalog pouch = load(example_file(), true);
  ASSERT_EQ(pouch.products.size(), 1u);
  EXPECT_EQ(pouch.products[0].id, "demo-complete-pouch");
  // product_image gives an optional path, so the test stops here if it is empty rather than
  // dereferencing nothing on the next line.
  const auto photo = product_image(pouch.products[0].image);
  ASSERT_TRUE(photo);
  // These eight bytes are the PNG signature, so the check covers the content of the photo and not
  // just its file name.
  EXPECT_EQ(read_file(*photo).substr(0, 8), "\x89PNG\r\n\x1A\n");

  const ShowcaseCatalog demo = load(demo_file(), true);
  const ShowcaseCatalog medicines = load(medicine_demo_file(), true);
  // The loop goes over pointers to avoid copying both catalogs. A row may have no photo. For a row
  // that names one, product_image must find a regular file, or the test fails.
  for (const ShowcaseCatalog* catalog : {&demo, &medicines}) {
    EXPECT_FALSE(catalog->products.empty());
    for (const ShowcaseProduct& row : catalog->products) {
      EXPECT_TRUE(row.demo);
      if (!row.image.empty()) EXPECT_TRUE(fs::is_regular_file(*product_image(row.image)));
    }
  }
  // The conditional below picks which flag to set, so one pass shows that the demo catalog has
  // rows in both groups. Any section other than "supplies" counts as medicine here.
  bool supplies = false, medicine = false;
  for (const ShowcaseProduct& row : demo.products)
    (row.section == "supplies" ? supplies : medicine) = true;
  EXPECT_TRUE(supplies && medicine);
  for (const ShowcaseProduct& row : medicines.products)
    EXPECT_EQ(row.section, "medicines");
  app_paths::set_development_for_testing(std::nullopt);
}

// The streamed reading gives the verdict of reading the whole document and
// then validating it: the same rows or the same first refusal.
std::string verdict(const std::function<ShowcaseCatalog()>& read) {
  // Folds success and refusal into one string, so two readings can be compared with a single
  // EXPECT_EQ. Rows are written in catalog order with their search text, so a lost, swapped or
  // differently normalised product shows up; companies and stores are compared by count alone.
  // Only ValueError becomes a verdict. Other exceptions leave the function and fail the test.
  try {
    const ShowcaseCatalog catalog = read();
    std::string rows = "rows:";
    for (const ShowcaseProduct& row : catalog.products)
      rows += row.id + "/" + row._search + ";";
    return rows + " companies:" + std::to_string(catalog.companies.size()) +
           " stores:" + std::to_string(catalog.stores.size());
  } catch (const ValueError& refusal) {
    return std::string("refused: ") + refusal.what();
  }
}

// Each text is read four ways: from a file as a whole and streamed, then from memory with the
// strict reader and streamed. The whole-document result is the reference in both pairs, so the
// cases need no expected sentence of their own.
TEST(StreamedCatalog, SameVerdictAsTheWholeDocument) {
  const std::string real = json::dump_compact(vt::real_catalog());
  Json many_companies = vt::real_catalog();
  // Counting starts after the companies already present and includes MAX_COMPANIES itself, which
  // leaves the list exactly one over the limit. The new ids continue from c3, so none repeats and
  // the count is the sole fault.
  for (std::size_t i = many_companies["companies"].size(); i <= MAX_COMPANIES; ++i)
    many_companies["companies"].push_back(
        {{"id", "c" + std::to_string(i)}, {"kind", "both"}, {"name", "업체"}});
  Json hosts = vt::real_catalog();
  for (int i = 0; i < 5001; ++i)
    hosts["allowed_hosts"].push_back("h" + std::to_string(i) + ".co.kr");
  Json bad_product = vt::real_catalog();
  bad_product["products"][1]["status"] = "hidden";
  Json deep = vt::real_catalog();
  // Json::array wraps the previous value each time, so 300 rounds around the first empty array
  // give 301 arrays inside one another. They sit under a member the catalog does not use, so the
  // depth matters even for data that would be dropped.
  Json nest = Json::array();
  for (int i = 0; i < 300; ++i)
    nest = Json::array({nest});
  deep["notes"] = nest;
  // The draft stands ahead of the published products and carries a nested unknown member, so the
  // streamed reader has to step over it and still find the rows behind it.
  Json draft_first = vt::real_catalog();
  draft_first["products"].insert(
      draft_first["products"].begin(),
      Json{{"id", "draft-1"}, {"status", "draft"}, {"x", {{"y", {1, 2}}}}});
  // More products than wait between the parsing thread and the gate.
  Json bulk = vt::real_catalog();
  // The copies differ from the first product only in their id, since a repeated id would be
  // refused. With the two original rows the list has 2,002 products.
  for (int i = 0; i < 2000; ++i) {
    Json item = bulk["products"][0];
    item["id"] = "bulk-" + std::to_string(i);
    bulk["products"].push_back(std::move(item));
  }
  // Index 1000 is the row "bulk-998", because two original rows come first. The refusal therefore
  // falls in the middle of the list, with about a thousand products still to come behind it.
  Json bulk_refused = bulk;
  bulk_refused["products"][1000]["status"] = "hidden";
  // Without its opening brace the catalog can follow a member placed in front of it. Cases that
  // add a member at the end drop the closing brace in the same way.
  const std::string body = real.substr(1);  // after the opening brace

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"whole catalog", real},
      {"products before companies",
       R"({"products": )" + json::dump_compact(vt::real_catalog()["products"]) + ", " + body},
      {"the last products member counts", R"({"products": {"a": 1}, )" + body},
      {"an earlier products member is replaced",
       real.substr(0, real.size() - 1) + R"(, "products": 7})"},
      {"products an object",
       R"({"schema": 1, "demo": false, "updated": "2025-01-01", "allowed_hosts": [], "companies": [], "stores": [], "products": {}})"},
      {"products of scalars",
       R"({"schema": 1, "demo": false, "updated": "2025-01-01", "allowed_hosts": [], "companies": [], "stores": [], "products": [1, "x", null]})"},
      {"root array", "[" + real + "]"},
      {"root scalar", "17"},
      {"a date given as an object", R"({"schema": 1, "demo": false, "updated": {"d": 1}})"},
      {"schema as a list", R"({"schema": [1], "demo": false})"},
      {"schema repeated, the last wins",
       R"({"schema": 2, )" + body.substr(0, body.size() - 1) + R"(, "schema": 1})"},
      {"10,001 companies", json::dump_compact(many_companies)},
      {"5,001 more hosts", json::dump_compact(hosts)},
      {"a product refused", json::dump_compact(bad_product)},
      {"2,000 products", json::dump_compact(bulk)},
      {"a product refused among 2,000", json::dump_compact(bulk_refused)},
      {"drafts and unknown members", json::dump_compact(draft_first)},
      {"nesting too deep", json::dump_compact(deep)},
      {"byte-order mark", "\xEF\xBB\xBF" + real},
      {"truncated", real.substr(0, real.size() / 2)},
      {"trailing text", real + " x"},
      {"an integer beyond 64 bits",
       real.substr(0, real.size() - 1) + R"(, "n": 123456789012345678901234})"},
      {"ill-formed UTF-8", real.substr(0, 20) + "\xC3\x28" + real.substr(20)},
      {"empty", ""},
  };
  vt::TempDir dir;
  const fs::path file = dir / "catalog.json";
  // A repeated member can give different verdicts for the file and for the memory text: the file
  // reader keeps the last one, the strict reader refuses. Each streamed reading is therefore held
  // to its own reference, and the two are not compared with each other.
  for (const auto& [name, text] : cases) {
    write_file(file, text);
    const std::string whole = verdict([&] { return validate(read_json(file)); });
    EXPECT_EQ(verdict([&] { return read_catalog(file, {}); }), whole) << name;
    // Text in memory, against the strict reader of signed files.
    const std::string strict =
        verdict([&] { return validate(secure_crypto::read_json(text, MAX_BYTES)); });
    EXPECT_EQ(verdict([&] { return read_catalog_text(text, {}); }), strict) << name;
  }
  // The loop left its last case, an empty text, in the file, so the bulk catalog is written again.
  // Equal verdicts alone would not show a loss common to both readings, hence the fixed count
  // here.
  write_file(file, json::dump_compact(bulk));
  EXPECT_EQ(read_catalog(file, {}).products.size(),
            validate(vt::real_catalog()).products.size() + 2000);
  // The strict reading refuses a repeated member at any depth.
  Json nested = vt::real_catalog();
  // The compact dump of one product appears letter for letter in the dump of the catalog, so find
  // can locate it. The product is then rebuilt with a second "pack" before its closing brace, and
  // the text around it stays as it was.
  const std::string inner = json::dump_compact(nested["products"][0]);
  const std::string repeated = real.substr(0, real.find(inner)) +
                               inner.substr(0, inner.size() - 1) + R"(, "pack": "1개"})" +
                               real.substr(real.find(inner) + inner.size());
  EXPECT_EQ(verdict([&] { return read_catalog_text(repeated, {}); }),
            "refused: Duplicate JSON field");
  // Beyond the cap, before any parsing; UTF-16 takes the whole-document road.
  write_file(file, real);
  // One byte under the file's size refuses it and a cap equal to its size lets it through, so the
  // cap is inclusive here as well.
  EXPECT_EQ(verdict([&] { return read_catalog(file, {}, real.size() - 1); }),
            "refused: " + TOO_LARGE);
  EXPECT_EQ(verdict([&] { return read_catalog(file, {}, real.size()); }),
            verdict([&] { return validate(read_json(file)); }));
  // This document is plain ASCII, so a zero byte after each character is enough to make
  // little-endian UTF-16 of it.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string(R"({"schema": 1, "demo": true})")) {
    utf16 += c;
    utf16 += '\0';
  }
  write_file(file, utf16);
  EXPECT_EQ(verdict([&] { return read_catalog(file, {}); }),
            verdict([&] { return validate(read_json(file)); }));
  EXPECT_THROW(read_catalog(dir / "missing.json", {}), FileNotFoundError);
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own temporary
// directory. The config folder is not made here: the first toggle in an untouched directory has to
// create it.
class SavedProducts : public ::testing::Test {
 protected:
  fs::path file() const { return dir_ / "config" / "product-showcase.json"; }
  vt::TempDir dir_;
};

TEST_F(SavedProducts, StartsEmptyAndWritesSortedIds) {
  Preferences preferences(file());
  EXPECT_TRUE(preferences.saved().empty());
  EXPECT_EQ(preferences.error(), "");
  // toggle returns the new state: true when the id was added, false when it was taken out.
  EXPECT_TRUE(preferences.toggle("nadol-500"));
  EXPECT_TRUE(preferences.toggle("glove-100"));
  // Written as text: this system's line ends ("\r\n" on Windows).
  const std::string both =
      "{\n  \"schema\": 1,\n  \"saved\": [\n    \"glove-100\",\n    \"nadol-500\"\n  ]\n}\n";
  // The ids were added with "nadol-500" first, yet the file lists "glove-100" first, so the order
  // on disk comes from sorting and not from the order of clicks.
  EXPECT_EQ(read_file(file()), velmora::platform::as_text_file(both));
  // A file may have been written on another system, so both kinds of line end must give the same
  // set.
  for (std::string_view end : {"\n", "\r\n"}) {
    write_file(file(), velmora::platform::with_line_ends(both, end));
    EXPECT_EQ(Preferences(file()).saved(), (std::set<std::string>{"glove-100", "nadol-500"}));
  }
  // Taking out the last id leaves a file with an empty list. The file is not deleted.
  EXPECT_FALSE(preferences.toggle("nadol-500"));
  EXPECT_FALSE(preferences.toggle("glove-100"));
  EXPECT_EQ(read_file(file()),
            velmora::platform::as_text_file("{\n  \"schema\": 1,\n  \"saved\": []\n}\n"));
  // Ids are checked before anything is saved, and a capital letter is enough to refuse one.
  EXPECT_EQ(refusal([&] { preferences.toggle("Glove"); }),
            "제품 또는 업체의 고유 번호를 확인해 주세요.");

  // A second reader sees the file; order and repeats on disk do not matter.
  write_file(file(), R"({"saved": ["b", "a", "b"], "schema": 1, "other": true})");
  EXPECT_EQ(Preferences(file()).saved(), (std::set<std::string>{"a", "b"}));
}

TEST_F(SavedProducts, AnUnreadableFileIsKeptAndNeverWritten) {
  std::string ids;
  // Builds "p0" to "p499", with a comma before each id but the first. The list is used once as it
  // is, at the limit of 500, and once with "p500" added, which is one too many.
  for (int i = 0; i < 500; ++i)
    ids += std::string(i ? ", " : "") + "\"p" + std::to_string(i) + "\"";
  const std::string five_hundred = R"({"schema": 1, "saved": [)" + ids + "]}";
  const std::string two = R"({"schema": 1, "saved": ["a", "b"]})";
  // Pairs the bytes on disk with whether they may be read. The size limit of 64,000 bytes is
  // inclusive, so one more space makes the same valid list unreadable. A wrong or missing schema,
  // a capital letter in an id and a list of the wrong type also count as unreadable, not as an
  // empty list.
  struct Case {
    std::string bytes;
    bool readable;
  } cases[] = {
      {padded(two, 64000), true},
      {padded(two, 64001), false},
      {five_hundred, true},
      {R"({"schema": 1, "saved": [)" + ids + R"(, "p500"]})", false},
      {R"({"schema": 1, "saved": ["A"]})", false},
      {R"({"schema": 2, "saved": []})", false},
      {R"({"saved": []})", false},
      {R"({"schema": 1, "saved": "a"})", false},
      {R"({"schema": 1})", false},
      {R"([1])", false},
      {"{", false},
  };
  for (const Case& c : cases) {
    write_file(file(), c.bytes);
    Preferences preferences(file());
    EXPECT_EQ(preferences.error(), c.readable ? "" : KEPT) << c.bytes.substr(0, 40);
    if (c.readable) continue;
    // After a failed read the set is empty, so saving a toggle would replace the user's whole list
    // with a single id. For that reason toggle must refuse, and the file must keep its bytes
    // exactly.
    EXPECT_TRUE(preferences.saved().empty());
    EXPECT_EQ(refusal([&] { preferences.toggle("a"); }), KEPT);
    EXPECT_EQ(read_file(file()), c.bytes);
  }
  // A folder in the file's place is an operating-system failure, not a missing file.
  fs::remove(file());
  // The regular file had to go first, because a directory cannot be made at a path that a file
  // holds.
  fs::create_directories(file());
  EXPECT_EQ(Preferences(file()).error(), KEPT);
}

TEST_F(SavedProducts, FiveHundredAtMost) {
  Json saved = Json::array();
  for (int i = 0; i < 500; ++i)
    saved.push_back("p" + std::to_string(1000 + i));
  // The full list is written straight to disk in the saved form, so the test depends on one read
  // and not on 500 toggles.
  atomic_json(file(), {{"schema", 1}, {"saved", saved}});
  const std::string before = read_file(file());
  Preferences preferences(file());
  ASSERT_EQ(preferences.saved().size(), 500u);
  EXPECT_EQ(refusal([&] { preferences.toggle("extra"); }),
            "관심 제품은 최대 500개까지 저장할 수 있습니다.");
  EXPECT_EQ(read_file(file()), before);
  EXPECT_EQ(preferences.saved().size(), 500u);
  // At the limit only adding is refused. Removing must still work, or a full list could never be
  // made smaller. A second Preferences then reads 499 ids, so the removal reached the disk.
  EXPECT_FALSE(preferences.toggle("p1000"));
  EXPECT_EQ(Preferences(file()).saved().size(), 499u);
}

// Stands in for a write that breaks off. It throws whatever path it is given, and its signature
// has to match what the fault setter in secure_crypto takes.
void fail_before_rename(const fs::path&) {
  throw OsError("disk full", 28);
}

TEST_F(SavedProducts, AFailedWriteChangesNothing) {
  Preferences preferences(file());
  preferences.toggle("a");
  const std::string before = read_file(file());
  // The fault is set after "a" has been saved, so there is an earlier state to fall back on. It
  // belongs to no Preferences object and would hit later writes too, so it is cleared right after
  // the one call that should fail.
  secure_crypto::set_atomic_write_fault_for_testing(&fail_before_rename);
  EXPECT_THROW(preferences.toggle("b"), OsError);
  secure_crypto::set_atomic_write_fault_for_testing(nullptr);
  // The set in memory must not keep "b" when the write fails, or the page would show a product as
  // saved that is gone at the next start.
  EXPECT_EQ(preferences.saved(), (std::set<std::string>{"a"}));
  EXPECT_EQ(read_file(file()), before);
  // Adds one for each regular file in the folder. A total of 1 means that the failed write left no
  // temporary file beside the list.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(file().parent_path()))
    entries += entry.is_regular_file();
  EXPECT_EQ(entries, 1);
}

TEST(ProductImages, CopiedWithTheirTimesAndNeverOutsideTheTarget) {
  vt::TempDir root;
  // The real root is kept so that the last line can put it back. In between, the copy takes its
  // catalog and photos from the temporary assets folder.
  const fs::path program = app_paths::root();
  app_paths::set_root_for_testing(root.path());
  Json catalog = vt::real_catalog();
  // Both products name the same photo, so the copy must cope with a file name that comes up twice.
  catalog["products"][0]["image"] = "product-images/glove.png";
  catalog["products"][1]["image"] = "product-images/glove.png";
  write_file(root / "assets/product-showcase.json", json::dump_compact(catalog));
  write_file(root / "assets/product-images/glove.png", "png bytes");
  // A time two days back cannot be mistaken for the moment of copying, so the later comparison
  // fails if the copy gets a fresh time.
  const auto when = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(root / "assets/product-images/glove.png", when);

  vt::TempDir out;
  copy_product_images(out.path());
  EXPECT_EQ(read_file(out / "product-images/glove.png"), "png bytes");
  EXPECT_EQ(fs::last_write_time(out / "product-images/glove.png"), when);

  // The target's photo folder is a link to another directory, so writing through it would land
  // outside the target. The copy has to refuse, and the check that follows shows that no photo got
  // there first.
  vt::TempDir elsewhere, target;
  fs::create_directory_symlink(elsewhere.path(), target / "product-images");
  EXPECT_EQ(refusal([&] { copy_product_images(target.path()); }),
            "상품 사진 배포 경로를 확인해 주세요.");
  EXPECT_FALSE(fs::exists(elsewhere / "glove.png"));
  app_paths::set_root_for_testing(program);
}

}  // namespace
