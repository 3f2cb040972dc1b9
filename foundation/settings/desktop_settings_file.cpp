#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/json.h"
#include "foundation/product_edition.h"
#include "foundation/settings/desktop_settings.h"
#include "foundation/text.h"
#include "phrases/personal_phrases.h"

namespace velmora::desktop_app {
namespace {

namespace fs = std::filesystem;

// Far above any record validation accepts (500 phrases of 1000 characters, 1000
// excluded words, even written with \u escapes), so only a stray file is refused.
constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

Json first_run_record() {
  Json record = DEFAULTS();
  record["excluded"] = Json::array();
  record["phrases"] = personal_phrases::EXAMPLES;
  return record;
}

}  // namespace

Json read_settings(const fs::path& path) {
  std::error_code ec;
  fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) return first_run_record();  // also ENOTDIR
  if (ec) throw_os_error(path.string(), ec.value());

  const std::string raw = file_io::read_file(path, kMaxBytes);
  if (!text::valid_utf8(raw)) throw ValueError("'utf-8' codec can't decode the settings file");
  // The file is plain UTF-8: a byte-order mark is a fault, not an encoding hint.
  if (raw.starts_with("\xEF\xBB\xBF"))
    throw ValueError("Unexpected UTF-8 BOM (decode using utf-8-sig)");
  json::ReadOptions options;
  options.maximum = kMaxBytes;
  options.reject_duplicates = false;
  options.detect_encoding = false;
  return validate_settings(json::parse(raw, options));
}

void write_settings(const Json& value, const fs::path& path) {
  const fs::path folder = path.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw_os_error(folder.string(), ec.value());
  }
  const std::string text = json::dump_indented(value);
  const fs::path temporary = fs::path(path).replace_extension(".tmp");

  Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) throw_os_error(temporary.string(), errno);
  try {
    file_io::write_all(fd.get(), text, temporary);
    // Flushed before the rename: after a power loss the old or the new file is
    // there, never an empty one that would make every later save be refused.
    if (::fsync(fd.get()) != 0) throw_os_error(temporary.string(), errno);
    if (::close(fd.release()) != 0) throw_os_error(temporary.string(), errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0) throw_os_error(path.string(), errno);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());  // the rename itself; nothing to undo if this fails
}

Json toggled_settings(const Json& settings, bool enabled, const std::optional<std::string>& role,
                      bool toggle_same) {
  return toggled_settings(settings, enabled, role, toggle_same, product_edition::ROLE);
}

Json toggled_settings(const Json& settings, bool enabled, const std::optional<std::string>& role,
                      bool toggle_same, const std::string& edition_role) {
  if (role && *role != "physician" && *role != "pharmacist")
    throw ValueError("의사용 또는 약사용을 선택하세요.");
  std::optional<std::string> chosen = role;
  Json result = settings;
  if (!edition_role.empty()) {
    if (chosen) chosen = edition_role;
    result = product_edition::constrain(settings, edition_role);
  }
  const bool same =
      !chosen || (toggle_same && result.contains("role") && result["role"] == *chosen);
  if (chosen) result["role"] = *chosen;
  result["enabled"] = same ? !enabled : true;
  return result;
}

}  // namespace velmora::desktop_app
