// The blank-filling dialog's content, actions and the insertion 150 ms after "입력칸에 넣기".
#include "qt/desktop_modern_inline_phrase.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBrowser>

#include "engine/clock.h"
#include "engine/inline_assist.h"
#include "foundation/errors.h"
#include "phrases/personal_phrases.h"
#include "qt/desktop_modern_inline.h"
#include "qt/desktop_modern_style.h"
#include "qt/failure_text.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "qt/phrase_dialog.h"
#include "windows/desktop/engine_text_access.h"
#include "windows/win32/api.h"
#include "windows/win32/input_attach.h"

namespace velmora::desktop_modern_inline {
namespace {

using desktop_modern::box;
using desktop_modern::button;
using desktop_modern::label;

constexpr int INSERT_DELAY_MS = 150;
constexpr const char* INSERT_FAILED =
    "삽입하지 못했습니다. 원래 입력 칸을 확인하세요. 내용·커서가 바뀌었다면 취소 후 다시 "
    "시작하세요.";

// Reads font_scale alone; popup_font_scale affects the candidate popup but not this dialog.
int font_scale_of(const Json& settings) {
  if (settings.is_object()) {
    auto found = settings.find("font_scale");
    if (found != settings.end() && found->is_number_integer()) return found->get<int>();
  }
  return 100;
}

// The main window is the first top-level widget that carries a controller
// (the main window marks itself so, also while it is hidden in the tray).
QWidget* main_window() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->property("controller").isValid()) return widget;
  return nullptr;
}

}  // namespace

// The dialog is registered as the engine's phrase window before it is shown, and close_step()
// takes that registration back. The session is not deleted here because the dialog becomes its
// QObject parent. The focus goes to the first blank, or to the insert button when the phrase has
// none, so Enter works at once.
void InlineView::open_phrase(inline_assist::Inline& engine,
                             std::shared_ptr<inline_assist::CaptureTarget> target,
                             const std::string& body) {
  auto* dialog = new PhraseDialog();
  engine.set_phrase_window(dialog->window());
  dialog->setWindowTitle("문장 확인 · 빈칸 채우기");
  desktop_modern::fit_dialog(dialog, main_window());
  dialog->setStyleSheet(
      QString::fromStdString(desktop_modern_style::scaled_style(font_scale_of(engine.settings()))));
  auto* session = new PhraseSession(dialog, engine, std::move(target), body);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  if (!session->fields.empty())
    session->fields.front().second->setFocus();
  else
    session->insert_button->setFocus();
}

// The engine is kept by reference and must outlive the session. Initialisation moves the body into
// body_, so everything below reads body_ and not the emptied parameter.
PhraseSession::PhraseSession(PhraseDialog* dialog, inline_assist::Inline& engine,
                             std::shared_ptr<inline_assist::CaptureTarget> target, std::string body)
    : QObject(dialog),
      dialog_(dialog),
      engine_(engine),
      target_(std::move(target)),
      body_(std::move(body)) {
  QBoxLayout* layout = box(dialog, 16);
  auto* content = new QWidget();
  QBoxLayout* content_layout = box(content, 0, 10);
  QScrollArea* area = desktop_modern::scrolled(content);
  // Its blanks take the focus; the area itself would be a Tab stop that shows nothing.
  area->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(area, 1);
  content_layout->addWidget(label("빈칸을 채우고 확인하세요", "sectionTitle"));
  content_layout->addWidget(label(
      "Tab으로 다음 칸으로 이동합니다. 원래 입력 칸의 내용이나 커서가 바뀌면 삽입을 취소합니다.",
      "muted", true));
  auto* panel = new QWidget();
  QBoxLayout* panel_layout = box(panel);
  // The fields keep the order in which the phrase's blanks are returned; this is also the Tab
  // order and decides which blank gets the first focus.
  for (const std::string& blank : personal_phrases::fields(body_)) {
    panel_layout->addWidget(label(QString::fromStdString(blank)));
    auto* line = new QLineEdit();
    line->setMaxLength(1000);
    panel_layout->addWidget(line);
    fields.emplace_back(blank, line);
  }
  content_layout->addWidget(panel);
  content_layout->addWidget(label("완성 문장 미리보기", "eyebrow"));
  preview = desktop_modern::reader({.flow = true});
  content_layout->addWidget(preview);
  // Connected only after the preview has been created, because refresh_preview() writes into it.
  for (auto& field : fields)
    connect(field.second, &QLineEdit::textChanged, this,
            [this] { desktop_modern::guarded("phrase preview", [this] { refresh_preview(); }); });
  // No textChanged has fired yet, so the first preview, with its blanks still in brackets, is
  // drawn by hand.
  refresh_preview();
  status = label("", "muted", true);
  content_layout->addWidget(status);
  if (body_.find('\n') != std::string::npos)
    content_layout->addWidget(label(
        "여러 줄 입력을 지원하는 칸에만 직접 넣습니다. 지원하지 않는 전산에서는 완성 문장을 복사해 "
        "사용하세요.",
        "muted", true));

  // Esc and the window's close button normally end in rejected, while the cancel button calls
  // close_step() itself; its closed_ flag lets both paths meet without cleaning up twice.
  connect(dialog, &QDialog::rejected, this,
          [this] { desktop_modern::guarded("phrase dialog close", [this] { close_step(); }); });
  QBoxLayout* buttons = box(nullptr, 0, 6, true);
  insert_button = button(
      "입력칸에 넣기", [this] { insert_action(); }, "primary");
  // Enter in a blank inserts; Enter on a focused button presses that button
  // (every button keeps Qt's auto-default), never the insert behind it.
  insert_button->setDefault(true);
  buttons->addWidget(insert_button);
  buttons->addWidget(button("완성 문장 복사", [this] { copy_action(); }));
  buttons->addWidget(button("취소", [this] { close_step(); }));
  layout->addLayout(buttons);
}

// A blank without text stays visible under its name: "dose" shows as [dose] until something is
// typed, then as the typed text. This is for display only; insertion and copying build their
// sentence with fill().
void PhraseSession::refresh_preview() {
  std::string text = personal_phrases::SLOT.substitute(body_, [this](const std::string& blank) {
    for (const auto& [name, line] : fields)
      if (name == blank && !line->text().isEmpty()) return line->text().toStdString();
    return "[" + blank + "]";
  });
  desktop_modern::readable_text(preview, text);
}

// Empty blanks are passed as empty texts rather than left out, so it is up to fill() to accept or
// refuse them.
Json PhraseSession::values() const {
  Json values = Json::object();
  for (const auto& [name, line] : fields)
    values[name] = line->text().toStdString();
  return values;
}

// The sentence is fixed before the dialog hides. When fill() refuses the values, the dialog stays
// open with the reason in its status line and nothing is scheduled.
void PhraseSession::insert_action() {
  try {
    completed_ = personal_phrases::fill(body_, values());
  } catch (const ValueError& refused) {
    status->setText(QString::fromUtf8(refused.what()));
    return;
  }
  dialog_->hide();
  QPointer<PhraseDialog> dialog = dialog_;
  // The session is a child of the dialog and is destroyed with it, so the delayed callback may run
  // after both are gone. The shared flag and the QPointer are captured by value and must be tested
  // before anything is reached through this.
  std::shared_ptr<const bool> alive = dialog_->alive();
  engine_.root().after(INSERT_DELAY_MS, [this, dialog, alive] {
    if (!*alive || !dialog) return;
    desktop_modern::guarded("phrase insertion", [this] { insertion_step(); });
  });
}

// Runs after the delay, in which the engine may have closed or the dialog gone. A failed insertion
// brings the same dialog back with its entries, so the user can try again or copy the sentence.
void PhraseSession::insertion_step() {
  if (engine_.closed() || !dialog_->winfo_exists()) return;
  try {
    bring_back_and_insert();
  } catch (const std::exception& failure) {
    engine_.set_last_error(failure_text(failure));
    dialog_->show();
    status->setText(INSERT_FAILED);
    return;
  }
  // The text is in: whatever closing meets is no failed insertion.
  close_step();
}

// Brings the original window to the front, gives the focus back to the captured control and then
// inserts. An exception on the way ends in insertion_step(), which reports it.
void PhraseSession::bring_back_and_insert() {
  win32::Api& api = win32::api();
  const win32::HWND hwnd = target_->hwnd;
  win32::with_input_attached({api.GetForegroundWindow(), hwnd},
                             [&] { api.SetForegroundWindow(hwnd); });
  // For a target of another kind the cast gives null; the focus step is then skipped and insert()
  // works from the target alone.
  const auto* capture = dynamic_cast<const desktop_win32::EngineCapture*>(target_.get());
  const desktop_win32::ClassicEditForm* edit = capture ? capture->target.edit() : nullptr;
  // Windows may refuse SetForegroundWindow, so the foreground window is read back before the focus
  // is touched. SetFocus reaches a window of another thread only while the input queues are
  // attached, hence the wrapper.
  if (edit != nullptr && api.GetForegroundWindow() == hwnd) {
    win32::with_input_attached({hwnd}, [&] { api.SetFocus(edit->edit); });
  } else if (api.GetForegroundWindow() == hwnd && capture && capture->target.element) {
    capture->target.element->SetFocus();
  }
  engine_.uia().insert(*target_, completed_);
}

// Builds its own sentence and leaves completed_, the target field and the open dialog as they are.
void PhraseSession::copy_action() {
  std::string sentence;
  try {
    sentence = personal_phrases::fill(body_, values());
  } catch (const ValueError& refused) {
    status->setText(QString::fromUtf8(refused.what()));
    return;
  }
  QApplication::clipboard()->setText(QString::fromStdString(sentence));
  status->setText("완성 문장을 복사했습니다. 필요한 입력칸에 붙여 넣으세요.");
}

// The flag is set before destroy(), so a close signal raised on the way returns at once. The
// session is the dialog's child and engine_ is still used afterwards, so destroy() must not delete
// the dialog on the spot.
void PhraseSession::close_step() {
  if (closed_) return;
  closed_ = true;
  dialog_->destroy();
  engine_.set_phrase_window(nullptr);
  // The engine starts over after the dialog: its phrase window, its current state and its
  // fingerprint are dropped, and the moment of closing counts as the last input.
  engine_.clear();
  engine_.forget_fingerprint();
  engine_.set_last_input(inline_assist::monotonic());
}

}  // namespace velmora::desktop_modern_inline
