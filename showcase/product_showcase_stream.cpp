// Streamed reading of a catalog file. A whole-document parse holds the text
// and a document of some four times its size at once; here a first pass
// keeps only the small members the gate reads before the products (cut one
// item past their limits) and counts the products, and a second pass hands
// the products to the gate one at a time, each dropped once it is a row.
#include "showcase/product_showcase_stream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundation/errors.h"
#include "foundation/platform/c_file.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_crypto.h"

namespace velmora::product_showcase {
namespace {

namespace fs = std::filesystem;

const char* const kTooLarge = "제품 자료 파일이 너무 큽니다.";
const char* const kUnreadable = "제품 자료 파일을 읽을 수 없습니다.";
// As the strict reader: deeper nesting is refused.
constexpr int kMaxDepth = 256;
constexpr std::size_t kMaxHosts = 5000;
constexpr std::size_t kMaxStores = 30;

// At most limit bytes of an open file; over() once the file has more.
class CappedReader : public std::streambuf {
 public:
  CappedReader(std::FILE* file, std::size_t limit) : file_(file), left_(limit) {}
  bool over() const { return over_; }
  bool failed() const { return failed_; }
  // The parser takes a NUL byte for the end of the text; the whole-document
  // reader refuses it, and so must this one.
  bool nul() const { return nul_; }

 protected:
  int_type underflow() override {
    if (over_ || failed_) return traits_type::eof();
    const std::size_t n = std::fread(buffer_, 1, sizeof buffer_, file_);
    if (n == 0) {
      failed_ = std::ferror(file_) != 0;
      return traits_type::eof();
    }
    if (n > left_) {
      over_ = true;
      return traits_type::eof();
    }
    if (std::memchr(buffer_, 0, n) != nullptr) {
      nul_ = true;
      return traits_type::eof();
    }
    left_ -= n;
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  std::FILE* file_;
  std::size_t left_;
  bool over_ = false;
  bool failed_ = false;
  bool nul_ = false;
  char buffer_[1 << 16];
};

// One pass over the document. Head: keeps the members the gate reads before
// the products and counts the items of the last products member. Products:
// builds each item of that member in turn and hands it on.
class CatalogSax final : public nlohmann::json_sax<Json> {
 public:
  enum class Mode { head, products };
  using Each = std::function<void(const Json& item)>;

  // strict: a member name repeated inside one object fails the parse.
  CatalogSax(Mode mode, bool strict, std::size_t wanted = 0, const Each* each = nullptr)
      : mode_(mode), strict_(strict), wanted_(wanted), each_(each) {}

  // What the head pass found.
  bool root_object() const { return root_object_; }
  Json head() { return root_object_ ? std::move(head_) : Json(); }
  std::optional<std::size_t> products_count() const { return products_count_; }
  std::size_t products_occurrences() const { return occurrences_; }

  bool null() override {
    return builder_ ? builder_->null() : place([] { return Json(nullptr); });
  }
  bool boolean(bool v) override {
    return builder_ ? builder_->boolean(v) : place([v] { return Json(v); });
  }
  bool number_integer(number_integer_t v) override {
    return builder_ ? builder_->number_integer(v) : place([v] { return Json(v); });
  }
  bool number_unsigned(number_unsigned_t v) override {
    return builder_ ? builder_->number_unsigned(v) : place([v] { return Json(v); });
  }
  bool number_float(number_float_t v, const string_t& literal) override {
    // An integer beyond 64 bits arrives as a float: refused, as the strict reader does.
    if (literal.find_first_of(".eE") == string_t::npos) return false;
    return builder_ ? builder_->number_float(v, literal) : place([v] { return Json(v); });
  }
  bool string(string_t& v) override {
    // A copy, and only of a value kept: v is the parser's own buffer, which
    // keeps its size for the next string when left in place.
    return builder_ ? builder_->string(v) : place([&v] { return Json(v); });
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t n) override { return open(true, n); }
  bool start_array(std::size_t n) override { return open(false, n); }
  bool end_object() override { return close(true); }
  bool end_array() override { return close(false); }
  bool key(string_t& name) override {
    if (strict_ && !names_.back().insert(name).second) return false;
    if (builder_) return builder_->key(name);
    if (depth_ == 1 && root_object_) member_ = name;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  enum class List { none, keep, count, deliver };
  using Builder = nlohmann::detail::json_sax_dom_parser<Json>;

  bool member_value() const { return depth_ == 1 && root_object_; }
  bool list_item() const { return depth_ == 2 && list_ != List::none; }

  // The cut of a head list: one past its limit still fails the gate's count.
  static std::size_t keep_limit(const std::string& name) {
    if (name == "allowed_hosts") return kMaxHosts + 1;
    if (name == "companies") return MAX_COMPANIES + 1;
    if (name == "stores") return kMaxStores + 1;
    return 0;
  }
  static bool head_scalar(const std::string& name) {
    return name == "schema" || name == "demo" || name == "updated";
  }

  // A scalar value where depth_ says; value() makes it, only when it is kept
  // (the first pass passes over some two million of them).
  template <class Make>
  bool place(const Make& value) {
    if (member_value()) {
      if (member_ == "products") {
        ++occurrences_;
        products_count_.reset();
      } else if (mode_ == Mode::head && (head_scalar(member_) || keep_limit(member_))) {
        head_[member_] = value();
      }
    } else if (list_item() && list_ == List::count) {
      ++*products_count_;
    } else if (list_item() &&
               (list_ != List::keep || head_[member_].size() < keep_limit(member_))) {
      item(value());
    }
    return true;
  }

  void item(Json value) {
    switch (list_) {
      case List::keep:
        head_[member_].push_back(std::move(value));
        break;
      case List::count:
        ++*products_count_;
        break;
      case List::deliver:
        (*each_)(value);
        break;
      case List::none:
        break;
    }
  }

  bool open(bool object, std::size_t n) {
    if (depth_ >= kMaxDepth) return false;
    if (strict_) names_.emplace_back();
    if (builder_) {
      ++depth_;
      return object ? builder_->start_object(n) : builder_->start_array(n);
    }
    if (depth_ == 0) {
      root_object_ = object;
    } else if (member_value()) {
      if (member_ == "products") {
        ++occurrences_;
        if (object) {
          products_count_.reset();
        } else if (mode_ == Mode::head) {
          products_count_ = 0;
          list_ = List::count;
        } else if (occurrences_ == wanted_) {
          list_ = List::deliver;
        }
      } else if (mode_ == Mode::head && (head_scalar(member_) || keep_limit(member_))) {
        // The gate reads a container here only as "not a date / not a list".
        head_[member_] = object ? Json::object() : Json::array();
        if (!object && keep_limit(member_)) list_ = List::keep;
      }
    } else if (list_item() && list_ != List::count &&
               (list_ != List::keep || head_[member_].size() < keep_limit(member_))) {
      building_ = Json();
      builder_.emplace(building_, false);
      capture_depth_ = depth_;
      ++depth_;
      if (!object) return builder_->start_array(n);
      if (!builder_->start_object(n)) return false;
      // A product has some twenty members: one block for them, not one for
      // each doubling (the doublings were a tenth of a load).
      building_.get_ref<Json::object_t&>().reserve(32);
      return true;
    } else if (list_item() && list_ == List::count) {
      ++*products_count_;
    }
    ++depth_;
    return true;
  }

  bool close(bool object) {
    --depth_;
    if (strict_) names_.pop_back();
    if (builder_) {
      const bool ok = object ? builder_->end_object() : builder_->end_array();
      if (!ok) return false;
      if (depth_ == capture_depth_) {
        builder_.reset();
        item(std::move(building_));
      }
      return true;
    }
    if (depth_ == 1) list_ = List::none;
    return true;
  }

  Mode mode_;
  bool strict_;
  // The member names of each open container (none for arrays), when strict.
  std::vector<std::unordered_set<std::string>> names_;
  std::size_t wanted_;
  const Each* each_;
  int depth_ = 0;
  bool root_object_ = false;
  std::string member_;
  List list_ = List::none;
  Json head_ = Json::object();
  std::optional<std::size_t> products_count_;
  std::size_t occurrences_ = 0;
  Json building_;
  std::optional<Builder> builder_;
  int capture_depth_ = 0;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

ShowcaseCatalog read_catalog(const fs::path& path, const ValidateOptions& options,
                             std::size_t limit) {
  // Anything but a plain UTF-8 file takes the whole-document road, which
  // also gives every open failure its usual error.
  auto whole = [&] { return validate(read_json(path, limit), options); };
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return whole();
  std::unique_ptr<std::FILE, FileCloser> file(platform::open_c_file(path, "rb"));
  if (!file) return whole();
  // The reader below is capped as well; this only refuses early.
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return whole();
  if (size > limit) throw ValueError(kTooLarge);

  unsigned char mark[4] = {};
  if (std::fread(mark, 1, 4, file.get()) != 4) return whole();
  const bool utf8_mark = mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF;
  if (!utf8_mark && (mark[0] == 0 || mark[1] == 0 || (mark[0] == 0xFE && mark[1] == 0xFF) ||
                     (mark[0] == 0xFF && mark[1] == 0xFE)))
    return whole();
  const long start = utf8_mark ? 3 : 0;

  auto pass = [&](CatalogSax& sax) {
    if (std::fseek(file.get(), start, SEEK_SET) != 0)
      throw_os_error(platform::path_text(path), errno);
    CappedReader reader(file.get(), limit - static_cast<std::size_t>(start));
    std::istream in(&reader);
    const bool ok = Json::sax_parse(in, &sax, nlohmann::detail::input_format_t::json, true, false);
    if (reader.over()) throw ValueError(kTooLarge);
    if (reader.failed()) throw_os_error(platform::path_text(path), EIO);
    if (!ok || reader.nul()) throw ValueError(kUnreadable);
  };

  CatalogSax head(CatalogSax::Mode::head, false);
  pass(head);
  const std::size_t wanted = head.products_occurrences();
  return validate_parts(
      head.head(), head.products_count(),
      [&](const CatalogSax::Each& each) {
        CatalogSax products(CatalogSax::Mode::products, false, wanted, &each);
        pass(products);
      },
      options);
}

ShowcaseCatalog read_catalog_text(std::string_view text, const ValidateOptions& options) {
  // Whatever the streamed passes would not take goes to the strict reader,
  // whose refusal then names the fault in its own words.
  auto whole = [&] { return validate(secure_crypto::read_json(text, MAX_BYTES), options); };
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  if (text.size() < 4 || text.size() > MAX_BYTES || bytes[0] == 0 || bytes[1] == 0 ||
      bytes[0] >= 0xEF || text.find('\0') != std::string_view::npos)
    return whole();
  auto parse = [&](CatalogSax& sax) {
    return Json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json,
                           true, false);
  };
  CatalogSax head(CatalogSax::Mode::head, true);
  if (!parse(head) || !head.root_object()) return whole();
  const std::size_t wanted = head.products_occurrences();
  return validate_parts(
      head.head(), head.products_count(),
      [&](const CatalogSax::Each& each) {
        // The same text passed the strict first pass.
        CatalogSax products(CatalogSax::Mode::products, false, wanted, &each);
        if (!parse(products)) throw ValueError(kUnreadable);
      },
      options);
}

}  // namespace velmora::product_showcase
