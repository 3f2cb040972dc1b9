// The controller's construction and the road every settings write takes.
#include "window/desktop_modern_controller.h"

#include "window/desktop_modern_desktop_tray.h"

#include <QApplication>

#include "engine/input_policy/input_policy.h"
#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/product_edition.h"
#include "foundation/release_info.h"
#include "knowledge/knowledge_client_settings.h"
#include "qt/native_window.h"
#include "settings/desktop_settings.h"
#include "window/desktop_modern_settings_page.h"

namespace velmora::desktop_modern {

using desktop_qt_host::Value;

namespace {

// Owns the application's settings and keeps the native layer, the input engine and the tray text
// in step with them. The constructor reads the settings, obtains the two parts, applies the
// settings to them and starts the update check last. Later changes go through persist, which
// writes the file before the new record takes effect. If the settings could not be read, defaults
// are used and saving is blocked, so the old file is not overwritten.
bool enabled_in(const Json& settings) {
  const auto found = settings.find("enabled");
  return found != settings.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace

// Words apply in order, so the last of "disabled" and "!disabled" wins; other words change
// nothing.
void ButtonAdapter::state(const std::vector<std::string>& states) {
  for (const std::string& word : states) {
    if (word == "disabled") disabled = true;
    if (word == "!disabled") disabled = false;
  }
}

void ButtonAdapter::configure(std::string_view style) {
  primary = style == "Primary.TButton";
}

// A missing role, or one other than "pharmacist", gets the physician wording.
std::string tray_text(const Json& settings) {
  const bool pharmacist = settings.value("role", Json()) == "pharmacist";
  return std::string("벨모라 · ") + (pharmacist ? "약사용" : "의사용") +
         (enabled_in(settings) ? " 켜짐" : " 꺼짐") + " · 클릭하여 열기";
}

Controller::Controller(Options options)
    : testing_(options.testing),
      settings_path_(std::move(options.settings_path)),
      root_(std::make_unique<desktop_qt_host::QtEventHost>()) {
  read(settings_path_);
  status = std::make_shared<Value>("");
  update_text = std::make_shared<Value>("현재 버전 v" + std::string(release_info::VERSION));
  update_hint = std::make_shared<Value>("시작할 때 새 버전을 확인합니다");
  data_text = std::make_shared<Value>("이 PC에 저장된 용어 자료를 사용합니다");
  if (testing_) {
    native_ = std::make_unique<NativeStub>();
    engine_ = std::make_unique<EngineStub>();
  } else {
    if (!options.make_parts)
      throw RuntimeError("the controller needs its Windows layer and engine");
    // The factory receives a controller still under construction: native_ and engine_ are null
    // until it returns, so it may keep the reference but not call methods that use them.
    Parts parts = options.make_parts(*this);
    native_ = std::move(parts.native);
    engine_ = std::move(parts.engine);
    // The tray takes over the native part and wraps it. Its callback holds this, which is sound
    // because the tray is owned by the controller.
    if (qt_native::simulated_desktop())
      native_ = std::make_unique<DesktopTray>(
          std::move(native_), [this] { show_settings(); },
          QSystemTrayIcon::isSystemTrayAvailable());
  }
  try {
    // Refused shortcut settings leave a message in the status and the construction goes on. The
    // throw skips set_enabled, so the engine is not switched on here.
    bind_settings(settings_);
    engine_->set_enabled(enabled_in(settings_));
  } catch (const ValueError& refusal) {
    status->set(refusal.what());
  }
  if (!testing_ && app_paths::development()) {
    update_text->set("개발 모드");
    update_hint->set(knowledge_client::local_autocomplete()
                         ? "자동완성은 PC에서 · 약품 자료 검색은 인터넷 사용"
                     : knowledge_client::enabled() ? "서버 연결 시험 · 인터넷 필요"
                                                   : "로컬 개발 자료 사용");
    update_button.disabled = true;
  }
  // Comes last, so the callback meets a controller with its parts, texts and button state in
  // place.
  if (!testing_ && options.start_updates) options.start_updates(*this);
}

Controller::~Controller() = default;

void Controller::read(const std::optional<std::filesystem::path>& path) {
  try {
    settings_ = path ? desktop_app::read_settings(*path) : desktop_app::read_settings();
    // Set by each read, and tested by ensure_settings_writable before a save or an update.
    settings_load_failed_ = false;
  } catch (const OsError&) {
    settings_ = desktop_app::DEFAULTS();
    settings_load_failed_ = true;
  } catch (const ValueError&) {
    settings_ = desktop_app::DEFAULTS();
    settings_load_failed_ = true;
  }
}

std::filesystem::path Controller::settings_path() const {
  return settings_path_ ? *settings_path_ : desktop_app::SETTINGS();
}

void Controller::ensure_settings_writable() const {
  if (settings_load_failed_)
    throw ValueError(
        "이전 설정을 읽지 못해 저장을 중단했습니다. 기존 파일은 보존했습니다. 운영자에게 설정 "
        "복구를 요청하세요.");
}

// An edition built for one role passes null for the other role's shortcut; an edition with neither
// role name passes both.
void Controller::bind_settings(const Json& value) {
  const std::string_view role = product_edition::ROLE;
  const Json none;
  const Json physician = role == "pharmacist" ? none : value.value("hotkey", none);
  const Json pharmacist = role == "physician" ? none : value.value("pharmacy_hotkey", none);
  native_->bind_modes(physician, pharmacist);
}

// The order matters: if the write throws, settings_, the engine and the tray text stay as they
// were. Shortcuts are not bound again here; that is the work of bind_settings.
void Controller::persist(const Json& value, bool refresh_inline) {
  ensure_settings_writable();
  const Json record = product_edition::constrain(value);
  desktop_app::write_settings(record, settings_path());
  settings_ = record;
  if (refresh_inline) engine_->set_enabled(enabled_in(settings_));
  native_->tooltip(tray_text(settings_));
}

void Controller::set_popup_options(const Json& changes) {
  // Any other key, an empty object or a non-object is refused, so this route cannot change a role
  // or a shortcut.
  const bool popup_keys_only =
      changes.is_object() && !changes.empty() &&
      std::all_of(changes.items().begin(), changes.items().end(), [](const auto& item) {
        return item.key() == "popup_size" || item.key() == "popup_dimensions" ||
               item.key() == "popup_font_scale";
      });
  if (!popup_keys_only) throw ValueError("자동완성 표시 설정을 확인하세요.");
  Json record = settings_;
  for (const auto& [key, item] : changes.items())
    record[key] = item;
  // Normalized over the full record and then laid over it, so the saved options are the normalized
  // ones and the other settings survive.
  const Json options = input_policy::normalize_options(record);
  for (const auto& [key, item] : options.items())
    record[key] = item;
  // Passes false because the enabled state has not changed, so the engine is left alone.
  persist(record, false);
  if (window_ && window_->settings_page()) window_->settings_page()->sync_saved_options(changes);
}

// Shortcuts and engine are both stopped so that the keys being recorded do not trigger them.
// end_shortcut_capture must follow to restore them.
void Controller::begin_shortcut_capture() {
  recording_shortcut_ = true;
  native_->suspend_shortcuts(true);
  engine_->set_enabled(false);
}

void Controller::end_shortcut_capture() {
  if (closed_) return;
  native_->suspend_shortcuts(false);
  // Restored from the saved setting, not simply switched on: a user who had it off keeps it off.
  engine_->set_enabled(enabled_in(settings_));
  recording_shortcut_ = false;
}

// Returns what the form shows now, which may differ from the saved settings_.
Json Controller::form_settings() {
  if (!window_ || !window_->settings_page()) throw RuntimeError("the main window is not there");
  return window_->settings_page()->value();
}

// Refuses an update while settings cannot be saved, the window has unsaved work, a modal dialog is
// open or the phrase window is open. Returning without a throw means ready.
void Controller::ensure_update_ready() {
  ensure_settings_writable();
  if ((window_ && window_->has_unsaved_work()) || QApplication::activeModalWidget() != nullptr ||
      engine_->phrase_window_open())
    throw ValueError("작성 중인 문장과 설정을 먼저 저장하거나 되돌린 뒤 업데이트하세요.");
}

}  // namespace velmora::desktop_modern
