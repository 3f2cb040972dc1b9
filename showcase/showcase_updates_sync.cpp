// One sync: the manifest, the sequence rule, the files of the new release
// (kept, copied from the previous release or downloaded, within a time
// budget), the whole release verified again, activation and clean-up.
#include <algorithm>
#include <cerrno>
#include <set>

#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/platform/byte_lock.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "foundation/secure_crypto.h"
#include "foundation/secure_store.h"
#include "showcase/showcase_updates_sync.h"

namespace velmora::showcase_updates {

std::mutex LOCK;

namespace {

namespace fs = std::filesystem;

const char* const kOlder = "이전 배포 또는 중복 배포 번호는 반영하지 않습니다.";

bool is_link(const fs::path& path) {
  return platform::is_link(path);
}

fs::path resolved(const fs::path& path) {
  return platform::weakly_canonical_path(fs::absolute(path));
}

bool inside(const fs::path& child, const fs::path& parent) {
  auto c = child.begin();
  for (auto p = parent.begin(); p != parent.end(); ++p, ++c) {
    if (p->empty() && std::next(p) == parent.end()) break;  // a trailing separator
    if (c == child.end() || *c != *p) return false;
  }
  return true;
}

std::int64_t sequence_of(const Json& payload) {
  return payload.at("sequence").get<std::int64_t>();
}

std::string entity_tag(std::string_view raw) {
  return "\"" + secure_store::sha256_hex(raw) + "\"";
}

// The stored bytes of an entry when they are intact, else nothing: a file
// that is missing, unreadable or damaged is simply not stored yet.
std::optional<std::string> intact(const fs::path& path, const Json& item) {
  try {
    return checked_bytes(file_io::read_file(path, item.at("size").get<std::uint64_t>()), item);
  } catch (const OsError&) {
  } catch (const ValueError&) {
  }
  return std::nullopt;
}

// The first file of the previous release with the same digest and size.
std::optional<std::string> reused(const std::optional<ShowcaseSnapshot>& previous,
                                  const Json& item) {
  if (!previous) return std::nullopt;
  const Json& files = previous->manifest.at("files");
  for (auto it = files.begin(); it != files.end(); ++it) {
    if (it.value().value("sha256", Json()) != item.at("sha256") ||
        it.value().value("size", Json()) != item.at("size"))
      continue;
    if (auto bytes = intact(previous->root / platform::to_path(it.key()), item)) return bytes;
  }
  return std::nullopt;
}

void store_files(const std::string& raw, const Json& value, const fs::path& state,
                 const std::optional<ShowcaseSnapshot>& previous, const Source& transport,
                 const std::function<std::chrono::steady_clock::time_point()>& now) {
  const fs::path root = snapshot_root(state, raw, value);
  const fs::path real_root = resolved(root);
  const auto deadline = now() + FILE_BUDGET;
  const Json& files = value.at("files");
  for (auto it = files.begin(); it != files.end(); ++it) {
    if (now() > deadline) throw TimeoutError("다음 자동 확인에서 다운로드를 이어갑니다.");
    const fs::path path = root / platform::to_path(it.key());
    if (is_link(path) || !inside(resolved(path), real_root))
      throw ValueError("허용되지 않은 쇼핑몰 경로입니다.");
    const Json& item = it.value();
    if (intact(path, item)) continue;
    std::optional<std::string> bytes = reused(previous, item);
    if (!bytes) {
      const auto size = item.at("size").get<std::size_t>();
      std::optional<std::string> fetched =
          transport.get("files/" + item.at("sha256").get<std::string>(), size);
      bytes = checked_bytes(fetched.value_or(std::string()), item);
    }
    secure_crypto::atomic_write(path, *bytes);
  }
}

// "<sequence>-<sha256>": one or more digits, "-", 64 lower-case hex digits.
bool release_name(std::string_view name) {
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || name.size() - dash - 1 != 64) return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto hex = [&](char c) { return digit(c) || (c >= 'a' && c <= 'f'); };
  return std::all_of(name.begin(), name.begin() + dash, digit) &&
         std::all_of(name.begin() + dash + 1, name.end(), hex);
}

// Every release folder but the new one and the one it replaced goes; other
// names and links are never touched.
void clean_up(const fs::path& state, const fs::path& root,
              const std::optional<ShowcaseSnapshot>& previous) {
  std::set<fs::path> keep = {resolved(root)};
  if (previous) keep.insert(resolved(previous->root));
  const fs::path snapshots = resolved(state) / "snapshots";
  std::error_code ec;
  if (!fs::is_directory(platform::link_status(snapshots, ec))) return;
  fs::directory_iterator entries(snapshots, ec);
  if (ec) throw_os_error(platform::path_text(snapshots), ec.value());
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    const fs::path entry = entries->path();
    if (!release_name(platform::path_text(entry.filename())) || is_link(entry)) continue;
    const fs::path real = resolved(entry);
    if (keep.contains(real) || !inside(real, snapshots) || !fs::is_directory(real, ec)) continue;
    platform::remove_tree(real, ec);  // a folder that will not go stays until the next sync
  }
  if (ec) throw_os_error(platform::path_text(snapshots), ec.value());
}

// The signed manifest of active.json even when its release no longer
// verifies: its number stays the lowest acceptable one, so a damaged file
// never opens the way back to an older release.
std::optional<std::pair<std::string, Json>> signed_active(const fs::path& state) {
  try {
    std::string raw = file_io::read_file(state / "active.json", MAX_MANIFEST);
    Json value = manifest(raw, catalog_rules());
    return std::make_pair(std::move(raw), std::move(value));
  } catch (const OsError&) {
  } catch (const ValueError&) {
  }
  return std::nullopt;
}

}  // namespace

ProcessLock::ProcessLock(const fs::path& state) {
  std::error_code ec;
  fs::create_directories(state, ec);
  if (ec) throw_os_error(platform::path_text(state), ec.value());
  file_ = platform::File(state / "sync.lock", {platform::Access::read_write,
                                               platform::Creation::open_or_create, true, true});
  if (file_.info().size == 0) file_.write_all("0");
  if (!platform::try_lock_range(file_, 0, 1))
    throw OsError(platform::path_text(state / "sync.lock") + ": another process is syncing",
                  EAGAIN);
}

ProcessLock::~ProcessLock() {
  try {
    platform::unlock_range(file_, 0, 1);
  } catch (const OsError&) {
    // Closing the file releases the lock all the same.
  }
}

ShowcaseSnapshot update(const UpdateOptions& options) {
  const fs::path& state = options.state;
  std::lock_guard<std::mutex> in_process(LOCK);
  ProcessLock across_processes(state);

  const std::optional<ShowcaseSnapshot> current = cached(state);
  const std::optional<ShowcaseSnapshot> previous = current ? current : options.previous;
  const auto floor = current ? std::nullopt : signed_active(state);

  std::optional<Transport> own;
  const Source& transport = options.transport ? *options.transport : own.emplace(service_url());
  const auto now =
      options.monotonic ? options.monotonic : [] { return std::chrono::steady_clock::now(); };

  const std::optional<std::string> fetched =
      transport.get("current.json", MAX_MANIFEST, current ? entity_tag(current->raw) : "");
  if (!fetched) {
    if (!previous) throw ValueError("저장된 쇼핑몰 자료가 없습니다.");
    return *previous;
  }
  const std::string& raw = *fetched;
  const Json value = manifest(raw, catalog_rules());
  const std::int64_t sequence = sequence_of(value);
  if (previous && sequence <= sequence_of(previous->manifest)) {
    if (raw != previous->raw) throw ValueError(kOlder);
    if (current) return *current;
  }
  if (floor && sequence <= sequence_of(floor->second) && raw != floor->first)
    throw ValueError(kOlder);

  store_files(raw, value, state, previous, transport, now);
  ShowcaseSnapshot result = snapshot(raw, state, catalog_rules());
  secure_crypto::atomic_write(state / "active.json", raw);
  clean_up(state, result.root, previous);
  return result;
}

}  // namespace velmora::showcase_updates
