// The two mode tabs: the scrolling two-card grid, the personal-phrase card
// with its linked excluded-word editors, and the pharmacist page.
#include <algorithm>

#include "classic/desktop_app.h"
#include "settings/desktop_settings.h"

namespace velmora::desktop_app {

using classic_tk::Args;
using classic_tk::Variable;

namespace {

// Builds the pharmacist tab and the parts for a mode tab: a two-column card grid and a card with
// the phrase button and an excluded-word editor. Widgets start from settings_, and the variables
// behind them go into fields_, where form_settings() reads them back. The excluded-word editors
// are registered in excluded_widgets_ and copy each other's text, so reading a single one is
// enough when saving. Hotkeys reach the Windows layer through bind_settings().
struct Task {
  const char* text;
  const char* section;
};
// The second value goes to open_pharmacy_reference() and also names the button, as in
// "task-product". build_pharmacy_page() loops over exactly three entries, so a change in their
// number must be made there too.
constexpr Task TASKS[] = {{"약 이름·성분 찾기", "product"},
                          {"내 단축어 · 문장", "phrases"},
                          {"공급중단·부족 소식", "supply"}};

// The name must equal a label in LANGUAGES exactly, or the preview line for that language shows no
// example.
struct Example {
  const char* name;
  const char* example;
};
constexpr Example EXAMPLES[] = {{"한국어", "아세트아미노펜"},
                                {"영어", "Acetaminophen"},
                                {"영어 + 한국어", "Acetaminophen (아세트아미노펜)"}};

}  // namespace

// Returns the left and right card frames for the caller to fill. Both columns share one uniform
// group and weight, so they stay equally wide whatever they contain.
std::pair<std::string, std::string> App::mode_cards(const std::string& parent) {
  const std::string body = scroll_content(parent);
  interp_->eval({"grid", "columnconfigure", body, "0", "-weight", "1", "-uniform", "card"});
  interp_->eval({"grid", "columnconfigure", body, "1", "-weight", "1", "-uniform", "card"});
  interp_->eval({"grid", "rowconfigure", body, "0", "-weight", "1"});
  const std::string left = widget("ttk::frame", body, "card", {"-padding", "22"});
  // Ten pixels here and ten on the other card make a 20-pixel gap in the middle and none at the
  // outer edges.
  interp_->eval({"grid", left, "-row", "0", "-column", "0", "-sticky", "nsew", "-padx", "0 10"});
  const std::string right = widget("ttk::frame", body, "card", {"-padding", "22"});
  interp_->eval({"grid", right, "-row", "0", "-column", "1", "-sticky", "nsew", "-padx", "10 0"});
  return {left, right};
}

// Returns the path of the new editor. form_settings() reads the one in excluded_ alone, so an
// editor left out of excluded_widgets_ would lose its changes on saving.
std::string App::personal_card(const std::string& panel) {
  pack(widget("ttk::label", panel, "section", {"-text", "나만의 문장", "-style", "Section.TLabel"}),
       {"-anchor", "w", "-pady", "0 8"});
  pack(widget("ttk::label", panel, "lead",
              {"-text",
               "자주 쓰는 문장을 짧은 단축어로 불러오세요.\n개인 문장과 제외 단어는 두 모드에서 "
               "공통입니다.",
               "-style", "Muted.TLabel", "-wraplength", "335"}),
       {"-anchor", "w", "-pady", "0 12"});
  pack(widget("ttk::button", panel, "phrases",
              {"-text", "내 단축어 · 문장 등록", "-command",
               callback("phrase_editor",
                        [this] {
                          // Tested at the click, not while building; without a phrase editor the
                          // button does nothing.
                          if (options_.phrase_editor) options_.phrase_editor(*this);
                        })}),
       {"-fill", "x"});
  pack(widget("ttk::separator", panel, "rule", {"-orient", "horizontal"}),
       {"-fill", "x", "-pady", "16"});
  pack(widget("ttk::label", panel, "section",
              {"-text", "표시하지 않을 단어", "-style", "Section.TLabel"}),
       {"-anchor", "w", "-pady", "0 8"});
  const std::string editor =
      widget("text", panel, "excluded", {"-height", "3", "-width", "28", "-wrap", "word"});
  pack(editor, {"-fill", "x"});
  // Entries that are not strings are skipped: ["a", 3, "b"] becomes "a" and "b" on two lines. A
  // missing key or a value that is not an array leaves the editor empty.
  std::string words;
  auto found = settings_.find("excluded");
  if (found != settings_.end() && found->is_array())
    for (const Json& word : *found)
      if (word.is_string()) words += (words.empty() ? "" : "\n") + word.get<std::string>();
  interp_->eval({editor, "insert", "1.0", words});
  // Filling the editor set the flag. Tk raises <<Modified>> when the flag changes, so it has to be
  // back at 0 for the user's first edit to be noticed.
  interp_->eval({editor, "edit", "modified", "0"});
  excluded_widgets_.push_back(editor);
  // Tk replaces %W with the path of the editor that changed, which arrives as argument 1 after the
  // command's own name.
  interp_->eval(
      {"bind", editor, "<<Modified>>", interp_->command("sync_excluded", [this](const Args& args) {
         sync_excluded(args.at(1));
         return classic_tk::Reply();
       }) + " %W"});
  pack(widget("ttk::label", panel, "hint",
              {"-text", "한 줄에 한 단어를 입력하세요.\n전체 용어가 일치할 때 숨깁니다.", "-style",
               "Muted.TLabel"}),
       {"-anchor", "w", "-pady", "8 0"});
  return editor;
}

// Copies the text of the changed editor into the others, so that all tabs show the same words.
void App::sync_excluded(const std::string& editor) {
  // Clearing the flag raises the event once more; that second call ends here.
  if (interp_->eval({editor, "edit", "modified"}) == "0") return;
  // "end-1c" leaves out the line feed Tk keeps at the end; with it, every copy would add another
  // line.
  const std::string value = interp_->eval({editor, "get", "1.0", "end-1c"});
  interp_->eval({editor, "edit", "modified", "0"});
  for (const auto& other : excluded_widgets_) {
    if (other == editor) continue;
    // Stops the echo: writing to another editor raises its own event, and that call finds the
    // texts equal. It also spares the cursor in an editor that needs no change.
    if (interp_->eval({other, "get", "1.0", "end-1c"}) == value) continue;
    interp_->eval({other, "delete", "1.0", "end"});
    interp_->eval({other, "insert", "1.0", value});
    // Without this the copied text would leave the flag set, and the next edit there would raise
    // no event.
    interp_->eval({other, "edit", "modified", "0"});
  }
}

// Needs the tab frame and the loaded settings_ to exist already, as the widgets are placed in the
// one and filled from the other.
void App::build_pharmacy_page() {
  classic_tk::Interp& tk = *interp_;
  const std::string tasks =
      widget("ttk::frame", pharmacy_page_, "tasks", {"-padding", "12 12", "-style", "Page.TFrame"});
  pack(tasks, {"-fill", "x"});
  for (int column = 0; column < 3; ++column) {
    const Task& task = TASKS[column];
    tk.eval({"grid", "columnconfigure", tasks, std::to_string(column), "-weight", "1", "-uniform",
             "pharmacy-task"});
    const std::string section = task.section;
    const std::string button =
        widget("ttk::button", tasks, "task",
               {"-text", task.text, "-command",
                callback("pharmacy_task", [this, section] { open_pharmacy_reference(section); })});
    // The first two buttons have 8 pixels to their right; the last one ends flush with the edge.
    tk.eval({"grid", button, "-row", "0", "-column", std::to_string(column), "-sticky", "ew",
             "-padx", column < 2 ? "0 8" : "0"});
    buttons_[std::string("task-") + task.section] = button;
  }
  auto [left, right] = mode_cards(pharmacy_page_);
  pack(widget("ttk::label", left, "section", {"-text", "입력 환경", "-style", "Section.TLabel"}),
       {"-anchor", "w", "-pady", "0 8"});
  pack(widget("ttk::label", left, "lead",
              {"-text",
               "약품명·성분명·약학 용어를 함께 찾습니다.\n종류를 고르지 않고 바로 입력하세요.",
               "-style", "Muted.TLabel", "-wraplength", "450"}),
       {"-anchor", "w", "-pady", "0 10"});
  pack(widget("ttk::label", left, "caption", {"-text", "표시·입력 언어"}),
       {"-anchor", "w", "-pady", "8 2"});
  // A missing or non-string setting counts as "ko". A code that LANGUAGES does not list falls back
  // to the first label in the table, so the read-only box always starts with a valid choice.
  std::string stored = "ko";
  auto found = settings_.find("pharmacy_language");
  if (found != settings_.end() && found->is_string()) stored = found->get<std::string>();
  std::string chosen = std::string(LANGUAGES.front().label);
  std::vector<std::string> names;
  for (const auto& entry : LANGUAGES) {
    names.emplace_back(entry.label);
  }
  // First match in table order.
  for (const auto& entry : LANGUAGES)
    if (entry.code == stored) {
      chosen = std::string(entry.label);
      break;
    }
  auto language = std::make_unique<Variable>(tk, chosen);
  pack(widget("ttk::combobox", left, "combo",
              {"-textvariable", language->name(), "-values", tk.list(names), "-state", "readonly"}),
       {"-fill", "x"});
  pharmacy_example_ = std::make_unique<Variable>(tk, "");
  // The variable moves into fields_ below, but the object itself stays where it is, so this
  // pointer is good for as long as that entry is kept.
  Variable* language_ptr = language.get();
  auto show_language_example = [this, language_ptr] {
    const std::string name = language_ptr->get();
    std::string example;
    for (const auto& entry : EXAMPLES)
      if (name == entry.name) example = entry.example;
    pharmacy_example_->set("입력 예: " + example);
  };
  language->on_write(show_language_example);
  // The write callback covers later changes; this call fills in the example for the initial
  // language.
  show_language_example();
  fields_["pharmacy_language"] = std::move(language);
  pack(widget("ttk::label", left, "example",
              {"-textvariable", pharmacy_example_->name(), "-style", "Muted.TLabel", "-wraplength",
               "390"}),
       {"-anchor", "w", "-pady", "6 0"});
  pack(widget("ttk::label", left, "note",
              {"-text",
               "한 번 저장하면 계속 적용됩니다.\n다른 언어 이름이 없으면 수록된 이름을 "
               "표시합니다.",
               "-style", "Muted.TLabel", "-wraplength", "390"}),
       {"-anchor", "w", "-pady", "4 0"});
  pack(widget("ttk::label", left, "caption", {"-text", "약사용 전환 단축키"}),
       {"-anchor", "w", "-pady", "10 2"});
  std::string hotkey;
  auto stored_key = settings_.find("pharmacy_hotkey");
  if (stored_key != settings_.end() && stored_key->is_string())
    hotkey = stored_key->get<std::string>();
  // Kept in fields_ because the entry refers to the variable by name and form_settings() reads it
  // from there.
  fields_["pharmacy_hotkey"] = std::make_unique<Variable>(tk, hotkey);
  pack(widget("ttk::entry", left, "hotkey", {"-textvariable", fields_["pharmacy_hotkey"]->name()}),
       {"-fill", "x"});
  pack(widget("ttk::label", left, "hint",
              {"-text",
               "단축키로 약사용 켜기 · 다른 모드에서 바로 전환\n↑↓ 선택 · Tab / Enter 확정 · "
               "Esc 취소",
               "-style", "Muted.TLabel", "-wraplength", "335"}),
       {"-anchor", "w", "-pady", "16 0"});
  pharmacy_excluded_ = personal_card(right);
}

// Passes on the two hotkeys and leaves settings_ alone, which lets save() try a new record and
// then bind the old one again.
void App::bind_settings(const Json& value) {
  auto key = [&](const char* name) {
    auto found = value.find(name);
    // A missing key is passed on as JSON null.
    return found == value.end() ? Json() : *found;
  };
  native_->bind_modes(key("hotkey"), key("pharmacy_hotkey"));
}

}  // namespace velmora::desktop_app
