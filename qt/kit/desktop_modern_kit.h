#pragma once
// The shared widgets of every page and dialog: plain-text labels and buttons
// whose object name (kind) selects their look, text readers, and the size
// rule of dialogs. Every factory returns a parentless widget.
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTextBrowser>
#include <concepts>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>

namespace velmora::desktop_modern {

QLabel* label(const QString& text = {}, const QString& kind = {}, bool wrap = false);

// Shows text in a message label: red as an error, grey as a note.
void show_note(QLabel* target, const QString& text, bool error = false);

// text with a break chance (a zero-width space) after every `run` characters
// of a run without spaces, so a wrapped label can break a long name.
QString breakable(const QString& text, int run = 20);

// The text a user sees for a failure: our own sentences as they are, else
// sentence; a library's message goes to the log (user_message).
QString failure_message(const std::exception& failure, const QString& sentence);
// lead followed by the failure's own sentence, or lead alone (message_after).
QString message_after(const QString& lead, const std::exception& failure);
// The same for a failure in flight: an empty text for one that is no
// std::exception.
QString message_after(const QString& lead, const std::exception_ptr& failure);

// A button's action: a callable taking nothing, or the check state.
class Action {
 public:
  Action() = default;
  template <class F>
  requires std::invocable<F&> Action(F f) : run_([f = std::move(f)](bool) mutable { f(); }) {}
  template <class F>
  requires(std::invocable<F&, bool> && !std::invocable<F&>) Action(F f) : run_(std::move(f)) {}
  explicit operator bool() const { return static_cast<bool>(run_); }
  void operator()(bool checked) const { run_(checked); }

 private:
  std::function<void(bool)> run_;
};

// With a glyph the button shows that icon at 21 x 21, white on "primary" and
// "excelImport", the accent colour on every other kind (KeyError for an
// unknown glyph). The action runs inside a catch boundary.
QPushButton* button(const QString& text, Action action = {}, const QString& kind = {},
                    std::string_view glyph = {});

struct ReaderOptions {
  bool flow = false;  // a FlowReader, as high as its text
};
// A read-only browser named "reader" that opens no links itself.
QTextBrowser* reader(ReaderOptions options = {});

// Shows plain text as paragraphs (split at blank lines, line feeds kept as
// breaks, everything escaped) and scrolls to the top.
void readable_text(QTextBrowser* widget, std::string_view text);
QString readable_html(std::string_view text);

// Sizes dialog to the owner's screen (the primary screen without owner) and
// the owner: at most width x height, at least 360 x 280.
void fit_dialog(QWidget* dialog, QWidget* owner = nullptr, int width = 700, int height = 620);
QSize dialog_size(const QRect& available, std::optional<QSize> owner, int width, int height);

}  // namespace velmora::desktop_modern
