/*
 * Makes the labels, buttons and readers that pages share, and turns plain text and failures into
 * what those widgets show. An object name given to a widget chooses its look, so changing a note's
 * look means renaming and repolishing it. Dialog sizing is split in two: one function gathers the
 * screen and owner, the other does only the arithmetic.
 */
#include "qt/kit/desktop_modern_kit.h"

#include <QStyle>

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <string>

#include "foundation/user_message.h"
#include "qt/desktop_modern_style.h"
#include "qt/kit/desktop_modern_flow_reader.h"
#include "qt/kit/desktop_modern_guard.h"

namespace velmora::desktop_modern {
namespace {

QPushButton* make_button(const QString& text, const QString& kind, std::string_view glyph) {
  auto* widget = new QPushButton(text);
  if (!kind.isEmpty()) widget->setObjectName(kind);
  if (!glyph.empty()) {
    const bool filled = kind == "primary" || kind == "excelImport";
    try {
      // The icon lookup can throw, and the button has no parent yet to delete it.
      widget->setIcon(desktop_modern_style::icon(glyph, filled ? "white" : "#204fd2", 21));
    } catch (...) {
      delete widget;
      throw;
    }
    widget->setIconSize(QSize(21, 21));
  }
  widget->setCursor(Qt::PointingHandCursor);
  return widget;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text; otherwise the "&" in "&amp;" would match again
  // without end.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

QLabel* label(const QString& text, const QString& kind, bool wrap) {
  auto* widget = new QLabel(text);
  // Markup in the text is shown as typed, not interpreted.
  widget->setTextFormat(Qt::PlainText);
  if (!kind.isEmpty()) widget->setObjectName(kind);
  widget->setWordWrap(wrap);
  return widget;
}

QPushButton* button(const QString& text, Action action, const QString& kind,
                    std::string_view glyph) {
  QPushButton* widget = make_button(text, kind, glyph);
  if (action) {
    // The button is also the connection's context, so the action lives no longer than the button.
    // The guard keeps an error from escaping into Qt's event loop.
    QObject::connect(widget, &QPushButton::clicked, widget,
                     [action = std::move(action)](bool checked) {
                       guarded("a button's action", [&] { action(checked); });
                     });
  }
  return widget;
}

QTextBrowser* reader(ReaderOptions options) {
  QTextBrowser* widget = options.flow ? new FlowReader : new QTextBrowser;
  widget->setObjectName("reader");
  widget->setOpenLinks(false);
  widget->setOpenExternalLinks(false);
  widget->document()->setDefaultStyleSheet(
      "body { font-family: \"Malgun Gothic\", sans-serif; } "
      "p { line-height: 140%; margin: 0 0 10px; }");
  return widget;
}

QString readable_html(std::string_view text) {
  std::string html = "<html><body>";
  std::size_t start = 0;
  while (true) {
    // "a\n\nb\nc" becomes the paragraphs "a" and "b<br>c"; empty text still gives one empty
    // paragraph.
    const std::size_t end = text.find("\n\n", start);
    std::string piece(text.substr(start, end == std::string_view::npos ? end : end - start));
    // The ampersand goes first, or the "&lt;" made below would turn into "&amp;lt;".
    replace_all(piece, "&", "&amp;");
    replace_all(piece, "<", "&lt;");
    replace_all(piece, ">", "&gt;");
    replace_all(piece, "\"", "&quot;");
    replace_all(piece, "'", "&#x27;");
    // Comes after the bracket escapes, which would otherwise turn this tag into visible text.
    replace_all(piece, "\n", "<br>");
    html += "<p>" + piece + "</p>";
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  html += "</body></html>";
  return QString::fromStdString(html);
}

void readable_text(QTextBrowser* widget, std::string_view text) {
  widget->setHtml(readable_html(text));
  widget->verticalScrollBar()->setValue(0);
}

QSize dialog_size(const QRect& available, std::optional<QSize> owner, int width, int height) {
  // Leaves 32 pixels of the screen's width and 48 of its height free. 700 x 620 for an owner of
  // 600 x 500 on a large screen gives 600 x 500.
  int w = std::min(width, available.width() - 32);
  int h = std::min(height, available.height() - 48);
  if (owner) {
    w = std::min(w, owner->width());
    h = std::min(h, owner->height());
  }
  // The minimum is applied last, so it wins even over a smaller owner or screen.
  return {std::max(360, w), std::max(280, h)};
}

QString failure_message(const std::exception& failure, const QString& sentence) {
  return QString::fromStdString(user_message(failure, sentence.toStdString()));
}

QString message_after(const QString& lead, const std::exception& failure) {
  // The qualifier is needed: an unqualified name would find only the overloads of this namespace.
  return QString::fromStdString(velmora::message_after(lead.toStdString(), failure));
}

QString message_after(const QString& lead, const std::exception_ptr& failure) {
  return QString::fromStdString(velmora::message_after(lead.toStdString(), failure));
}

void show_note(QLabel* target, const QString& text, bool error) {
  const QString kind = error ? "error" : "muted";
  // A new object name does not restyle a widget by itself, so the style is reapplied, but only
  // when the kind changes.
  if (target->objectName() != kind) {
    target->setObjectName(kind);
    target->style()->unpolish(target);
    target->style()->polish(target);
  }
  target->setText(text);
}

QString breakable(const QString& text, int run) {
  QString out;
  out.reserve(text.size());
  int since = 0;
  for (const QChar each : text) {
    if (each.isSpace()) {
      // With run 3, "abcdef" breaks between "c" and "d". The break goes in before the next
      // character, so a run of exactly 3 gets none. Surrogate pairs and combining marks are never
      // split from what precedes them, and a pair counts as one character.
      since = 0;
    } else if (since >= run && !each.isLowSurrogate() && !each.isMark()) {
      out += QChar(0x200B);
      since = 0;
    }
    out += each;
    if (!each.isSpace() && !each.isLowSurrogate()) ++since;
  }
  return out;
}

void fit_dialog(QWidget* dialog, QWidget* owner, int width, int height) {
  QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
  // Without a screen the empty rectangle leads to the minimum size, 360 x 280.
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
  std::optional<QSize> owner_size;
  if (owner != nullptr) owner_size = owner->size();
  dialog->resize(dialog_size(available, owner_size, width, height));
}

}  // namespace velmora::desktop_modern
