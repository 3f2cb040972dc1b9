// The catalog gate: what it keeps, its limits and every refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "showcase/product_showcase.h"
#include "tests/showcase/catalog_fixture.h"
#include "tests/support/refusal.h"
#include "tests/support/sandbox.h"

namespace {

using namespace velmora;
using namespace velmora::product_showcase;
using velmora::testing::demo_catalog;
using velmora::testing::real_catalog;
using velmora::testing::refusal;

// The gate's sentences that several checks share. Sentences needed once or twice are written out
// where they are expected.
const std::string HEAD = "제품 목록 형식이 맞지 않습니다. 실제 목록과 개발 예시를 구분해 주세요.";
const std::string HOSTS = "연결할 판매처의 공식 도메인을 확인해 주세요.";
const std::string COUNTS = "제품·업체 목록의 개수를 확인해 주세요.";
const std::string TEXT_FORM = "제품 목록의 글자 형식 또는 길이를 확인해 주세요.";
const std::string RX =
    "현재 공개 제품 소개에는 전문의약품을 등록할 수 없습니다. 전문가 대상 광고 조건을 먼저 "
    "검토해야 합니다.";
const std::string DEMO_LINK = "개발 예시에 실제 구매 주소를 넣을 수 없습니다.";
const std::string HTTPS = "제품과 출처는 등록된 공식 HTTPS 주소만 사용할 수 있습니다.";
const std::string PHOTO_ENTRY = "상품 사진의 서명된 검증 정보를 확인해 주세요.";
const std::string STORE = "공개 판매처 링크의 주소·대상·비광고 여부를 확인해 주세요.";

// Gives the sentence of the refusal, or an empty string when the catalog passes, so EXPECT_EQ with
// "" means accepted.
std::string refused(const Json& data, const ValidateOptions& options = {}) {
  return refusal([&] { validate(data, options); });
}

// Reads the ids through the pointers in the order given, so a derived list can be compared with
// plain text.
std::vector<std::string> ids(const std::vector<const ShowcaseProduct*>& rows) {
  std::vector<std::string> out;
  for (const ShowcaseProduct* row : rows)
    out.push_back(row->id);
  return out;
}

TEST(ShowcaseCatalogGate, KeepsTheNormalisedCatalog) {
  ShowcaseCatalog catalog = validate(real_catalog());
  EXPECT_EQ(catalog.updated, "2025-01-15");
  ASSERT_EQ(catalog.products.size(), 2u);
  const ShowcaseProduct& glove = catalog.products[0];
  // The fixture's name has a space at both ends, and the gate keeps the trimmed form.
  EXPECT_EQ(glove.name, "니트릴 장갑");
  // The product itself holds just company ids. The two names are looked up in the companies list
  // during validation.
  EXPECT_EQ(glove.manufacturer_name, "한빛메디칼");
  EXPECT_EQ(glove.supplier_name, "다온상사");
  EXPECT_EQ(glove.url, "https://shop.hanbit.co.kr/glove");
  // Members that the fixture leaves out become empty values, so pages can read them without asking
  // whether they were given.
  EXPECT_EQ(glove.sponsor, "");
  EXPECT_FALSE(glove.demo);
  EXPECT_EQ(glove.medicine.form, "");
  EXPECT_FALSE(glove._assets);
  const ShowcaseProduct& nadol = catalog.products[1];
  // The fixture names no groups for the medicine, and the one group found here is its category.
  EXPECT_EQ(nadol.medicine.groups, std::vector<std::string>{"해열·진통"});
  // Each of these initial consonants takes three bytes in UTF-8, so nine bytes cover the three
  // syllables of "나돌정": ㄴ, ㄷ and ㅈ.
  EXPECT_EQ(nadol._initials.substr(0, 9), "ㄴㄷㅈ");
  EXPECT_NE(nadol._search.find("아세트아미노펜"), std::string::npos);
  // A company of both kinds makes and sells the same product.
  EXPECT_EQ(nadol.manufacturer, "seoul");
  EXPECT_EQ(nadol.supplier, "seoul");
  ASSERT_EQ(catalog._by_code.at("200012345").size(), 1u);
  // The code index holds pointers into products and not copies, so the address is compared and not
  // the content.
  EXPECT_EQ(catalog._by_code.at("200012345")[0], &catalog.products[1]);
  EXPECT_EQ(catalog.companies.size(), 3u);
  EXPECT_EQ(catalog.company("daon")->description, "의료 소모품");
  EXPECT_EQ(catalog.company("nobody"), nullptr);
  ASSERT_EQ(catalog.stores.size(), 1u);
  EXPECT_EQ(catalog.stores[0].verified, "2025-01-12");
  // Moving the catalog keeps the derived lists pointing at its rows.
  ShowcaseCatalog moved = std::move(catalog);
  // Moving a vector hands over its storage, so the rows keep their addresses. The medicine comes
  // first in the order because its maker, 서울제약, sorts before 한빛메디칼.
  EXPECT_EQ(moved._ordered[0], &moved.products[1]);
}

TEST(ShowcaseCatalogGate, HeadTellsRealFromDevelopment) {
  // A catalog without the demo member is refused both as a real one and as a development one, so
  // leaving it out never falls back to either kind. The schema must be the number 1; the text "1"
  // is not converted.
  Json no_demo = real_catalog();
  no_demo.erase("demo");
  Json schema = real_catalog();
  schema["schema"] = 2;
  Json schema_text = real_catalog();
  schema_text["schema"] = "1";
  EXPECT_EQ(refused(no_demo), HEAD);
  EXPECT_EQ(refused(no_demo, {.demo = true}), HEAD);
  EXPECT_EQ(refused(real_catalog(), {.demo = true}), HEAD);
  EXPECT_EQ(refused(demo_catalog()), HEAD);
  EXPECT_EQ(refused(schema), HEAD);
  EXPECT_EQ(refused(schema_text), HEAD);
  EXPECT_EQ(refused(Json::array()), HEAD);
  EXPECT_EQ(refused(nullptr), HEAD);
}

// Each limit is inclusive; one more refuses with the sentence of its step.
TEST(ShowcaseCatalogGate, CountsAtTheirLimits) {
  // Each case names a list, its limit, a maker for the entry at a given index and the sentence
  // expected one past the limit. The products are drafts, which need no more than an id and a
  // status, so 100,000 of them stay small.
  struct Case {
    const char* member;
    std::size_t limit;
    std::function<Json(std::size_t)> item;
    std::string sentence;
  } cases[] = {
      {"allowed_hosts", 5000,
       [](std::size_t i) { return Json("h" + std::to_string(i) + ".co.kr"); }, HOSTS},
      {"companies", 10000,
       [](std::size_t i) {
         return Json{{"id", "c" + std::to_string(i)}, {"kind", "both"}, {"name", "업체"}};
       },
       COUNTS},
      {"products", 100000,
       [](std::size_t i) {
         return Json{{"id", "p" + std::to_string(i)}, {"status", "draft"}};
       },
       COUNTS},
      {"stores", 30, [](std::size_t) { return real_catalog()["stores"][0]; }, COUNTS},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh real catalog and replaces one list, so the other lists stay
    // well within their limits.
    Json data = real_catalog();
    Json& list = data[c.member];
    Json first = list.empty() ? Json() : list[0];
    list = Json::array();
    for (std::size_t i = 0; i < c.limit; ++i)
      list.push_back(c.item(i));
    // The generated entries pushed out hosts and companies that the products and the store refer
    // to. They are put back at the front, or the catalog would be refused for a missing reference
    // before its size could be judged.
    if (std::string(c.member) == "allowed_hosts") {
      list[0] = "shop.hanbit.co.kr", list[1] = "www.hanbit.co.kr", list[2] = "mall.seoul-pharm.com";
    } else if (std::string(c.member) == "companies") {
      list[0] = real_catalog()["companies"][0], list[1] = real_catalog()["companies"][1];
      list[2] = real_catalog()["companies"][2];
    } else if (std::string(c.member) == "products") {
      list[0] = real_catalog()["products"][0];
    }
    EXPECT_EQ(refused(data), "") << c.member;
    // The new entry has the next unused index, for example "h5000.co.kr" as host number 5,001, so
    // for hosts, companies and products the refusal cannot come from a repeat. For stores the same
    // entry is added again, and the 30 equal ones before it were accepted.
    list.push_back(c.item(c.limit));
    EXPECT_EQ(refused(data), c.sentence) << c.member;
  }
}

// One way to spoil a valid catalog: a label for the failure message, the edit, and the sentence
// the gate must answer with.
struct Fault {
  const char* what;
  std::function<void(Json&)> change;
  std::string sentence;
};

// Returns a reference into the catalog passed in, so an assignment through it edits that catalog.
// It stays usable only while the products list is not replaced or grown.
Json& glove(Json& data) {
  return data["products"][0];
}
Json& nadol(Json& data) {
  return data["products"][1];
}

// Every sentence of the gate, and the field rules' sentences passing through.
TEST(ShowcaseCatalogGate, EveryRefusal) {
  // Each edit aims at one rule and leaves the rest valid. Types are strict: 1 and "true" are no
  // substitute for a boolean. Dates need a real day as well as the right shape, so "2026-02-30" is
  // refused. An end date of 2025-01-09 is one day before the verified date of 2025-01-10, which is
  // enough to refuse it. Some rules share a sentence, such as a repeated company and an unknown
  // kind, so the label tells which row failed.
  const Fault faults[] = {
      {"updated", [](Json& d) { d["updated"] = "2025-1-15"; },
       "확인 날짜를 YYYY-MM-DD로 적어 주세요."},
      {"hosts not a list", [](Json& d) { d["allowed_hosts"] = "shop.co.kr"; }, HOSTS},
      {"ip host", [](Json& d) { d["allowed_hosts"].push_back("10.0.0.1"); }, HOSTS},
      {"test host", [](Json& d) { d["allowed_hosts"].push_back("shop.test"); }, HOSTS},
      {"stores missing", [](Json& d) { d.erase("stores"); }, COUNTS},
      {"company not object", [](Json& d) { d["companies"].push_back("x"); },
       "업체 정보가 올바르지 않습니다."},
      {"company id", [](Json& d) { d["companies"][0]["id"] = "Hanbit"; },
       "제품 또는 업체의 고유 번호를 확인해 주세요."},
      {"company repeated", [](Json& d) { d["companies"].push_back(d["companies"][0]); },
       "업체의 번호 또는 유형이 올바르지 않습니다."},
      {"company kind", [](Json& d) { d["companies"][0]["kind"] = "maker"; },
       "업체의 번호 또는 유형이 올바르지 않습니다."},
      {"company name", [](Json& d) { d["companies"][0]["name"] = std::string(81, 'a'); },
       TEXT_FORM},
      {"product not object", [](Json& d) { d["products"].push_back(1); },
       "제품 정보가 올바르지 않습니다."},
      {"product repeated", [](Json& d) { d["products"].push_back(glove(d)); },
       "제품 고유 번호가 중복됩니다."},
      {"status", [](Json& d) { glove(d)["status"] = "hidden"; },
       "제품의 공개 상태를 확인해 주세요."},
      {"section", [](Json& d) { glove(d)["section"] = "devices"; }, "제품 종류를 확인해 주세요."},
      {"category of other section", [](Json& d) { glove(d)["category"] = "해열·진통"; },
       "제품 종류를 확인해 주세요."},
      {"supplier as manufacturer", [](Json& d) { glove(d)["manufacturer"] = "daon"; },
       "제품의 제조사와 판매처를 각각 등록해 주세요."},
      {"unknown supplier", [](Json& d) { glove(d)["supplier"] = "nobody"; },
       "제품의 제조사와 판매처를 각각 등록해 주세요."},
      {"audience", [](Json& d) { glove(d)["audience"] = "nurse"; },
       "제품 사용 대상을 확인해 주세요."},
      {"rx in a real catalog", [](Json& d) { nadol(d)["classification"] = "rx"; }, RX},
      {"otc supplies", [](Json& d) { glove(d)["classification"] = "otc"; }, RX},
      {"sponsored 1", [](Json& d) { glove(d)["sponsored"] = 1; }, "광고 여부를 명시해 주세요."},
      {"sponsored text", [](Json& d) { glove(d)["sponsored"] = "true"; },
       "광고 여부를 명시해 주세요."},
      {"sponsor missing", [](Json& d) { glove(d)["sponsored"] = true; }, TEXT_FORM},
      {"sponsor blank",
       [](Json& d) {
         // A sponsor is required as soon as sponsored is true, and a single blank counts as no
         // text at all.
         glove(d).update({{"sponsored", true}, {"sponsor", " "}});
       },
       TEXT_FORM},
      {"expires day", [](Json& d) { glove(d)["expires"] = "2026-02-30"; },
       "제품 목록의 날짜를 확인해 주세요."},
      {"expires early", [](Json& d) { glove(d)["expires"] = "2025-01-09"; },
       "제품 공개 종료일이 확인일보다 빠릅니다."},
      {"host not allowed", [](Json& d) { glove(d)["url"] = "https://other.co.kr/glove"; }, HTTPS},
      {"empty source", [](Json& d) { glove(d)["source_url"] = ""; }, HTTPS},
      {"http link", [](Json& d) { glove(d)["url"] = "http://shop.hanbit.co.kr/glove"; }, HTTPS},
      {"reviewed 1", [](Json& d) { glove(d)["reviewed"] = 1; },
       "자료 사용 권한과 광고 조건을 확인한 기록이 필요합니다."},
      {"review note missing", [](Json& d) { glove(d).erase("review_note"); }, TEXT_FORM},
      {"name control", [](Json& d) { glove(d)["name"] = "장갑\u200b"; },
       "제품 목록에 사용할 수 없는 문자가 있습니다."},
      {"pack long", [](Json& d) { glove(d)["pack"] = std::string(181, 'a'); }, TEXT_FORM},
      {"price null", [](Json& d) { glove(d)["price_text"] = nullptr; }, TEXT_FORM},
      {"photo name", [](Json& d) { glove(d)["image"] = "glove.jpg"; },
       "상품 사진은 assets/product-images 안의 이미지 파일을 지정해 주세요."},
      {"medicine null", [](Json& d) { nadol(d)["medicine"] = nullptr; },
       "약품 상세 정보의 형식을 확인해 주세요."},
      {"medicine code", [](Json& d) { nadol(d)["medicine"]["item_code"] = "12345678"; },
       "식약처 품목기준코드는 숫자 9자리입니다."},
      {"store not object", [](Json& d) { d["stores"].push_back(nullptr); },
       "판매처 링크 형식이 올바르지 않습니다."},
      {"store sponsored missing", [](Json& d) { d["stores"][0].erase("sponsored"); }, STORE},
      {"store sponsored", [](Json& d) { d["stores"][0]["sponsored"] = true; }, STORE},
      {"store audience", [](Json& d) { d["stores"][0]["audience"] = "all"; }, STORE},
      {"store link", [](Json& d) { d["stores"][0]["url"] = "https://evil.com/"; }, STORE},
      {"store description", [](Json& d) { d["stores"][0].erase("description"); }, TEXT_FORM},
  };
  for (const Fault& fault : faults) {
    // A fresh catalog for each row keeps the faults from adding up. The gate reports its first
    // refusal, so an earlier edit left in place could hide the one under test.
    Json data = real_catalog();
    fault.change(data);
    EXPECT_EQ(refused(data), fault.sentence) << fault.what;
  }
}

TEST(ShowcaseCatalogGate, DraftsAreCheckedOnlyForTheirIds) {
  Json data = real_catalog();
  // This draft lacks a name, companies and dates and still passes, but it does not appear among
  // the products or in the ordered list.
  data["products"].push_back({{"id", "later-1"}, {"status", "draft"}});
  ShowcaseCatalog catalog = validate(data);
  EXPECT_EQ(catalog.products.size(), 2u);
  EXPECT_EQ(catalog._ordered.size(), 2u);
  // The id of a draft is still taken: a complete published product that uses it is refused as a
  // repeat.
  Json repeat = glove(data);
  repeat["id"] = "later-1";
  data["products"].push_back(repeat);
  EXPECT_EQ(refused(data), "제품 고유 번호가 중복됩니다.");
}

TEST(ShowcaseCatalogGate, DevelopmentCatalog) {
  Json data = demo_catalog();
  // A real catalog refuses this classification, while a development one accepts it.
  nadol(data)["classification"] = "rx";
  ShowcaseCatalog catalog = validate(data, {.demo = true});
  EXPECT_TRUE(catalog.products[0].demo);
  EXPECT_EQ(catalog.products[0].url, "");
  Json plain_id = demo_catalog();
  // Without the "demo-" prefix the id alone is refused, with the same sentence as a purchase link.
  glove(plain_id)["id"] = "glove-100";
  EXPECT_EQ(refused(plain_id, {.demo = true}), DEMO_LINK);
  Json linked = demo_catalog();
  glove(linked)["source_url"] = "https://www.hanbit.co.kr/products/glove";
  EXPECT_EQ(refused(linked, {.demo = true}), DEMO_LINK);
  // Empty values of any type are no links.
  for (const Json& nothing : {Json(""), Json(nullptr), Json(false), Json(0), Json::array()}) {
    Json empty_link = demo_catalog();
    glove(empty_link)["url"] = nothing;
    EXPECT_EQ(refused(empty_link, {.demo = true}), "") << nothing.dump();
  }
  // A blank is not an empty value. It counts as a link here, although a blank sponsor elsewhere
  // counts as missing.
  Json zero_text = demo_catalog();
  glove(zero_text)["url"] = " ";
  EXPECT_EQ(refused(zero_text, {.demo = true}), DEMO_LINK);
}

TEST(ShowcaseCatalogGate, ExpiresOnTheVerifiedDayAndInThePastStays) {
  Json data = real_catalog();
  // The end date equals the fixture's verified date, which is the earliest day allowed.
  glove(data)["expires"] = "2025-01-10";
  // The verified date has to move back as well, or the end date would come before it and be
  // refused. The row stays in the catalog although its end date is long past, so the gate compares
  // the two dates with each other and not with today.
  nadol(data)["expires"] = "2000-01-01";
  nadol(data)["verified"] = "2000-01-01";
  EXPECT_EQ(validate(data).products.size(), 2u);
}

TEST(ShowcaseCatalogGate, OrderedByManufacturerNameThenNameThenId) {
  Json data = real_catalog();
  // This must be a copy, because the next line replaces the list that the glove lives in.
  Json base = glove(data);
  data["products"] = Json::array();
  auto add = [&](const char* id, const char* name, const char* maker) {
    Json p = base;
    p.update({{"id", id}, {"name", name}, {"manufacturer", maker}});
    data["products"].push_back(p);
  };
  // "b" goes in before "a" with the same name and maker, so only the comparison by id can bring
  // them into order.
  add("b", "장갑", "hanbit");
  add("a", "장갑", "hanbit");
  // By name alone "apple" would come last among the Latin names, since small letters sort after
  // capitals. It leads the list because the maker's name is compared first.
  add("c", "apple", "seoul");
  add("d", "Zebra", "hanbit");
  add("e", "가위", "hanbit");
  ShowcaseCatalog catalog = validate(data);
  // 서울제약 > 한빛메디칼; within a maker "Zebra" < "가위" < "장갑", then by id.
  EXPECT_EQ(ids(catalog._ordered), (std::vector<std::string>{"c", "d", "e", "a", "b"}));
}

TEST(ShowcaseCatalogGate, DownloadedPhotos) {
  const std::string sha(64, 'a');
  // Makes a catalog whose first product has a downloaded photo, with size, digest and file name
  // set freely. A valid entry names its file after the digest, so the two are passed separately to
  // let them disagree.
  auto with_photo = [&](Json image_bytes, std::string digest, std::string name) {
    Json data = real_catalog();
    glove(data).update({{"image", name}, {"image_sha256", digest}, {"image_bytes", image_bytes}});
    return data;
  };
  const std::string name = "product-images/" + sha + ".jpg";
  ShowcaseCatalog catalog = validate(with_photo(120000, sha, name), {.remote_images = true});
  ASSERT_TRUE(catalog.products[0]._image_entry);
  // 120,000 bytes is the largest size allowed; the list below starts with one byte more.
  EXPECT_EQ(catalog.products[0]._image_entry->size, 120000);
  EXPECT_FALSE(catalog.products[1]._image_entry);
  // The digest must be in small letters even when the file name matches it. The other entries
  // below cover a size of zero, a size with a decimal point, a boolean, a missing size and a file
  // ending other than .jpg.
  std::string upper(64, 'A');
  for (const Json& data :
       {with_photo(120001, sha, name), with_photo(0, sha, name), with_photo(1000.0, sha, name),
        with_photo(true, sha, name), with_photo(10, upper, "product-images/" + upper + ".jpg"),
        with_photo(10, sha, "product-images/" + sha + ".png"), with_photo(nullptr, sha, name)})
    EXPECT_EQ(refused(data, {.remote_images = true}), PHOTO_ENTRY) << data["products"][0].dump();
  Json shared = with_photo(500, sha, name);
  nadol(shared).update({{"image", name}, {"image_sha256", sha}, {"image_bytes", 500}});
  ShowcaseCatalog both = validate(shared, {.remote_images = true});
  // Compares the pointers: products with the same photo share one entry, so it is described once
  // however many rows use it.
  EXPECT_EQ(both.products[0]._image_entry, both.products[1]._image_entry);
  // 501 is a valid size in itself. It is refused because the same digest already stands with 500.
  nadol(shared)["image_bytes"] = 501;
  EXPECT_EQ(refused(shared, {.remote_images = true}),
            "같은 상품 사진에 서로 다른 검증 정보가 있습니다.");
}

TEST(ShowcaseCatalogGate, PhotoFilesInTheCatalogsFolder) {
  velmora::testing::TempDir dir;
  std::filesystem::create_directories(dir / "product-images");
  // The unnamed stream closes at the end of the statement, so the photo is complete on disk before
  // the catalog is checked.
  std::ofstream(dir / "product-images" / "glove.jpg") << "jpeg";
  Json data = real_catalog();
  glove(data)["image"] = "product-images/glove.jpg";
  nadol(data)["image"] = "product-images/glove.jpg";
  // The digest members are ignored for photo files.
  nadol(data)["image_bytes"] = true;
  ShowcaseCatalog catalog = validate(data, {.assets = dir.path()});
  // The gate keeps the resolved form of the folder, so the test resolves its own path too. A
  // temporary directory can itself lie behind a link.
  EXPECT_EQ(*catalog.products[1]._assets, std::filesystem::canonical(dir.path()).string());
  EXPECT_FALSE(catalog.products[0]._image_entry);
  // With an assets folder given, the file is looked for during validation, so a missing photo
  // refuses the whole catalog and not just its row.
  nadol(data)["image"] = "product-images/missing.jpg";
  EXPECT_EQ(refused(data, {.assets = dir.path()}),
            "상품 사진 파일의 위치와 크기(최대 4 MB)를 확인해 주세요.");
}

}  // namespace

namespace {

TEST(ShowcaseProductImage, NamesAndFiles) {
  velmora::testing::TempDir dir;
  const std::filesystem::path images = dir / "product-images";
  // Makes the photo folder and, inside it, a directory with the name of a picture, which must not
  // pass for a file.
  std::filesystem::create_directories(images / "folder.png");
  // Exactly 4,000,000 bytes is still accepted; the next file has one byte more and is refused.
  std::ofstream(images / "exact.jpg", std::ios::binary) << std::string(4'000'000, 'x');
  std::ofstream(images / "over.jpg", std::ios::binary) << std::string(4'000'001, 'x');
  std::ofstream(dir / "outside.jpg") << "x";
  // The link has a proper name and lies in the right folder, but its target is outside, so
  // checking the name alone would not stop it.
  std::filesystem::create_symlink(dir / "outside.jpg", images / "link.jpg");
  const std::string naming = "상품 사진은 assets/product-images 안의 이미지 파일을 지정해 주세요.";
  const std::string place = "상품 사진 파일의 위치와 크기(최대 4 MB)를 확인해 주세요.";
  // An empty name means that the product has no photo. It gives an empty result and no refusal.
  EXPECT_FALSE(product_image("", dir.path()));
  EXPECT_EQ(*product_image("product-images/exact.jpg", dir.path()), images / "exact.jpg");
  // The name is judged before the disk is touched, and the two sentences show which step refused.
  // A stem of 81 letters fails on its name, while one of 80 passes that step and fails because
  // there is no such file. Capital letters, a leading hyphen, a .gif ending and a path through
  // ".." all fail on the name.
  struct Case {
    std::string name, sentence;
  } cases[] = {
      {"product-images/Exact.jpg", naming},
      {"product-images/exact.gif", naming},
      {"images/exact.jpg", naming},
      {"product-images/-exact.jpg", naming},
      {"product-images/../outside.jpg", naming},
      {"product-images/" + std::string(81, 'a') + ".png", naming},
      {"product-images/" + std::string(80, 'a') + ".png", place},
      {"product-images/over.jpg", place},
      {"product-images/link.jpg", place},
      {"product-images/folder.png", place},
      {"product-images/missing.webp", place},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal([&] { product_image(c.name, dir.path()); }), c.sentence) << c.name;
}

}  // namespace
