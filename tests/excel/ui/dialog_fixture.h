#pragma once
// The import dialog over a real main window in test mode: HOME and CONFIG in
// a temporary folder, the program folder of the build (its assets hold the
// generated workbooks), prompts answered by script, and workbooks written
// into a temporary folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "excel/ui/excel_terms_dialog.h"
#include "tests/support/sandbox.h"
#include "tests/window/fakes.h"
#include "window/desktop_modern_controller.h"
#include "window/desktop_modern_window.h"

namespace velmora::testing {

// Header row and data rows of the prescription-list layout, from column A.
using Rows = std::vector<std::vector<std::string>>;
Rows prescription_rows(const Rows& data);

class DialogTest : public ::testing::Test {
 protected:
  DialogTest();
  ~DialogTest() override;

  // A new dialog over the window (the previous one is destroyed).
  excel_terms_ui::ExcelTermsDialog& make_dialog();
  // Writes a one-sheet workbook named name into the work folder.
  std::filesystem::path workbook(const std::string& name, const Rows& rows);
  // open_file answered with path; waits until the reading has been delivered.
  void open(const std::filesystem::path& path, const std::optional<Json>& record = std::nullopt);
  // Processes events until done holds; false after the limit.
  static bool until(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(20));
  // The item texts of the list of registered lists.
  std::vector<std::string> list_texts();
  void choose_list(int row);

  Sandbox sandbox;
  TempDir work;
  ScriptedPrompts prompts;
  std::unique_ptr<desktop_modern::Controller> controller;
  std::unique_ptr<desktop_modern::ModernWindow> window;
  std::unique_ptr<excel_terms_ui::ExcelTermsDialog> dialog;
};

}  // namespace velmora::testing
