#pragma once
// A fresh folder per test and a way to run this program again as a child.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora::seam_test {

class SeamTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path folder_;
};

// Runs this test program as a child with "--seam-child" and the request;
// returns its exit code (nullopt when it did not end within 60 s).
std::optional<int> run_child(const std::vector<std::string>& request);

// Reads a whole file through the seam.
std::string read_all(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace velmora::seam_test
