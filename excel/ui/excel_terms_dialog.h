#pragma once
// The one window through which term lists come in from Excel workbooks: it
// reads a workbook in the background, shows its rows for review with a tick
// box each, registers the ticked rows as a named list, and manages the lists
// already registered (switch off, replace, delete). It also offers the sample
// workbook and a short guide.
#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "foundation/json.h"

namespace velmora::desktop_modern {
class ModernWindow;
}

namespace velmora::excel_terms_ui {

class ExcelTermsDialog : public QDialog {
 public:
  // Built, not shown; role comes from the window's settings, read once.
  explicit ExcelTermsDialog(desktop_modern::ModernWindow& window);

  // Management panel.
  void toggle_management();
  void update_management();
  // A warning box "엑셀 목록" with the message as plain text.
  void error(const std::exception& e);
  void error(const QString& text);
  void refresh();
  std::optional<Json> selected() const;
  // Sample workbook and guide ("template" and "delete" are C++ keywords).
  void template_();
  void open_saved_folder();
  void show_guide();
  void replace();
  // Workbook opening; replace_record is the TermList to be replaced.
  void open_file(const std::optional<Json>& replace_record = std::nullopt);
  void import_done(const std::optional<Json>& value, std::exception_ptr error);
  // Preview table and review cycle.
  void present(const Json& report);
  void reset_review(const Json* report = nullptr);
  void next_review();
  // Selection and registration.
  void update_selection();
  void toggle_all();
  void select_all();
  void clear_selection();
  void select_valid();
  void save();
  void toggle();
  void delete_();

  desktop_modern::ModernWindow& window;
  std::string role;
  std::optional<Json> report;
  std::optional<std::string> replace_id;
  bool closed = false;
  bool saved = false;
  std::string list_name;
  bool code_search = false;
  std::vector<int> review_rows;
  int review_position = -1;
  std::optional<std::string> saved_file;

  QPushButton* import_button;
  QPushButton* manage_button;
  QWidget* manage_panel;
  QListWidget* lists;
  QPushButton* replace_button;
  QPushButton* toggle_button;
  QPushButton* delete_button;
  QLabel* summary;
  QLabel* saved_path;
  QPushButton* saved_folder;
  QWidget* example_panel;
  QCheckBox* select_all_checkbox;
  QPushButton* all_button;
  QPushButton* review_button;
  QPushButton* clear_button;
  QLabel* selection_label;
  QLabel* review_detail;
  QTableWidget* table;
  std::vector<QWidget*> preview_controls;
  QPushButton* save_button;

 private:
  // Ticks changed in bulk with the table's signals blocked; one recount after.
  template <class Change>
  void selection_change(Change change);
  QPushButton* add_button(const QString& text, void (ExcelTermsDialog::*slot)(),
                          QBoxLayout* row = nullptr);
  void build_layout();
  void build_table();
  // One scroll bar: the table scrolls inside a dialog with room for its
  // least height, or the dialog scrolls and the table shows all its rows.
  void fit_table();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void fill_row(int i, const Json& entry);

  QBoxLayout* top_row_ = nullptr;
  QScrollArea* content_area_ = nullptr;
};

// The dialog's style sheet for a role (its blue shades turned green for the
// pharmacist edition).
QString dialog_style(const std::string& role);

}  // namespace velmora::excel_terms_ui
