/*
 * Runs the import feature end to end against a throwaway store and throws at the first condition
 * that does not hold. The store's base folder is pointed at a temporary folder before any list is
 * read, so the user's own lists stay out of it. A made-up one-row report then feeds both the
 * dialog and the registration, and the resulting list is looked up, switched off and deleted in
 * that order, each step relying on the one before.
 */
#include "excel/ui/excel_self_check.h"

#include <filesystem>
#include <memory>
#include <random>

#include "dictionary/priority_terms.h"
#include "excel/preview.h"
#include "excel/term_lookup.h"
#include "excel/term_store.h"
#include "excel/ui/excel_terms_dialog.h"
#include "excel/ui/excel_terms_ui.h"
#include "excel/workbook.h"
#include "foundation/errors.h"
#include "foundation/platform/links.h"
#include "foundation/platform/path_text.h"

namespace velmora::excel_terms_ui {
namespace {

namespace fs = std::filesystem;

// A fresh folder "excel-terms-check-<random>" in the system's temporary
// folder, removed with its content when the check ends.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix) {
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
      fs::path candidate =
          fs::temp_directory_path() /
          platform::to_path(prefix + std::to_string(random()) + std::to_string(random()));
      // False means the name is already taken, so another random name is tried; any other failure
      // throws by itself.
      if (fs::create_directory(candidate)) {
        path_ = candidate;
        return;
      }
      if (attempt == 100) throw OsError("cannot create a temporary folder");
    }
  }
  ~TempFolder() {
    // Cleanup errors are swallowed because a destructor may run while another exception is
    // unwinding.
    std::error_code ignored;
    platform::remove_tree(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void require(bool condition) {
  if (!condition) throw AssertionError("");
}

Json synthetic_report() {
  Json entry = Json::object();
  entry["row"] = 2;
  entry["group"] = "check";
  entry["group_name"] = "check";
  entry["category"] = "처방";
  entry["code"] = "001";
  entry["display"] = "검증용어";
  entry["errors"] = Json::array();
  entry["warnings"] = Json::array();
  Json report = Json::object();
  report["filename"] = "self-check";
  report["sha256"] = "synthetic";
  report["entries"] = Json::array({entry});
  return report;
}

// Puts the store's base folder back before the temporary folder goes.
struct BaseFolder {
  std::optional<std::filesystem::path> previous;
  ~BaseFolder() { excel_terms::set_base_folder(previous); }
};

}  // namespace

Json self_check(desktop_modern::ModernWindow& window) {
  TempFolder temporary("excel-terms-check-");
  // Must come before the dialog, whose constructor already loads the lists from the current base
  // folder.
  BaseFolder restore{excel_terms::set_base_folder(temporary.path())};

  const Json preview = excel_terms::preview(assets() / "autocomplete-import-template.xlsx");
  require(preview.at("entries").is_array() && preview.at("entries").empty());

  // Discarded unclosed on a failure; never shown.
  auto dialog = std::make_unique<ExcelTermsDialog>(window);
  const std::string role = dialog->role;
  dialog->present(synthetic_report());
  require(dialog->table->rowCount() == 1);

  // The 2 matches the row number in the synthetic entry. The name and the true flag make it a list
  // with aliases on, and the next lookup asks for the code "001" rather than the display name.
  const Json record = excel_terms::register_list(role, synthetic_report(), {2}, "검증", true);
  Json settings = Json::object();
  settings["role"] = role;
  const std::vector<Json> found = priority_terms::lookup("001", settings);
  // front() on an empty vector is undefined, so the empty result has to be caught first.
  if (found.empty()) throw RuntimeError("list index out of range");
  require(found.front().at("display") == "검증용어");
  const std::string id = record.at("id").get<std::string>();
  // Without the remove flag this flips the list, which was on; the same id then serves for the
  // deletion.
  excel_terms::change(role, id);
  require(excel_terms::lookup("001", settings).empty());
  excel_terms::change(role, id, true);
  require(excel_terms::load(role).at("lists").empty());
  dialog->accept();

  Json result = Json::object();
  result["template"] = true;
  result["xls_reader"] = excel_terms::xls_reader_version();
  result["preview_ui"] = true;
  result["register_toggle_delete"] = true;
  return result;
}

}  // namespace velmora::excel_terms_ui
