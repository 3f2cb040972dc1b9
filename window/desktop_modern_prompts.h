#pragma once
// Message boxes, file choosers and the link opener of the window. Each goes
// through one hook when a test installs it, so no test blocks on a modal
// window or opens a browser: the hook sees what was asked and answers.
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>

namespace velmora::desktop_modern::prompts {

enum class Kind {
  question,
  ok_cancel,
  information,
  warning,
  critical,
  save_file,
  open_file,
  open_url
};

struct Prompt {
  Kind kind;
  QString title;  // caption; for open_url the address
  QString text;   // question or message; file choosers: suggested name or folder
  QString filter;
};

// Answers: question and ok_cancel -> bool (true for Yes); file choosers -> QString (empty
// for cancelled); open_url -> bool; the others ignore the answer.
using Hook = std::function<QVariant(const Prompt&)>;
// Installs the hook (an empty one restores the real dialogs); returns the previous one.
Hook set_hook(Hook hook);

// A Yes/No question with No as the default; true only for Yes.
bool question(QWidget* parent, const QString& title, const QString& text);
// OK and Cancel with Cancel as the default; true only for OK.
bool ok_cancel(QWidget* parent, const QString& title, const QString& text);
void information(QWidget* parent, const QString& title, const QString& text);
void critical(QWidget* parent, const QString& title, const QString& text);
void warning(QWidget* parent, const QString& title, const QString& text);
// The chosen path, empty when cancelled.
QString save_file(QWidget* parent, const QString& caption, const QString& suggested,
                  const QString& filter);
QString open_file(QWidget* parent, const QString& caption, const QString& folder,
                  const QString& filter);
// Opens the address in the default browser; false when nothing opened it.
bool open_url(const QUrl& url);

}  // namespace velmora::desktop_modern::prompts
