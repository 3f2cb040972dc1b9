/*
 * Fills the classic window's options with functions that attach the overlay, open the phrase
 * editor and build the pharmacy page. The window calls them later with itself as argument, so
 * nothing is built at installation. The editor reaches the window through an adapter, and links
 * from the pharmacy page go to the caller's opener or to open_official().
 */
#include "classic/classic_pages.h"

#include <cstdint>
#include <memory>

#include "classic/overlay.h"
#include "classic/pharmacy_reference.h"
#include "classic/phrase_editor.h"
#include "engine/inline_assist.h"
#include "foundation/errors.h"
#include "pharmacy/pharmacy_workflow_products.h"
#include "windows/win32/api.h"
#include "windows/win32/constants.h"
#include "windows/win32/wide.h"

namespace velmora::desktop_app {
namespace {

// The phrase editor's view of the classic window.
class WindowForEditor final : public phrase_editor::EditorHost {
 public:
  // Keeps a plain reference, so the App must outlive the editor that shares ownership of this
  // adapter.
  explicit WindowForEditor(App& app) : app_(app) {}

  classic_tk::Interp& interp() override { return app_.interp(); }
  Json settings() const override { return app_.settings(); }
  void set_settings(Json value) override { app_.adopt_settings(std::move(value)); }
  std::filesystem::path settings_path() const override { return app_.settings_path(); }
  std::string scroll_content(const std::string& parent) override {
    return app_.scroll_content(parent);
  }
  void navigate(const std::string& key, const std::string& title,
                std::function<void(const std::string&)> build) override {
    app_.navigate(key, title, build);
  }
  void finish_page(const std::string& key) override { app_.finish_page(key); }
  void ensure_settings_writable() override { app_.ensure_settings_writable(); }
  void set_page_hooks(const std::string& container, phrase_editor::PageHooks hooks) override {
    // The editor and the window have separate hook types. Only these two members are carried over;
    // any others in the window's record keep their values.
    PageHooks& own = app_.hooks(container);
    own.on_show = std::move(hooks.on_show);
    own.has_unsaved_work = std::move(hooks.has_unsaved_work);
  }
  void set_inline_enabled(bool enabled) override { app_.engine().set_enabled(enabled); }
  void set_switch_text(const std::string& text) override { app_.switch_text().set(text); }
  void tooltip(const std::string& text) override { app_.native().tooltip(text); }
  void set_status(const std::string& text) override { app_.status().set(text); }

 private:
  App& app_;
};

}  // namespace

void open_official(App& app, const std::string& url) {
  std::string checked;
  try {
    // Refusal comes in two forms: a ValueError, whose own message is shown, or an empty result,
    // which gets the fixed text below. Neither reaches the shell.
    checked = pharmacy_workflow::official_url(url);
  } catch (const ValueError& refusal) {
    app.status().set(refusal.what());
    return;
  }
  if (checked.empty()) {
    app.status().set("공식 원문 주소를 확인할 수 없습니다.");
    return;
  }
  // A named variable, because the pointer from c_str() must stay valid through the shell call.
  const std::u16string address = win32::widen(checked);
  const auto started = reinterpret_cast<std::uintptr_t>(win32::api().ShellExecuteW(
      nullptr, u"open", address.c_str(), nullptr, nullptr, win32::SW_SHOWNORMAL));
  // The shell reports success as a value above 32.
  if (started <= 32)
    app.status().set("브라우저를 열지 못했습니다. 기본 브라우저 설정을 확인해 주세요.");
}

void install_pages(App::Options& options, std::function<void(const std::string&)> open_link) {
  // Runs once an engine exists, since the overlay is handed to it and draws through the window's
  // interpreter.
  options.attach_view = [](App& app, inline_assist::Inline& engine) {
    engine.set_modern_view(std::make_shared<classic::Overlay>(app.interp()));
  };
  options.phrase_editor = [](App& app) {
    phrase_editor::editor(std::make_shared<WindowForEditor>(app));
  };
  options.pharmacy_page = [open_link](App& app, const std::string& content,
                                      const std::string& section) {
    // Works on a copy, so the captured function stays intact if the page is built again. An empty
    // one is replaced here because calling it would throw. The replacement refers to app, so the
    // page must not use it after the App is gone.
    auto opener = open_link;
    if (!opener) opener = [&app](const std::string& url) { open_official(app, url); };
    pharmacy_reference::build_page(
        pharmacy_reference::PageHost{app.interp(), app.root(), std::move(opener)}, content,
        section);
  };
}

}  // namespace velmora::desktop_app
