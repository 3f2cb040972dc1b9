#include "tests/pages/showcase_fixture.h"

#include <QLabel>
#include <QLayout>

namespace velmora::testing {
namespace {

// Each entry is an id and a shown name. Products refer to the id, and the remainder by 3 in
// shop_catalog relies on there being three entries.
const char* const SUPPLY_MAKERS[][2] = {
    {"hanbit", "한빛메디칼"}, {"daon", "다온상사"}, {"bomi", "보미헬스"}};
const char* const MEDICINE_MAKERS[] = {"가나", "나라", "다솜", "라온", "마루", "바다", "사랑",
                                       "아라", "자연", "차림", "카라", "타래", "파랑", "하늘",
                                       "가람", "나래", "다온", "라임", "마음", "바름", "새봄",
                                       "아침", "재미", "초록", "큰별", "토담"};
const char* const SUPPLY_NAMES[] = {"니트릴 장갑", "주사기", "알코올 솜", "약포지", "진열대"};
const char* const GROUPS[] = {"해열·진통", "감기·기침", "소화·위장"};

// Fills a complete published row. The maker serves as both manufacturer and supplier, and the id
// ends both URLs, so rows with different ids never share a link.
Json product(const std::string& id, const std::string& name, const std::string& maker,
             const std::string& section, const std::string& category) {
  return {{"id", id},
          {"status", "published"},
          {"name", name},
          {"manufacturer", maker},
          {"supplier", maker},
          {"section", section},
          {"category", category},
          {"audience", "both"},
          {"classification", section == "medicines" ? "otc" : "ordinary"},
          {"sponsored", false},
          {"summary", name + " 설명"},
          {"specification", "규격 " + id},
          {"pack", "10개"},
          {"verified", "2025-01-10"},
          {"expires", "2099-12-31"},
          {"url", "https://shop.example-mall.co.kr/" + id},
          {"source_url", "https://www.example-mall.co.kr/info/" + id},
          {"reviewed", true},
          {"review_note", "2025-01-10 자료 사용 허락 확인"}};
}

}  // namespace

Json shop_catalog(const ShopShape& shape) {
  Json companies = Json::array(), products = Json::array();
  for (const auto& [id, name] : SUPPLY_MAKERS)
    companies.push_back({{"id", id}, {"kind", "both"}, {"name", name}});
  // Dereferenced without a check, so "supplies" must be a section that section_categories knows.
  const auto& supplies = *product_showcase::section_categories("supplies");
  // Makers repeat every 3 rows and names every 5, so a pair returns after 15: supplies 0 and 15
  // are both gloves from hanbit.
  for (int n = 0; n < shape.supplies; ++n) {
    const std::string maker = SUPPLY_MAKERS[n % 3][0];
    products.push_back(product("supply-" + std::to_string(n),
                               std::string(SUPPLY_NAMES[n % 5]) + " " + std::to_string(n), maker,
                               "supplies", supplies[n % supplies.size()]));
  }
  for (int m = 0; m < shape.medicine_makers; ++m) {
    const std::string id = "maker-" + std::to_string(m);
    // From the 27th maker on the names repeat with the number added: m = 26 gives "가나 제약26",
    // distinct from "가나 제약" at m = 0.
    const std::string name = std::string(MEDICINE_MAKERS[m % 26]) + " 제약" +
                             (m >= 26 ? std::to_string(m) : std::string());
    companies.push_back({{"id", id},
                         {"kind", "both"},
                         {"name", name},
                         {"description", name + "은 일반의약품을 만듭니다."}});
    for (int n = 0; n < shape.medicines_each; ++n) {
      const std::string group = GROUPS[n % 3];
      Json row = product("medicine-" + std::to_string(m) + "-" + std::to_string(n),
                         "타이레놀정 " + std::to_string(m) + "-" + std::to_string(n), id,
                         "medicines", group);
      // Maker 1, medicine 2 gets code 200001002. Codes stay unique while a maker has at most 1000
      // medicines.
      row["medicine"] = {{"item_code", std::to_string(200000000 + m * 1000 + n)},
                         {"ingredient", "아세트아미노펜"},
                         {"strength", "500밀리그램"},
                         {"form", "정제"}};
      products.push_back(std::move(row));
    }
  }
  return {{"schema", 1},
          {"demo", false},
          {"updated", "2025-01-15"},
          {"allowed_hosts", {"shop.example-mall.co.kr", "www.example-mall.co.kr"}},
          {"companies", companies},
          {"products", products},
          {"stores",
           {{{"url", "https://shop.example-mall.co.kr/"},
             {"audience", "both"},
             {"sponsored", false},
             {"name", "예시 약국몰"},
             {"description", "약국·의원 공식 몰"},
             {"verified", "2025-01-12"}}}}};
}

ShowcasePageTest::ShowcasePageTest(const ShopShape& shape)
    : controller(fresh_settings(), folder / "desktop-settings.json"),
      window(controller, folder / "pharmacy-workspace.json") {
  // The role is adopted before make_page, so the page is created for a pharmacist.
  Json settings = controller.settings();
  settings["role"] = "pharmacist";
  controller.adopt_settings(settings);
  window.settings_page()->hide();
  window.phrases_page()->hide();
  window.current = "showcase";
  make_page(shop_catalog(shape));
}

ShowcasePageTest::~ShowcasePageTest() {
  // Runs while the window member still exists. Deleting a child widget takes it out of its parent,
  // so the window does not delete it a second time.
  delete page;
}

void ShowcasePageTest::make_page(const Json& catalog) {
  // Null on the first call, which delete allows. On later calls the old page goes, and pointers a
  // test took from it go with it.
  delete page;
  write_file(folder / "product-showcase-catalog.json", catalog.dump());
  page = new desktop_showcase::ShowcasePage(window);
  page->catalog_path = folder / "product-showcase-catalog.json";
  window.layout()->addWidget(page);
  window.shown = page;
}

void ShowcasePageTest::size(int width, int height) {
  window.resize(width, height);
  // Below 780 the page is adapted as compact: 700 is compact, 820 is not.
  page->adapt(height < 780);
}

void ShowcasePageTest::set_font_scale(int scale) {
  Json settings = controller.settings();
  settings["font_scale"] = scale;
  // Does not adapt the page itself, so a layout test calls size() afterwards.
  controller.adopt_settings(settings);
}

std::vector<std::string> ShowcasePageTest::card_titles() const {
  std::vector<std::string> titles;
  for (QFrame* tile : page->tiles)
    for (QLabel* label : tile->findChildren<QLabel*>())
      if (label->objectName() == "sectionTitle") {
        titles.push_back(label->text().toStdString());
        // Takes one title at most from a tile. A tile without such a label adds nothing, so the
        // result can be shorter than the tile list.
        break;
      }
  return titles;
}

}  // namespace velmora::testing
