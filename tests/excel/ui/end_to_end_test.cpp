// End to end: a list registered through the import dialog completes in
// another program's field on the simulated desktop, through the real hooks,
// text target, engine and popup; a list registered with code search
// completes from its code.
#include <QApplication>
#include <QPointer>

#include "dictionary/autocomplete_store.h"
#include "engine/clock.h"
#include "engine/inline_assist.h"
#include "excel/term_lookup.h"
#include "excel/term_store.h"
#include "qt/desktop_modern_inline.h"
#include "qt/desktop_qt_host.h"
#include "settings/desktop_settings.h"
#include "tests/excel/ui/dialog_fixture.h"
#include "windows/desktop/engine_text_access.h"
#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/wide.h"

namespace velmora::testing {
namespace {

using desktop_modern_inline::InlineView;
namespace store = autocomplete_store;

// Adds a simulated desktop and a running engine to the dialog fixture. A test registers a list
// through the dialog or the store, types into the edit field of the simulated program, and reads
// that field back. The simulated desktop has to be set as the API before the engine is built on
// it.
class ExcelEndToEndTest : public DialogTest {
 protected:
  void SetUp() override {
    excel_terms::install_provider();
    inline_assist::use_system_clock();
    sim = std::make_shared<win32::SimDesktop>();
    win32::set_api(sim);
    store::reset_for_testing();
    store::initialize(std::filesystem::path(VELMORA_PROGRAM_FOLDER) / "data",
                      sandbox.config() / "autocomplete");
    const win32::DWORD pid = sim->add_program(u"C:\\Program Files\\PharmIT\\pharmit.exe");
    target = sim->add_window(pid, u"PharmITMain", {100, 100, 900, 700});
    edit = sim->add_edit(target, u"처방: ");
    // The text before the caret is four UTF-16 units long, so the empty selection at 4 puts the
    // caret at its end and typed text is appended.
    sim->set_selection(edit, 4, 4);
    sim->set_caret(edit, win32::RECT{40, 2, 41, 20});
    sim->focus(edit);

    Json record = desktop_app::DEFAULTS();
    record["enabled"] = true;
    settings = desktop_app::validate_settings(record);
    host = std::make_unique<desktop_qt_host::QtEventHost>();
    popup = new InlineView([](const Json&) {});
    inline_assist::Inline::Neighbours parts;
    parts.uia = std::make_shared<desktop_win32::EngineTextAccess>();
    // The engine gets the settings through a callback that reads the fixture's field at each call.
    // It holds a reference to the host as well, so both must outlive it.
    engine = std::make_unique<inline_assist::Inline>(
        *host, [this] { return settings; }, status, std::move(parts));
    engine->set_modern_view(popup->port());
    engine->set_enabled(true);
  }
  // The engine goes first, because it refers to the host and to the popup's port. Deletions posted
  // meanwhile are then carried out by hand, as no event loop is running to do it. The popup has no
  // parent and is deleted here; its QPointer is null if it has already gone.
  void TearDown() override {
    engine.reset();
    host->destroy();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete popup.data();
    store::close_thread();
    store::reset_for_testing();
  }
  void key(int vk) {
    sim->key_down(vk);
    sim->key_up(vk);
  }
  // Types text, takes the first candidate with Down and Enter.
  void complete(const std::u16string& text) {
    sim->type(text);
    // Each key waits for the state that the key before it brings about: the popup is up before
    // Down, and the choice is made and the keys armed before Enter. A failed ASSERT leaves this
    // helper alone, so the caller's check of the text still runs.
    ASSERT_TRUE(until([&] { return popup->isVisible() && engine->shown(); }));
    key(win32::VK_DOWN);
    ASSERT_TRUE(until([&] { return engine->keys().choice_made() && engine->keys().armed(); }));
    key(win32::VK_RETURN);
    ASSERT_TRUE(until([&] { return !popup->isVisible() && !engine->target(); }));
  }
  std::string edit_text() { return win32::narrow(sim->text(edit)); }

  std::shared_ptr<win32::SimDesktop> sim;
  win32::HWND target = nullptr;
  win32::HWND edit = nullptr;
  Json settings;
  std::unique_ptr<desktop_qt_host::QtEventHost> host;
  QPointer<InlineView> popup;
  std::shared_ptr<inline_assist::StatusValue> status =
      std::make_shared<inline_assist::StatusValue>();
  std::unique_ptr<inline_assist::Inline> engine;
};

TEST_F(ExcelEndToEndTest, RegisteredListCompletesInAnotherProgram) {
  make_dialog();
  open(workbook("약국 목록.xlsx", prescription_rows({{"", "", "", "VM01", "벨모테린정 5mg"},
                                                     {"", "", "", "VM02", "벨모시럽 100mL"}})));
  dialog->save();
  ASSERT_TRUE(dialog->saved);
  dialog.reset();

  // The third syllable tells the two names apart, so the first candidate is the one expected. The
  // typed part is replaced by the full name, not followed by it.
  complete(u"벨모테");
  EXPECT_EQ(edit_text(), "처방: 벨모테린정 5mg");
  EXPECT_EQ(engine->last_error(), "");
}

// The dialog registers new lists without code search, so this list goes straight to the store with
// the last argument true. The 2 is the Excel line of the first data row. The code does not occur
// in the name, so a match can come from the code column alone.
TEST_F(ExcelEndToEndTest, CodeCompletesWhenTheListSearchesCodes) {
  make_dialog();
  open(workbook("코드 목록.xlsx", prescription_rows({{"", "", "", "VMX7", "벨모크림 20g"}})));
  // The list that a replacement keeps with code search on.
  excel_terms::register_list("pharmacist", *dialog->report, {2}, "코드 목록", true);
  dialog.reset();

  complete(u"VMX7");
  EXPECT_EQ(edit_text(), "처방: 벨모크림 20g");
}

}  // namespace
}  // namespace velmora::testing
