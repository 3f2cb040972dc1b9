// The Excel import's self-check over a real window: it passes with the
// shipped template, fails with a template that has rows, and in both cases
// leaves the user's lists and the store's folder as they were.
#include "excel/term_lookup.h"
#include "excel/term_store.h"
#include "excel/ui/excel_self_check.h"
#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/release_info.h"
#include "tests/excel/ui/dialog_fixture.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

int check_folders() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
    count += entry.path().filename().string().starts_with("excel-terms-check-");
  return count;
}

class SelfCheckTest : public DialogTest {
 protected:
  SelfCheckTest() { excel_terms::install_provider(); }
  // One list of the user's own, so the check must not touch it.
  void user_list() {
    make_dialog();
    open(workbook("내 목록.xlsx", prescription_rows({{"", "", "", "U1", "사용자 단어"}})));
    dialog->save();
    dialog.reset();
  }
};

TEST_F(SelfCheckTest, PassesAndLeavesTheUsersListsAlone) {
  user_list();
  const fs::path file = excel_terms::location("pharmacist");
  const std::string bytes = read_file(file);
  const auto mtime = fs::last_write_time(file);
  const int folders = check_folders();

  const Json result = excel_terms_ui::self_check(*window);
  EXPECT_EQ(result.dump(), R"({"template":true,"xls_reader":"velmora-xls )" +
                               std::string(release_info::VERSION) +
                               R"(","preview_ui":true,"register_toggle_delete":true})");
  EXPECT_EQ(excel_terms::base_folder(), app_paths::config());
  EXPECT_EQ(read_file(file), bytes);
  EXPECT_EQ(fs::last_write_time(file), mtime);
  EXPECT_EQ(check_folders(), folders);
  EXPECT_FALSE(fs::exists(excel_terms::location("physician")));
}

TEST_F(SelfCheckTest, TemplateWithRowsFailsAndRestoresTheStore) {
  TempDir root;
  fs::create_directories(root / "assets");
  fs::copy_file(fs::path(VELMORA_PROGRAM_FOLDER) / "assets" / "autocomplete-grouped-example.xlsx",
                root / "assets" / "autocomplete-import-template.xlsx");
  app_paths::set_root_for_testing(root.path());
  const int folders = check_folders();
  EXPECT_THROW(excel_terms_ui::self_check(*window), AssertionError);
  EXPECT_EQ(excel_terms::base_folder(), app_paths::config());
  EXPECT_EQ(check_folders(), folders);

  // A missing template is the operating system's failure, unchanged.
  fs::remove(root / "assets" / "autocomplete-import-template.xlsx");
  EXPECT_THROW(excel_terms_ui::self_check(*window), OsError);
  EXPECT_EQ(excel_terms::base_folder(), app_paths::config());
  EXPECT_EQ(check_folders(), folders);
}

}  // namespace
}  // namespace velmora::testing
