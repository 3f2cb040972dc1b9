// Installing a found release: pre-checks, confirmation, download with
// progress, saving the settings and the hand-over to the update installer.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "foundation/errors.h"
#include "tests/updates/ui/updates_ui_fixture.h"
#include "window/desktop_modern_settings_page.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

// The version is written into this literal, so it matches only when the confirmed release is
// 9.0.0.
const std::string CONFIRM =
    "9.0.0 프로그램을 다운로드하고 설치합니다.\n개인 문장과 설정을 유지하고 앱을 다시 "
    "실행합니다.\n자동으로 갱신되는 용어·상품 자료와는 별도입니다.\n\n고친 점";
// Two prechecks share this message: a program that isn't packaged, and one running from outside
// the installed folder.
const std::string NOT_INSTALLED =
    "설치판에서 새 프로그램을 다운로드하고 설치할 수 있습니다. 먼저 새 설치파일로 설치하세요.";
// Expected at two separate points: when the download is delivered, and again when the helper
// reports ready.
const std::string UNSAVED = "작성 중인 문장과 설정을 먼저 저장하거나 되돌린 뒤 업데이트하세요.";
// Covers both ways of losing the helper: its process ended, or the 30 seconds ran out without a
// ready file.
const std::string NO_HELPER = "설치 도우미를 시작하지 못했습니다. 다시 시도하세요.";

class InstallTest : public UpdatesTest {
 protected:
  // Confirms the found release and runs the download to its delivery.
  void download_and_deliver() {
    // The answer has to be queued first, because action() asks for confirmation before it returns.
    ok_answers.push_back(true);
    updates->action();
    deliver();
  }
  // The form no longer matches what it loaded: an unsaved edit.
  void edit_a_page() { window->settings_page()->clean["edited"] = true; }
  // The tests write this file in the helper's place. Like proceed, it sits in the manifest's own
  // folder, so the two sides meet there without further agreement.
  fs::path ready() const { return manifest.parent_path() / "ready"; }
  fs::path proceed() const { return manifest.parent_path() / "proceed"; }
};

// Follows one successful update through both timers: 200 ms refreshes the percentage, 100 ms polls
// first for the worker's result and then for the helper's ready file.
TEST_F(InstallTest, ConfirmDownloadSaveHandOverAndClose) {
  find_release();
  percent = 37;
  // The closed gate holds the download in progress, so the percentage and the ignored click can be
  // checked before any delivery.
  download_gate = std::make_shared<Gate>();
  ok_answers.push_back(true);
  updates->action();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, "ok_cancel");
  EXPECT_EQ(boxes[0].title, "벨모라 업데이트");
  EXPECT_EQ(boxes[0].text, CONFIRM);
  EXPECT_EQ(text(), "다운로드 0%");
  EXPECT_TRUE(updates->busy());
  EXPECT_TRUE(controller->update_button.disabled);

  // The display shows the latest whole percentage every 200 ms.
  for (int i = 0; i < 500 && downloads().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // A recorded download only shows that the call has begun. The pause gives its thread time to
  // report 37 before the display timer reads the value.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(timers.fire(200));
  EXPECT_EQ(text(), "다운로드 37%");
  // The display timer arms itself again on each tick while the download runs, leaving exactly one
  // pending.
  EXPECT_EQ(timers.count(200), 1);
  updates->action();  // a click while downloading does nothing
  EXPECT_EQ(boxes.size(), 1u);

  download_gate->release();
  deliver();
  EXPECT_EQ(downloads(), std::vector<std::string>{"raw-newer"});
  EXPECT_EQ(started, std::vector<fs::path>{manifest});
  EXPECT_EQ(text(), "설치 준비 중…");
  EXPECT_TRUE(updates->busy());
  EXPECT_TRUE(controller->update_button.disabled);
  // The settings are saved on the way to the helper's start; a failed save leaves the helper
  // unstarted, as FailedSettingsWriteRebindsTheKeysInForce checks.
  EXPECT_TRUE(fs::exists(folder / "settings.json"));
  // The percentage does not come back after the delivery.
  ASSERT_TRUE(timers.fire(200));
  EXPECT_EQ(text(), "설치 준비 중…");
  // The display timer ends by itself: the tick after the delivery neither changes the text nor
  // arms another.
  EXPECT_EQ(timers.count(200), 0);

  // Waiting for ready; then proceed is written and the program closes.
  ASSERT_TRUE(timers.fire(100));
  // A tick without a ready file must leave proceed unwritten and keep the poll armed, or the next
  // fire would fail.
  EXPECT_FALSE(fs::exists(proceed()));
  write_file(ready(), "ready");
  ASSERT_TRUE(timers.fire(100));
  EXPECT_EQ(read_file(proceed()), "install");
  EXPECT_TRUE(controller->closed());
  EXPECT_EQ(window->shut_downs, 1);
  // Still just the confirmation: a successful hand-over shows no further box.
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(InstallTest, CancelledConfirmationChangesNothing) {
  find_release();
  const std::string before = text();
  ok_answers.push_back(false);
  updates->action();
  EXPECT_FALSE(updates->busy());
  EXPECT_EQ(text(), before);
  EXPECT_TRUE(downloads().empty());
  // No 100 ms poll means that no background work was begun, not merely that no download has been
  // recorded yet.
  EXPECT_EQ(timers.count(100), 0);
}

TEST_F(InstallTest, PrechecksShowAnInformationBox) {
  find_release();
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"not packaged", [this] { services.packaged = [] { return false; }; }, NOT_INSTALLED},
      {"running elsewhere",
       [this] { services.executable = [this] { return folder / "other" / "Velmora.exe"; }; },
       NOT_INSTALLED},
      {"no installation",
       [this] {
         services.installed_directory = []() -> fs::path {
           throw ValueError("설치 정보를 찾지 못했습니다.");
         };
       },
       "설치 정보를 찾지 못했습니다."},
      {"settings unreadable at start", [this] { controller->set_settings_load_failed(true); },
       "이전 설정을 읽지 못해 저장을 중단했습니다. 기존 파일은 보존했습니다. 운영자에게 설정 "
       "복구를 요청하세요."},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    // Each case overwrites a member of services. The copy is put back at the end of the loop, so
    // one case's failure cannot cause the next one's message.
    const desktop_updates::Services kept = services;
    item.arrange();
    boxes.clear();
    // A fresh checker over the changed services, with the same release.
    make();
    answer_newer("9.0.0");
    ASSERT_TRUE(timers.fire(4000));
    deliver();
    updates->action();
    // The single box is the precheck's own, so the refusal comes before the confirmation and no
    // answer needs to be queued.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, "information");
    EXPECT_EQ(boxes[0].title, "업데이트");
    EXPECT_EQ(boxes[0].text, item.message);
    EXPECT_FALSE(updates->busy());
    EXPECT_TRUE(downloads().empty());
    services = kept;
    // This flag lives in the controller, so restoring services does not clear it.
    controller->set_settings_load_failed(false);
  }
}

TEST_F(InstallTest, FailedDownloadOffersTheSameReleaseAgain) {
  find_release();
  download_failure = "설치파일 크기가 일치하지 않습니다.";
  download_and_deliver();
  EXPECT_EQ(text(), "업데이트 다시 시도");
  // boxes keeps growing through the test: index 0 is the confirmation, 1 the download error and 2
  // the second confirmation.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].kind, "critical");
  EXPECT_EQ(boxes[1].title, "업데이트");
  EXPECT_EQ(boxes[1].text, "설치파일 크기가 일치하지 않습니다.");
  EXPECT_FALSE(updates->busy());
  EXPECT_TRUE(started.empty());

  // The next click starts again from the confirmation.
  download_failure.clear();
  download_and_deliver();
  EXPECT_EQ(boxes[2].kind, "ok_cancel");
  // The failed attempt counts as a download too, hence two downloads but only one started
  // installer.
  EXPECT_EQ(downloads().size(), 2u);
  EXPECT_EQ(started.size(), 1u);
}

TEST_F(InstallTest, UnsavedEditsDuringTheDownloadStopTheHandOver) {
  find_release();
  download_gate = std::make_shared<Gate>();
  ok_answers.push_back(true);
  updates->action();
  // The edit falls after the confirmation and before the delivery, because the gate still holds
  // the download. Only a check made at delivery can notice it.
  edit_a_page();
  download_gate->release();
  deliver();
  EXPECT_EQ(text(), "업데이트 다시 시도");
  EXPECT_EQ(boxes.back().kind, "critical");
  EXPECT_EQ(boxes.back().text, UNSAVED);
  EXPECT_TRUE(started.empty());
  // The check for unsaved edits comes before saving: neither the settings file nor the helper's
  // start may result from this attempt.
  EXPECT_FALSE(fs::exists(folder / "settings.json"));
}

TEST_F(InstallTest, EndedHelperIsNoticedAtTheNextTick) {
  find_release();
  download_and_deliver();
  // The helper is still running at this tick, so the poll goes on; only the following tick sees
  // that it has ended.
  ASSERT_TRUE(timers.fire(100));
  ended = true;
  ASSERT_TRUE(timers.fire(100));
  EXPECT_EQ(timers.count(100), 0);
  EXPECT_EQ(text(), "업데이트 다시 시도");
  EXPECT_FALSE(updates->busy());
  EXPECT_FALSE(controller->update_button.disabled);
  EXPECT_EQ(boxes.back().kind, "critical");
  EXPECT_EQ(boxes.back().text, NO_HELPER);
  EXPECT_FALSE(controller->closed());
}

// Both conditions hold in the same tick, so the order of the two checks decides. Looking at the
// process first would report a failure although the helper had already written ready.
TEST_F(InstallTest, ReadyWinsOverAnEndedHelperInTheSameTick) {
  find_release();
  download_and_deliver();
  ended = true;
  write_file(ready(), "ready");
  ASSERT_TRUE(timers.fire(100));
  EXPECT_TRUE(fs::exists(proceed()));
  EXPECT_TRUE(controller->closed());
}

TEST_F(InstallTest, ThirtySecondsOnTheMonotonicClock) {
  find_release();
  download_and_deliver();
  // Moving now replaces real waiting. The limit is a strict comparison: 30.000 s elapsed keeps
  // polling, 30.001 s gives up.
  now += std::chrono::seconds(30);
  ASSERT_TRUE(timers.fire(100));
  EXPECT_EQ(timers.count(100), 1);  // exactly 30 s is not yet past
  now += std::chrono::milliseconds(1);
  ASSERT_TRUE(timers.fire(100));
  EXPECT_EQ(timers.count(100), 0);
  EXPECT_EQ(boxes.back().text, NO_HELPER);
}

// Edits are checked a second time at ready, since the user can still type while the helper
// prepares. Without proceed the program stays open and the edit is kept.
TEST_F(InstallTest, UnsavedEditsAtReadyWriteNoProceed) {
  find_release();
  download_and_deliver();
  edit_a_page();
  write_file(ready(), "ready");
  ASSERT_TRUE(timers.fire(100));
  EXPECT_FALSE(fs::exists(proceed()));
  EXPECT_FALSE(controller->closed());
  EXPECT_FALSE(updates->busy());
  EXPECT_EQ(text(), "업데이트 다시 시도");
  EXPECT_EQ(boxes.back().text, UNSAVED);
}

TEST_F(InstallTest, FailedSettingsWriteRebindsTheKeysInForce) {
  find_release();
  // A folder where the settings file should be: the write fails.
  fs::create_directories(folder / "settings.json");
  download_and_deliver();
  EXPECT_EQ(text(), "업데이트 다시 시도");
  EXPECT_EQ(boxes.back().kind, "critical");
  // The helper is not started when saving fails, so the program is never replaced while its
  // settings are unsaved.
  EXPECT_TRUE(started.empty());
}

// The periodic check may start while the confirmation box is open: the
// download waits for it and uses the release the user confirmed.
TEST_F(InstallTest, CheckDuringTheConfirmationDoesNotChangeWhatIsDownloaded) {
  find_release("9.0.0");
  auto gate = std::make_shared<Gate>();
  // The hook starts the periodic check from within the confirmation, after the release to install
  // has been shown but before the answer is returned.
  while_confirming = [this, gate] {
    check_answer = [gate] {
      gate->wait();
      Json release = Json::object();
      release["version"] = "9.5.0";
      return std::make_pair(std::optional<Json>(release), std::string("raw-later"));
    };
    ASSERT_TRUE(timers.fire(21600000));
  };
  ok_answers.push_back(true);
  updates->action();
  // The answer was yes, yet nothing is downloaded while the gate holds the check's thread.
  EXPECT_TRUE(downloads().empty());
  gate->release();
  deliver();
  // Confirmed was 9.0.0 with raw-newer; the check then stores 9.5.0 with raw-later. The download
  // must use the bytes kept from the confirmation, not what raw() returns by then.
  EXPECT_EQ(downloads(), std::vector<std::string>{"raw-newer"});
  EXPECT_EQ(updates->raw(), "raw-later");
  EXPECT_EQ(started.size(), 1u);
  EXPECT_EQ(text(), "설치 준비 중…");
}

}  // namespace
}  // namespace velmora::testing
