/*
 * Gives each test an empty folder of its own and lets it start this same program as a child. The
 * read and write helpers use the platform file class, so tests also exercise it when preparing and
 * checking content.
 */
#include "tests/foundation/platform/seam_fixture.h"

#include <atomic>
#include <chrono>

#include "foundation/platform/file.h"
#include "foundation/platform/folders.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"
#include "foundation/platform/process.h"
#include "tests/foundation/platform/seam_child.h"

namespace velmora::seam_test {

void SeamTest::SetUp() {
  // The process id separates test programs running at once, the counter separates tests within one
  // program. Process ids are reused, so a folder left by an earlier run is removed before this one
  // is created.
  static std::atomic<int> counter{0};
  folder_ = std::filesystem::temp_directory_path() /
            ("velmora-seam-" + std::to_string(platform::current_process_id()) + "-" +
             std::to_string(counter++));
  std::error_code ignored;
  platform::remove_tree(folder_, ignored);
  std::filesystem::create_directories(folder_);
}

void SeamTest::TearDown() {
  std::error_code ignored;
  platform::remove_tree(folder_, ignored);
}

std::optional<int> run_child(const std::vector<std::string>& request) {
  const std::filesystem::path self = platform::executable_path();
  // The program path and the flag take the first two places, so the request starts at index 2,
  // where child_main reads it.
  std::vector<std::string> arguments{platform::path_text(self), kChildFlag};
  arguments.insert(arguments.end(), request.begin(), request.end());
  platform::Process child = platform::Process::start(self, arguments);
  return child.wait(std::chrono::seconds(60));
}

std::string read_all(const std::filesystem::path& path) {
  platform::File file(path, {});
  std::string out;
  char buffer[4096];
  // A read of 0 bytes ends the loop; appending by count keeps zero bytes in the content.
  while (std::size_t n = file.read(buffer, sizeof buffer))
    out.append(buffer, n);
  return out;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  platform::File file(path, {platform::Access::write, platform::Creation::truncate_or_create});
  file.write_all(bytes);
  file.close();
}

}  // namespace velmora::seam_test
