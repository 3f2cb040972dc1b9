/*
 * Builds test releases from the payload up: a JSON payload is filled in, entry_of() describes a
 * file by digest and size, and sign_release() wraps the payload in an envelope signed with the
 * build key. The gzip helpers compress with zlib, in one call or chunk by chunk. rules() supplies
 * catalog checks that throw ValueError and can record how they were called.
 */
#include "tests/showcase/release_fixture.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "foundation/errors.h"
#include "foundation/secure_store.h"
#include "tests/support/signing_fixture.h"

namespace velmora::testing {

Json open_payload(const Json& files) {
  Json payload = {{"format", 1},   {"product", "velmora-shop"}, {"purpose", "showcase"},
                  {"sequence", 7}, {"available", true},         {"updated", "2026-12-01"},
                  {"files", files}};
  return payload;
}

Json closed_payload() {
  Json payload = open_payload(Json::object());
  payload["available"] = false;
  return payload;
}

Json entry_of(std::string_view bytes) {
  return {{"sha256", secure_store::sha256_hex(bytes)}, {"size", bytes.size()}};
}

std::string sign_release(const Json& payload) {
  return build_key().envelope(payload_bytes(payload));
}

// 16 + MAX_WBITS asks zlib for a gzip header and trailer instead of its own. deflateBound() sizes
// the output for the worst case, so a single deflate() with Z_FINISH ends the stream, and any
// other status is an error.
std::string gzip(std::string_view bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

std::string gzip_repeated(char c, std::size_t count) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  const std::string chunk(1 << 20, c);
  std::string out;
  char buffer[65536];
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    // count is lowered before deflate() runs, so the last chunk is the one sent with Z_FINISH:
    // 3,000,000 bytes go in as 1,048,576, 1,048,576 and 902,848. A count of 0 finishes at once
    // with an empty member.
    const std::size_t n = std::min(count, chunk.size());
    count -= n;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    stream.avail_in = static_cast<uInt>(n);
    // A full buffer may mean that more output is waiting, so deflate() is called again until it
    // leaves room, and after the last chunk until the stream ends.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      status = deflate(&stream, count == 0 ? Z_FINISH : Z_NO_FLUSH);
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0 || (count == 0 && status != Z_STREAM_END));
  }
  deflateEnd(&stream);
  return out;
}

namespace {

bool ascii_date(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Call only after ascii_date(), as it reads fixed positions. 2025-02-29 fails because 2025 is not
// a leap year and days[1] is 28.
bool real_day(const std::string& text) {
  const int year = std::stoi(text.substr(0, 4));
  const int month = std::stoi(text.substr(5, 2));
  const int day = std::stoi(text.substr(8, 2));
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= days[month - 1];
}

}  // namespace

showcase_updates::CatalogRules rules(GateCall* record) {
  showcase_updates::CatalogRules result;
  result.calendar_date = [](const Json& value) {
    if (!value.is_string() || !ascii_date(value.get<std::string>()))
      throw ValueError("확인 날짜를 YYYY-MM-DD로 적어 주세요.");
    if (!real_day(value.get<std::string>())) throw ValueError("제품 목록의 날짜를 확인해 주세요.");
  };
  result.validate = [record](const Json& catalog, const std::filesystem::path& assets,
                             bool remote_images) {
    // Recorded before the schema check, so a refused catalog counts too. record must outlive the
    // returned rules.
    if (record) *record = {assets, remote_images, record->calls + 1};
    if (catalog.value("schema", Json()) != 1)
      throw ValueError("제품 목록 형식이 맞지 않습니다. 실제 목록과 개발 예시를 구분해 주세요.");
    ShowcaseCatalog result;
    for (const Json& product : catalog.value("products", Json::array())) {
      ShowcaseProduct row;
      row.image = product.value("image", "");
      result.products.push_back(std::move(row));
    }
    return result;
  };
  return result;
}

}  // namespace velmora::testing
