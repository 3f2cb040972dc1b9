/*
 * Stands in for the controller and main window so that the pages can be tested without the whole
 * application. The window registers itself with the controller before it builds its pages and
 * withdraws when destroyed, so the controller has to outlive it. Saves go through persist, which
 * writes a real file before it changes the record in memory. Questions take their answers from
 * queues filled by the test, and a question without an answer fails that test. Background jobs use
 * a real pool, whose results arrive when finish_jobs polls it.
 */
#include "tests/window/fakes.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>
#include <chrono>

#include "foundation/errors.h"
#include "qt/kit/desktop_modern_page.h"
#include "settings/desktop_settings.h"
#include "tests/support/sandbox.h"
#include "window/desktop_modern_controller.h"

namespace velmora::testing {

FakeController::FakeController(Json settings, std::filesystem::path path)
    : settings_(std::move(settings)), path_(std::move(path)) {}

void FakeController::ensure_settings_writable() const {
  if (load_failed)
    throw ValueError(
        "이전 설정을 읽지 못해 저장을 중단했습니다. 기존 파일은 보존했습니다. 운영자에게 설정 "
        "복구를 요청하세요.");
}

// Throws before recording, so bound holds accepted keys only. An empty taken_key means that no key
// is refused.
void FakeController::bind_settings(const Json& settings) {
  const std::string key = settings.value("pharmacy_hotkey", "");
  if (!taken_key.empty() && key == taken_key)
    throw ValueError("약사용 단축키가 이미 사용 중입니다. 다른 조합을 지정하세요.");
  bound.push_back(key);
}

// The order matters: if the check or the write throws, settings_ and writes stay as they were, and
// tests rely on that after a failed save.
void FakeController::persist(const Json& settings, bool) {
  ensure_settings_writable();
  desktop_app::write_settings(settings, path_);
  settings_ = settings;
  ++writes;
}

bool FakeController::invoke(std::optional<std::string> role, bool hide, bool toggle_same) {
  invoked.emplace_back(role.value_or(""), hide, toggle_same);
  return true;
}

// Without a preferences path, the default location from PREFERENCES() is used.
FakeWindow::FakeWindow(desktop_modern::AppController& controller,
                       std::filesystem::path preferences_path)
    : controller_(controller),
      preferences_(preferences_path.empty() ? pharmacy_workflow::PREFERENCES()
                                            : std::move(preferences_path)) {
  // Comes before the pages are built, so the controller already knows its window while they are
  // constructed.
  attach(this);
  auto* column = new QVBoxLayout(this);
  settings_ = new desktop_modern::SettingsPage(*this);
  phrases_ = new desktop_modern::PhrasesPage(*this);
  // Adding the pages to the layout makes them children of this window, so Qt deletes them with it.
  column->addWidget(settings_);
  column->addWidget(phrases_);
}

// Clears the controller's pointer, which would otherwise dangle once the window is gone.
FakeWindow::~FakeWindow() {
  attach(nullptr);
}

// set_window is called on the concrete type, so both controllers are tried; the cast that does not
// match gives null and is skipped.
void FakeWindow::attach(desktop_modern::WindowServices* window) {
  if (auto* fake = dynamic_cast<FakeController*>(&controller_)) fake->set_window(window);
  if (auto* real = dynamic_cast<desktop_modern::Controller*>(&controller_))
    real->set_window(window);
}

void FakeWindow::set_preferences(pharmacy_workflow::Preferences value) {
  preferences_ = std::move(value);
}

void FakeWindow::feedback(const QString& text, bool) {
  messages << text;
}

// The question is recorded before the queue is checked, so an unexpected one also shows up in
// questions. Its fallback answer is no.
bool FakeWindow::confirm(const QString& title, const QString& text) {
  questions << title + " | " + text;
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected question: " << text.toStdString();
    return false;
  }
  const bool answer = answers.front();
  answers.erase(answers.begin());
  return answer;
}

void FakeWindow::copy_text(const QString& text) {
  copied << text;
  messages << "복사했습니다. 필요한 곳에 붙여 넣으세요.";
}

void FakeWindow::shut_down() {
  // Counted before the throw, so a failed attempt is included.
  ++shut_downs;
  if (fail_shut_down) throw RuntimeError("the window's timers would not stop");
}

void FakeWindow::submit(const std::string& key, desktop_modern::JobPool::Work work,
                        desktop_modern::JobPool::Done done) {
  pool.submit(key, std::move(work), std::move(done));
}

void FakeWindow::open_url(const QString& url) {
  desktop_modern::open_official(*this, url);
}

void FakeWindow::prepare_phrase(int index, const QString& product) {
  prepared.emplace_back(index, product);
  // phrases_ is still null while the settings page is being built.
  if (phrases_) phrases_->prepare(index, product);
}

void FakeWindow::navigate(const std::string& key, bool remember) {
  navigations.push_back(key);
  // From "a", navigating to "b" pushes "a"; navigating to "b" again pushes nothing. With remember
  // false, current changes but history does not.
  if (remember && current && *current != key) history.push_back(*current);
  current = key;
}

void FakeWindow::change_role(const std::string& role) {
  role_changes.push_back(role);
  controller_.invoke(role, false, false);
}

QWidget* FakeWindow::hosted_page(const std::string& key) {
  const auto found = hosted.find(key);
  return found == hosted.end() ? nullptr : found->second;
}

void FakeWindow::go_back() {
  // An expanded page uses up the step back: it collapses, focus returns to its list, and history
  // is left alone.
  if (auto* page = dynamic_cast<desktop_modern::Expandable*>(shown); page && page->expanded()) {
    page->collapse();
    if (QWidget* list = page->products()) list->setFocus();
    return;
  }
  if (history.empty()) return;
  current = history.back();
  history.pop_back();
}

// Callbacks may submit further jobs, so polling goes on until the pool is empty. The wait between
// polls keeps Qt events running.
void FakeWindow::finish_jobs() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!pool.empty() && std::chrono::steady_clock::now() < deadline) {
    pool.poll();
    if (!pool.empty()) QTest::qWait(5);
  }
  EXPECT_TRUE(pool.empty()) << "jobs still running after ten seconds";
}

bool FakeWindow::has_unsaved_work() {
  return (phrases_ && phrases_->dirty()) || (settings_ && settings_->dirty());
}

// The hook captures this, so the object must stay where it was created until its destructor
// restores the previous hook.
ScriptedPrompts::ScriptedPrompts() {
  previous_ =
      desktop_modern::prompts::set_hook([this](const desktop_modern::prompts::Prompt& asked_now) {
        asked.push_back(asked_now);
        if (answers_.empty()) {
          ADD_FAILURE() << "unexpected prompt: " << asked_now.title.toStdString();
          return QVariant();
        }
        QVariant answer = answers_.front();
        answers_.erase(answers_.begin());
        return answer;
      });
}

ScriptedPrompts::~ScriptedPrompts() {
  desktop_modern::prompts::set_hook(std::move(previous_));
}

// The file is never created, so read_settings has to start without a stored record.
Json fresh_settings() {
  TempDir folder;
  return desktop_app::read_settings(folder / "absent.json");
}

}  // namespace velmora::testing
