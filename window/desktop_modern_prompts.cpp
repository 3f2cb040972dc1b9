/*
 * Puts the window's questions, notices, file choosers and link opening behind plain functions that
 * return simple values. Each function first looks at one shared hook: if it is set, the request is
 * packed into a Prompt and the hook's answer is converted to the return type, and no dialog or
 * browser opens. Otherwise the message boxes all go through ask, and the file and link functions
 * call Qt directly. The hook is process-wide state without a lock, so install it before the code
 * that prompts runs.
 */
#include "window/desktop_modern_prompts.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <utility>

namespace velmora::desktop_modern::prompts {
namespace {

Hook& hook() {
  static Hook installed;
  return installed;
}

QMessageBox::StandardButton ask(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton fallback) {
  // Blocks until the box closes and returns the button's value. The yes-or-no callers compare it
  // with the accepting button alone, so every other outcome counts as a refusal.
  QMessageBox box(icon, title, text, buttons, parent);
  // Texts may carry file and workbook names: never read them as markup.
  box.setTextFormat(Qt::PlainText);
  // The loop below offers all four captions to every box; button() gives null for a button the box
  // lacks, and that caption is skipped.
  box.setDefaultButton(fallback);
  // Korean whether or not Qt's own translation is installed.
  for (const auto& [standard, text] :
       {std::pair{QMessageBox::Yes, "예"}, std::pair{QMessageBox::No, "아니요"},
        std::pair{QMessageBox::Ok, "확인"}, std::pair{QMessageBox::Cancel, "취소"}})
    if (QAbstractButton* shown = box.button(standard)) shown->setText(text);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

Hook set_hook(Hook replacement) {
  // Handing back the old hook lets a caller put it back afterwards by passing it to set_hook
  // again.
  return std::exchange(hook(), std::move(replacement));
}

bool question(QWidget* parent, const QString& title, const QString& text) {
  // An invalid QVariant converts to false, so a hook that returns nothing useful answers No.
  if (hook()) return hook()({Kind::question, title, text, {}}).toBool();
  return ask(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
             QMessageBox::No) == QMessageBox::Yes;
}

bool ok_cancel(QWidget* parent, const QString& title, const QString& text) {
  if (hook()) return hook()({Kind::ok_cancel, title, text, {}}).toBool();
  return ask(parent, QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel,
             QMessageBox::Cancel) == QMessageBox::Ok;
}

void critical(QWidget* parent, const QString& title, const QString& text) {
  // The early return keeps the real box from opening after the hook has seen the message.
  if (hook()) {
    hook()({Kind::critical, title, text, {}});
    return;
  }
  ask(parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void information(QWidget* parent, const QString& title, const QString& text) {
  if (hook()) {
    hook()({Kind::information, title, text, {}});
    return;
  }
  ask(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void warning(QWidget* parent, const QString& title, const QString& text) {
  if (hook()) {
    hook()({Kind::warning, title, text, {}});
    return;
  }
  ask(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

QString save_file(QWidget* parent, const QString& caption, const QString& suggested,
                  const QString& filter) {
  // The suggested name travels in the Prompt's text field. An answer that is no string becomes an
  // empty path, which callers read as cancelled.
  if (hook()) return hook()({Kind::save_file, caption, suggested, filter}).toString();
  return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

QString open_file(QWidget* parent, const QString& caption, const QString& folder,
                  const QString& filter) {
  if (hook()) return hook()({Kind::open_file, caption, folder, filter}).toString();
  return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

bool open_url(const QUrl& url) {
  // The address goes in the title field, and the hook's answer stands for whether it was opened.
  if (hook()) return hook()({Kind::open_url, url.toString(), {}, {}}).toBool();
  return QDesktopServices::openUrl(url);
}

}  // namespace velmora::desktop_modern::prompts
