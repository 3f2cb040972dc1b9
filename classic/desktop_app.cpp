/*
 * Builds the classic settings window in numbered steps, recording progress in steps_, and takes it
 * down again. Small helpers turn widget requests into commands for one Tk interpreter, and
 * changing text lives in Tk variables that widgets follow by name, so a variable has to exist
 * before its widget. Settings are read before the widgets that show them; the Windows layer and
 * the engine come after the tabs and are then given the settings. Button handlers lead back into
 * App, and teardown releases the interpreter last.
 */
#include "classic/desktop_app.h"

#include <algorithm>

#include "classic/desktop_guide.h"
#include "classic/desktop_scroll.h"
#include "classic/desktop_services.h"
#include "classic/desktop_theme.h"
#include "dictionary/client_terms.h"
#include "foundation/platform/path_text.h"
#include "foundation/release_info.h"
#include "settings/desktop_settings.h"
#include "updates/ui/desktop_updates.h"

namespace velmora::desktop_app {

using classic_tk::Args;
using classic_tk::Interp;
using classic_tk::Variable;

namespace {

constexpr char RECOVERY[] =
    "이전 설정을 읽지 못해 저장을 중단했습니다. 기존 파일은 보존했습니다. 프로그램을 다시 "
    "실행하거나 운영자에게 설정 복구를 요청하세요.";

// A missing member and one of another type both give the fallback: a role stored as the number 3
// reads as "physician" in step 9.
std::string text_member(const Json& record, const char* key, const std::string& fallback) {
  auto found = record.find(key);
  return found != record.end() && found->is_string() ? found->get<std::string>() : fallback;
}

}  // namespace

std::string App::settings_recovery_message() {
  return RECOVERY;
}

// The interpreter derives the widget's path from parent and hint, and the new widget is created
// under it. The returned path is the handle for later commands; the widget stays invisible until
// it is packed or added to a notebook.
std::string App::widget(const std::string& kind, const std::string& parent, const std::string& hint,
                        const Args& options) {
  const std::string path = interp_->path(parent, hint);
  Args words = {kind, path};
  words.insert(words.end(), options.begin(), options.end());
  interp_->eval(words);
  return path;
}

// Options go through word by word: {"-side", "left"} becomes pack <widget> -side left. The order
// of calls matters, since Tk gives out space in packing order.
void App::pack(const std::string& widget, const Args& options) {
  Args words = {"pack", widget};
  words.insert(words.end(), options.begin(), options.end());
  interp_->eval(words);
}

// Wraps a plain function as a Tcl command and returns the command's name for -command or bind.
// Arguments from Tcl are dropped and the reply is empty. The handlers here capture this, so they
// must not run once the App is gone.
std::string App::callback(const std::string& hint, std::function<void()> fn) {
  return interp_->command(hint, [fn = std::move(fn)](const Args&) {
    fn();
    return classic_tk::Reply();
  });
}

App::App(Options options) : options_(std::move(options)) {
  // 1. Root window.
  interp_ = std::make_unique<Interp>();
  // The timers run on the interpreter and the pump on the timers, which is why the destructor
  // releases them in the opposite order.
  timers_ = std::make_unique<classic_tk::TkTimerHost>(*interp_);
  // The hidden window's messages (hotkeys, tray clicks) on the Tk loop.
  pump_ = std::make_unique<classic_tk::MessagePump>(*timers_);
  Interp& tk = *interp_;
  tk.eval({"wm", "title", ".", "벨모라 설정"});
  const std::filesystem::path icon = options_.icon.value_or(release_info::icon());
  // With an error code, exists() reports a failure as false instead of throwing, so an unreachable
  // icon does not stop the window.
  std::error_code error;
  if (std::filesystem::exists(icon, error)) {
    window_icon_ = classic_tk::set_window_icon(tk, icon);
  }
  // Leaves a margin of 60 by 100 pixels on small screens: 1366x768 gives 1280x668, while 1920x1080
  // gets the full 1280x960.
  const int screen_width = std::stoi(tk.eval({"winfo", "screenwidth", "."}));
  const int screen_height = std::stoi(tk.eval({"winfo", "screenheight", "."}));
  tk.eval({"wm", "geometry", ".",
           std::to_string(std::min(1280, screen_width - 60)) + "x" +
               std::to_string(std::min(960, screen_height - 100))});
  tk.eval({"wm", "minsize", ".", "900", "550"});
  steps_.push_back("root");

  // 2. Theme.
  desktop_theme::apply(tk);
  steps_.push_back("theme");

  // 3. Settings.
  std::string note;
  // Only these two failures fall back to the defaults; any other exception ends construction.
  try {
    settings_ = read_settings(settings_path());
  } catch (const OsError&) {
    note = "이전 설정을 읽지 못했습니다. 기본값을 확인한 뒤 저장하세요.";
  } catch (const ValueError&) {
    note = "이전 설정을 읽지 못했습니다. 기본값을 확인한 뒤 저장하세요.";
  }
  if (!note.empty()) settings_ = DEFAULTS();
  // Kept beyond the constructor's note, because step 19 uses it to put the recovery notice over
  // whatever the status line says by then.
  settings_load_failed_ = !note.empty();
  steps_.push_back("settings");

  // 4. Specialties: a repeated name keeps its first place and takes the later id.
  for (const Json& profile : client_terms::profiles()) {
    const std::string name = profile.at("name").get<std::string>();
    const std::string id = profile.at("id").get<std::string>();
    // The list holds the order for the combo box. For A=1, B=2, A=3 it ends as A=3, B=2.
    auto place = std::find_if(specialty_order_.begin(), specialty_order_.end(),
                              [&](const auto& entry) { return entry.first == name; });
    if (place == specialty_order_.end())
      specialty_order_.emplace_back(name, id);
    else
      place->second = id;
    // Assignment also keeps the later id, so the map and the ordered list agree.
    specialties_[name] = id;
  }
  steps_.push_back("specialties");

  // 5. Home page.
  home_page_ = widget("ttk::frame", ".", "home", {"-padding", "28", "-style", "Page.TFrame"});
  pack(home_page_, {"-fill", "both", "-expand", "1"});
  steps_.push_back("home");

  // 6. Header.
  build_header();
  steps_.push_back("header");
  // 7. Footer.
  build_footer();
  steps_.push_back("footer");
  // 8. Status bar.
  status_ = std::make_unique<Variable>(
      tk, note.empty() ? std::string("입력 도우미 상태를 확인하고 있습니다.") : note);
  // The text names what a click will do, not the present state: an enabled assistant shows the
  // text for turning it off.
  switch_text_ = std::make_unique<Variable>(
      tk, settings_.value("enabled", false) ? "자동완성 끄기" : "자동완성 켜기");
  // Needs both variables above, because its widgets take their names.
  build_status_bar();
  steps_.push_back("status");

  // 9. Tabs.
  mode_tabs_ = widget("ttk::notebook", home_page_, "tabs");
  // Packed after the header, footer and status bar, so the tabs get the space that is left and
  // those bars keep theirs when the window shrinks.
  pack(mode_tabs_, {"-fill", "both", "-expand", "1"});
  doctor_page_ = widget("ttk::frame", mode_tabs_, "doctor", {"-style", "Page.TFrame"});
  pharmacy_page_ = widget("ttk::frame", mode_tabs_, "pharmacy", {"-style", "Page.TFrame"});
  tk.eval({mode_tabs_, "add", doctor_page_, "-text", "  의사용  "});
  tk.eval({mode_tabs_, "add", pharmacy_page_, "-text", "  약사용  "});
  selected_role_ = text_member(settings_, "role", "physician");
  // Any role other than "pharmacist" opens the physician tab.
  tk.eval({mode_tabs_, "select", selected_role_ == "pharmacist" ? pharmacy_page_ : doctor_page_});
  steps_.push_back("tabs");

  // 10. Physician card.
  auto [left, right] = mode_cards(doctor_page_);
  build_doctor_card(left);
  steps_.push_back("physician");
  // 11. Excluded words.
  excluded_ = personal_card(right);
  steps_.push_back("excluded");
  // 12. Pharmacist tab.
  build_pharmacy_page();
  steps_.push_back("pharmacist");
  // 13. Tab changes, once both tabs are complete. The tab chosen in step 9
  // has queued its change already; it is delivered first, unbound.
  tk.update();
  tk.eval({"bind", mode_tabs_, "<<NotebookTabChanged>>",
           callback("mode_changed", [this] { mode_changed(); })});
  steps_.push_back("tab-binding");

  // 14. Windows layer.
  native_ = options_.make_native ? options_.make_native(*this) : make_native(*this);
  steps_.push_back("native");
  // 15. Engine.
  inline_ = options_.make_engine ? options_.make_engine(*this) : make_engine(*this);
  steps_.push_back("engine");

  // 16. Start the services.
  try {
    // The settings are bound before the engine is switched on, so it does not start without them.
    bind_settings(settings_);
    steps_.push_back("bind");
    // A record without this member counts as switched off.
    const bool enabled = settings_.value("enabled", false);
    inline_->set_enabled(enabled);
    steps_.push_back("enable");
    native_->tooltip(tray_tip(enabled));
    steps_.push_back("tooltip");
  } catch (const ValueError& failure) {
    // A refused setting skips the rest of this step but keeps the window, so the user can correct
    // it. The entries in steps_ show how far the start came.
    status_->set(failure.what());
  }

  // 17. Close request: to the tray.
  tk.eval({"wm", "protocol", ".", "WM_DELETE_WINDOW", callback("hide", [this] { hide(); })});
  steps_.push_back("close-request");

  // 18. Updates.
  updates_ = options_.make_updates ? options_.make_updates(*this)
                                   : std::make_unique<desktop_updates::Updates>(*this);
  steps_.push_back("updates");

  // 19. Recovery notice, the last text construction writes.
  if (settings_load_failed_) status_->set(settings_recovery_message());
  steps_.push_back("recovery");
}

App::~App() {
  // close() may already have run from the quit button. An exception leaving a destructor would end
  // the program, hence the catch.
  if (!closed_) {
    try {
      close();
    } catch (const std::exception&) {
      // Shutting down anyway.
    }
  }
  // Updates, engine and Windows layer were made from this App, so they go first, while the
  // variables and the interpreter still exist.
  updates_.reset();
  inline_.reset();
  native_.reset();
  notices_.clear();
  quick_guide_.reset();
  // These variables were created on the interpreter, so they have to be released before it.
  fields_.clear();
  status_.reset();
  switch_text_.reset();
  update_text_.reset();
  update_hint_.reset();
  pharmacy_example_.reset();
  // Reverse of construction: the pump uses the timers, and the timers use the interpreter.
  pump_.reset();
  timers_.reset();
  interp_.reset();
}

std::filesystem::path App::settings_path() const {
  return options_.settings_path.value_or(SETTINGS());
}

void App::build_header() {
  Interp& tk = *interp_;
  const std::string header = widget("ttk::frame", home_page_, "header", {"-style", "Page.TFrame"});
  pack(header, {"-fill", "x", "-pady", "0 22"});
  // The picture is looked for beside the icon, so an icon given in the options also moves the
  // place of the picture. Without the file the header has text only.
  const std::filesystem::path folder = options_.icon.value_or(release_info::icon()).parent_path();
  std::error_code error;
  const std::filesystem::path picture = folder / "velmora-64.png";
  if (std::filesystem::exists(picture, error)) {
    // Tk returns the name of the image, and the label refers to it by that name.
    brand_icon_ = tk.eval({"image", "create", "photo", "-file", platform::path_text(picture)});
    const std::string label =
        widget("ttk::label", header, "brand", {"-image", *brand_icon_, "-style", "Page.TLabel"});
    pack(label, {"-side", "left", "-padx", "0 16"});
  }
  const std::string column = widget("ttk::frame", header, "update", {"-style", "Page.TFrame"});
  // Packed before the title, so the update column claims the right edge and the title and subtitle
  // share what remains.
  pack(column, {"-side", "right", "-padx", "16 0"});
  update_text_ = std::make_unique<Variable>(tk, "현재 버전 v" + std::string(release_info::VERSION));
  update_hint_ = std::make_unique<Variable>(tk, "새 버전을 자동으로 확인합니다");
  // The button exists from step 6 but updates_ only from step 18, and step 13 already processes
  // events. The null check makes an early click do nothing.
  update_button_ =
      widget("ttk::button", column, "updatebutton",
             {"-textvariable", update_text_->name(), "-command", callback("update_action", [this] {
                if (updates_) updates_->action();
              })});
  pack(update_button_, {"-anchor", "e"});
  const std::string hint = widget("ttk::label", column, "hint",
                                  {"-textvariable", update_hint_->name(), "-style", "Page.TLabel",
                                   "-font", desktop_theme::font(tk, 12)});
  pack(hint, {"-anchor", "e", "-pady", "6 0"});
  pack(widget("ttk::label", header, "title", {"-text", "벨모라", "-style", "Title.TLabel"}),
       {"-anchor", "w"});
  pack(widget("ttk::label", header, "subtitle",
              {"-text", "의사용·약사용 입력 도우미", "-style", "Page.TLabel"}),
       {"-anchor", "w", "-pady", "4 0"});
}

void App::build_footer() {
  const std::string footer = widget("ttk::frame", home_page_, "footer", {"-style", "Page.TFrame"});
  // The first widget packed to the bottom lies lowest, so the status bar, packed later, sits above
  // the footer.
  pack(footer, {"-side", "bottom", "-fill", "x", "-pady", "18 0"});
  buttons_["save"] = widget("ttk::button", footer, "save",
                            {"-text", "저장하고 상주", "-style", "Primary.TButton", "-command",
                             callback("save", [this] { save(); })});
  pack(buttons_["save"], {"-side", "left"});
  buttons_["guide"] = widget(
      "ttk::button", footer, "guide",
      {"-text", "3분 사용 가이드", "-command", callback("open_guide", [this] { open_guide(); })});
  pack(buttons_["guide"], {"-side", "left", "-padx", "8"});
  buttons_["news"] = widget("ttk::button", footer, "news",
                            {"-text", "최신소식 / API 설정 ↗", "-command",
                             callback("open_news", [this] { open_news(); })});
  pack(buttons_["news"], {"-side", "left", "-padx", "10"});
  // Ends the program through close(), unlike the window's own close button, which only hides it.
  buttons_["quit"] =
      widget("ttk::button", footer, "quit",
             {"-text", "프로그램 종료", "-command", callback("close", [this] { close(); })});
  pack(buttons_["quit"], {"-side", "right"});
}

void App::build_status_bar() {
  const std::string bar = widget("ttk::frame", home_page_, "statusbar", {"-padding", "14"});
  pack(bar, {"-side", "bottom", "-fill", "x", "-pady", "14 0"});
  const std::string label =
      widget("ttk::label", bar, "status", {"-textvariable", status_->name(), "-wraplength", "480"});
  pack(label, {"-side", "left", "-fill", "x", "-expand", "1"});
  buttons_["switch"] = widget("ttk::button", bar, "switch",
                              {"-textvariable", switch_text_->name(), "-command",
                               callback("switch", [this] { invoke(nullptr, std::nullopt); })});
  pack(buttons_["switch"], {"-side", "right"});
}

// Shows the stored settings in editable fields. Each field's variable is kept in fields_ under its
// settings key.
void App::build_doctor_card(const std::string& left) {
  Interp& tk = *interp_;
  pack(widget("ttk::label", left, "section", {"-text", "입력 환경", "-style", "Section.TLabel"}),
       {"-anchor", "w", "-pady", "0 8"});
  pack(widget("ttk::label", left, "lead",
              {"-text", "내 진료과와 입력 방식을 선택하세요.", "-style", "Muted.TLabel"}),
       {"-anchor", "w", "-pady", "0 10"});
  // The table pairs a label with a stored value. The box shows labels, so the variable in fields_
  // holds the label, and a reader of it must translate back to the id or code.
  auto combo = [&](const std::string& caption, const std::string& key,
                   const std::vector<std::pair<std::string, std::string>>& table) {
    pack(widget("ttk::label", left, "caption", {"-text", caption}),
         {"-anchor", "w", "-pady", "8 2"});
    const std::string stored = text_member(settings_, key.c_str(), "");
    auto chosen = std::find_if(table.begin(), table.end(),
                               [&](const auto& entry) { return entry.second == stored; });
    // A stored value outside the table cannot come from a validated record;
    // the first choice stands in rather than stopping the window.
    auto variable = std::make_unique<Variable>(
        tk, chosen != table.end() ? chosen->first : (table.empty() ? "" : table.front().first));
    std::vector<std::string> names;
    for (const auto& entry : table)
      names.push_back(entry.first);
    // readonly limits the user to the listed names. tk.list() packs them into one Tcl list, so a
    // name containing a space remains one choice.
    const std::string box = widget(
        "ttk::combobox", left, "combo",
        {"-textvariable", variable->name(), "-values", tk.list(names), "-state", "readonly"});
    pack(box, {"-fill", "x"});
    // Moved only after the box has taken the variable's name. The map then keeps the variable
    // alive as long as the box needs it.
    fields_[key] = std::move(variable);
  };
  // Relies on step 4 having filled the order; with an empty table the box would start blank.
  combo("진료과", "specialty", specialty_order_);
  std::vector<std::pair<std::string, std::string>> languages;
  for (const auto& entry : LANGUAGES)
    languages.emplace_back(std::string(entry.label), std::string(entry.code));
  combo("표시·입력 언어", "language", languages);
  pack(widget("ttk::label", left, "caption", {"-text", "의사용 전환 단축키"}),
       {"-anchor", "w", "-pady", "10 2"});
  // Free text, and nothing is checked while typing.
  fields_["hotkey"] = std::make_unique<Variable>(tk, text_member(settings_, "hotkey", ""));
  pack(widget("ttk::entry", left, "hotkey", {"-textvariable", fields_["hotkey"]->name()}),
       {"-fill", "x"});
  pack(widget("ttk::label", left, "hint",
              {"-text",
               "단축키로 의사용 켜기 · 다른 모드에서 바로 전환\n↑↓ 선택 · Tab / Enter 확정 · "
               "Esc 취소",
               "-style", "Muted.TLabel", "-wraplength", "335"}),
       {"-anchor", "w", "-pady", "16 0"});
}

std::string App::scroll_content(const std::string& parent) {
  return desktop_scroll::scroll_content(*interp_, parent);
}

std::string App::tray_tip(bool on) const {
  return std::string("벨모라 · ") + (on ? "켜짐" : "꺼짐") + " · 클릭하여 설정";
}

// Setting the variable is enough, since the button follows it through -textvariable. It exists
// from step 6 on.
void App::show_update_text(const std::string& text) {
  update_text_->set(text);
}
void App::show_update_hint(const std::string& text) {
  update_hint_->set(text);
}
void App::show_status(const std::string& text) {
  status_->set(text);
}

void App::update_button_state(const std::vector<std::string>& states) {
  // The states travel as one Tcl list, so several can be changed in a single command.
  interp_->eval({update_button_, "state", interp_->list(states)});
}

// Accepts one special style; any other name falls back to the plain button, so Tk never gets a
// style name it does not know.
void App::update_button_style(std::string_view style) {
  interp_->eval({update_button_, "configure", "-style",
                 style == "Primary.TButton" ? "Primary.TButton" : "TButton"});
}

void App::notify(std::string_view title, std::string_view message) {
  // Needs the Windows layer, so it must not be called before step 14.
  native_->notify(title, message);
}

bool App::dialog(const std::string& kind, const std::string& title, const std::string& text) {
  // A box supplied in the options replaces Tk's entirely, including the meaning of the returned
  // value.
  if (options_.message_box) return options_.message_box(kind, title, text);
  std::string type = "ok";
  std::string icon = "info";
  // A kind not named here gets an information box with a single OK button.
  if (kind == "askokcancel") {
    type = "okcancel";
    icon = "question";
  } else if (kind == "showerror") {
    icon = "error";
  } else if (kind == "showwarning") {
    icon = "warning";
  }
  const std::string answer = interp_->eval({"tk_messageBox", "-type", type, "-icon", icon, "-title",
                                            title, "-message", text, "-parent", "."});
  // Only a confirmed question returns true; a plain message returns false even though its answer
  // is "ok".
  return kind == "askokcancel" && answer == "ok";
}

}  // namespace velmora::desktop_app
