/*
 * Checks a parsed catalog member by member and builds the in-memory catalog from it, ending with a
 * ValueError at the first rule broken. Both entry points run one Gate: validate wraps a whole
 * document's products array as a feed, while validate_parts takes the feed from its caller. The
 * order of the stages matters: the head supplies the hosts that links are tested against,
 * companies must be registered before the products that name them, and the sorted and by-code
 * views are made once no more rows will be added. Rows share blocks for repeated texts.
 */
#include <algorithm>
#include <map>
#include <system_error>
#include <tuple>
#include <unordered_set>

#include "foundation/errors.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "showcase/product_showcase.h"
#include "showcase/product_showcase_stream.h"
#include "showcase/showcase_medicines.h"

namespace velmora {

// The index holds positions, not pointers, so it stays right while companies grows. The pointer
// returned does not: adding a company may move the elements.
const ShowcaseCompany* ShowcaseCatalog::company(std::string_view id) const {
  auto found = _company_index.find(std::string(id));
  return found == _company_index.end() ? nullptr : &companies[found->second];
}

namespace product_showcase {
namespace {

constexpr std::size_t MAX_HOSTS = 5000;
constexpr std::size_t MAX_STORES = 30;
constexpr std::int64_t MAX_PHOTO_BYTES = 120'000;
// Distinct texts the gate shares between rows.
constexpr std::size_t MAX_SHARED = 1 << 16;

// A missing member and an explicit null look the same to callers, which then refuse both through
// their type checks. The result refers into object or to the static null, so it must not outlive
// object.
const Json& member(const Json& object, std::string_view name) {
  static const Json null;
  auto found = object.find(name);
  return found == object.end() ? null : *found;
}

// A missing member that reads as the empty text.
const Json& text_member(const Json& object, std::string_view name) {
  // Stands in only for an absent member; an explicit null is passed on as null and left to the
  // caller's check.
  static const Json empty = "";
  auto found = object.find(name);
  return found == object.end() ? empty : *found;
}

// null, false, 0, "", [] and {}.
bool empty(const Json& value) {
  if (value.is_null()) return true;
  if (value.is_boolean()) return !value.get<bool>();
  if (value.is_number()) return value == 0;
  if (value.is_string()) return value.get_ref<const std::string&>().empty();
  if (value.is_array() || value.is_object()) return value.empty();
  return false;
}

bool is_one_of(const Json& value, std::initializer_list<std::string_view> choices) {
  if (!value.is_string()) return false;
  const std::string& s = value.get_ref<const std::string&>();
  return std::find(choices.begin(), choices.end(), s) != choices.end();
}

bool is_true(const Json& value) {
  return value.is_boolean() && value.get<bool>();
}

bool is_false(const Json& value) {
  return value.is_boolean() && !value.get<bool>();
}

// Capital hex digits are refused. The digest becomes part of the photo's name in photo(), where
// one spelling per digest keeps the comparison exact.
bool digest(const Json& value) {
  if (!value.is_string()) return false;
  const std::string& s = value.get_ref<const std::string&>();
  return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// A plain function with all three parameters, so that product() can pass its address to
// showcase_medicines::normalize and medicine fields follow the same text rule as the others.
std::string text_rule(const Json& value, std::size_t maximum, bool optional) {
  return text(value, maximum, optional);
}

// Serves one run: run() moves the finished catalog out, and the sets and tables filled on the way
// are not reset. The data and options are held by reference and must outlive the gate.
class Gate {
 public:
  Gate(const Json& data, const ValidateOptions& options) : data_(data), options_(options) {}

  // products_count: the length of products, or nothing when it is no array.
  ShowcaseCatalog run(std::optional<std::size_t> products_count, const ProductFeed& feed) {
    // The rows' texts in large shared blocks: one allocation per text was a
    // fifth of a load.
    ShowcaseText::Arena arena;
    // Must come first. It throws when products_count is empty, which is what allows the
    // dereferences below, and it fills the host list that prepare() turns into hosts_.
    head(products_count);
    prepare();
    for (const Json& item : member(data_, "companies"))
      company(item);
    // Draft items are counted too, so this may reserve more rows than are built, but never fewer.
    catalog_.products.reserve(*products_count);
    std::size_t fed = 0;
    feed([&](const Json& item) {
      // A file changed between the two readings of a streamed catalog.
      if (++fed > *products_count) throw ValueError("제품·업체 목록의 개수를 확인해 주세요.");
      product(item);
    });
    for (const Json& item : member(data_, "stores"))
      store(item);
    finish();
    // Moved, not copied: _ordered and _by_code hold pointers into products, and a moved vector
    // keeps its elements where they are.
    return std::move(catalog_);
  }

 private:
  void head(std::optional<std::size_t> products_count) {
    // The demo member must be a real boolean equal to the option; leaving it out is refused even
    // for a real catalog.
    if (!data_.is_object() || !json::number_equals(member(data_, "schema"), 1) ||
        !member(data_, "demo").is_boolean() || member(data_, "demo").get<bool>() != options_.demo)
      throw ValueError("제품 목록 형식이 맞지 않습니다. 실제 목록과 개발 예시를 구분해 주세요.");
    catalog_.demo = options_.demo;
    catalog_.updated = calendar_date(member(data_, "updated"));
    const Json& hosts = member(data_, "allowed_hosts");
    if (!hosts.is_array() || hosts.size() > MAX_HOSTS ||
        !std::all_of(hosts.begin(), hosts.end(), [](const Json& h) { return host_name(h); }))
      throw ValueError("연결할 판매처의 공식 도메인을 확인해 주세요.");
    const Json &companies = member(data_, "companies"), &stores = member(data_, "stores");
    // The limits are inclusive, so 30 stores pass and 31 do not. A products member that is missing
    // or no array arrives as an empty count and gets the same refusal.
    if (!companies.is_array() || companies.size() > MAX_COMPANIES || !products_count ||
        *products_count > MAX_PRODUCTS || !stores.is_array() || stores.size() > MAX_STORES)
      throw ValueError("제품·업체 목록의 개수를 확인해 주세요.");
    for (const Json& host : hosts)
      catalog_.allowed_hosts.push_back(host.get<std::string>());
  }

  void prepare() {
    // The folder is resolved once here, and each row then takes the same text in product().
    if (options_.assets) {
      std::error_code ec;
      std::filesystem::path folder = std::filesystem::absolute(*options_.assets, ec);
      folder = platform::weakly_canonical_path(folder, ec);
      assets_text_ = platform::path_text(folder);
    }
    hosts_.insert(catalog_.allowed_hosts.begin(), catalog_.allowed_hosts.end());
  }

  void company(const Json& item) {
    if (!item.is_object()) throw ValueError("업체 정보가 올바르지 않습니다.");
    std::string id = identifier(member(item, "id"));
    const Json& kind = member(item, "kind");
    if (catalog_._company_index.contains(id) ||
        !is_one_of(kind, {"manufacturer", "supplier", "both"}))
      throw ValueError("업체의 번호 또는 유형이 올바르지 않습니다.");
    ShowcaseCompany record{id, text(member(item, "name"), 80), kind.get<std::string>(),
                           text(text_member(item, "description"), 300, true)};
    // The size before the push is the new company's position: 0 for the first. company_texts_
    // grows in the same step, so one position serves both lists, and company_of() depends on that.
    catalog_._company_index.emplace(id, catalog_.companies.size());
    company_texts_.push_back({record.id, record.name});
    catalog_.companies.push_back(std::move(record));
  }

  // The company's id and name as its rows share them, or nullptr.
  const std::pair<ShowcaseText, ShowcaseText>* company_of(const Json& id,
                                                          std::string_view other_kind) const {
    // A company fits when its kind is the role asked for or "both"; a "supplier" named as a
    // product's manufacturer gives nullptr, just like an unknown id. The distance from the start
    // of companies is then the position in company_texts_.
    const ShowcaseCompany* found = catalog_.company(identifier(id));
    if (found && (found->kind == other_kind || found->kind == "both"))
      return &company_texts_[static_cast<std::size_t>(found - catalog_.companies.data())];
    return nullptr;
  }

  // One block for every row with this text: kinds, dates and labels repeat
  // from row to row. The table stops growing at a bound, so a catalog whose
  // texts never repeat costs no more than one without sharing.
  ShowcaseText shared(std::string_view value) {
    if (value.empty()) return {};
    if (auto found = shared_.find(value); found != shared_.end()) return found->second;
    ShowcaseText text(value);
    // The key views the stored text's own block, not value, which may be a temporary of the
    // caller. Once the table holds 65,536 texts, known ones are still shared and new ones get a
    // block of their own.
    if (shared_.size() < MAX_SHARED) shared_.emplace(text.view(), text);
    return text;
  }

  void product(const Json& item) {
    if (!item.is_object()) throw ValueError("제품 정보가 올바르지 않습니다.");
    std::string id = identifier(member(item, "id"));
    // Tested before the status, so a draft's id also blocks a later product with the same id.
    if (!product_ids_.insert(id).second) throw ValueError("제품 고유 번호가 중복됩니다.");
    const Json& status = member(item, "status");
    if (!is_one_of(status, {"draft", "published"}))
      throw ValueError("제품의 공개 상태를 확인해 주세요.");
    // A draft needs only a valid, unused id and a known status; its other members are not looked
    // at, and it leaves no row.
    if (status == "draft") return;

    const Json &section = member(item, "section"), &category = member(item, "category");
    // The category must be one of the labels of its own section, so a label that belongs to
    // another section is refused.
    const std::vector<std::string>* labels =
        section.is_string() ? section_categories(section.get_ref<const std::string&>()) : nullptr;
    if (!labels || !category.is_string() ||
        std::find(labels->begin(), labels->end(), category.get<std::string>()) == labels->end())
      throw ValueError("제품 종류를 확인해 주세요.");
    bool medicines = section == "medicines";

    const auto* manufacturer = company_of(member(item, "manufacturer"), "manufacturer");
    const auto* supplier = company_of(member(item, "supplier"), "supplier");
    if (!manufacturer || !supplier)
      throw ValueError("제품의 제조사와 판매처를 각각 등록해 주세요.");

    const Json& audience = member(item, "audience");
    if (!is_one_of(audience, {"physician", "pharmacist", "both"}))
      throw ValueError("제품 사용 대상을 확인해 주세요.");
    const Json& classification = member(item, "classification");
    // Outside medicines the choices are "ordinary" and "device", demo or not. For medicines, "rx"
    // passes only in a demo catalog; a real one takes "otc" alone.
    bool allowed = !medicines      ? is_one_of(classification, {"ordinary", "device"})
                   : options_.demo ? is_one_of(classification, {"otc", "rx"})
                                   : is_one_of(classification, {"otc"});
    if (!allowed)
      throw ValueError(
          "현재 공개 제품 소개에는 전문의약품을 등록할 수 없습니다. 전문가 대상 광고 조건을 먼저 "
          "검토해야 합니다.");
    const Json& sponsored = member(item, "sponsored");
    if (!sponsored.is_boolean()) throw ValueError("광고 여부를 명시해 주세요.");
    // The last argument makes the name optional only when sponsored is false, so a sponsored
    // product must name its sponsor.
    std::string sponsor = text(text_member(item, "sponsor"), 80, !sponsored.get<bool>());
    std::string expires = calendar_date(member(item, "expires"));
    std::string verified = calendar_date(member(item, "verified"));
    // The dates are compared as text, which relies on calendar_date() returning a form that sorts
    // by date. Equal dates are accepted.
    if (expires < verified) throw ValueError("제품 공개 종료일이 확인일보다 빠릅니다.");
    auto [url, source_url] = links(item, id);

    // Built in its place. A refusal below ends the whole catalog, half-built
    // row and all.
    ShowcaseProduct& row = catalog_.products.emplace_back();
    row.id = id;
    // Name, summary and specification skip shared(): they are mostly particular to one product and
    // would use up the table's places.
    row.name = text(member(item, "name"), 150);
    row.manufacturer = manufacturer->first;
    row.supplier = supplier->first;
    row.manufacturer_name = manufacturer->second;
    row.supplier_name = supplier->second;
    row.section = shared(section.get_ref<const std::string&>());
    row.category = shared(category.get_ref<const std::string&>());
    row.audience = shared(audience.get_ref<const std::string&>());
    row.classification = shared(classification.get_ref<const std::string&>());
    row.sponsored = sponsored.get<bool>();
    row.sponsor = shared(sponsor);
    row.summary = text(member(item, "summary"), 800);
    row.specification = text(member(item, "specification"), 300);
    row.pack = shared(text(member(item, "pack"), 180));
    row.verified = shared(verified);
    row.expires = shared(expires);
    row.url = std::move(url);
    row.source_url = std::move(source_url);
    row.demo = options_.demo;
    row.image = text(text_member(item, "image"), 120, true);
    row.price_text = shared(text(text_member(item, "price_text"), 100, true));
    if (medicines) {
      row.medicine = showcase_medicines::normalize(item, &text_rule);
      ShowcaseMedicine& m = row.medicine;
      // normalize() fills these fields row by row; putting each through shared() lets rows with
      // equal values hold one block. A field added here must be one whose values repeat.
      for (ShowcaseText* part : {&m.ingredient, &m.strength, &m.form_text, &m.route, &m.class_code,
                                 &m.class_name, &m.storage, &m.origin, &m.form, &m.product_type})
        *part = shared(*part);
    }
    // Reads row.image, so it has to follow the assignment above.
    photo(item, row);
    if (options_.assets) row._assets = assets_text_;
    // Comes last, when every field taken from the item is in place.
    showcase_medicines::index(row);
  }

  // The product's two links as kept: empty in a development catalog.
  std::pair<std::string, std::string> links(const Json& item, const std::string& id) const {
    const Json &url = text_member(item, "url"), &source = text_member(item, "source_url");
    if (options_.demo) {
      // A demo item must leave both links empty and have an id such as "demo-1"; anything else
      // ends the catalog.
      if (!empty(url) || !empty(source) || !id.starts_with("demo-"))
        throw ValueError("개발 예시에 실제 구매 주소를 넣을 수 없습니다.");
      return {};
    }
    std::string accepted = safe_url(url), accepted_source = safe_url(source);
    if (accepted.empty() || accepted_source.empty())
      throw ValueError("제품과 출처는 등록된 공식 HTTPS 주소만 사용할 수 있습니다.");
    // Only the boolean true counts as reviewed; 1 or "true" is refused.
    if (!is_true(member(item, "reviewed")))
      throw ValueError("자료 사용 권한과 광고 조건을 확인한 기록이 필요합니다.");
    // The note is not stored. The call is there for the refusal that text() raises.
    text(member(item, "review_note"), 600);
    return {std::move(accepted), std::move(accepted_source)};
  }

  // Uses the hosts that prepare() collected, so no link may be tested before it has run. Callers
  // take an empty result as a refusal.
  std::string safe_url(const Json& value) const {
    return product_showcase::safe_url(value, hosts_);
  }

  void photo(const Json& item, ShowcaseProduct& row) {
    if (options_.remote_images && !row.image.empty()) {
      const Json &sha = member(item, "image_sha256"), &bytes = member(item, "image_bytes");
      // The name must be built from the digest: "product-images/", the 64 hex digits, then ".jpg".
      // The size must be an integer from 1 to 120,000. No file is opened on this branch.
      bool described = digest(sha) &&
                       row.image == "product-images/" + sha.get<std::string>() + ".jpg" &&
                       json::is_integer(bytes) && bytes > 0 && bytes <= MAX_PHOTO_BYTES;
      if (!described) throw ValueError("상품 사진의 서명된 검증 정보를 확인해 주세요.");
      ShowcaseImageEntry entry{sha.get<std::string>(), bytes.get<std::int64_t>()};
      // emplace() keeps the first entry for a name. As the name already fixes the digest, two rows
      // can only disagree on the size, say 90,000 against 90,001 bytes, and that is refused.
      auto [found, added] = photos_.emplace(row.image, entry);
      if (!added && found->second != entry)
        throw ValueError("같은 상품 사진에 서로 다른 검증 정보가 있습니다.");
      row._image_entry = std::move(entry);
      return;
    }
    // Each distinct photo file is checked once per catalog.
    if (photos_.contains(row.image.str())) return;
    product_image(row.image, options_.assets);
    // Recorded only after product_image() has returned. Rows without a photo also come this way,
    // under the empty name, and so do remote catalogs' rows that have none.
    photos_.emplace(row.image.str(), std::nullopt);
  }

  void store(const Json& item) {
    if (!item.is_object()) throw ValueError("판매처 링크 형식이 올바르지 않습니다.");
    std::string url = safe_url(member(item, "url"));
    const Json& audience = member(item, "audience");
    // The sponsored member must be present and exactly false; leaving it out is refused like true.
    if (url.empty() || !is_one_of(audience, {"physician", "pharmacist", "both"}) ||
        !is_false(member(item, "sponsored")))
      throw ValueError("공개 판매처 링크의 주소·대상·비광고 여부를 확인해 주세요.");
    ShowcaseStore record;
    record.name = text(member(item, "name"), 80);
    record.description = text(member(item, "description"), 300);
    record.url = std::move(url);
    record.audience = audience.get<std::string>();
    record.verified = calendar_date(member(item, "verified"));
    catalog_.stores.push_back(std::move(record));
  }

  // Runs after the last product, because it stores the addresses of rows and a growing vector
  // could move them. The lists in _by_code keep the file's order, while _ordered is sorted.
  void finish() {
    for (const ShowcaseProduct& row : catalog_.products) {
      catalog_._ordered.push_back(&row);
      if (!row.medicine.item_code.empty())
        catalog_._by_code[row.medicine.item_code.str()].push_back(&row);
    }
    std::stable_sort(catalog_._ordered.begin(), catalog_._ordered.end(),
                     [](const ShowcaseProduct* a, const ShowcaseProduct* b) {
                       // Sorted by manufacturer name, then product name, then id. Ids are unique
                       // among the rows, so no two compare equal and the order does not depend on
                       // the file's.
                       return std::tie(a->manufacturer_name, a->name, a->id) <
                              std::tie(b->manufacturer_name, b->name, b->id);
                     });
  }

  const Json& data_;
  const ValidateOptions& options_;
  ShowcaseCatalog catalog_;
  HostSet hosts_;
  ShowcaseText assets_text_;
  // The rows' texts of each company: its id and name.
  std::vector<std::pair<ShowcaseText, ShowcaseText>> company_texts_;
  // The keys are views into the blocks of the mapped texts, so an entry's text must not be
  // replaced while its key is in use.
  std::unordered_map<std::string_view, ShowcaseText> shared_;
  std::unordered_set<std::string> product_ids_;
  // Photo name -> its signed entry, or nothing for a file already checked.
  std::unordered_map<std::string, std::optional<ShowcaseImageEntry>> photos_;
};

}  // namespace

ShowcaseCatalog validate(const Json& data, const ValidateOptions& options) {
  const Json& products = member(data, "products");
  const std::optional<std::size_t> count =
      products.is_array() ? std::optional<std::size_t>(products.size()) : std::nullopt;
  // When products is no array, count is empty and the gate throws in head(), before this feed is
  // called; the loop therefore only ever sees an array.
  return Gate(data, options).run(count, [&](const std::function<void(const Json&)>& each) {
    for (const Json& item : products)
      each(item);
  });
}

ShowcaseCatalog validate_parts(const Json& head, std::optional<std::size_t> products_count,
                               const ProductFeed& feed, const ValidateOptions& options) {
  // The feed is called at most once, after the head and the companies have passed, so a refusal
  // there costs no reading of products.
  return Gate(head, options).run(products_count, feed);
}

}  // namespace product_showcase
}  // namespace velmora
