// Building the phrase editor page and its operations.
#include "classic/phrase_editor.h"

#include <vector>

#include "classic/tk_look.h"
#include "foundation/errors.h"
#include "phrases/personal_phrases.h"
#include "settings/desktop_settings.h"

namespace velmora::phrase_editor {
namespace {

// Opening and finishing the sub-page must use the same key.
constexpr const char* KEY = "phrases";

// Joins the widgets to the EditorState. The registered Tk commands own the page through shared
// pointers, while the host's hooks hold it weakly; destroying the container deletes the commands
// and so ends that ownership.
class Page final : public PhraseEditorHandle, public std::enable_shared_from_this<Page> {
 public:
  Page(std::shared_ptr<EditorHost> host, std::string window, std::function<void()> on_finish)
      : host_(std::move(host)),
        app_(*host_),
        tk_(app_.interp()),
        window_(std::move(window)),
        on_finish_(std::move(on_finish)),
        state_(saved_phrases(app_.settings())),
        status_(tk_) {}

  ~Page() override {
    for (const std::string& name : commands_)
      tk_.delete_command(name);
  }

  void build();

  std::string status() const override { return status_.get(); }
  void sync_saved() override;
  bool has_unsaved_work() const override { return state_.has_unsaved_work(entries()); }
  bool load_draft(const Json& row) override;
  void save() override;
  void cancel() override;
  void new_phrase() override;
  void select() override;
  bool update() override;
  void delete_selected() override;
  const Json& rows() const override { return state_.rows(); }

 private:
  std::string command(std::string_view hint, std::function<void(const classic_tk::Args&)> fn);
  // Reads the widgets afresh, so typed text counts before it is put into the list. The widget
  // paths exist only after build().
  EntryPair entries() const { return {tk_.eval({shortcut, "get"}), tk_.eval({body, "get"})}; }
  void set_entries(const EntryPair& pair);
  std::optional<std::size_t> selection() const;
  void choose(std::size_t index);
  void refill();
  void detach_hooks(const std::string& widget);

  // Declaration order matters: app_ refers into host_, tk_ comes from app_, and state_ and status_
  // are initialised from those two.
  std::shared_ptr<EditorHost> host_;
  EditorHost& app_;
  classic_tk::Interp& tk_;
  std::string window_;
  std::function<void()> on_finish_;
  EditorState state_;
  classic_tk::Variable status_;
  std::vector<std::string> commands_;
  bool detached_ = false;
};

// Registers a Tk command that returns an empty reply and records its name for deletion. Needs a
// page already owned by a shared pointer, since shared_from_this() fails otherwise.
std::string Page::command(std::string_view hint, std::function<void(const classic_tk::Args&)> fn) {
  // The page lives as long as its commands: they go with the container.
  std::shared_ptr<Page> self = shared_from_this();
  std::string name = tk_.command(hint, [self, fn](const classic_tk::Args& args) {
    fn(args);
    return classic_tk::Reply();
  });
  commands_.push_back(name);
  return name;
}

// Creates the widgets, fills the list and only then installs the show hook and the destroy
// binding, so that sync_saved() finds its widgets in place when the host calls it.
void Page::build() {
  const std::string page = app_.scroll_content(window_);
  const std::string title = tk_.path(page, "title");
  tk_.eval(
      {"ttk::label", title, "-text", "개인 단축어와 문장", "-font", classic::font(tk_, 18, true)});
  tk_.eval({"pack", title, "-anchor", "w"});
  const std::string help = tk_.path(page, "help");
  tk_.eval({"ttk::label", help, "-wraplength", "780", "-text",
            "예: 입고문의 → 제품 입고를 문의하는 문장.\n"
            "의사용·약사용에서 같은 목록을 함께 사용합니다.\n"
            "대괄호는 사용할 때 직접 채울 빈칸입니다. 환자 이름·기록은 저장하지 마세요."});
  tk_.eval({"pack", help, "-anchor", "w", "-pady", "8"});
  listing = tk_.path(page, "listing");
  // With exportselection off, selecting text in an entry does not clear the highlighted row, which
  // delete_selected() depends on.
  tk_.eval({"listbox", listing, "-height", "7", "-exportselection", "0"});
  tk_.eval({"pack", listing, "-fill", "both", "-expand", "1"});
  const std::string shortcut_label = tk_.path(page, "shortcutlabel");
  tk_.eval({"ttk::label", shortcut_label, "-text", "단축어"});
  tk_.eval({"pack", shortcut_label, "-anchor", "w"});
  shortcut = tk_.path(page, "shortcut");
  tk_.eval({"ttk::entry", shortcut});
  tk_.eval({"pack", shortcut, "-fill", "x"});
  const std::string body_label = tk_.path(page, "bodylabel");
  tk_.eval(
      {"ttk::label", body_label, "-text", "문장 (한 줄) · [기간]처럼 빈칸을 넣을 수 있습니다."});
  tk_.eval({"pack", body_label, "-anchor", "w", "-pady", tk_.list({"8", "0"})});
  body = tk_.path(page, "body");
  tk_.eval({"ttk::entry", body});
  tk_.eval({"pack", body, "-fill", "x"});
  const std::string status_label = tk_.path(page, "status");
  tk_.eval({"ttk::label", status_label, "-textvariable", status_.name(), "-wraplength", "650"});
  tk_.eval({"pack", status_label, "-anchor", "w", "-pady", "8"});
  const std::string row = tk_.path(page, "buttons");
  tk_.eval({"ttk::frame", row});
  tk_.eval({"pack", row, "-fill", "x"});
  const std::pair<const char*, std::function<void()>> actions[] = {
      {"새 문구", [this] { new_phrase(); }},
      {"목록에 추가 / 수정", [this] { update(); }},
      {"선택 삭제", [this] { delete_selected(); }},
      {"저장", [this] { save(); }},
      {"취소", [this] { cancel(); }},
  };
  for (const auto& [label, action] : actions) {
    const std::string button = tk_.path(row, "button");
    // Wrapped in a string so that the texts are compared and not the pointers.
    const std::string style = std::string(label) == "저장" ? "Primary.TButton" : "TButton";
    // The action copied by name: clang 14 captures no structured binding.
    tk_.eval({"ttk::button", button, "-text", label, "-style", style, "-command",
              command("phrase_button", [action = action](auto&) { action(); })});
    tk_.eval({"pack", button, "-side", "left", "-padx", "3"});
    buttons[label] = button;
  }
  tk_.eval({"bind", listing, "<<ListboxSelect>>",
            tk_.list({command("phrase_select", [this](auto&) { select(); })})});
  refill();
  // A shared pointer here would let the host's hooks keep the page alive after its commands are
  // gone.
  std::weak_ptr<Page> weak = weak_from_this();
  app_.set_page_hooks(window_, PageHooks{[weak] {
                                           if (auto self = weak.lock()) self->sync_saved();
                                         },
                                         [weak] {
                                           auto self = weak.lock();
                                           return self && self->has_unsaved_work();
                                         }});
  // The plus sign adds to bindings already on the window instead of replacing them. %W passes the
  // path of the destroyed widget, because a toplevel's binding also fires for its children.
  tk_.eval({"bind", window_, "<Destroy>",
            "+" + tk_.list({command("phrase_destroyed",
                                    [this](const classic_tk::Args& args) {
                                      if (args.size() > 1) detach_hooks(args[1]);
                                    }),
                            "%W"})});
}

// Leaves loaded_pair alone; the caller decides whether the new texts count as loaded or as unsaved
// work.
void Page::set_entries(const EntryPair& pair) {
  tk_.eval({shortcut, "delete", "0", "end"});
  tk_.eval({body, "delete", "0", "end"});
  tk_.eval({shortcut, "insert", "0", pair.first});
  tk_.eval({body, "insert", "0", pair.second});
}

// Gives the highlighted row of the widget, which can differ from state_.selected_index, the row
// that an update replaces.
std::optional<std::size_t> Page::selection() const {
  const auto chosen = tk_.split(tk_.eval({listing, "curselection"}));
  if (chosen.empty()) return std::nullopt;
  return static_cast<std::size_t>(std::stoul(chosen.front()));
}

// Tk sends no <<ListboxSelect>> for a selection made by script, so the entries stay as they are
// unless the caller also runs select().
void Page::choose(std::size_t index) {
  tk_.eval({listing, "selection", "clear", "0", "end"});
  tk_.eval({listing, "selection", "set", std::to_string(index)});
  tk_.eval({listing, "see", std::to_string(index)});
}

// Emptying the listbox drops its highlight too, so callers restore it with choose() or clear the
// rest with new_phrase().
void Page::refill() {
  tk_.eval({listing, "delete", "0", "end"});
  for (const Json& row : state_.rows())
    tk_.eval({listing, "insert", "end", list_line(row)});
}

void Page::select() {
  const auto chosen = selection();
  if (!chosen || *chosen >= state_.rows().size()) return;
  state_.selected_index = *chosen;
  const Json& row = state_.rows()[*chosen];
  set_entries({row["shortcut"].get<std::string>(), row["body"].get<std::string>()});
  // Read back from the widgets, so that later comparisons use the text exactly as the entries
  // return it.
  state_.loaded_pair = entries();
}

// Emptied entries and an empty loaded_pair match, so a blank form is not unsaved work; changes
// already in the working list still are.
void Page::new_phrase() {
  tk_.eval({listing, "selection", "clear", "0", "end"});
  set_entries({"", ""});
  tk_.eval({"focus", shortcut});
  state_.clear_entries();
}

// Changes the working list, not the settings. When validation refuses the pair, the typed texts
// stay in the entries for correction and the reason is shown.
bool Page::update() {
  const std::optional<std::size_t> before = state_.selected_index;
  try {
    state_.update(entries());
  } catch (const ValueError& refused) {
    state_.selected_index = before;
    status_.set(refused.what());
    return false;
  }
  refill();
  status_.set("아래 저장을 누르면 적용됩니다.");
  // The state's update has set the index: adding to three rows gives 3, the new last row. It must
  // follow refill(), which clears the highlight.
  choose(*state_.selected_index);
  return true;
}

void Page::delete_selected() {
  const auto chosen = selection();
  if (!chosen) return;
  state_.remove(*chosen);
  refill();
  // Also drops the selected index: after deleting row 1 of 0 to 2, the former row 2 sits at 1, and
  // an old index would point at a different phrase.
  new_phrase();
}

// When unsaved work is kept, the old baseline remains, and save() needs it to tell local edits
// from those saved elsewhere.
void Page::sync_saved() {
  std::optional<std::size_t> reselect;
  switch (state_.sync(saved_phrases(app_.settings()), entries(), reselect)) {
    case EditorState::Sync::unchanged:
      return;
    case EditorState::Sync::kept:
      status_.set(
          "다른 화면에서 저장한 문구가 있습니다. 작성 중인 내용은 유지하며, 저장할 때 "
          "변경사항을 함께 확인합니다.");
      return;
    case EditorState::Sync::adopted:
      refill();
      new_phrase();
      if (reselect) {
        choose(*reselect);
        select();
      }
      return;
  }
}

bool Page::load_draft(const Json& row) {
  if (has_unsaved_work()) {
    status_.set("작성 중인 문장이 있습니다. 저장 또는 취소한 뒤 문의 문장을 다시 불러오세요.");
    return false;
  }
  // Runs first so that the shortcut is checked against the latest saved phrases. With no unsaved
  // work the result here is either unchanged or adopted.
  sync_saved();
  new_phrase();
  const std::string wanted = row.value("shortcut", std::string());
  // loaded_pair is still empty after new_phrase(), so the draft counts as unsaved, and with no row
  // selected an update appends it.
  set_entries({free_shortcut(state_.rows(), wanted), row.value("body", std::string())});
  status_.set("문의 문장을 불러왔습니다. 내용을 확인하고 저장하세요. 아직 저장되지 않았습니다.");
  return true;
}

void Page::save() {
  // finish_page() may destroy the container and delete the commands that own the page, so this
  // reference holds it until the method returns.
  auto self = shared_from_this();
  try {
    app_.ensure_settings_writable();
    // Pending entry texts go into the list first, and a refusal stops the save. A blank form after
    // new_phrase() equals loaded_pair, so it is not validated as a phrase.
    if (entries() != state_.loaded_pair && !update()) return;
    const Json merged = personal_phrases::merge_edits(state_.baseline(), state_.rows(),
                                                      saved_phrases(app_.settings()));
    // Starts from the window's whole record so that the other settings are written back unchanged.
    Json value = app_.settings();
    if (!value.is_object()) value = Json::object();
    value["phrases"] = merged;
    value["enabled"] = true;
    // Written before the window's record and the autocomplete switch change, so a failed write
    // leaves both as they were.
    desktop_app::write_settings(value, app_.settings_path());
    app_.set_settings(value);
    app_.set_inline_enabled(true);
    app_.set_switch_text("자동완성 끄기");
    app_.tooltip("벨모라 · 켜짐 · 클릭하여 설정");
    app_.set_status(
        "문구 저장 완료 · 자동완성 켜짐. 다른 설정도 바꿨다면 저장하고 상주를 누르세요.");
    if (on_finish_) {
      // The merged list becomes the new baseline, so phrases taken in from elsewhere show up and
      // do not count as edits.
      state_.reset(merged);
      refill();
      new_phrase();
      status_.set("저장했습니다. 의사용·약사용에 같은 문장이 적용됩니다.");
      on_finish_();
    } else {
      app_.finish_page(KEY);
    }
  } catch (const ValueError& refused) {
    status_.set(refused.what());
  } catch (const OsError& failed) {
    status_.set(failed.what());
  }
}

void Page::cancel() {
  if (!on_finish_) {
    app_.finish_page(KEY);
    return;
  }
  // Reads the settings again, so phrases saved elsewhere since the page was built appear as well.
  state_.reset(saved_phrases(app_.settings()));
  refill();
  new_phrase();
  status_.set("작성을 취소했습니다. 저장된 문장은 유지됩니다.");
  on_finish_();
}

void Page::detach_hooks(const std::string& widget) {
  // Events from child widgets carry another path and are ignored; the flag makes a repeated call
  // do nothing.
  if (widget != window_ || detached_) return;
  detached_ = true;
  app_.set_page_hooks(window_, PageHooks{});
  // Without its container the page ends: its commands release it.
  for (const std::string& name : commands_)
    tk_.delete_command(name);
  // Leaves the destructor no names to delete a second time.
  commands_.clear();
}

}  // namespace

std::filesystem::path EditorHost::settings_path() const {
  return desktop_app::SETTINGS();
}

void editor(std::shared_ptr<EditorHost> app) {
  EditorHost& host = *app;
  // The builder captures the shared pointer, so the host stays alive for as long as the builder is
  // held. The returned handle can be dropped, because the commands own the page.
  host.navigate(KEY, "내 단축어 · 문장",
                [app](const std::string& content) { build_editor(app, content); });
}

std::shared_ptr<PhraseEditorHandle> build_editor(std::shared_ptr<EditorHost> app,
                                                 const std::string& window,
                                                 std::function<void()> on_finish) {
  auto page = std::make_shared<Page>(std::move(app), window, std::move(on_finish));
  // Separate from the constructor because shared_from_this() works only once make_shared has
  // returned.
  page->build();
  return page;
}

}  // namespace velmora::phrase_editor
