/*
 * Gives tests throwaway folders and a private HOME and config path, plus whole-file read and write
 * helpers. A Sandbox builds its TempDir first, then redirects HOME and the config override into
 * it. Its destructor undoes both redirects before the folder itself is deleted, because members
 * are destroyed after the destructor body.
 */
#include "tests/support/sandbox.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "foundation/app_paths.h"
#include "foundation/errors.h"

namespace velmora::testing {

TempDir::TempDir() {
  // mkdtemp fills in the six X characters in place, so it needs a writable buffer, and pattern
  // holds the real folder name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw OsError("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken away the owner's access to the folder, which would stop remove_all. The
  // error code overloads keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

Sandbox::Sandbox() {
  if (const char* h = std::getenv("HOME")) previous_home_ = h;
  ::setenv("HOME", home_.path().c_str(), 1);
  previous_config_ = app_paths::set_config_for_testing(config());
}

Sandbox::~Sandbox() {
  if (previous_home_)
    ::setenv("HOME", previous_home_->c_str(), 1);
  else
    ::unsetenv("HOME");
  app_paths::set_config_for_testing(previous_config_);
}

std::filesystem::path Sandbox::config() const {
  return home_.path() / ".config" / "velmora-pharmacist";
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw OsError("cannot read " + path.string());
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw OsError("cannot write " + path.string());
}

}  // namespace velmora::testing
