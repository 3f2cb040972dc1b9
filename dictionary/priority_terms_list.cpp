// The operator's list file: where it lies, how it reads, and its cached parse.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "dictionary/client_terms.h"
#include "dictionary/priority_terms.h"
#include "dictionary/priority_terms_state.h"
#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/platform/file_info.h"
#include "foundation/platform/path_text.h"
#include "foundation/text.h"

namespace velmora::priority_terms {
namespace detail {

// The single instance behind both the list cache and the lookup. It is built on first use, so no
// static initialisation order between source files matters.
State& state() {
  static State instance;
  return instance;
}

}  // namespace detail

namespace {

namespace fs = std::filesystem;

// These row messages begin mid-sentence because parse puts the row number in front, as in "3행 …".
constexpr const char* kBadRow = "행의 입력어·완성어를 확인하세요. 각 1~100자, 한 줄만 가능합니다.";
constexpr const char* kPriorityNotInteger = "행 우선순위는 정수여야 합니다.";
constexpr const char* kPriorityRange = "행 우선순위는 1~10000입니다.";
constexpr std::size_t kMaxText = 100;
constexpr long kMaxPriority = 10000;

// The length limit covers the text as written, surrounding spaces included, although parse later
// trims the completion. The cast to unsigned matters: where char is signed, the bytes of Korean
// UTF-8 text are negative and would pass for control characters below 32.
bool good_text(const std::string& value) {
  if (text::length(value) > kMaxText || text::strip(value).empty()) return false;
  return std::none_of(value.begin(), value.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
  });
}

// Priorities accept ASCII digits only (with a sign and surrounding white space),
// never other Unicode digits or digit-group underscores.
bool read_priority(const std::string& raw, long& out) {
  std::string value = text::strip(raw);
  std::size_t start = (!value.empty() && (value[0] == '+' || value[0] == '-')) ? 1 : 0;
  // Catches empty text and a lone sign, and thereby guarantees that value[0] exists below.
  if (start == value.size()) return false;
  for (std::size_t i = start; i < value.size(); ++i)
    if (value[i] < '0' || value[i] > '9') return false;
  // Leading zeros are dropped before the digits are counted, so " +0007 " reads as 7 and "000" as
  // 0. Longer numbers become 10001 without reaching std::stol, which could throw on overflow; the
  // range check in parse then refuses them. "-5" reads as -5 and fails there too.
  std::size_t first = value.find_first_not_of('0', start);
  std::string digits = first == std::string::npos ? "0" : value.substr(first);
  // Anything longer than six digits is out of range whatever it says.
  long number = digits.size() > 6 ? kMaxPriority + 1 : std::stol(digits);
  out = value[0] == '-' ? -number : number;
  return true;
}

}  // namespace

fs::path source(const std::string& role) {
  // The role is checked even when the development variable then names the file.
  if (role != "physician" && role != "pharmacist") throw ValueError("Unknown priority list role");
  std::string chosen = app_paths::development_env("VELMORA_PRIORITY_FILE");
  if (!chosen.empty()) return platform::to_path(chosen);
  return app_paths::config() / platform::to_path("priority-" + role + ".csv");
}

std::vector<Entry> parse(std::string_view raw) {
  // A loop, so several byte-order marks in a row are removed as well; one left over would make the
  // first header cell differ.
  while (raw.rfind("\xEF\xBB\xBF", 0) == 0)
    raw.remove_prefix(3);
  std::vector<std::vector<std::string>> records = read_csv(raw);
  static const std::vector<std::string> header = {"입력어", "완성어", "우선순위"};
  if (records.empty() || records.front() != header)
    throw ValueError("CSV 첫 줄은 입력어,완성어,우선순위여야 합니다.");
  std::vector<Entry> entries;
  // The header is row 1, so the first entry is row 2. Rows count non-empty records, not lines of
  // the file: empty lines and line breaks inside quoted fields do not add to the number shown in
  // messages.
  long row = 1;
  for (std::size_t r = 1; r < records.size(); ++r) {
    const std::vector<std::string>& record = records[r];
    if (record.empty()) continue;  // empty lines are skipped and not counted
    ++row;
    if (entries.size() >= LIMIT) throw ValueError("우선 용어는 최대 10000개입니다.");
    if (record.size() > 3 || record.size() < 2 || !good_text(record[0]) || !good_text(record[1]))
      throw ValueError(std::to_string(row) + kBadRow);
    long priority = 0;
    // A record of two fields gets past the check above and is refused here, as a missing priority.
    if (record.size() < 3 || !read_priority(record[2], priority))
      throw ValueError(std::to_string(row) + kPriorityNotInteger);
    if (priority < 1 || priority > kMaxPriority)
      throw ValueError(std::to_string(row) + kPriorityRange);
    // Only the key is normalised; the completion keeps its letter case because it is what the user
    // sees.
    entries.push_back(
        Entry{client_terms::normalized(record[0]), priority, row, text::strip(record[1])});
  }
  // Entry compares by key first, and the binary search in operator_rows needs exactly that order.
  std::sort(entries.begin(), entries.end());
  return entries;
}

namespace {

// Both pointers refer to empty vectors rather than being null, so callers may dereference them
// without a test.
Snapshot empty_snapshot() {
  return Snapshot{std::make_shared<const std::vector<std::string>>(),
                  std::make_shared<const std::vector<Entry>>(), ""};
}

const char* const kTooLarge = "우선 용어 파일은 4MB 이하로 저장하세요.";

std::string read_list(const fs::path& path) {
  // The cap holds while reading: the file may have grown since it was measured.
  std::string bytes = file_io::read_file(path, MAX_BYTES);
  if (bytes.size() > MAX_BYTES) throw ValueError(kTooLarge);
  if (!text::valid_utf8(bytes)) throw ValueError("'utf-8' codec can't decode the file");
  return bytes;
}

}  // namespace

Snapshot snapshot(const fs::path& path) {
  detail::State& s = detail::state();
  // lookup already holds this lock when it gets here through operator_rows, so the lock must allow
  // the same thread to enter again.
  std::lock_guard guard(s.lock);
  const std::string key = platform::path_text(path);
  platform::FileInfo status;
  try {
    status = platform::file_info(path);
  } catch (const OsError& error) {
    auto found = s.cache.find(key);
    if (error.errno_value() == ENOENT) {
      // A vanished file takes its list with it.
      if (found != s.cache.end()) {
        s.cache.erase(found);
        s.results.clear();
      }
      return empty_snapshot();
    }
    // The cache stays untouched, so the next call tries the file again.
    Snapshot out = found != s.cache.end() ? found->second.snapshot : empty_snapshot();
    out.error = error.what();
    return out;
  }
  detail::Stamp stamp{static_cast<long long>(status.modified_ns),
                      static_cast<long long>(status.size)};
  auto found = s.cache.find(key);
  if (found != s.cache.end() && found->second.stamp == stamp) return found->second.snapshot;

  detail::Cached fresh{stamp, {}};
  try {
    if (status.size > MAX_BYTES) throw ValueError(kTooLarge);
    auto entries = std::make_shared<std::vector<Entry>>(parse(read_list(path)));
    auto keys = std::make_shared<std::vector<std::string>>();
    keys->reserve(entries->size());
    // keys[i] belongs to entries[i]; operator_rows uses a position found in keys as an index into
    // entries.
    for (const Entry& entry : *entries)
      keys->push_back(entry.key);
    fresh.snapshot = Snapshot{std::move(keys), std::move(entries), ""};
  } catch (const Error& e) {
    // A broken file keeps the last good list of its path in service.
    fresh.snapshot = found != s.cache.end() ? found->second.snapshot : empty_snapshot();
    fresh.snapshot.error = e.what();
  }
  // A failed parse is stored under the new stamp too, so a broken file is not parsed again until
  // it changes, and its error is repeated meanwhile. The stored lookup results must go at the same
  // time, because their keys hold the path but nothing about the contents.
  s.cache[key] = fresh;
  s.results.clear();
  return fresh.snapshot;
}

Json status(const std::string& role) {
  fs::path path = source(role);
  Snapshot current = snapshot(path);
  return Json{{"path", platform::path_text(path)},
              {"count", current.entries->size()},
              {"error", current.error}};
}

}  // namespace velmora::priority_terms
