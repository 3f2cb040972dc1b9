// The personal backup operations of the settings page. No control of this
// edition calls them; they report in the window's message line. The backup
// file is read, checked and restored on the window's job pool.
#include <QString>
#include <any>
#include <exception>
#include <filesystem>
#include <functional>

#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "phrases/personal_backup.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/qt_paths.h"
#include "window/desktop_modern_phrases_page.h"
#include "window/desktop_modern_prompts.h"
#include "window/desktop_modern_settings_page.h"

namespace velmora::desktop_modern {
namespace {

// One backup job at a time: a newer import drops the older one's result.
const char* const kBackupJob = "personal-backup";

std::filesystem::path chosen_path(const QString& path) {
  return qt_paths::to_path(path);
}

}  // namespace

// Writes the settings held by the controller and the preferences held by the window, not what
// stands on the forms. That is why unsaved work stops it first: the edits would be missing from
// the file without a word. A cancelled file dialog gives an empty path and ends it silently.
void SettingsPage::export_backup() {
  if (window.has_unsaved_work()) {
    window.feedback("작성 중인 문장과 설정을 먼저 저장해 주세요.");
    return;
  }
  const QString path =
      prompts::save_file(&window.widget(), "내 자료 백업", "벨모라-내자료.json", "JSON (*.json)");
  if (path.isEmpty()) return;
  try {
    // Both checks come before the export, so settings that may not be written or preferences with
    // an error stop it before a file is made. Either one ends as a ValueError in the handlers
    // below.
    window.controller().ensure_settings_writable();
    if (!window.preferences().error().empty()) throw ValueError(window.preferences().error());
    personal_backup::export_backup(chosen_path(path), window.controller().settings(),
                                   window.preferences().value());
    window.feedback("내 자료를 백업했습니다. PC를 바꿀 때 이 파일을 불러오세요.");
  } catch (const OsError& failure) {
    window.feedback(failure_message(failure, "내 자료 파일을 처리하지 못했습니다."));
  } catch (const ValueError& failure) {
    window.feedback(failure_message(failure, "내 자료 파일을 처리하지 못했습니다."));
  }
}

void SettingsPage::import_backup() {
  if (window.has_unsaved_work()) {
    window.feedback("작성 중인 문장과 설정을 먼저 저장하거나 되돌려 주세요.");
    return;
  }
  const QString chosen =
      prompts::open_file(&window.widget(), "내 자료 불러오기", {}, "JSON (*.json)");
  if (chosen.isEmpty()) return;
  // Reading and checking a backup of up to 2 MB is slow work: on the pool.
  const std::filesystem::path path = chosen_path(chosen);
  // The job takes the path by value because it runs after this method has returned. Its result or
  // its exception comes back through the second function, which holds the path for the restore
  // that may follow.
  window.submit(
      kBackupJob, [path]() -> std::any { return personal_backup::inspect(path); },
      [this, path](std::any value, std::exception_ptr failure) {
        reported([&] {
          // Rethrown inside reported() so that an OsError or ValueError from the job becomes a
          // sentence in the message line.
          if (failure) std::rethrow_exception(failure);
          // The cast must name the exact type the job put into the std::any; a mismatch throws
          // bad_any_cast, which reported() does not catch.
          confirm_restore(path, std::any_cast<const personal_backup::Inspection&>(value));
        });
      });
}

// Asks first, then binds the backup's settings, then restores the files. With this order a backup
// whose hotkeys cannot be bound is refused before the restore job is submitted.
void SettingsPage::confirm_restore(const std::filesystem::path& path,
                                   const personal_backup::Inspection& inspection) {
  AppController& controller = window.controller();
  const QString question =
      "문장 " + QString::number(inspection.summary.at("phrases").get<long long>()) +
      "개, 즐겨찾기 " + QString::number(inspection.summary.at("favorites").get<long long>()) +
      "개를 불러올까요? 현재 자료는 먼저 별도로 보관합니다.";
  if (!window.confirm("백업 내용 확인", question)) return;

  // A copy of the record in use, kept by the callback so that the old keys can be bound again if
  // the restore fails.
  Json previous = controller.settings();
  controller.bind_settings(inspection.files.at("desktop-settings.json"));
  // The restore goes to the folder of the settings file in use, so a path ending in
  // "data/desktop-settings.json" gives "data". An empty settings path falls back to the
  // configuration folder.
  const std::filesystem::path settings_path = controller.settings_path();
  const std::filesystem::path directory =
      settings_path.empty() ? app_paths::config() : settings_path.parent_path();
  window.submit(
      kBackupJob,
      [path, directory]() -> std::any { return personal_backup::restore(path, directory); },
      [this, previous = std::move(previous)](std::any value, std::exception_ptr failure) {
        reported([&] {
          if (failure) {
            // The old settings are bound again before the failure is rethrown, as the rethrow
            // leaves this function.
            window.controller().bind_settings(previous);
            std::rethrow_exception(failure);
          }
          adopt_restored(std::any_cast<const personal_backup::Restoration&>(value));
        });
      });
}

// Takes the restored record into the running program. The controller adopts it first because
// reset(), apply_font() and sync_role() below work from the controller's settings; called earlier
// they would show the old values.
void SettingsPage::adopt_restored(const personal_backup::Restoration& restored) {
  AppController& controller = window.controller();
  const Json settings = restored.files.at("desktop-settings.json");
  controller.adopt_settings(settings);
  controller.set_settings_load_failed(false);
  controller.disable_autocomplete();
  window.set_preferences(pharmacy_workflow::Preferences(window.preferences().path()));
  if (PhrasesPage* phrases = window.phrases_page()) {
    // The baseline is replaced before cancel() and refresh() so that both run with the restored
    // phrases in place. A record without phrases counts as an empty list.
    phrases->baseline = settings.value("phrases", Json::array());
    phrases->cancel();
    phrases->refresh();
  }
  reset();
  window.apply_font();
  window.sync_role();
  window.feedback("자료를 불러왔습니다. 자동완성은 꺼진 상태입니다.");
}

void SettingsPage::reported(const std::function<void()>& step) {
  try {
    step();
  } catch (const OsError& failure) {
    window.feedback(failure_message(failure, "내 자료 파일을 처리하지 못했습니다."));
  } catch (const ValueError& failure) {
    window.feedback(failure_message(failure, "내 자료 파일을 처리하지 못했습니다."));
  }
}

}  // namespace velmora::desktop_modern
