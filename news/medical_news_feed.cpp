// One page of the feed: the request, the page cache and its stale fallback.
#include <algorithm>
#include <optional>
#include <system_error>

#include "foundation/errors.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_store.h"
#include "news/medical_news_article.h"
#include "news/medical_news_constants.h"
#include "news/medical_news_feed.h"
#include "news/medical_news_files.h"
#include "news/medical_news_json.h"

namespace velmora::medical_news {
namespace {

namespace fs = std::filesystem;
using detail::member;
using detail::text_of;

const char* const kBadCursor = "소식 페이지를 다시 열어 주세요.";
const char* const kNoFeed =
    "소식을 불러오지 못했습니다. 인터넷 연결을 확인한 뒤 다시 시도해 주세요.";
const char* const kTooLarge = "소식 응답이 너무 큽니다.";
// Bounds the cache by number of files, not by age, since old pages still serve as a fallback.
constexpr std::size_t kKeptPages = 64;

// Form encoding: unreserved characters as they are, a space as "+", every
// other byte as %XX.
std::string form_encode(std::string_view value) {
  // Works on bytes, so "식" becomes "%EC%8B%9D". They must be unsigned: a negative char would index
  // outside the hex table.
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '.' || c == '-' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Only these names are the cache's own; nothing else in the folder is touched.
bool cache_file_name(const std::string& name) {
  // 64 lower-case hex digits plus the 5 characters of ".json". Keep this in step with cache_name,
  // or prune will overlook its files.
  if (name.size() != 64 + 5 || !name.ends_with(".json")) return false;
  return std::all_of(name.begin(), name.begin() + 64,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Keeps the 64 newest cache files. OsError on a listing or deleting failure.
void prune(const fs::path& folder) {
  std::vector<std::pair<fs::file_time_type, fs::path>> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!cache_file_name(platform::path_text(it->path().filename()))) continue;
    std::error_code stat;
    if (!fs::is_regular_file(platform::link_status(it->path(), stat))) continue;
    fs::file_time_type modified = fs::last_write_time(it->path(), stat);
    if (stat) continue;  // gone since the listing
    files.emplace_back(modified, it->path());
  }
  // A listing that broke off stops here, before anything is deleted on the strength of an
  // incomplete list.
  if (ec) throw OsError(platform::path_text(folder) + ": " + ec.message(), ec.value());
  if (files.size() <= kKeptPages) return;
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  // The list is sorted newest first, so with 70 files those at 64 to 69 go. A file that has
  // already vanished counts as deleted.
  for (std::size_t i = kKeptPages; i < files.size(); ++i) {
    fs::remove(files[i].second, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
      throw OsError(platform::path_text(files[i].second) + ": " + ec.message(), ec.value());
  }
}

struct Cached {
  Json page;
  double age;  // seconds since its fetch
};

// The cache file as a page when it is whole and belongs to this request;
// none for any file, value, type or key error.
std::optional<Cached> read_cached(const fs::path& path, const Json& options,
                                  const std::string& cursor, Microseconds now) {
  try {
    Json page = read_json(path, MAX_RESPONSE);
    // The file's own options and cursor are compared with the request, so the hashed name alone
    // does not decide that the page belongs to it.
    if (!detail::same_value(member(page, "options"), options) || member(page, "cursor") != cursor)
      return std::nullopt;
    const Json& items = member(page, "items");
    if (!items.is_array() || items.size() > PAGE_SIZE) return std::nullopt;
    // Cached rows go through validated_row again, as the file may have changed since it was
    // written. One bad row throws and discards the whole page.
    Json checked = Json::array();
    for (const Json& item : items)
      checked.push_back(validated_row(item));
    page["items"] = std::move(checked);
    if (!detail::valid_cursor(member(page, "next"))) return std::nullopt;
    if (!iso_date(text_of(member(page, "from"))) || !iso_date(text_of(member(page, "to"))))
      return std::nullopt;
    auto fetched = iso_datetime(text_of(member(page, "fetched")));
    if (!fetched) return std::nullopt;
    // Negative when the clock was set back after the fetch; feed then treats the page as not
    // fresh.
    double age = std::chrono::duration<double>(now - *fetched).count();
    return Cached{std::move(page), age};
  } catch (const OsError&) {
  } catch (const ValueError&) {
  } catch (const TypeError&) {
  } catch (const KeyError&) {
  }
  // Each error caught above ends here, so a damaged file acts like a missing one and feed goes on
  // to the fetch.
  return std::nullopt;
}

}  // namespace

std::string search_url(const std::string& query, const std::string& cursor) {
  // The first page has an empty cursor in this module but "*" in the request.
  return std::string(ENDPOINT) + "?query=" + form_encode(query) +
         "&format=json&resultType=core&pageSize=" + std::to_string(PAGE_SIZE) +
         "&cursorMark=" + form_encode(cursor.empty() ? "*" : cursor);
}

std::string cache_name(const Json& options, const std::string& cursor) {
  // Sorted keys make equal options give equal text whatever their member order. Changing the key
  // text renames every entry, so pages already on disk would no longer be found.
  json::DumpOptions key;
  key.ensure_ascii = true;
  key.sort_keys = true;
  return secure_store::sha256_hex(json::dump(Json::array({options, cursor}), key)) + ".json";
}

Json feed(const Json& specialty, const Json& topic, const Json& days, const FeedCall& call) {
  // Runs first because the code below relies on it: days must be an integer for get<int>(), and
  // specialty must match a profile for the query to have its first part.
  Json options = conditions(specialty, topic, days);
  if (!detail::valid_cursor(call.cursor)) throw ValueError(kBadCursor);

  // The clock is read once, so the date range, the fetch time and the cache age agree even when
  // midnight passes during the call.
  const Clock::time_point instant = call.now ? call.now() : Clock::now();
  const std::chrono::sys_days today = local_date(instant);
  // Both ends of the range count, hence the minus 1: 7 days on 2025-03-07 start at 2025-03-01, and
  // 1 day gives the same date twice.
  const std::string from = format_date(today - std::chrono::days{days.get<int>() - 1});
  const std::string to = format_date(today);

  std::string query;
  for (const Json& profile : member(filters(), "profiles"))
    if (member(profile, "id") == specialty) {
      query = "(" + text_of(member(profile, "query")) + ")";
      break;
    }
  if (!(topic.is_string() && topic.get_ref<const std::string&>().empty()))
    query += " AND \"" +
             (topic.is_string() ? topic.get_ref<const std::string&>() : json::dump_compact(topic)) +
             "\"";
  query += " AND FIRST_PDATE:[" + from + " TO " + to + "] sort_date:y";

  const Microseconds now = std::chrono::floor<std::chrono::microseconds>(instant);
  const std::string fetched = format_utc(now);
  const fs::path folder = call.cache.empty() ? CACHE() : call.cache;
  const fs::path path = folder / platform::to_path(cache_name(options, call.cursor));

  // Read even when force is set, because this page is also the fallback if the fetch fails.
  std::optional<Cached> stale = read_cached(path, options, call.cursor, now);
  // The page must also end today: one fetched at 23:50 is not fresh at 00:10, though only 20
  // minutes old, because its date range has moved on.
  if (stale && !call.force && stale->age >= 0 && stale->age < REFRESH_SECONDS &&
      stale->page["to"] == to) {
    stale->page["stale"] = false;
    stale->page["cached"] = true;
    return std::move(stale->page);
  }

  // A failed fetch: the older page when there is one, else the one sentence.
  auto fall_back = [&]() -> Json {
    if (!stale) throw ValueError(kNoFeed);
    stale->page["stale"] = true;
    stale->page["cached"] = true;
    // An older page offers no next page, so paging does not continue from an outdated cursor. The
    // page is moved out below, so this runs at most once per call.
    stale->page["next"] = "";
    return std::move(stale->page);
  };
  // Thrown outside the try block, so a missing transport is reported as such and not hidden behind
  // a stale page.
  if (!call.fetch) throw RuntimeError("the news feed has no transport");
  Json page;
  try {
    FeedRequest request;
    request.url = search_url(query, call.cursor);
    request.headers = {{"Accept", "application/json"}, {"User-Agent", "Velmora/medical-news"}};
    request.timeout = 8;
    request.limit = MAX_RESPONSE;
    std::string body = call.fetch(request);
    // The transport may return one byte more than the limit, which is how an oversized body shows.
    // This error is caught below and counts as a failed fetch.
    if (body.size() > MAX_RESPONSE) throw ValueError(kTooLarge);
    json::ReadOptions reading;
    reading.maximum = MAX_RESPONSE;
    reading.reject_duplicates = false;
    // Parsing and normalizing stay inside the try block, so a malformed reply falls back just as a
    // lost connection does.
    page = normalize(json::parse(body, reading), call.cursor);
  } catch (const OsError&) {
    return fall_back();
  } catch (const ValueError&) {
    return fall_back();
  } catch (const TypeError&) {
    return fall_back();
  } catch (const KeyError&) {
    return fall_back();
  }

  // These members are what read_cached checks later; a page stored without one of them would be
  // rejected.
  page["options"] = options;
  page["cursor"] = call.cursor;
  page["from"] = from;
  page["to"] = to;
  page["fetched"] = fetched;
  try {
    // Saving is best effort: a full disk or a failed prune does not cost the user the fetched
    // page. Pruning comes after the write so that the new file is counted.
    atomic_json(path, page);
    prune(folder);
  } catch (const OsError&) {
  } catch (const fs::filesystem_error&) {
  }
  // Set after the write, as both flags describe this call and not the stored page.
  page["stale"] = false;
  page["cached"] = false;
  return page;
}

}  // namespace velmora::medical_news
