// Saving the form, the mode hotkeys and the switch button with their
// notice, the tray, tab changes, update readiness and shutting down.
#include <algorithm>

#include "classic/desktop_app.h"
#include "dictionary/client_terms.h"
#include "foundation/product_edition.h"
#include "settings/desktop_settings.h"
#include "windows/win32/constants.h"
#include "windows/win32/hotkeys/desktop_win32_hotkeys.h"

namespace velmora::desktop_app {

using classic_tk::Args;

namespace {

// Reads the form into a validated settings record, stores it, and keeps the engine, tray tooltip,
// switch button text and status line in step with it. Saving and toggling both write the file
// first and replace settings_ after the write has succeeded, so a failed write leaves the record
// in memory unchanged. A failed settings load blocks both, as well as program updates. Toggling
// also shows a short notice that a timer removes. Shutting down stops the services before the Tk
// root they work with is destroyed.
std::string code_of(const std::string& name) {
  for (const auto& entry : LANGUAGES)
    if (entry.label == name) return std::string(entry.code);
  throw ValueError("저장된 설정 형식이 잘못되었습니다.");
}

// Text made up of blanks alone returns empty here, so the last-character search below always finds
// something.
std::string trimmed(const std::string& text) {
  const char* spaces = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(spaces);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

}  // namespace

void App::ensure_settings_writable() const {
  if (settings_load_failed_) throw ValueError(settings_recovery_message());
}

// Starts from a copy of settings_, so keys that have no field on the form keep their values.
// Neither settings_ nor the file changes here; bad input leaves as a ValueError, which save() puts
// on the status line.
Json App::form_settings() {
  ensure_settings_writable();
  Json value = settings_;
  const std::string specialty = fields_.at("specialty")->get();
  // The field holds the displayed name; the record stores the value it maps to.
  auto found = specialties_.find(specialty);
  if (found == specialties_.end()) throw ValueError("저장된 설정 형식이 잘못되었습니다.");
  value["specialty"] = found->second;
  value["language"] = code_of(fields_.at("language")->get());
  value["domain"] = "clinical";
  value["hotkey"] = trimmed(fields_.at("hotkey")->get());
  value["pharmacy_hotkey"] = trimmed(fields_.at("pharmacy_hotkey")->get());
  value["pharmacy_language"] = code_of(fields_.at("pharmacy_language")->get());
  // Every line counts, empty ones too; the final line feed makes none.
  const std::string text = interp_->eval({excluded_, "get", "1.0", "end"});
  Json lines = Json::array();
  std::size_t start = 0;
  // "a\n\nb\n" gives "a", "" and "b". An empty editor still returns one line feed from Tk and so
  // gives a single empty line.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  value["excluded"] = client_terms::excluded_words(lines);
  value["role"] = selected_role_;
  value["pharmacy_mode"] = "all";
  // The results of hotkey() are compared, not the typed texts, so two spellings with the same
  // result also clash.
  const auto physician = desktop_win32::hotkey(value["hotkey"]);
  const auto pharmacist = desktop_win32::hotkey(value["pharmacy_hotkey"]);
  if (physician == pharmacist) throw ValueError("의사용과 약사용 단축키는 서로 다르게 지정하세요.");
  // The edition's role and the validator's record: what a restart would load.
  return validate_settings(product_edition::constrain(value));
}

void App::save() {
  try {
    Json value = form_settings();
    value["enabled"] = true;
    // Bound before the write: if this throws, the file and settings_ are still the old ones.
    bind_settings(value);
    try {
      write_settings(value, settings_path());
    } catch (const OsError&) {
      // settings_ still holds the previous record, so the hotkeys go back to it before the outer
      // handler reports the failure.
      bind_settings(settings_);
      throw;
    }
    settings_ = value;
    inline_->set_enabled(true);
    switch_text_->set("자동완성 끄기");
    native_->tooltip("벨모라 · 켜짐 · 클릭하여 설정");
    status_->set("저장 완료 · 자동완성 켜짐. 입력 칸에서 단축어를 입력하세요.");
    // Reached on success alone; after a failure the window stays up so that the status line can be
    // read.
    hide();
  } catch (const ValueError& failure) {
    status_->set(failure.what());
  } catch (const OsError& failure) {
    status_->set(failure.what());
  }
}

// Toggles the engine, or applies the given role, and stores the outcome before anything else
// changes. An empty role counts as none. The window is withdrawn first and comes back if the state
// could not be stored.
void App::invoke(win32::HWND, const std::optional<std::string>& role) {
  interp_->eval({"wm", "withdraw", "."});
  const std::optional<std::string> given =
      role && !role->empty() ? role : std::optional<std::string>();
  // The toggle starts from what the engine is doing now, not from the stored "enabled" flag.
  const Json value = toggled_settings(settings_, inline_->enabled(), given);
  try {
    // Inside the try, so a failed settings load is reported on the status line like a failed
    // write.
    ensure_settings_writable();
    write_settings(value, settings_path());
  } catch (const Error& failure) {
    const bool handled = dynamic_cast<const OsError*>(&failure) != nullptr ||
                         dynamic_cast<const ValueError*>(&failure) != nullptr;
    if (!handled) throw;
    status_->set(settings_load_failed_
                     ? std::string(failure.what())
                     : "켜짐/꺼짐 상태를 저장하지 못했습니다. 설정을 확인하세요.");
    interp_->eval({"wm", "deiconify", "."});
    return;
  }
  settings_ = value;
  // form_settings() stores selected_role_ as the role, so it and the visible tab must follow the
  // switch, or the next save would bring the old role back.
  if (given) {
    selected_role_ = *given;
    interp_->eval({mode_tabs_, "select", *given == "pharmacist" ? pharmacy_page_ : doctor_page_});
  }
  inline_->set_enabled(settings_.value("enabled", false));
  switch_text_->set(settings_.value("enabled", false) ? "자동완성 끄기" : "자동완성 켜기");
  native_->tooltip(tray_tip(inline_->enabled()));
  show_switch_notice();
}

// Takes its colour and text from the engine state and the role in settings_, so both must be up to
// date before the call.
void App::show_switch_notice() {
  classic_tk::Interp& tk = *interp_;
  const bool on = inline_->enabled();
  const std::string background = on ? "#173d30" : "#583737";
  const std::string notice = tk.path(".", "notice");
  tk.eval({"toplevel", notice, "-background", background});
  tk.eval({"wm", "overrideredirect", notice, "1"});
  tk.eval({"wm", "attributes", notice, "-topmost", "1"});
  const bool pharmacist = settings_.value("role", Json()) == Json("pharmacist");
  const std::string text = std::string(pharmacist ? "약품 자동완성" : "자동완성 · TIP") +
                           (on ? " 켜짐" : " 꺼짐 — 단축키로 다시 켜세요");
  const std::string label = tk.path(notice, "text");
  tk.eval({"label", label, "-text", text, "-foreground", "white", "-background", background,
           "-font", tk.list({"맑은 고딕", "14", "bold"}), "-padx", "20", "-pady", "14"});
  tk.eval({"pack", label});
  // Lets Tk lay out the label; before that the requested width is not yet that of the text.
  tk.eval({"update", "idletasks"});
  const int screen = std::stoi(tk.eval({"winfo", "screenwidth", "."}));
  const int width = std::stoi(tk.eval({"winfo", "reqwidth", notice}));
  // Leaves 35 pixels at the right edge: a 300-pixel notice on a 1920-pixel screen starts at 1585.
  // One too wide for that starts at 0.
  const int x = std::max(0, screen - width - 35);
  tk.eval({"wm", "geometry", notice, "+" + std::to_string(x) + "+45"});
  auto window = std::make_unique<classic_tk::NativeWindow>(tk, notice);
  // No activation keeps the focus in the program the user is typing in; the tool window style
  // keeps the notice off the taskbar.
  window->add_ex_style(win32::WS_EX_NOACTIVATE | win32::WS_EX_TOOLWINDOW);
  window->show_no_activate();
  notices_.push_back({notice, std::move(window)});
  // The path is captured by value because the local string is gone when the timer fires. Notices
  // may overlap, and each has its own timer.
  timers_->after(NOTICE_MS, [this, notice] { destroy_notice(notice); });
}

// An unknown path is ignored. The native wrapper is freed before its Tk window is destroyed. The
// path must not refer to the string inside notices_, since the erase would free it before its last
// use.
void App::destroy_notice(const std::string& path) {
  auto found = std::find_if(notices_.begin(), notices_.end(),
                            [&](const Notice& notice) { return notice.path == path; });
  if (found == notices_.end()) return;
  notices_.erase(found);
  if (interp_->exists(path)) interp_->eval({"destroy", path});
}

win32::HWND App::notice_handle(const std::string& path) {
  for (auto& notice : notices_)
    if (notice.path == path) return notice.window->handle();
  return nullptr;
}

std::vector<std::string> App::notices() const {
  std::vector<std::string> paths;
  for (const auto& notice : notices_)
    paths.push_back(notice.path);
  return paths;
}

void App::hide() {
  if (native_->tray_ok())
    interp_->eval({"wm", "withdraw", "."});
  else
    interp_->eval({"wm", "iconify", "."});  // no tray icon: the taskbar keeps a way back
}

void App::show_settings() {
  interp_->eval({"wm", "deiconify", "."});
  interp_->eval({"raise", "."});
}

// Changes selected_role_ and the status line; hotkeys, engine and file stay as they are until
// save().
void App::mode_changed() {
  if (settings_load_failed_) {
    status_->set(settings_recovery_message());
    return;
  }
  const std::string current = interp_->eval({mode_tabs_, "select"});
  if (current == doctor_page_)
    selected_role_ = "physician";
  else if (current == pharmacy_page_)
    selected_role_ = "pharmacist";
  else
    return;
  const std::string word = selected_role_ == "physician" ? "의사용" : "약사용";
  if (settings_.value("role", Json()) == Json(selected_role_) && settings_.value("enabled", false))
    status_->set(word + " 자동완성 켜짐 · 설정을 변경했다면 저장하고 상주를 누르세요.");
  else
    status_->set(word + " 설정 · 저장하고 상주를 누르면 적용됩니다.");
}

// Returns quietly when an update may start and throws a ValueError with the reason when not.
void App::ensure_update_ready() {
  ensure_settings_writable();
  // Tk names the window that holds the input grab, as a modal dialog does; an empty answer means
  // there is none.
  if (!interp_->eval({"grab", "current", "."}).empty())
    throw ValueError("열려 있는 입력창을 완료하거나 취소한 뒤 업데이트하세요.");
  // Hidden sub-pages are asked too, because they keep their unsaved input after Back.
  for (const auto& [key, frame] : subpages_) {
    auto hooks = hooks_.find(contents_.at(key));
    if (hooks == hooks_.end() || !hooks->second.has_unsaved_work) continue;
    if (hooks->second.has_unsaved_work())
      throw ValueError(
          "작성 중인 개인 문구가 있습니다. 문구 화면에서 저장 또는 취소한 뒤 업데이트하세요.");
  }
}

void App::close() {
  if (closed_) return;
  // Set before the teardown, so a second call, even one made during it, returns at once.
  closed_ = true;
  inline_->close();
  native_->close();
  pump_->stop();
  timers_->destroy();
  // Frees the native wrappers while their Tk windows still exist; destroying the root then takes
  // those windows with it.
  notices_.clear();
  if (interp_->exists(".")) interp_->eval({"destroy", "."});
}

}  // namespace velmora::desktop_app
