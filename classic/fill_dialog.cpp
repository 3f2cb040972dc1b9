// Building the blank-filling dialog, its preview, confirm, insert and close steps.
#include "classic/fill_dialog.h"

#include "classic/desktop_scroll.h"
#include "classic/tk_look.h"
#include "engine/clock.h"
#include "engine/inline_assist.h"
#include "foundation/errors.h"
#include "phrases/personal_phrases.h"
#include "windows/desktop/engine_text_access.h"
#include "windows/win32/api.h"
#include "windows/win32/input_attach.h"

namespace velmora::classic {
namespace {

// Time between confirm hiding the dialog and insert_step running, in milliseconds.
constexpr int INSERT_DELAY_MS = 150;
constexpr const char* INSERT_FAILED =
    "삽입하지 못했습니다. 원래 입력 칸을 확인하세요. 내용·커서가 바뀌었다면 취소 후 다시 "
    "시작하세요.";

// Tk answers in strings. Text that does not start with a number, the empty string included,
// becomes 0 instead of an exception.
double number(const std::string& text) {
  try {
    return std::stod(text);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

// The order matters. build() registers callbacks through weak_from_this(), which is only usable
// once a shared_ptr owns the dialog, so the constructor cannot do this work itself. The engine is
// given the dialog before any widget exists.
std::shared_ptr<FillDialog> FillDialog::open(classic_tk::Interp& interp,
                                             inline_assist::Inline& engine,
                                             std::shared_ptr<inline_assist::CaptureTarget> target,
                                             std::string body) {
  auto dialog = std::make_shared<FillDialog>(interp, engine, std::move(target), std::move(body));
  engine.set_phrase_window(dialog);
  dialog->build();
  return dialog;
}

FillDialog::FillDialog(classic_tk::Interp& interp, inline_assist::Inline& engine,
                       std::shared_ptr<inline_assist::CaptureTarget> target, std::string body)
    : interp_(interp), engine_(engine), target_(std::move(target)), body_(std::move(body)) {}

// The Tcl commands hold only weak references, so they never keep the dialog alive. Their names
// still have to be deleted here, or the interpreter would keep commands that do nothing.
FillDialog::~FillDialog() {
  for (const std::string& name : commands_)
    interp_.delete_command(name);
}

// Registers a Tcl command that runs fn only while the dialog is alive and not destroyed, and
// replies with an empty result otherwise. The name is kept so the destructor can delete it.
std::string FillDialog::command(std::string_view hint,
                                std::function<void(const classic_tk::Args&)> fn) {
  std::weak_ptr<FillDialog> weak = weak_from_this();
  std::string name = interp_.command(hint, [weak, fn](const classic_tk::Args& args) {
    // Holding the dialog for the call: a close step inside may drop the engine's reference.
    if (auto self = weak.lock(); self && !self->destroyed_) fn(args);
    return classic_tk::Reply();
  });
  commands_.push_back(name);
  return name;
}

// Creates the widgets from top to bottom and must run once. The preview is first filled at the
// end, because refresh_preview needs both the entries and the preview text widget to exist.
void FillDialog::build() {
  classic_tk::Interp& tk = interp_;
  toplevel_ = tk.path(".", "fill");
  tk.eval({"toplevel", toplevel_});
  tk.eval({"wm", "title", toplevel_, "문장 빈칸 채우기"});
  tk.eval({"wm", "geometry", toplevel_, "760x640"});

  const std::string frame = tk.path(toplevel_, "body");
  tk.eval({"ttk::frame", frame, "-padding", "20"});
  tk.eval({"pack", frame, "-fill", "both", "-expand", "1"});
  const std::string keys = tk.path(frame, "keys");
  tk.eval({"ttk::label", keys, "-text", "Tab: 다음 빈칸 · Shift+Tab: 이전 빈칸", "-font",
           font(tk, 12, true), "-anchor", "w"});
  tk.eval({"pack", keys, "-anchor", "w"});
  const std::string help = tk.path(frame, "help");
  tk.eval({"ttk::label", help, "-text",
           "확인한 내용을 직접 입력하세요. 빈칸은 자동으로 채우지 않습니다.\n"
           "원래 입력 칸의 내용이나 커서가 바뀌면 삽입을 취소합니다.",
           "-anchor", "w"});
  tk.eval({"pack", help, "-anchor", "w", "-pady", "8"});

  // The blank list scrolls inside a 220 px canvas; the scroll bar and the
  // canvas share a frame so the bar stays beside the list alone.
  const std::string area = tk.path(frame, "blanks");
  tk.eval({"ttk::frame", area});
  tk.eval({"pack", area, "-fill", "both", "-expand", "1"});
  const std::string bar = tk.path(area, "bar");
  canvas_ = tk.path(area, "canvas");
  // Tk appends its own words to these callbacks, such as a scroll fraction. Building them with
  // list() keeps each path a single word in the script Tk evaluates.
  tk.eval({"ttk::scrollbar", bar, "-orient", "vertical", "-command", tk.list({canvas_, "yview"})});
  tk.eval({"pack", bar, "-side", "right", "-fill", "y"});
  tk.eval({"canvas", canvas_, "-height", "220", "-highlightthickness", "0", "-yscrollcommand",
           tk.list({bar, "set"})});
  tk.eval({"pack", canvas_, "-fill", "both", "-expand", "1"});
  inner_ = tk.path(canvas_, "inner");
  tk.eval({"ttk::frame", inner_});
  // A canvas scrolls only its own items, so the frame holding the entries is embedded as a window
  // item. Its id is needed below to set the width.
  const std::string item =
      tk.eval({canvas_, "create", "window", "0", "0", "-window", inner_, "-anchor", "nw"});
  // The scroll region does not follow the content by itself. It is recomputed whenever the inner
  // frame changes size, otherwise blanks below the first screenful could not be reached.
  tk.eval({"bind", inner_, "<Configure>", tk.list({command("fill_region", [this](auto&) {
             interp_.eval(
                 {canvas_, "configure", "-scrollregion", interp_.eval({canvas_, "bbox", "all"})});
           })})});
  // A window item keeps its content's requested width, so the canvas width is copied to it on each
  // resize. That lets the entries fill the row. The new width arrives as args[1].
  tk.eval({"bind", canvas_, "<Configure>",
           tk.list({command("fill_width",
                            [this, item](const classic_tk::Args& args) {
                              if (args.size() > 1)
                                interp_.eval({canvas_, "itemconfigure", item, "-width", args[1]});
                            }),
                    "%w"})});

  // One command serves every entry, with %W telling it which one got the focus. Tabbing to a blank
  // outside the visible part therefore scrolls it into view.
  const std::string focused = command("fill_focus", [this](const classic_tk::Args& args) {
    if (args.size() > 1) scroll_to(args[1]);
  });
  // entries_ and values_ grow together, so index i means the same blank in both. refresh_preview,
  // confirm and entry_text rely on that.
  for (const std::string& name : personal_phrases::fields(body_)) {
    const std::string caption = tk.path(inner_, "name");
    tk.eval({"ttk::label", caption, "-text", name, "-anchor", "w"});
    tk.eval({"pack", caption, "-anchor", "w"});
    auto value = std::make_unique<classic_tk::Variable>(tk);
    const std::string entry = tk.path(inner_, "entry");
    tk.eval({"ttk::entry", entry, "-textvariable", value->name()});
    tk.eval({"pack", entry, "-fill", "x", "-pady", tk.list({"0", "8"})});
    tk.eval({"bind", entry, "<FocusIn>", tk.list({focused, "%W"})});
    std::weak_ptr<FillDialog> weak = weak_from_this();
    // Each change of the entry's text redraws the preview. The weak reference avoids a cycle,
    // since the dialog owns the variable that owns this callback.
    value->on_write([weak] {
      if (auto self = weak.lock(); self && !self->destroyed_) self->refresh_preview();
    });
    entries_.emplace_back(name, entry);
    values_.push_back(std::move(value));
  }

  const std::string preview_label = tk.path(frame, "previewlabel");
  tk.eval({"ttk::label", preview_label, "-text", "완성 문장 미리보기", "-anchor", "w"});
  tk.eval({"pack", preview_label, "-anchor", "w", "-pady", tk.list({"12", "0"})});
  const desktop_scroll::ScrolledText preview_box(
      tk, frame, {"-height", "4", "-wrap", "word", "-font", font(tk, 14)});
  preview_text_ = preview_box.text();
  tk.eval({"pack", preview_box.frame(), "-fill", "x", "-pady", "6"});

  error_ = std::make_unique<classic_tk::Variable>(tk);
  const std::string error_line = tk.path(frame, "error");
  tk.eval({"ttk::label", error_line, "-textvariable", error_->name(), "-wraplength", "560",
           "-anchor", "w"});
  tk.eval({"pack", error_line, "-anchor", "w"});

  const std::string row = tk.path(frame, "buttons");
  tk.eval({"ttk::frame", row});
  tk.eval({"pack", row, "-fill", "x", "-pady", "12"});
  confirm_button_ = tk.path(row, "confirm");
  tk.eval({"ttk::button", confirm_button_, "-text", "확인 후 원래 입력 칸에 넣기", "-style",
           "Primary.TButton", "-command", command("fill_confirm", [this](auto&) { confirm(); })});
  tk.eval({"pack", confirm_button_, "-side", "left"});
  const std::string closing = command("fill_close", [this](auto&) { close(); });
  const std::string cancel = tk.path(row, "cancel");
  tk.eval({"ttk::button", cancel, "-text", "취소", "-command", closing});
  tk.eval({"pack", cancel, "-side", "right"});

  // Escape, the cancel button and the title bar all go through close(). Without the protocol
  // handler Tk would destroy the window on its own and the engine would not be told.
  tk.eval({"bind", toplevel_, "<Escape>", closing});
  tk.eval({"wm", "protocol", toplevel_, "WM_DELETE_WINDOW", closing});
  refresh_preview();
  // A phrase without blanks has no entry to focus, so the confirm button takes the focus instead.
  tk.eval({"focus", "-force", entries_.empty() ? confirm_button_ : entries_.front().second});
}

// A withdrawn window still exists for Tk, so this stays true while the dialog is hidden and
// waiting to insert.
bool FillDialog::winfo_exists() const {
  return !destroyed_ && interp_.exists(toplevel_);
}

// Removes only the window and leaves the engine alone, unlike close(). The flag is set first so
// that callbacks fired while Tk tears the widgets down find the dialog already gone. Further calls
// do nothing.
void FillDialog::destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (interp_.exists(toplevel_)) interp_.eval({"destroy", toplevel_});
}

std::string FillDialog::entry_text(std::size_t index) const {
  return values_.at(index)->get();
}

// A Tk text widget always ends with a newline of its own; "end-1c" leaves it out.
std::string FillDialog::preview() const {
  return interp_.eval({preview_text_, "get", "1.0", "end-1c"});
}

std::string FillDialog::error() const {
  return error_->get();
}

// Rebuilds the whole sentence from body_ each time. A blank with typed text shows that text, and
// one still empty shows its name in brackets: with "A" filled as "Kim" and "B" untouched, the
// preview reads "Kim" and "[B]".
void FillDialog::refresh_preview() {
  const std::string text =
      personal_phrases::SLOT.substitute(body_, [this](const std::string& name) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
          if (entries_[i].first != name) continue;
          std::string typed = values_[i]->get();
          if (!typed.empty()) return typed;
        }
        return "[" + name + "]";
      });
  replace_text(interp_, preview_text_, text);
}

// Moves the entry to the top of the visible area. An entry at y 150 in a 600 px frame gives the
// fraction 0.25. The minimum height of 1 prevents a division by zero before the frame is laid out.
void FillDialog::scroll_to(const std::string& entry) {
  const double top = number(interp_.eval({"winfo", "y", entry}));
  const double height = std::max(1.0, number(interp_.eval({"winfo", "height", inner_})));
  interp_.eval({canvas_, "yview", "moveto", std::to_string(top / height)});
}

// A refused value leaves the dialog open with the reason shown. Otherwise the window is hidden,
// not destroyed, so that insert_step can bring it back with the typed text if the insert fails.
void FillDialog::confirm() {
  Json values = Json::object();
  for (std::size_t i = 0; i < entries_.size(); ++i)
    values[entries_[i].first] = values_[i]->get();
  try {
    completed_ = personal_phrases::fill(body_, values);
  } catch (const ValueError& refused) {
    error_->set(refused.what());
    return;
  }
  interp_.eval({"wm", "withdraw", toplevel_});
  std::weak_ptr<FillDialog> weak = weak_from_this();
  engine_.root().after(INSERT_DELAY_MS, [weak] {
    if (auto self = weak.lock()) self->insert_step();
  });
}

// Runs from the timer, when the dialog or the engine may already be closed; in that case nothing
// is inserted. A failed insert is recorded and the dialog reappears, ready for another confirm.
void FillDialog::insert_step() {
  if (destroyed_ || engine_.closed() || !winfo_exists()) return;
  auto self = shared_from_this();
  try {
    bring_back_and_insert();
  } catch (const std::exception& failure) {
    engine_.set_last_error(failure_text(failure));
    // The dialog may have gone during the failed attempt, and then there is no window to show the
    // message in.
    if (destroyed_ || !interp_.exists(toplevel_)) return;
    interp_.eval({"wm", "deiconify", toplevel_});
    error_->set(INSERT_FAILED);
    return;
  }
  // The text is in: what fails from here on is recorded, never offered
  // again as a failed insert.
  try {
    close();
  } catch (const std::exception& failure) {
    engine_.set_last_error(failure_text(failure));
  }
}

// Brings the target window forward, focuses its field and then inserts. An exception from any step
// reaches insert_step, which shows the dialog again.
void FillDialog::bring_back_and_insert() {
  win32::Api& api = win32::api();
  const win32::HWND hwnd = target_->hwnd;
  win32::with_input_attached({api.GetForegroundWindow(), hwnd},
                             [&] { api.SetForegroundWindow(hwnd); });
  // Null when the target is another kind of capture. Both focus steps are then skipped and the
  // insert is tried directly.
  const auto* capture = dynamic_cast<const desktop_win32::EngineCapture*>(target_.get());
  const desktop_win32::ClassicEditForm* edit = capture ? capture->target.edit() : nullptr;
  // Windows may refuse a foreground change, so the result is checked before moving the focus. A
  // classic edit control is focused by its handle, other fields through their automation element.
  if (edit != nullptr && api.GetForegroundWindow() == hwnd) {
    win32::with_input_attached({hwnd}, [&] { api.SetFocus(edit->edit); });
  } else if (api.GetForegroundWindow() == hwnd && capture && capture->target.element) {
    capture->target.element->SetFocus();
  }
  engine_.uia().insert(*target_, completed_);
}

// Does nothing after an earlier close() or destroy(). The window goes first, then the engine drops
// the dialog and its old state, and the last input time becomes now.
void FillDialog::close() {
  if (closed_ || destroyed_) return;
  closed_ = true;
  // Clearing the phrase window may release the last other reference, so the dialog holds itself
  // until the function returns.
  auto self = shared_from_this();
  destroy();
  engine_.set_phrase_window(nullptr);
  engine_.clear();
  engine_.forget_fingerprint();
  engine_.set_last_input(inline_assist::monotonic());
}

}  // namespace velmora::classic
