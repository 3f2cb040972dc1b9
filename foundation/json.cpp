#include "foundation/json.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "foundation/text_number.h"
#include "foundation/utf8.h"

namespace velmora::json {
namespace {

const char* const kTooLarge = "파일 크기가 허용 범위를 넘었습니다.";

constexpr std::size_t kAppend = std::size_t(-1);

// Where each member of an open object sits, by name: a look-up in the ordered
// object itself scans every earlier member, quadratic in the object's size.
// Open addressing over the object's own names, so no name is copied.
class NameIndex {
 public:
  // The position of name among members; or kAppend, after noting that name
  // becomes the next member appended.
  std::size_t find_or_add(const Json::object_t::Container& members, const std::string& name) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    const auto hash = std::uint32_t(std::hash<std::string_view>{}(name));
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.position == 0) {
        slot = {hash, std::uint32_t(members.size() + 1)};
        ++used_;
        return kAppend;
      }
      if (slot.hash == hash && members[slot.position - 1].first == name) return slot.position - 1;
    }
  }

 private:
  // Small, so that more of the table stays in the cache; an input within the
  // size cap has far fewer than 2^32 members.
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t position = 0;  // the member's position + 1; 0 for an empty slot
  };
  void grow() {
    std::vector<Slot> old(std::max<std::size_t>(16, slots_.size() * 2));
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.position == 0) continue;
      std::size_t i = slot.hash & mask;
      while (slots_[i].position != 0)
        i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

// Builds ordered records while refusing repeated member names and deep nesting.
class StrictBuilder : public nlohmann::json_sax<Json> {
 public:
  explicit StrictBuilder(const ReadOptions& options) : options_(options) {}

  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool v) override { return put(Json(v)); }
  bool number_integer(number_integer_t v) override { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t& literal) override {
    // The parser hands an integer beyond 64 bits over as a float; refused so
    // that no count, size or sequence is silently rounded (RFC 8259 section 6
    // lets a reader limit the range of numbers).
    if (literal.find_first_of(".eE") == string_t::npos) {
      error_ = "JSON integer beyond 64 bits: " +
               (literal.size() > 40 ? literal.substr(0, 40) + "..." : literal);
      return false;
    }
    return put(Json(v));
  }
  bool string(string_t& v) override { return put(Json(std::move(v))); }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    Frame& frame = stack_.back();
    frame.slot = frame.index.find_or_add(
        static_cast<const Json::object_t::Container&>(frame.value.get_ref<const Json::object_t&>()),
        name);
    if (frame.slot != kAppend && options_.reject_duplicates) {
      error_ = "Duplicate JSON field";
      return false;
    }
    frame.key = std::move(name);
    return true;
  }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    if (error_.empty()) error_ = ex.what();
    return false;
  }

  Json result() { return std::move(root_); }
  const std::string& error() const { return error_; }

 private:
  struct Frame {
    Json value;
    std::string key;
    std::size_t slot = kAppend;  // where the value of key goes in an object
    NameIndex index;
  };

  bool put(Json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return true;
    }
    Frame& frame = stack_.back();
    if (frame.value.is_object()) {
      // The object's own container: its insert would search for the name again.
      auto& members =
          static_cast<Json::object_t::Container&>(frame.value.get_ref<Json::object_t&>());
      if (frame.slot == kAppend)
        members.emplace_back(std::move(frame.key), std::move(value));
      else  // without the duplicate test the later member wins, in the first one's place
        members[frame.slot].second = std::move(value);
    } else {
      frame.value.push_back(std::move(value));
    }
    return true;
  }
  bool open(Json value) {
    if (static_cast<int>(stack_.size()) >= options_.max_depth) {
      error_ = "JSON nesting is too deep";
      return false;
    }
    stack_.push_back(Frame{std::move(value), {}, kAppend, {}});
    return true;
  }
  bool close() {
    Json value = std::move(stack_.back().value);
    stack_.pop_back();
    return put(std::move(value));
  }

  const ReadOptions& options_;
  std::vector<Frame> stack_;
  Json root_;
  std::string error_;
};

// Text in another Unicode encoding form, as UTF-8; an ill-formed input is
// refused in the words Python's codecs use.
std::string convert(std::string_view raw, const char* encoding) {
  const std::string_view name = encoding;
  std::string out;
  bool ok;
  if (name == "UTF-16" || name == "UTF-32") {
    // The byte-order mark decides and is dropped.
    const bool wide = name == "UTF-32";
    const bool big = wide ? raw.substr(0, 4) == std::string_view("\x00\x00\xFE\xFF", 4)
                          : raw.substr(0, 2) == "\xFE\xFF";
    const text::ByteOrder order = big ? text::ByteOrder::big : text::ByteOrder::little;
    raw.remove_prefix(wide ? 4 : 2);
    ok = wide ? text::utf32_to_utf8(raw, order, out) : text::utf16_to_utf8(raw, order, out);
  } else {
    const text::ByteOrder order =
        name.ends_with("BE") ? text::ByteOrder::big : text::ByteOrder::little;
    ok = name.starts_with("UTF-32") ? text::utf32_to_utf8(raw, order, out)
                                    : text::utf16_to_utf8(raw, order, out);
  }
  if (!ok) throw ValueError(std::string("'") + encoding + "' codec can't decode the text");
  return out;
}

bool starts(std::string_view raw, std::string_view prefix) {
  return raw.substr(0, prefix.size()) == prefix;
}

void append_escaped(std::string& out, std::string_view s, bool ensure_ascii) {
  static const char* hex = "0123456789abcdef";
  auto unit = [&](unsigned v) {
    out += "\\u";
    out += hex[(v >> 12) & 15];
    out += hex[(v >> 8) & 15];
    out += hex[(v >> 4) & 15];
    out += hex[v & 15];
  };
  // Every writer refuses text that is no UTF-8: written as given, it would
  // make the whole file unreadable.
  if (!text::valid_utf8(s)) throw ValueError("'utf-8' codec can't encode the text");
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      switch (b) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        default:
          if (b < 0x20 || (ensure_ascii && b == 0x7F))
            unit(b);
          else
            out += static_cast<char>(b);
      }
      ++i;
      continue;
    }
    std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    std::string_view piece = s.substr(i, len);
    if (!ensure_ascii) {
      out += piece;
    } else {
      std::u32string cps = text::to_u32(piece);
      for (char32_t c : cps) {
        if (c >= 0x10000) {
          c -= 0x10000;
          unit(0xD800 + (c >> 10));
          unit(0xDC00 + (c & 0x3FF));
        } else {
          unit(c);
        }
      }
    }
    i += len;
  }
  out += '"';
}

void write(std::string& out, const Json& v, const DumpOptions& o, int level) {
  auto newline = [&](int depth) {
    out += '\n';
    out.append(static_cast<std::size_t>(depth * o.indent), ' ');
  };
  const std::string& item_sep = o.indent >= 0 ? std::string(",") : o.item_separator;
  switch (v.type()) {
    case Json::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      std::vector<const Json::object_t::value_type*> members;
      for (const auto& member : v.get_ref<const Json::object_t&>())
        members.push_back(&member);
      if (o.sort_keys)
        std::sort(members.begin(), members.end(),
                  [](auto* a, auto* b) { return a->first < b->first; });
      out += '{';
      bool first = true;
      for (auto* m : members) {
        if (!first) out += item_sep;
        first = false;
        if (o.indent >= 0) newline(level + 1);
        append_escaped(out, m->first, o.ensure_ascii);
        out += o.key_separator;
        write(out, m->second, o, level + 1);
      }
      if (o.indent >= 0) newline(level);
      out += '}';
      return;
    }
    case Json::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += item_sep;
        first = false;
        if (o.indent >= 0) newline(level + 1);
        write(out, item, o, level + 1);
      }
      if (o.indent >= 0) newline(level);
      out += ']';
      return;
    }
    case Json::value_t::string:
      append_escaped(out, v.get_ref<const std::string&>(), o.ensure_ascii);
      return;
    case Json::value_t::number_float: {
      double d = v.get<double>();
      if (std::isnan(d))
        out += "NaN";
      else if (std::isinf(d))
        out += d > 0 ? "Infinity" : "-Infinity";
      else
        out += text::float_repr(d);
      return;
    }
    default:
      out += v.dump();
  }
}

}  // namespace

std::string decode_text(std::string_view raw) {
  using namespace std::string_view_literals;
  if (starts(raw, "\x00\x00\xFE\xFF"sv) || starts(raw, "\xFF\xFE\x00\x00"sv))
    return convert(raw, "UTF-32");
  if (starts(raw, "\xFE\xFF"sv) || starts(raw, "\xFF\xFE"sv)) return convert(raw, "UTF-16");
  if (starts(raw, "\xEF\xBB\xBF"sv))
    raw.remove_prefix(3);
  else if (raw.size() >= 4) {
    if (raw[0] == 0) return convert(raw, raw[1] ? "UTF-16BE" : "UTF-32BE");
    if (raw[1] == 0) return convert(raw, (raw[2] || raw[3]) ? "UTF-16LE" : "UTF-32LE");
  } else if (raw.size() == 2) {
    if (raw[0] == 0) return convert(raw, "UTF-16BE");
    if (raw[1] == 0) return convert(raw, "UTF-16LE");
  }
  if (!text::valid_utf8(raw)) throw ValueError("'utf-8' codec can't decode the text");
  return std::string(raw);
}

Json parse(std::string_view raw, const ReadOptions& options) {
  if (raw.size() > options.maximum) throw ValueError(kTooLarge);
  std::string decoded;
  std::string_view body = raw;
  if (options.detect_encoding) {
    decoded = decode_text(raw);
    body = decoded;
  }
  // The parser takes a NUL byte for the end of the text and would accept
  // whatever follows it unread; JSON allows none anywhere.
  if (body.find('\0') != std::string_view::npos) throw ValueError("Invalid JSON: NUL byte");
  StrictBuilder builder(options);
  bool ok = Json::sax_parse(body.begin(), body.end(), &builder,
                            nlohmann::detail::input_format_t::json, true, false);
  if (!ok) throw ValueError(builder.error().empty() ? "Invalid JSON" : builder.error());
  return builder.result();
}

std::string dump(const Json& value, const DumpOptions& options) {
  std::string out;
  write(out, value, options, 0);
  return out;
}

std::string dump_indented(const Json& value) {
  return dump(value, DumpOptions{2, ",", ": ", false, false});
}
std::string dump_compact(const Json& value) {
  return dump(value, DumpOptions{-1, ", ", ": ", false, false});
}
std::string dump_ascii(const Json& value) {
  return dump(value, DumpOptions{-1, ", ", ": ", true, false});
}
std::string dump_canonical(const Json& value) {
  return dump(value, DumpOptions{-1, ",", ":", false, true});
}

bool is_integer(const Json& value) {
  return value.is_number_integer();
}

bool number_equals(const Json& value, double number) {
  if (value.is_number_integer() || value.is_number_unsigned() || value.is_number_float())
    return value.get<double>() == number;
  return false;
}

}  // namespace velmora::json
