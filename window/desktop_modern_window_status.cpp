// Mirroring the controller into the window, the feedback line, background
// jobs and the small services the pages use.
#include <QApplication>
#include <QClipboard>
#include <QStyle>
#include <QUrl>

#include "foundation/app_paths.h"
#include "foundation/product_edition.h"
#include "window/desktop_modern_prompts.h"
#include "window/desktop_modern_window.h"

namespace velmora::desktop_modern {
namespace {

bool starts_with(const std::string& text, std::string_view prefix) {
  // Searching backwards from position 0 can match only at the start, so the rest of the text is
  // not scanned.
  return text.rfind(prefix, 0) == 0;
}

}  // namespace

// The first matching rule wins. A primary "새 버전 2.1" loses its number and becomes the download
// label, on two lines when compact; a compact "현재 버전 2.1" becomes "현재 2.1". Text that fits no rule
// is returned unchanged.
QString update_label(const std::string& text, bool primary, bool compact) {
  const QString shown = QString::fromStdString(text);
  if (primary && starts_with(text, "새 버전"))
    return compact ? "새 버전\n다운로드" : "새 버전 다운로드";
  if (compact && starts_with(text, "현재 버전"))
    return QString(shown).replace("현재 버전 ", "현재 ");
  if (compact && text == "업데이트 다시 시도") return "다운로드 재시도";
  return shown;
}

void ModernWindow::tick() {
  if (controller_.closed()) return;
  const std::string status = controller_.status->get();
  // Remembering the last text keeps a lasting status from being announced again on every tick. An
  // empty status leaves the memory as it is.
  if (!status.empty() && status != last_status_) {
    last_status_ = status;
    // Only a status containing one of these failure words reaches the message line, and it is
    // shown as persistent.
    if (status.find("못") != std::string::npos || status.find("실패") != std::string::npos ||
        status.find("오류") != std::string::npos)
      feedback(QString::fromStdString(status), true);
  }
  const std::string text = controller_.update_text->get();
  const ButtonAdapter& adapter = controller_.update_button;
  update->setText(update_label(text, adapter.primary, width() < 1180));
  update->setAccessibleName("프로그램 업데이트 · " + QString::fromStdString(text));
  update->setEnabled(!adapter.disabled);
  const QString kind = adapter.primary ? "primary" : "quiet";
  // A style sheet rule that selects by object name is not applied again when the name changes, so
  // the button is unpolished and polished. Doing this only on a change spares the repeated ticks
  // that work.
  if (update->objectName() != kind) {
    update->setObjectName(kind);
    update->style()->unpolish(update);
    update->style()->polish(update);
  }
  update->setToolTip(
      app_paths::development()
          ? "배포판과 별도로 테스트하는 개발 소스입니다. 설치파일 버전과 다를 수 있습니다."
          : QString::fromStdString(text) +
                "\n새 프로그램은 이 버튼을 눌러 다운로드·설치합니다.\n자료는 별도로 "
                "자동 갱신됩니다.\n" +
                QString::fromStdString(controller_.data_text->get()));
  refresh_status();
}

void ModernWindow::refresh_status() {
  const bool enabled = controller_.engine().enabled();
  toggle->setChecked(enabled);
  toggle->setToolTip(enabled ? "현재 자동완성이 켜져 있습니다." : "현재 자동완성이 꺼져 있습니다.");
  toggle->setVisible(true);
  footer->setVisible(current == "settings");
}

void ModernWindow::feedback(const QString& text, bool persistent) {
  message_line->show(text, persistent);
  // The countdown of an earlier message is cancelled even for a persistent text, which would
  // otherwise inherit it. A passing message gets a full 6.5 seconds.
  message_timer->stop();
  if (!persistent) message_timer->start(6500);
}

bool ModernWindow::confirm(const QString& title, const QString& text) {
  return prompts::question(this, title, text);
}

void ModernWindow::copy_text(const QString& text) {
  QApplication::clipboard()->setText(text);
  feedback("복사했습니다. 필요한 곳에 붙여 넣으세요.");
}

void ModernWindow::submit(const std::string& key, JobPool::Work work, JobPool::Done done) {
  pool->submit(key, std::move(work), std::move(done));
  // Starting an active timer would restart its interval, so frequent submissions could keep
  // putting off the next poll.
  if (!jobs_timer->isActive()) jobs_timer->start();
}

int ModernWindow::invalidate(const std::string& key) {
  return pool->invalidate(key);
}

void ModernWindow::poll_jobs() {
  pool->poll();
  // With an empty ROLE the timer keeps running even when the pool has no jobs.
  if (!product_edition::ROLE.empty() && pool->empty()) jobs_timer->stop();
}

void ModernWindow::prepare_phrase(int index, const QString& product) {
  navigate("phrases");
  phrases_page_->prepare(index, product);
}

void ModernWindow::supply_query(const QString& text) {
  // A typed plus is already encoded as %2B here, so turning %20 into "+" stays unambiguous: "a
  // b+c" becomes "a+b%2Bc".
  QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(text));
  if (!prompts::open_url(QUrl(site_address() + "supply.html?q=" + encoded.replace("%20", "+"))))
    feedback(BROWSER_FAILED);
}

void ModernWindow::update_action() {
  // The button does nothing in a test or development run, and updates may be null otherwise.
  if (controller_.testing() || app_paths::development()) return;
  if (controller_.updates) controller_.updates->action();
}

}  // namespace velmora::desktop_modern
