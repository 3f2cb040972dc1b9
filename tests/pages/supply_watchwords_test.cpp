// The watch-word dialog of the supply notices page: what it keeps of the
// typed lines, what it stores, and refusals that stay in the dialog.
#include <QApplication>
#include <QTimer>

#include "pages/desktop_modern_supply_watchwords.h"
#include "tests/pages/supply_fixture.h"

namespace velmora::testing {
namespace {

using desktop_modern::WatchwordDialog;

TEST(WatchwordWords, TrimmedDistinctInFirstOrder) {
  struct Case {
    QString text;
    Json words;
  };
  for (const Case& c : {
           Case{"", Json::array()},
           Case{"\n  \n\t\n", Json::array()},
           Case{"타이레놀\n  타이레놀  \n\n아목시실린", Json::array({"타이레놀", "아목시실린"})},
           Case{"b\r\na\rb\u2028c", Json::array({"b", "a", "c"})},
           // Letter case is the preferences' own check, not the dialog's.
           Case{"Aspirin\naspirin", Json::array({"Aspirin", "aspirin"})},
       })
    EXPECT_EQ(WatchwordDialog::words(c.text), c.words) << c.text.toStdString();
}

// Runs the page's dialog; act gets it while it is open.
void with_dialog(desktop_modern::SupplyPage& page, std::function<void(WatchwordDialog&)> act) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<WatchwordDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    seen = true;
    act(*dialog);
    if (dialog->isVisible()) dialog->reject();
  });
  page.edit_watchwords();
  EXPECT_TRUE(seen);
}

TEST_F(SupplyPageTest, TheDialogStoresDistinctWordsAndSearches) {
  window.preferences().save("watchwords", Json::array({"타이레놀", "아스피린"}));
  with_dialog(*page, [&](WatchwordDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "관심 검색어");
    EXPECT_EQ(dialog.size(), QSize(570, 420));
    EXPECT_EQ(dialog.parentWidget(), &window);
    EXPECT_EQ(dialog.editor->toPlainText(), "타이레놀\n아스피린");
    EXPECT_EQ(dialog.message->text(), "");
    EXPECT_EQ(dialog.cancel_button->text(), "취소");
    dialog.editor->setPlainText("코대원\n  코대원 \n\n세티리진");
    dialog.save_button->click();
    EXPECT_FALSE(dialog.isVisible());
  });
  EXPECT_EQ(window.preferences().value()["watchwords"], Json::array({"코대원", "세티리진"}));
  EXPECT_EQ(read_file(folder / "pharmacy-workspace.json").find("세티리진") != std::string::npos,
            true);
  // Closing after a save searches again.
  EXPECT_EQ(page->source->text(), "자료를 찾고 있습니다…");
  window.finish_jobs();
  EXPECT_TRUE(page->loaded);

  // An empty editor stores an empty list, and searches too.
  with_dialog(*page, [](WatchwordDialog& dialog) {
    dialog.editor->clear();
    dialog.save();
  });
  EXPECT_EQ(window.preferences().value()["watchwords"], Json::array());
  EXPECT_FALSE(window.pool.empty());
  window.finish_jobs();
}

TEST_F(SupplyPageTest, ARefusedSaveStaysInTheDialog) {
  window.preferences().save("watchwords", Json::array({"타이레놀"}));
  QStringList many;
  for (int n = 0; n < 41; ++n)
    many << "약" + QString::number(n);
  struct Case {
    QString typed;
    const char* sentence;
  };
  for (const Case& c :
       {Case{"Aspirin\naspirin", "이미 저장된 항목입니다."},
        Case{"아스 피린\n아스피린", "이미 저장된 항목입니다."},
        Case{many.join("\n"), "관심 검색어는 100자 이하, 최대 40개까지 저장할 수 있습니다."},
        Case{QString(101, QChar(u'가')),
             "관심 검색어는 100자 이하, 최대 40개까지 저장할 수 있습니다."},
        Case{"탭\t안", "관심 검색어는 100자 이하, 최대 40개까지 저장할 수 있습니다."}}) {
    with_dialog(*page, [&](WatchwordDialog& dialog) {
      dialog.editor->setPlainText(c.typed);
      dialog.save();
      EXPECT_TRUE(dialog.isVisible());
      EXPECT_EQ(dialog.message->text(), c.sentence) << c.typed.toStdString();
      EXPECT_EQ(dialog.editor->toPlainText(), c.typed);
    });
  }
  EXPECT_EQ(window.preferences().value()["watchwords"], Json::array({"타이레놀"}));
  EXPECT_TRUE(window.pool.empty());  // no search after a refusal
  // Cancel closes without saving.
  with_dialog(*page, [](WatchwordDialog& dialog) {
    dialog.editor->setPlainText("다른 말");
    dialog.cancel_button->click();
    EXPECT_FALSE(dialog.isVisible());
  });
  EXPECT_EQ(window.preferences().value()["watchwords"], Json::array({"타이레놀"}));
  EXPECT_TRUE(window.pool.empty());
}

TEST_F(SupplyPageTest, AFailedWriteOrARefusedFileStaysInTheDialog) {
  // The preferences file's folder is a file: the write fails.
  write_file(folder / "blocked", "not a folder");
  window.set_preferences(pharmacy_workflow::Preferences(folder / "blocked" / "prefs.json"));
  with_dialog(*page, [](WatchwordDialog& dialog) {
    dialog.editor->setPlainText("타이레놀");
    dialog.save();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.message->text().isEmpty());
  });
  EXPECT_EQ(window.preferences().value()["watchwords"], Json::array());

  // A file that was refused when read is never overwritten.
  write_file(folder / "broken.json", "{not json");
  window.set_preferences(pharmacy_workflow::Preferences(folder / "broken.json"));
  with_dialog(*page, [](WatchwordDialog& dialog) {
    dialog.editor->setPlainText("타이레놀");
    dialog.save();
    EXPECT_EQ(dialog.message->text(),
              "즐겨찾기를 읽지 못해 저장을 중단했습니다. 기존 자료는 보존했습니다.");
  });
  EXPECT_EQ(read_file(folder / "broken.json"), "{not json");
  EXPECT_TRUE(window.pool.empty());
}

}  // namespace
}  // namespace velmora::testing
