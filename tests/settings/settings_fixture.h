#pragma once
// A program folder with a small specialty profile list, and a temporary HOME
// and CONFIG, for each settings test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/json.h"
#include "tests/support/sandbox.h"

namespace velmora::testing {

class SettingsTest : public ::testing::Test {
 public:
  // The minimal record a settings file may hold.
  static Json minimal();
  // The ValueError text of validate_settings(value), or "(accepted)".
  static std::string refusal(const Json& value);

 protected:
  void SetUp() override;
  void TearDown() override;

  Sandbox sandbox_;
  TempDir program_;

 private:
  std::filesystem::path previous_root_;
};

}  // namespace velmora::testing
