// The checker's timers and the outcome of each kind of check.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "foundation/errors.h"
#include "foundation/release_info.h"
#include "tests/updates/ui/updates_ui_fixture.h"

namespace velmora::testing {
namespace {

const std::string V = std::string(release_info::VERSION);
const std::string FOUND = "새 버전이 있습니다 · 눌러서 설치하세요";

TEST_F(UpdatesTest, FirstCheckAfterFourSecondsThenEverySixHours) {
  make();
  EXPECT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers.count(4000), 1);
  EXPECT_EQ(hint(), "시작할 때 새 버전을 확인합니다");

  answer_current();
  ASSERT_TRUE(timers.fire(4000));
  EXPECT_TRUE(updates->busy());
  EXPECT_TRUE(controller->update_button.disabled);
  EXPECT_EQ(hint(), "새 버전 확인 중…");
  EXPECT_EQ(timers.count(21600000), 1);
  deliver();
  EXPECT_FALSE(updates->busy());
  EXPECT_FALSE(controller->update_button.disabled);
  EXPECT_EQ(text(), "현재 버전 v" + V);
  EXPECT_EQ(hint(), "최신 버전입니다");
  EXPECT_EQ(updates->raw(), "raw-current");
  EXPECT_TRUE(boxes.empty());

  // A periodic tick while a check runs skips the check but arms the next one.
  std::atomic<int> checks{0};
  check_answer = [&checks] {
    ++checks;
    return std::make_pair(std::optional<Json>(), std::string("again"));
  };
  ASSERT_TRUE(timers.fire(21600000));
  ASSERT_TRUE(updates->busy());
  ASSERT_TRUE(timers.fire(21600000));
  EXPECT_EQ(timers.count(21600000), 1);
  deliver();
  EXPECT_EQ(checks, 1);
}

TEST_F(UpdatesTest, ProtectedEditionChecksByItselfOnlyOnce) {
  make(true);
  answer_current();
  ASSERT_TRUE(timers.fire(4000));
  deliver();
  EXPECT_EQ(timers.size(), 0u);
  // The button still checks.
  updates->action();
  EXPECT_TRUE(updates->busy());
  deliver();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "업데이트 확인");
  EXPECT_EQ(boxes[0].text, "현재 최신 버전입니다. (" + V + ")");
}

TEST_F(UpdatesTest, NewerReleaseIsAnnouncedWithoutABox) {
  make();
  answer_newer("9.1.0");
  updates->action();  // manual
  deliver();
  EXPECT_EQ(text(), "새 버전 v9.1.0 · 업데이트");
  EXPECT_TRUE(controller->update_button.primary);
  EXPECT_EQ(hint(), FOUND);
  EXPECT_EQ(controller->status->get(),
            "새 버전이 있습니다. 새 버전 다운로드 버튼을 누르면 확인 후 설치하고 다시 실행합니다.");
  EXPECT_EQ(notices,
            std::vector<std::string>{
                "벨모라 업데이트|새 버전 9.1.0을 설치할 수 있습니다. 클릭하여 설정을 여세요."});
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(updates->raw(), "raw-newer");
}

TEST_F(UpdatesTest, FailedChecksKeepWhatWasFound) {
  make();
  // Nothing known: the button goes back to the current version.
  answer_failure("network down");
  updates->action();
  deliver();
  EXPECT_EQ(text(), "현재 버전 v" + V);
  EXPECT_FALSE(controller->update_button.primary);
  EXPECT_EQ(hint(), "업데이트 확인 실패 · 눌러서 다시 확인");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, "information");
  EXPECT_EQ(boxes[0].title, "업데이트 확인");
  // The network's own words go to the log, not after the sentence; one of
  // our own sentences follows it on a line of its own.
  EXPECT_EQ(boxes[0].text,
            "업데이트를 확인하지 못했습니다. 인터넷 연결을 확인한 뒤 다시 시도하세요.");
  check_answer = []() -> std::pair<std::optional<Json>, std::string> {
    throw ValueError("업데이트 정보의 서명이 올바르지 않습니다.");
  };
  updates->action();
  deliver();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text,
            "업데이트를 확인하지 못했습니다. 인터넷 연결을 확인한 뒤 다시 시도하세요.\n"
            "업데이트 정보의 서명이 올바르지 않습니다.");

  // A known release survives a failed periodic check; only the hint changes.
  find_release("9.2.0");
  controller->update_hint->set("something else");
  answer_failure("again down");
  ASSERT_TRUE(timers.fire(21600000));
  deliver();
  EXPECT_EQ(text(), "새 버전 v9.2.0 · 업데이트");
  EXPECT_TRUE(controller->update_button.primary);
  EXPECT_EQ(hint(), FOUND);
  EXPECT_EQ(updates->raw(), "raw-newer");
  EXPECT_EQ(boxes.size(), 2u);  // no box for the timer's check

  // A successful check that finds nothing newer forgets the release.
  answer_current("raw-now");
  ASSERT_TRUE(timers.fire(21600000));
  deliver();
  EXPECT_FALSE(updates->release().has_value());
  EXPECT_FALSE(controller->update_button.primary);
  EXPECT_EQ(updates->raw(), "raw-now");
  // ... so the next click checks again instead of installing.
  updates->action();
  EXPECT_TRUE(updates->busy());
  deliver();
}

TEST_F(UpdatesTest, ClicksWhileBusyDoNothing) {
  make();
  answer_current();
  ASSERT_TRUE(timers.fire(4000));
  updates->action();
  updates->action();
  EXPECT_EQ(timers.count(100), 1);
  deliver();
  EXPECT_TRUE(boxes.empty());
}

TEST_F(UpdatesTest, LateResultAfterTheCheckerIsGoneIsDropped) {
  make();
  auto gate = std::make_shared<Gate>();
  check_answer = [gate] {
    gate->wait();
    return std::make_pair(std::optional<Json>(), std::string("late"));
  };
  ASSERT_TRUE(timers.fire(4000));
  updates.reset();
  gate->release();
  // The armed poll belongs to a checker that is gone: it runs nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  while (timers.fire(100) || timers.fire(21600000)) {
  }
  EXPECT_EQ(hint(), "새 버전 확인 중…");
}

}  // namespace
}  // namespace velmora::testing
