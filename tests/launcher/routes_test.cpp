// The command-line routes and the start-up error box, in process: the test
// binary lies in the program folder, so the real bundle list is checked.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "foundation/errors.h"
#include "launcher/desktop_start_guard.h"
#include "launcher/hybrid_launcher.h"
#include "tests/launcher/program_fixture.h"
#include "tests/support/sandbox.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/wide.h"

namespace velmora {
namespace {

using Args = std::vector<std::string>;

class RoutesTest : public ::testing::Test {
 protected:
  RoutesTest() { win32::set_api(sim_); }

  // The exit code; started receives the list the desktop start was given.
  int launch(const Args& arguments, hybrid_launcher::DesktopStart desktop = {}) {
    Args full{"velmora"};
    full.insert(full.end(), arguments.begin(), arguments.end());
    return hybrid_launcher::main(
        full,
        [&](const Args& list) {
          started_ = list;
          if (desktop) desktop(list);
        },
        [&](bool online) {
          checks_.push_back(online);
          return check_();
        });
  }
  std::vector<std::string> boxes() {
    std::vector<std::string> texts;
    for (const auto& call : sim_->message_boxes()) {
      EXPECT_EQ(call.caption, u"벨모라");
      EXPECT_EQ(call.type, 16u);
      texts.push_back(win32::narrow(call.text));
    }
    return texts;
  }

  std::shared_ptr<win32::SimDesktop> sim_ = std::make_shared<win32::SimDesktop>();
  testing::TempDir temp_;
  std::optional<Args> started_;
  std::vector<bool> checks_;
  std::function<Json()> check_ = [] { return Json{{"ok", true}}; };
};

// Argument counts decide: a check with one argument too few or too many is
// the desktop start.
TEST_F(RoutesTest, WrongArgumentCountsStartTheDesktop) {
  for (const Args& arguments :
       {Args{}, Args{"--self-check"}, Args{"--excel-check", "book.xlsx"},
        Args{"--self-check", "a.json", "b"}, Args{"--resident", "--pharmacy"},
        Args{"--excel-check", "book.xlsx", "r.json", "x"}}) {
    started_.reset();
    EXPECT_EQ(launch(arguments), 0);
    Args expected{"velmora"};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(started_, expected);
  }
  EXPECT_TRUE(checks_.empty());
  EXPECT_TRUE(boxes().empty());
}

// The self-check's report is written as it came back; ok decides the code, a
// failure becomes the failure form.
TEST_F(RoutesTest, SelfChecksWriteTheirReport) {
  const auto report = temp_ / "r.json";
  EXPECT_EQ(launch({"--self-check", report.string()}), 0);
  EXPECT_EQ(testing::read_file(report), "{\r\n  \"ok\": true\r\n}");
  check_ = [] { return Json{{"ok", false}, {"error", "x"}}; };
  EXPECT_EQ(launch({"--online-self-check", report.string()}), 1);
  check_ = []() -> Json { throw AssertionError("Autocomplete tried a server request"); };
  EXPECT_EQ(launch({"--self-check", report.string()}), 1);
  EXPECT_EQ(testing::read_file(report),
            "{\r\n  \"ok\": false,\r\n  \"error\": \"AssertionError: Autocomplete tried a "
            "server request\"\r\n}");
  EXPECT_EQ(checks_, (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(started_);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(RoutesTest, QtOptionIsTakenOutBeforeTheRoutesAreMatched) {
  // A replacement folder without its packages: refused, shown, nothing run.
  EXPECT_EQ(launch({"--qt-library-dir", temp_.path().string(), "--self-check",
                    (temp_ / "r.json").string()}),
            1);
  EXPECT_FALSE(std::filesystem::exists(temp_ / "r.json"));
  EXPECT_FALSE(started_);
  EXPECT_TRUE(checks_.empty());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0],
            "교체 라이브러리 폴더에 qt6-support 폴더와 qt6 폴더가 모두 있는지 확인하세요.");
}

TEST_F(RoutesTest, DesktopFailureShowsOnlyItsMessage) {
  EXPECT_EQ(launch({}, [](const Args&) { throw ValueError("사전을 확인하세요."); }), 1);
  EXPECT_EQ(boxes(), std::vector<std::string>{"사전을 확인하세요."});
}

// A failing desktop releases the single-instance mark before the box.
TEST_F(RoutesTest, GuardReleasesTheMarkWhenTheDesktopFails) {
  testing::TempDir runtime;
  std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
  testing::SharedRuntime shared(runtime.path());
  bool held = false;
  EXPECT_THROW(desktop_app::main([&] {
                 held = testing::mutex_exists(desktop_app::INSTANCE_MUTEX);
                 throw OsError("no window");
               }),
               OsError);
  EXPECT_TRUE(held);
  EXPECT_FALSE(testing::mutex_exists(desktop_app::INSTANCE_MUTEX));
  bool ran = false;
  desktop_app::main([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(testing::mutex_exists(desktop_app::INSTANCE_MUTEX));
}

}  // namespace
}  // namespace velmora
