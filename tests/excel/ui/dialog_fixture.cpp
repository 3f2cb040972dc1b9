/*
 * Drives the Excel terms dialog for tests, on a controller and window whose settings live in the
 * sandbox. A test calls make_dialog() first, since opening, choosing and listing all use that
 * dialog. Opening a workbook answers the file prompt in advance, then processes Qt events until
 * the import button comes back.
 */
#include "tests/excel/ui/dialog_fixture.h"

#include <QCoreApplication>
#include <thread>

#include "excel/preview.h"
#include "foundation/app_paths.h"
#include "tests/excel/workbook_builder.h"

namespace velmora::testing {

// The titles take the first row, so data[0] lands on sheet row 2.
Rows prescription_rows(const Rows& data) {
  Rows rows{{}};
  for (std::string_view title : excel_terms::HEADERS)
    rows[0].emplace_back(title);
  rows.insert(rows.end(), data.begin(), data.end());
  return rows;
}

DialogTest::DialogTest() {
  app_paths::set_root_for_testing(VELMORA_PROGRAM_FOLDER);
  controller = std::make_unique<desktop_modern::Controller>(
      desktop_modern::Controller::Options{true, sandbox.config() / "settings.json", {}, {}});
  window = std::make_unique<desktop_modern::ModernWindow>(
      *controller, pharmacy_workflow::Preferences(sandbox.config() / "pharmacy-workspace.json"));
}

// The dialog refers to the window and the window to the controller, so each goes before what it
// uses.
DialogTest::~DialogTest() {
  dialog.reset();
  window.reset();
  controller.reset();
}

excel_terms_ui::ExcelTermsDialog& DialogTest::make_dialog() {
  // Without this, the old dialog would still exist while the new one is built.
  dialog.reset();
  dialog = std::make_unique<excel_terms_ui::ExcelTermsDialog>(*window);
  return *dialog;
}

std::filesystem::path DialogTest::workbook(const std::string& name, const Rows& rows) {
  const std::filesystem::path path = work / std::filesystem::path(name);
  write_file(path, table_xlsx(rows, "등록용어"));
  return path;
}

void DialogTest::open(const std::filesystem::path& path, const std::optional<Json>& record) {
  // The answer must be in place before open_file() asks for it. The disabled button then shows
  // that loading has begun, and its return marks the end.
  prompts.answer(QString::fromStdString(path.string()));
  dialog->open_file(record);
  EXPECT_FALSE(dialog->import_button->isEnabled());
  EXPECT_TRUE(until([&] { return dialog->import_button->isEnabled(); }));
}

// The condition is tested before the clock, so one already met succeeds whatever the limit. On
// timeout the result is false, and the caller must check it.
bool DialogTest::until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::vector<std::string> DialogTest::list_texts() {
  std::vector<std::string> texts;
  for (int i = 0; i < dialog->lists->count(); ++i)
    texts.push_back(dialog->lists->item(i)->text().toStdString());
  return texts;
}

void DialogTest::choose_list(int row) {
  dialog->lists->setCurrentRow(row);
}

}  // namespace velmora::testing
