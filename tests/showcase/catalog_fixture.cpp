/*
 * Builds the catalogs that the tests start from, as plain JSON that has not passed the gate yet.
 * The demo catalog is derived from the real one, so a change to the real rows reaches both. Each
 * call returns a new value, which a test may alter without touching another test's data.
 */
#include "tests/showcase/catalog_fixture.h"

namespace velmora::testing {

Json real_catalog() {
  Json supplies = {
      {"id", "glove-100"},
      {"status", "published"},
      {"name", " 니트릴 장갑 "},
      {"manufacturer", "hanbit"},
      {"supplier", "daon"},
      {"section", "supplies"},
      {"category", "장갑·보호용품"},
      {"audience", "both"},
      {"classification", "ordinary"},
      {"sponsored", false},
      {"summary", "파우더 없는 니트릴 장갑"},
      {"specification", "M 사이즈"},
      {"pack", "100매"},
      {"verified", "2025-01-10"},
      {"expires", "2026-01-10"},
      {"url", "https://shop.hanbit.co.kr/glove"},
      {"source_url", "https://www.hanbit.co.kr/products/glove"},
      {"reviewed", true},
      {"review_note", "2025-01-10 자료 사용 허락 확인"},
  };
  // The medicine starts as a copy of the supplies row and replaces only the members listed, so
  // status, dates, links and the review record are shared by both.
  Json medicine = supplies;
  medicine.update(
      {{"id", "nadol-500"},
       {"name", "나돌정 500밀리그램"},
       {"manufacturer", "seoul"},
       {"supplier", "seoul"},
       {"section", "medicines"},
       {"category", "해열·진통"},
       {"audience", "pharmacist"},
       {"classification", "otc"},
       {"summary", "해열 진통제"},
       {"specification", "1정 중 아세트아미노펜 500mg"},
       {"pack", "10정"},
       {"medicine",
        {{"item_code", "200012345"}, {"ingredient", "아세트아미노펜"}, {"form", "정제"}}}});
  // Order matters to the tests, which reach the glove as product 0 and the medicine as product 1.
  return {
      {"schema", 1},
      {"demo", false},
      {"updated", "2025-01-15"},
      {"allowed_hosts", {"shop.hanbit.co.kr", "www.hanbit.co.kr", "mall.seoul-pharm.com"}},
      {"companies",
       {{{"id", "hanbit"}, {"kind", "manufacturer"}, {"name", "한빛메디칼"}},
        {{"id", "daon"},
         {"kind", "supplier"},
         {"name", "다온상사"},
         {"description", "의료 소모품"}},
        {{"id", "seoul"}, {"kind", "both"}, {"name", "서울제약"}}}},
      {"products", {supplies, medicine}},
      {"stores",
       {{{"url", "https://mall.seoul-pharm.com/"},
         {"audience", "pharmacist"},
         {"sponsored", false},
         {"name", "서울제약 몰"},
         {"description", "약국 전용 공식 몰"},
         {"verified", "2025-01-12"}}}},
  };
}

Json demo_catalog() {
  Json data = real_catalog();
  data["demo"] = true;
  for (Json& product : data["products"]) {
    product["id"] = "demo-" + product["id"].get<std::string>();
    // The development gate refuses a product with a link, so the links go, and the review record
    // with them. Hosts and stores stay as they are.
    for (const char* name : {"url", "source_url", "reviewed", "review_note"})
      product.erase(name);
  }
  return data;
}

}  // namespace velmora::testing
