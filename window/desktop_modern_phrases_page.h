#pragma once
// The "내 단어·문장" page: the stored phrases on the left, one editor on the
// right. A save never overwrites the stored list blindly: the page keeps the
// list as it was when editing began and hands its change to the three-way
// merge, so another screen's change to another phrase survives and a change
// to the same phrase is refused.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "foundation/json.h"
#include "qt/kit/desktop_modern_page.h"
#include "window/desktop_modern_services.h"

namespace velmora::desktop_modern {

// (shortcut, body) as the editor holds them, trimmed.
using Draft = std::pair<QString, QString>;

class PhrasesPage : public Page, public Adaptable {
 public:
  explicit PhrasesPage(WindowServices& window);

  void adapt(bool compact) override;
  void excel_terms();
  Draft draft() const;
  bool dirty() const { return draft() != clean; }
  void refresh();
  void select(QListWidgetItem* item, QListWidgetItem* previous = nullptr);
  // "새 문장": false when an edited draft is in the way.
  bool new_phrase();
  void cancel();
  bool save();
  void delete_phrase();

  // Templates and fill-and-copy.
  void template_selected(int index);
  bool prepare(int index, const QString& product = {});
  void fill_and_copy();

  WindowServices& window;
  Json baseline;
  std::optional<std::string> editing;
  Draft clean;
  std::optional<Draft> template_draft;

  QPushButton* excel_button;
  QListWidget* rows;
  QComboBox* templates;
  QScrollArea* editor_area;
  QLabel* editor_title;
  QLabel* editor_hint;
  QLineEdit* shortcut;
  QPlainTextEdit* body;
  QLabel* message;
  QPushButton* save_button;
  QPushButton* delete_button;

 private:
  QWidget* build_list();
  QWidget* build_editor();
  // Dirty, and not merely an unchanged template.
  bool edited() const;
  Json stored_phrases() const;
  void clear_editor();
  void persist_phrases(const Json& merged);
};

// The Excel term-list manager, installed by the Excel library; it runs
// modally with the main window as parent.
void install_excel_manager(std::function<void(QWidget& window)> open_manager);

}  // namespace velmora::desktop_modern
