/*
 * Points the program root at a temporary folder with a two-entry profile list before each test and
 * puts the old root back afterwards.
 */
#include "tests/settings/settings_fixture.h"

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "settings/desktop_settings.h"

namespace velmora::testing {

void SettingsTest::SetUp() {
  // Must be saved before the root is replaced, or TearDown would restore the temporary folder.
  previous_root_ = app_paths::root();
  app_paths::set_root_for_testing(program_.path());
  write_file(program_ / "assets" / "specialty-profiles.json",
             R"([{"id": "internal-medicine", "name": "내과"},
                 {"id": "pediatrics", "name": "소아청소년과", "order": 2}])");
}

void SettingsTest::TearDown() {
  app_paths::set_root_for_testing(previous_root_);
}

Json SettingsTest::minimal() {
  return {{"specialty", "internal-medicine"},
          {"language", "ko"},
          {"domain", "clinical"},
          {"hotkey", "Ctrl+Space"}};
}

// Only a ValueError becomes text; an unrelated exception passes on to the test.
std::string SettingsTest::refusal(const Json& value) {
  try {
    desktop_app::validate_settings(value);
  } catch (const ValueError& error) {
    return error.what();
  }
  return "(accepted)";
}

}  // namespace velmora::testing
