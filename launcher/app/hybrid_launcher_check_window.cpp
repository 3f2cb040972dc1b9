// The self-check's steps on the real main window in test mode, and the
// knowledge service read of the online check.
#include <QApplication>
#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/inline_assist.h"
#include "excel/ui/excel_self_check.h"
#include "foundation/errors.h"
#include "foundation/release_info.h"
#include "knowledge/knowledge_client.h"
#include "knowledge/knowledge_client_shared.h"
#include "launcher/app/hybrid_launcher_check_steps.h"
#include "pharmacy/pharmacy_workflow_preferences.h"
#include "pharmacy/pharmacy_workflow_templates.h"
#include "qt/kit/desktop_modern_app.h"
#include "window/desktop_modern_controller.h"
#include "window/desktop_modern_phrases_page.h"
#include "window/desktop_modern_window.h"

namespace velmora::hybrid_launcher::check_steps {
namespace {

namespace fs = std::filesystem;
using desktop_modern::Controller;
using desktop_modern::ModernWindow;

// Values tried for autocomplete_source; the saved phrase has to turn up under each of the three.
const std::array<const char*, 3> LIST_MODES{"both", "builtin", "excel"};
constexpr int COMPACT_WIDTH = 780;
constexpr int COMPACT_HEIGHT = 600;
constexpr int LEAST_WIDTH = 500;

// Showing, resizing and closing take effect partly through queued Qt events. The steps call this
// before they read the window's state, since no event loop runs during the check.
void process_events() {
  QApplication::processEvents();
}

// The error_code form does not throw: a path that cannot be examined counts as missing.
bool file_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// A reply member that is missing or carries nothing.
bool blank(const Json& reply, const char* name) {
  // A reply that is no object has no members, so it counts as blank instead of failing in at().
  if (!reply.is_object() || !reply.contains(name)) return true;
  const Json& value = reply.at(name);
  if (value.is_null()) return true;
  if (value.is_boolean()) return !value.get<bool>();
  if (value.is_string()) return value.get_ref<const std::string&>().empty();
  if (value.is_array() || value.is_object()) return value.empty();
  // Numbers arrive here: 0 is blank and 3 is not. The types above have returned already, so false,
  // \"\" and [] do not depend on this comparison.
  return value == Json(0);
}

// Returns a reference into reply, so reply must outlive its use. A member that is present but null
// is returned as it is; absence is what throws.
const Json& member(const Json& reply, const char* name) {
  if (!reply.is_object() || !reply.contains(name)) throw KeyError(std::string("'") + name + "'");
  return reply.at(name);
}

void pages_and_assets(ModernWindow& window) {
  window.show();
  process_events();
  if (window.width() < LEAST_WIDTH) throw RuntimeError("Desktop UI did not open");

  std::vector<std::string> names;
  for (const auto& [key, page] : *window.pages)
    names.push_back(key);
  // Sorted so that the comparison does not depend on the order in which pages yields its keys. The
  // match is exact: an additional page fails just as a missing one does.
  std::sort(names.begin(), names.end());
  if (names != std::vector<std::string>{"phrases", "settings"})
    throw RuntimeError("Unexpected desktop pages");

  const fs::path icon = release_info::icon();
  if (!file_exists(icon) || !file_exists(icon.parent_path() / "velmora.svg"))
    throw RuntimeError("Velmora brand assets missing");
}

void phrase_templates(desktop_modern::PhrasesPage& page) {
  for (std::size_t index = 0; index < pharmacy_workflow::TEMPLATES.size(); ++index) {
    const auto& expected = pharmacy_workflow::TEMPLATES[index].body;
    // prepare puts the template into the page and the editor's whole text is then compared. The
    // length is passed along, so the expected text needs no terminator.
    if (!page.prepare(static_cast<int>(index)) ||
        page.body->toPlainText() != QString::fromUtf8(expected.data(), expected.size()))
      throw RuntimeError("Phrase example failed");
  }
  // The page still holds the last template of the loop, so that is the phrase saved, and the one
  // saved_phrase_autocomplete looks up next.
  if (!page.save()) throw RuntimeError("Phrase save failed");
}

void saved_phrase_autocomplete(Controller& controller, desktop_modern::PhrasesPage& page) {
  // Needs the save in phrase_templates to have happened: the draft gives the shortcut to look up
  // and the body expected back.
  const auto [shortcut, body] = page.draft();
  const std::string expected = body.toStdString();
  for (const char* mode : LIST_MODES) {
    Json settings = controller.settings();
    // settings is a local value, so the source is switched for this lookup without changing the
    // controller's settings.
    settings["autocomplete_source"] = mode;
    const auto [rows, failed] = inline_assist::Inline::lookup(shortcut.toStdString(), "", settings);
    // Other rows may be present too; one whose display text equals the whole phrase body is
    // enough.
    const bool found = std::any_of(rows.begin(), rows.end(), [&](const Json& row) {
      return inline_assist::display_of(row) == expected;
    });
    if (!failed.empty() || !found) throw RuntimeError("Saved phrase autocomplete failed");
  }
}

void compact_window(ModernWindow& window) {
  window.resize(COMPACT_WIDTH, COMPACT_HEIGHT);
  process_events();
  window.tick();
  window.navigate("settings");
  process_events();
  // isVisible is true in Qt only when the widget and its ancestors are shown, so the page switch
  // above has to be processed before this is read.
  if (!window.update->isVisible())
    throw RuntimeError("Program update button hidden in compact window");
  window.navigate("phrases");
  process_events();
}

// Steps on a live controller and window; the caller closes both.
WindowRecords window_steps(Controller& controller, ModernWindow& window, bool online) {
  // Goes first because it shows the window and confirms a page listed as phrases before the
  // pointer below is dereferenced.
  pages_and_assets(window);
  desktop_modern::PhrasesPage& page = *window.phrases_page();
  phrase_templates(page);
  saved_phrase_autocomplete(controller, page);
  compact_window(window);
  WindowRecords records;
  records.excel_import_check = excel_terms_ui::self_check(window);
  if (online) records.online_reference_check = online_reference();
  return records;
}

}  // namespace

WindowRecords window(const fs::path& folder, bool online) {
  // Qt needs its application object before a widget is made, so this precedes the window.
  desktop_modern::create_qt_app();
  Controller controller(Controller::Options{true, folder / "settings.json", {}, {}});
  WindowRecords records;
  // A step's failure is held here instead of leaving at once, so that the controller and window
  // are closed before it travels on.
  std::exception_ptr failure;
  {
    ModernWindow main_window(controller, pharmacy_workflow::Preferences(folder / "prefs.json"));
    try {
      records = window_steps(controller, main_window, online);
    } catch (...) {
      failure = std::current_exception();
    }
    // Closed in this order whatever happened; a step's failure comes first.
    try {
      controller.close();
    } catch (...) {
      // Recorded only when the steps passed; otherwise the earlier failure would be lost.
      if (!failure) failure = std::current_exception();
    }
    main_window.close();
    // Lets the events raised by closing run while the window object still exists; the block's end
    // destroys it.
    process_events();
  }
  // By now the window is destroyed, while the controller it was built on is still alive.
  if (failure) std::rethrow_exception(failure);
  return records;
}

Json online_reference() {
  // The three calls form a chain: a search that must give rows, a product read by a fixed id, then
  // a section of that product. The search result does not choose the product.
  std::shared_ptr<knowledge_client::Client> client = knowledge_client::client();
  Json search = Json::object();
  search["query"] = "타이레놀 500";
  search["active_only"] = true;
  search["scope"] = "auto";
  search["page"] = 0;
  if (blank(client->call("products", search, false), "rows"))
    throw ValueError("약품 서버 검색 실패");

  const Json product = client->call("product", Json{{"id", "200301639"}}, false);
  Json section = Json::object();
  section["id"] = member(product, "id");
  // Passes on the version named in the product reply, so the section is asked for under that same
  // version. A reply without it ends here with a KeyError.
  section["version"] = member(product, "_version");
  section["section"] = "기본정보";
  section["page"] = 0;
  if (blank(client->call("section", section, false), "text"))
    throw ValueError("약품 본문 읽기 실패");

  Json record = Json::object();
  record["ok"] = true;
  record["data_version"] = client->version();
  record["search_and_full_section"] = true;
  return record;
}

}  // namespace velmora::hybrid_launcher::check_steps
