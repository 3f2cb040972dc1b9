// The manifest payload and the three checks every data set passes.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <regex>
#include <set>

#include "dictionary/autocomplete_store.h"
#include "foundation/cipher/secure_cipher.h"
#include "foundation/platform/c_file.h"
#include "foundation/platform/file_info.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_crypto.h"
#include "foundation/secure_store.h"
#include "foundation/text.h"

namespace velmora::autocomplete_store {

// Generated at build time: two pieces whose XOR is the key, so the key is
// stored nowhere whole.
extern const std::array<std::uint8_t, 32> KEY_PIECE_A;
extern const std::array<std::uint8_t, 32> KEY_PIECE_B;

namespace {

namespace fs = std::filesystem;

constexpr const char* kUnsupported = "지원하지 않는 자동완성 자료입니다.";
constexpr const char* kBadVersion = "자동완성 자료 날짜가 올바르지 않습니다.";
constexpr const char* kBadCounts = "의사용·약사용 단어가 모두 필요합니다.";
constexpr const char* kBadFile = "자동완성 파일 정보가 올바르지 않습니다.";
constexpr const char* kChanged = "자동완성 자료가 손상되었거나 변경되었습니다.";
constexpr const char* kPlain = "암호화되지 않은 사전은 사용할 수 없습니다.";
constexpr const char* kNoKey = "자동완성 자료 준비가 필요합니다. 프로그램을 복구해 주세요.";
constexpr const char* kForeign = "자동완성 이외의 자료가 들어 있습니다.";
constexpr const char* kLayout = "자동완성 자료 형식이 일치하지 않습니다.";
constexpr const char* kCounts = "자동완성 단어 수가 일치하지 않습니다.";
constexpr const char* kIntegrity = "자동완성 자료 무결성 확인에 실패했습니다.";

// The two pieces are combined once, on the first call; because the string is a function-local
// static, concurrent first callers wait for that single run. The result is raw bytes that may
// include zero bytes, so its length has to come from size().
const std::string& bundled_key() {
  static const std::string key = [] {
    std::string out(32, '\0');
    for (std::size_t i = 0; i < 32; ++i)
      out[i] = static_cast<char>(KEY_PIECE_A[i] ^ KEY_PIECE_B[i]);
    return out;
  }();
  return key;
}

// Equal size plus one lookup per name rules out both missing and extra members, as long as names
// holds no duplicates. validate_payload depends on this running first: operator[] on a const
// object needs the member to exist.
bool has_exactly(const Json& object, std::initializer_list<std::string_view> names) {
  if (!object.is_object() || object.size() != names.size()) return false;
  for (std::string_view name : names)
    if (!object.contains(name)) return false;
  return true;
}

// A JSON integer within [low, high]; never a boolean or 5.0.
bool integer_within(const Json& value, std::int64_t low, std::int64_t high) {
  if (!json::is_integer(value)) return false;
  // An unsigned value meets the upper bound first, still as unsigned, so the cast to signed after
  // it cannot wrap: 18446744073709551615 is refused here instead of turning into -1. This needs a
  // high that is not negative.
  if (value.is_number_unsigned())
    return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(high) &&
           static_cast<std::int64_t>(value.get<std::uint64_t>()) >= low;
  std::int64_t number = value.get<std::int64_t>();
  return number >= low && number <= high;
}

bool non_negative_integer(const Json& value) {
  if (!json::is_integer(value)) return false;
  return value.is_number_unsigned() || value.get<std::int64_t>() >= 0;
}

bool integer_equals_zero(const Json& value) {
  return json::is_integer(value) && value.get<std::int64_t>() == 0;
}

// Expects an integer. validate_payload tests non_negative_integer first, and its || chain stops
// there for other types.
bool positive(const Json& value) {
  return value.is_number_unsigned() ? value.get<std::uint64_t>() > 0
                                    : value.get<std::int64_t>() > 0;
}

bool full_match(const Json& value, const std::regex& pattern) {
  return value.is_string() && std::regex_match(value.get_ref<const std::string&>(), pattern);
}

// Equality of JSON values: member order does not matter, numbers compare by value.
bool same_json(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) {
    if (json::is_integer(a) && json::is_integer(b)) {
      // One side may hold a number as signed and the other as unsigned. The sign is tested before
      // the cast, so a signed 5 equals an unsigned 5, while -1 does not equal
      // 18446744073709551615.
      if (a.is_number_unsigned() != b.is_number_unsigned()) {
        const Json& u = a.is_number_unsigned() ? a : b;
        const Json& s = a.is_number_unsigned() ? b : a;
        return s.get<std::int64_t>() >= 0 &&
               static_cast<std::uint64_t>(s.get<std::int64_t>()) == u.get<std::uint64_t>();
      }
      return a == b;
    }
    // Reached when at least one side is a floating-point number, so 5 and 5.0 count as equal.
    return a.get<double>() == b.get<double>();
  }
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    // With equal sizes, finding each member of a in b also proves that b has no extra ones.
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto other = b.find(it.key());
      if (other == b.end() || !same_json(*it, *other)) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!same_json(a[i], b[i])) return false;
    return true;
  }
  return a == b;
}

Json metadata_value(const secure_cipher::Value& value) {
  // The JSON may be stored as TEXT or as BLOB. The pointer refers into the caller's value, so no
  // copy is made before parsing.
  const std::string* text = std::get_if<std::string>(&value);
  if (!text) {
    const auto* blob = std::get_if<secure_cipher::Blob>(&value);
    if (!blob) throw ValueError(kLayout);  // NULL or a number instead of a JSON text
    text = &blob->bytes;
  }
  json::ReadOptions options;
  // The cap is the text's own size, so the length limit cannot refuse a stored value.
  options.maximum = text->size();
  options.reject_duplicates = false;
  return json::parse(*text, options);
}

}  // namespace

const std::array<std::string_view, 7> TABLES = {
    "clinical_terms", "clinical_aliases", "case_aliases",    "memberships",
    "metadata",       "pharmacy_terms",   "pharmacy_aliases"};

// validate_payload throws before the return, so a payload that comes back has the exact members
// and ranges that validate_file and validate_database later read with at().
Json manifest(std::string_view raw) {
  Json payload = secure_crypto::verified(raw, PURPOSE, PRODUCT);
  validate_payload(payload);
  return payload;
}

void validate_payload(const Json& payload) {
  if (!has_exactly(payload, {"format", "product", "purpose", "dataset", "sequence",
                             "source_version", "source_date", "counts", "file"}) ||
      payload["dataset"] != DATASET || !integer_within(payload["sequence"], 1, MAX_SEQUENCE))
    throw ValueError(kUnsupported);

  // regex_match must cover the whole text, so "2024.1" passes and "2024 1" fails on its space. The
  // patterns are static because building a regex is costly; each is compiled once.
  static const std::regex version_pattern("[A-Za-z0-9_.-]{1,80}");
  const Json& date = payload["source_date"];
  if (!full_match(payload["source_version"], version_pattern) || !date.is_string() ||
      text::length(date.get_ref<const std::string&>()) > 100)
    throw ValueError(kBadVersion);

  const Json& counts = payload["counts"];
  if (!has_exactly(counts, {"clinical", "pharmacy"}) || !non_negative_integer(counts["clinical"]) ||
      !non_negative_integer(counts["pharmacy"]) || !positive(counts["pharmacy"]) ||
      !integer_equals_zero(counts["clinical"]))
    throw ValueError(kBadCounts);

  static const std::regex sha_pattern("[0-9a-f]{64}");
  const Json& file = payload["file"];
  if (!has_exactly(file, {"sha256", "size"}) || !full_match(file["sha256"], sha_pattern) ||
      !integer_within(file["size"], MIN_BYTES, MAX_BYTES))
    throw ValueError(kBadFile);
}

std::string digest(const fs::path& path) {
  return secure_store::digest(path);
}

// The cheap tests come first: kind and size need only the file's status, while digest has to work
// through the contents. item should already have passed validate_payload, since at() and get()
// here assume its members and types.
void validate_file(const fs::path& path, const Json& item) {
  const platform::FileInfo status = platform::file_info(path, false);
  if (status.kind == platform::FileKind::link) throw ValueError(kChanged);
  const Json& file = item.at("file");
  if (!json::is_integer(file.at("size")) ||
      static_cast<std::int64_t>(status.size) != file.at("size").get<std::int64_t>())
    throw ValueError(kChanged);
  if (digest(path) != file.at("sha256").get<std::string>()) throw ValueError(kChanged);

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(platform::open_c_file(path, "rb"),
                                                     &std::fclose);
  if (!in) throw_os_error(platform::path_text(path), errno);
  char head[16] = {};
  std::size_t n = std::fread(head, 1, sizeof head, in.get());
  // A plain SQLite file starts with these 16 bytes, 15 characters and a zero byte. The explicit
  // length keeps that zero in the comparison; a string_view built from the literal alone would
  // stop before it. A file shorter than 16 bytes does not match.
  if (n == 16 && std::string_view(head, 16) == std::string_view("SQLite format 3\0", 16))
    throw ValueError(kPlain);
}

std::string data_key() {
  const std::string& key = bundled_key();
  if (key.size() != secure_cipher::KEY_SIZE) throw ValueError(kNoKey);
  return key;
}

void validate_database(const fs::path& path, const Json& item, bool full) {
  // The connection closes when it leaves scope, on every way out.
  secure_cipher::Connection db = secure_cipher::open_encrypted(path, data_key());

  std::set<std::string> names;
  for (const auto& row : db.query("SELECT name FROM sqlite_master WHERE type='table'"))
    names.insert(row.text("name"));
  // The sets must be equal, so a missing table fails just like an added one. SQLite lists its
  // internal tables here too: sqlite_sequence from an AUTOINCREMENT column, or sqlite_stat1 from
  // ANALYZE, makes the file fail.
  if (names != std::set<std::string>(TABLES.begin(), TABLES.end())) throw ValueError(kForeign);
  if (db.query_one("SELECT 1 FROM sqlite_master WHERE type IN ('view','trigger')"))
    throw ValueError(kForeign);

  Json metadata = Json::object();
  for (const auto& row : db.query("SELECT key,value FROM metadata")) {
    // Every value must be JSON, even under a key that is not a text.
    Json value = metadata_value(row["value"]);
    const auto* key = std::get_if<std::string>(&row["key"]);
    if (key) metadata[*key] = std::move(value);  // a later row wins
  }
  // A missing key comes back as JSON null, which fails the is_string tests below, so an absent
  // layout or version is reported as kLayout.
  auto value_of = [&](const char* key) -> Json {
    auto found = metadata.find(key);
    return found == metadata.end() ? Json() : *found;
  };
  Json layout = value_of("layout");
  Json version = value_of("version");
  if (!layout.is_string() || layout != DATASET || !version.is_string() ||
      version != item.at("source_version"))
    throw ValueError(kLayout);
  // Compares the counts recorded inside the database with those in the manifest, in whatever
  // member order or number form they were written; the rows of the term tables are not counted
  // here.
  if (!metadata.contains("counts") || !same_json(metadata["counts"], item.at("counts")))
    throw ValueError(kCounts);
  // The optional step, because integrity_check walks the whole database and takes longer as it
  // grows. SQLite answers with one row, "ok", when it finds no problem and with descriptions
  // otherwise, so the first row decides. No row, or an answer that is not text, also fails.
  if (full) {
    auto row = db.query_one("PRAGMA integrity_check");
    const std::string* answer = row ? std::get_if<std::string>(&(*row)[0]) : nullptr;
    if (!answer || *answer != "ok") throw ValueError(kIntegrity);
  }
}

}  // namespace velmora::autocomplete_store
