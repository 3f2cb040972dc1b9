// Feed replies and cache files. The first byte chooses the way in: a search
// reply through the JSON reader and normalize (as the feed reads it), the
// same bytes as a stored page the feed may serve when the service fails, or
// one article record through validated_row. Every record that comes out must
// be a fixed point of validated_row and open only through safe_link.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/text.h"
#include "fuzz/scratch.h"
#include "news/medical_news.h"

namespace {

using namespace velmora;
namespace fs = std::filesystem;

// The program folder with a topics file, and the page cache folder.
const fs::path& root() {
  static const fs::path path = [] {
    const fs::path& folder = fuzzing::scratch();
    fs::create_directories(folder / "assets");
    std::ofstream(folder / "assets" / "news-topics.json")
        << R"({"profiles": [{"id": "x", "name": "X", "query": "Q"}], "topics": []})";
    app_paths::set_root_for_testing(folder);
    return folder;
  }();
  return path;
}

// A record that came out of the checks passes them again unchanged; any
// exception here is a fault.
void check_record(const Json& row) {
  try {
    if (medical_news::validated_row(row) != row) __builtin_trap();
    const std::string& url = row["url"].get_ref<const std::string&>();
    if (medical_news::safe_link(url) != url) __builtin_trap();
    if (row["abstract"] != "" && row["license"] == "") __builtin_trap();
    medical_news::abstract_notice(row);
    medical_news::category(row);
  } catch (...) {
    __builtin_trap();
  }
}

void check_items(const Json& items) {
  if (!items.is_array() || items.size() > medical_news::PAGE_SIZE) __builtin_trap();
  for (const Json& row : items)
    check_record(row);
}

void reply(std::string_view raw, const std::string& cursor) {
  json::ReadOptions reading;
  reading.maximum = medical_news::MAX_RESPONSE;
  reading.reject_duplicates = false;
  Json page = medical_news::normalize(json::parse(raw, reading), cursor);
  check_items(page["items"]);
  const std::string& next = page["next"].get_ref<const std::string&>();
  if (text::length(next) > 2048 || next == (cursor.empty() ? "*" : cursor)) __builtin_trap();
}

void cached(std::string_view raw) {
  const fs::path cache = root() / "cache";
  const Json options = medical_news::conditions("x");
  fs::create_directories(cache);
  std::ofstream(cache / medical_news::cache_name(options, ""), std::ios::binary | std::ios::trunc)
      .write(raw.data(), static_cast<std::streamsize>(raw.size()));
  medical_news::FeedCall call;
  call.cache = cache;
  call.fetch = [](const medical_news::FeedRequest&) -> std::string {
    throw OsError("Connection refused");
  };
  // A stored page comes back, or the connection sentence; nothing else.
  Json page;
  try {
    page = medical_news::feed("x", "", 7, call);
  } catch (const ValueError& error) {
    if (std::string_view(error.what()).find("인터넷 연결") == std::string_view::npos)
      __builtin_trap();
    return;
  } catch (...) {
    __builtin_trap();
  }
  if (page["cached"] != true) __builtin_trap();
  if (page["stale"] == true && page["next"] != "") __builtin_trap();
  check_items(page["items"]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  root();
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 4 == 2) {
    cached(rest);
    return 0;
  }
  // Refusals of the reply or the record are expected; they carry these kinds.
  try {
    if (data[0] % 4 == 3)
      check_record(medical_news::validated_row(json::parse(rest)));
    else
      reply(rest, data[0] % 4 == 0 ? "" : "C2");
  } catch (const ValueError&) {
  } catch (const KeyError&) {
  } catch (const TypeError&) {
  }
  return 0;
}
