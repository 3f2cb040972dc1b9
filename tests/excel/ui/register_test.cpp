// Ticking rows, registering them, and managing the registered lists:
// switch off, replace (keeps position and id), delete; declining changes nothing.
#include "excel/term_store.h"
#include "tests/excel/ui/dialog_fixture.h"
#include "tests/qt/picture.h"

namespace velmora::testing {
namespace {

using excel_terms_ui::ExcelTermsDialog;

// Each of the seven can be registered. Indexes 1 and 3 carry warnings, for the empty brackets and
// the zero count, which leaves five plain rows.
Rows seven_rows() {
  return prescription_rows({
      {"", "", "", "B1", "로수바스타틴정 10mg"},
      {"", "", "", "B2", "암로디핀정 ( )"},
      {"", "", "", "B3", "메트포르민정 500mg"},
      {"", "", "", "B4", "세티리진정 0매"},
      {"", "", "", "B5", "판토프라졸정 40mg"},
      {"", "", "", "B6", "이부프로펜정 200mg"},
      {"", "", "", "B7", "아목시실린캡슐 500mg"},
  });
}

// Reads the lists from the store and not from the dialog, so a test sees what was really saved.
// The default role is the one the dialog has in these tests.
Json stored(const std::string& role = "pharmacist") {
  return excel_terms::load(role);
}

TEST_F(DialogTest, TicksDriveTheHeaderLabelAndButton) {
  ExcelTermsDialog& d = make_dialog();
  open(workbook("seven.xlsx", seven_rows()));
  // Untick two plain rows: five ticked, two of them with warnings.
  d.table->item(0, 0)->setCheckState(Qt::Unchecked);
  // Rows 1, 3, 4, 5 and 6 are left, and 1 and 3 are the ones with warnings, hence five with two to
  // check. The total of seven does not move with the ticks.
  d.table->item(2, 0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(d.selection_label->text(),
            "선택한 항목 5개 / 등록 가능한 항목 7개 · 내용 확인 필요 2개 포함");
  EXPECT_EQ(d.select_all_checkbox->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(d.save_button->text(), "선택한 5개 등록");
  // Warnings unticked: the second piece goes.
  d.table->item(1, 0)->setCheckState(Qt::Unchecked);
  d.table->item(3, 0)->setCheckState(Qt::Unchecked);
  // Rows 4, 5 and 6 remain. With no ticked row carrying a warning, the label drops that part
  // instead of showing a zero.
  EXPECT_EQ(d.selection_label->text(), "선택한 항목 3개 / 등록 가능한 항목 7개");

  // select_valid: registrable rows without warnings only.
  d.select_valid();
  // Rows 0 and 2 are ticked again while 1 and 3 stay clear, which gives 7 - 2 = 5.
  EXPECT_EQ(d.table->item(1, 0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(d.table->item(0, 0)->checkState(), Qt::Checked);
  EXPECT_EQ(d.selection_label->text(), "선택한 항목 5개 / 등록 가능한 항목 7개");

  // A click that leaves the header unticked clears every row; one that
  // leaves it in another state ticks all registrable rows.
  d.select_all_checkbox->click();  // PartiallyChecked -> Checked: select all
  EXPECT_EQ(d.select_all_checkbox->checkState(), Qt::Checked);
  EXPECT_EQ(d.selection_label->text(),
            "선택한 항목 7개 / 등록 가능한 항목 7개 · 내용 확인 필요 2개 포함");
  d.select_all_checkbox->click();  // Checked -> Unchecked: clear
  EXPECT_EQ(d.select_all_checkbox->checkState(), Qt::Unchecked);
  EXPECT_EQ(d.selection_label->text(), "선택한 항목 0개 / 등록 가능한 항목 7개");
  EXPECT_FALSE(d.save_button->isEnabled());
  // Ticking the last one by hand goes Partially -> Checked.
  d.all_button->click();
  // Changing a single row updates the header from the rows. That update must not be taken for a
  // click on the header, or it would tick or clear the whole table.
  d.table->item(6, 0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(d.select_all_checkbox->checkState(), Qt::PartiallyChecked);
  d.table->item(6, 0)->setCheckState(Qt::Checked);
  EXPECT_EQ(d.select_all_checkbox->checkState(), Qt::Checked);
  d.clear_button->click();
  EXPECT_EQ(d.select_all_checkbox->checkState(), Qt::Unchecked);
}

TEST_F(DialogTest, RegisterStoresTheTickedRowsOnce) {
  ExcelTermsDialog& d = make_dialog();
  open(workbook("고혈압 약.xlsx", seven_rows()));
  // One of seven rows is unticked, so six entries are expected in the store.
  d.table->item(6, 0)->setCheckState(Qt::Unchecked);
  d.save_button->click();
  const Json document = stored();
  ASSERT_EQ(document["lists"].size(), 1u);
  const Json& list = document["lists"][0];
  EXPECT_EQ(list["name"], "고혈압 약");
  // A list newly registered through the dialog has code search off; its names are matched, its
  // codes are not.
  EXPECT_EQ(list["aliases"], false);
  EXPECT_EQ(list["entries"].size(), 6u);
  EXPECT_EQ(d.summary->text(), "고혈압 약 · 6행 등록 완료. 다음 자동완성 조회부터 적용됩니다.");
  EXPECT_EQ(d.save_button->text(), "등록 완료");
  EXPECT_FALSE(d.save_button->isEnabled());
  EXPECT_EQ(list_texts(), std::vector<std::string>{"켜짐 · 고혈압 약 · 6행"});
  // Ticks still count, but the same preview is never registered twice.
  d.table->item(6, 0)->setCheckState(Qt::Checked);
  EXPECT_EQ(d.save_button->text(), "등록 완료");
  // Called directly, since the disabled button would swallow a click. save() itself has to refuse
  // the second registration.
  d.save();
  EXPECT_EQ(stored()["lists"].size(), 1u);
  save_picture(d, "excel_import_registered");
}

TEST_F(DialogTest, StoreRefusalIsShownAndNothingChanges) {
  ExcelTermsDialog& d = make_dialog();
  open(workbook("refused.xlsx", seven_rows()));
  d.list_name = "";  // the store refuses an empty name
  const QString summary = d.summary->text();
  prompts.answer(QVariant());
  d.save_button->click();
  // The first prompt is the file choice made by open(), the second the warning with the store's
  // own message.
  ASSERT_EQ(prompts.asked.size(), 2u);
  EXPECT_EQ(prompts.asked[1].kind, desktop_modern::prompts::Kind::warning);
  EXPECT_EQ(prompts.asked[1].title, "엑셀 목록");
  EXPECT_EQ(prompts.asked[1].text, "목록 이름은 1~80자로 입력하세요.");
  EXPECT_FALSE(d.saved);
  // After a refusal the preview stays unsaved and the button enabled, so the user can try again
  // without reading the workbook a second time.
  EXPECT_TRUE(d.save_button->isEnabled());
  EXPECT_EQ(d.summary->text(), summary);
  EXPECT_TRUE(stored()["lists"].empty());
}

// Starts the management tests from two stored lists and a new dialog. That dialog has read the
// lists from the store and holds no preview, so its register button is disabled. The two file
// choices of the setup stay in prompts.asked, which is why tests look at the last prompt or count
// from two.
class ManageTest : public DialogTest {
 protected:
  // Two lists, "첫째" (3 rows) and "둘째" (2 rows), registered through the dialog.
  void register_two() {
    make_dialog();
    open(workbook("첫째.xlsx", prescription_rows({{"", "", "", "C1", "첫째 하나"},
                                                  {"", "", "", "C2", "첫째 둘"},
                                                  {"", "", "", "C3", "첫째 셋"}})));
    // Both lists go through the same dialog: opening the second workbook clears the saved state,
    // and registering is possible again.
    dialog->save();
    open(workbook("둘째.xlsx", prescription_rows({{"", "", "", "D1", "둘째 하나"},
                                                  {"", "", "", "D2", "둘째 둘"}})));
    dialog->save();
    make_dialog();
  }
};

TEST_F(ManageTest, PanelCaptionsAndButtonsFollowTheChoice) {
  register_two();
  ExcelTermsDialog& d = *dialog;
  EXPECT_EQ(list_texts(), (std::vector<std::string>{"켜짐 · 첫째 · 3행", "켜짐 · 둘째 · 2행"}));
  d.manage_button->click();
  EXPECT_FALSE(d.manage_panel->isHidden());
  EXPECT_EQ(d.manage_button->text(), "등록한 목록 관리 닫기");
  // The three buttons act on the chosen list, so they stay disabled until there is one.
  EXPECT_FALSE(d.replace_button->isEnabled());
  EXPECT_FALSE(d.toggle_button->isEnabled());
  EXPECT_FALSE(d.delete_button->isEnabled());
  EXPECT_EQ(d.toggle_button->text(), "선택한 목록 사용 중지");
  // Switch the first off: no choice afterwards, the item says so.
  choose_list(0);
  EXPECT_TRUE(d.toggle_button->isEnabled());
  d.toggle_button->click();
  EXPECT_EQ(stored()["lists"][0]["enabled"], false);
  EXPECT_EQ(list_texts()[0], "꺼짐 · 첫째 · 3행");
  // Switching a list rebuilds the items, and the choice is lost with the old ones. Hence the list
  // is chosen again before the next press.
  EXPECT_EQ(d.lists->currentItem(), nullptr);
  EXPECT_FALSE(d.toggle_button->isEnabled());
  choose_list(0);
  // The caption follows the state of the chosen list: this one is off, so the button offers to use
  // it again.
  EXPECT_EQ(d.toggle_button->text(), "선택한 목록 다시 사용");
  save_picture(d, "excel_import_manage");
  d.toggle_button->click();
  EXPECT_EQ(list_texts()[0], "켜짐 · 첫째 · 3행");
  d.manage_button->click();
  EXPECT_TRUE(d.manage_panel->isHidden());
  EXPECT_EQ(d.manage_button->text(), "등록한 목록 관리 열기");
  // Still the two file choices from the setup: switching a list off and on asks nothing, unlike
  // deleting or replacing it.
  EXPECT_TRUE(prompts.asked.size() == 2u);
}

TEST_F(ManageTest, DeleteAsksFirst) {
  register_two();
  ExcelTermsDialog& d = *dialog;
  // The whole document is kept for comparison, so a change to either list would show after the
  // refusal.
  const Json before = stored();
  choose_list(1);
  prompts.answer(false);
  d.delete_button->click();
  EXPECT_EQ(prompts.asked.back().title, "목록 삭제");
  EXPECT_EQ(prompts.asked.back().text,
            "이 프로그램에 등록한 목록만 삭제할까요? 원본 엑셀은 유지됩니다.");
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(list_texts().size(), 2u);
  // A refused deletion leaves the choice in place, so the button can be pressed again at once.
  EXPECT_NE(d.lists->currentItem(), nullptr);
  prompts.answer(true);
  d.delete_button->click();
  EXPECT_EQ(list_texts(), std::vector<std::string>{"켜짐 · 첫째 · 3행"});
  EXPECT_EQ(stored()["lists"].size(), 1u);
  EXPECT_FALSE(d.delete_button->isEnabled());
  // The workbook itself stays.
  EXPECT_TRUE(std::filesystem::exists(work / std::filesystem::path("둘째.xlsx")));
}

TEST_F(ManageTest, ReplaceKeepsPositionAndId) {
  register_two();
  ExcelTermsDialog& d = *dialog;
  const Json before = stored();
  choose_list(0);
  // Cancelling the file dialog changes nothing.
  prompts.answer(QString());
  d.replace_button->click();
  // The id is taken over once a file has been chosen, not when the button is pressed. Otherwise
  // the next ordinary import would replace this list.
  EXPECT_FALSE(d.replace_id);
  EXPECT_FALSE(d.save_button->isEnabled());

  const std::filesystem::path replacement =
      workbook("새 목록.xlsx",
               prescription_rows({{"", "", "", "E1", "새 하나"}, {"", "", "", "E2", "새 둘"}}));
  choose_list(0);
  prompts.answer(QString::fromStdString(replacement.string()));
  d.replace_button->click();
  // The button starts the reading and returns before the result is there. The import button is
  // enabled again when the preview has arrived.
  ASSERT_TRUE(until([&] { return d.import_button->isEnabled(); }));
  EXPECT_EQ(d.replace_id, before["lists"][0]["id"].get<std::string>());
  // A replacement keeps the name of the list; the name of the new file is not used.
  EXPECT_EQ(d.list_name, "첫째");
  EXPECT_EQ(d.save_button->text(), "선택한 2개로 목록 바꾸기");
  // Declining the question changes nothing.
  prompts.answer(false);
  d.save_button->click();
  EXPECT_EQ(prompts.asked.back().title, "목록 교체");
  EXPECT_EQ(stored(), before);
  // Declining leaves the preview and the id to replace as they were, so the second press asks the
  // same question again.
  EXPECT_TRUE(d.save_button->isEnabled());
  prompts.answer(true);
  d.save_button->click();
  const Json after = stored();
  ASSERT_EQ(after["lists"].size(), 2u);
  // The id, the name and the place in the order stay, while the three old entries give way to the
  // two new ones. The other list must come through unchanged.
  EXPECT_EQ(after["lists"][0]["id"], before["lists"][0]["id"]);
  EXPECT_EQ(after["lists"][0]["name"], "첫째");
  EXPECT_EQ(after["lists"][0]["entries"].size(), 2u);
  EXPECT_EQ(after["lists"][0]["entries"][0]["display"], "새 하나");
  EXPECT_EQ(after["lists"][1], before["lists"][1]);
  EXPECT_EQ(list_texts(), (std::vector<std::string>{"켜짐 · 첫째 · 2행", "켜짐 · 둘째 · 2행"}));
}

TEST_F(ManageTest, ReplaceWithoutAChoiceSaysSo) {
  register_two();
  prompts.answer(QVariant());
  // Called directly, because the button is disabled while no list is chosen. The method checks for
  // a choice itself.
  dialog->replace();
  EXPECT_EQ(prompts.asked.back().text, "교체할 목록을 먼저 선택하세요.");
}

TEST_F(DialogTest, UnreadableListsAreShownAndTheDialogOpensAnyway) {
  // The dialog reads the lists while it is being built, so both the damaged file and the answer to
  // the warning have to be in place beforehand.
  write_file(excel_terms::location("pharmacist"), "{not json");
  prompts.answer(QVariant());
  ExcelTermsDialog& d = make_dialog();
  ASSERT_EQ(prompts.asked.size(), 1u);
  EXPECT_EQ(prompts.asked[0].title, "엑셀 목록");
  // After the warning the dialog goes on with an empty list, so there is nothing to choose and the
  // management buttons stay disabled.
  EXPECT_EQ(d.lists->count(), 0);
  EXPECT_FALSE(d.replace_button->isEnabled());
}

}  // namespace
}  // namespace velmora::testing
