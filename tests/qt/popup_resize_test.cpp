// Resizing the candidate popup with the mouse on the simulated desktop.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include "foundation/errors.h"
#include "qt/popup_resize_handle.h"
#include "tests/qt/popup_fixture.h"

namespace velmora::testing {
namespace {

using desktop_modern_inline::Placement;
using desktop_modern_inline::PopupResizeHandle;

// Drags the popup's edge zones with hand-made mouse events. Two units meet here:
// display_geometry() and the cursor are in physical pixels, while popup->width() and the saved
// dimensions are logical.
class PopupResizeTest : public PopupFixture {
 protected:
  // Returns null for an unknown name, so callers must pass one of the eight zone names.
  PopupResizeHandle* handle(const std::string& edges) {
    for (auto& [name, zone] : popup->resize_handles)
      if (name == edges) return zone;
    return nullptr;
  }
  void mouse(PopupResizeHandle* zone, QEvent::Type type, win32::POINT cursor,
             Qt::MouseButton button = Qt::LeftButton) {
    // The simulated cursor moves before the event goes out, so the system cursor and the event's
    // global position agree.
    sim->set_cursor_pos(cursor);
    // Follows Qt's convention: buttons() is the state after the event, so a release no longer
    // holds the button, and a move names no button as its cause.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(4, 4), QPointF(cursor.x, cursor.y),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(zone, &event);
  }
  // Drags the bottom-right corner by (dx, dy) and lets go.
  void drag_corner(int dx, int dy) {
    // Copied before the press, since the drag changes the geometry. The grip lies 4 pixels inside
    // the corner, well within its zone.
    const Placement start = *popup->display_geometry();
    const win32::POINT grip{start.x + start.width - 4, start.y + start.height - 4};
    PopupResizeHandle* corner = handle("bottom-right");
    mouse(corner, QEvent::MouseButtonPress, grip);
    mouse(corner, QEvent::MouseMove, {grip.x + dx, grip.y + dy});
    mouse(corner, QEvent::MouseButtonRelease, {grip.x + dx, grip.y + dy});
  }
};

TEST_F(PopupResizeTest, BottomRightDragSavesTheLogicalSizeAndStaysWhereDropped) {
  sim->clear_monitors();
  // 144 DPI is 1.5 times the base of 96, so the medium width of 520 becomes 780 physical pixels.
  sim->add_monitor({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 144, u"\\\\.\\DISPLAY1", true);
  start();
  ASSERT_TRUE(shown());
  const Placement start = *popup->display_geometry();
  EXPECT_EQ(start.width, 780);  // medium at 1.5
  // The width goes from 780 to 840 physical pixels, and 840 / 1.5 gives the 560 that is saved. The
  // height is scaled the same way in whole numbers: a start of 450 would give 495 * 2 / 3 = 330.
  drag_corner(60, 45);
  ASSERT_EQ(saved.size(), 1u);
  const int height = popup->height();
  EXPECT_EQ(saved[0].dump(),
            Json({{"popup_size", "custom"}, {"popup_dimensions", {560, height}}}).dump());
  EXPECT_EQ(popup->width(), 560);
  EXPECT_EQ(height, (start.height + 45) * 2 / 3);
  const win32::WindowState state = native_state();
  EXPECT_EQ(state.rect.left, start.x);
  EXPECT_EQ(state.rect.top, start.y);
  EXPECT_EQ(state.rect.right - state.rect.left, 840);
  EXPECT_FALSE(popup->resizing());

  // Later presentations of the same rows keep the dropped geometry.
  tick();
  EXPECT_EQ(popup->display_geometry(), popup->manual_geometry());
  EXPECT_EQ(native_state().rect.right - native_state().rect.left, 840);
}

TEST_F(PopupResizeTest, ReleasingAtTheStartSavesNothing) {
  start();
  ASSERT_TRUE(shown());
  const Placement start = *popup->display_geometry();
  const win32::POINT grip{start.x + start.width - 4, start.y + start.height - 4};
  PopupResizeHandle* corner = handle("bottom-right");
  mouse(corner, QEvent::MouseButtonPress, grip);
  mouse(corner, QEvent::MouseMove, {grip.x + 30, grip.y + 30});
  EXPECT_EQ(popup->display_geometry()->width, start.width + 30);
  // The release point decides, not the last move. Back at the grip the change is zero, so the 30
  // pixels are undone and no save is made.
  mouse(corner, QEvent::MouseButtonRelease, grip);
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(popup->display_geometry(), start);
}

TEST_F(PopupResizeTest, FailedSaveReturnsToTheSettingsSizeWithTheMessage) {
  start();
  ASSERT_TRUE(shown());
  save_failure = [] { throw OsError("설정 파일을 저장하지 못했습니다."); };
  // The callback throws before it merges anything, so the settings still say medium: the popup
  // drops the 80 pixels and returns to 520. The footer joins its own sentence with the exception's
  // text.
  drag_corner(80, 0);
  EXPECT_EQ(popup->footer->text(),
            "크기 설정을 저장하지 못했습니다. 설정 파일을 저장하지 못했습니다.");
  EXPECT_FALSE(popup->manual_geometry());
  EXPECT_EQ(popup->width(), 520);
}

TEST_F(PopupResizeTest, OnlyALeftPressOnAVisiblePopupWithACallbackStartsADrag) {
  start(false);
  ASSERT_TRUE(shown());
  const Placement at = *popup->display_geometry();
  const win32::POINT grip{at.x + at.width - 4, at.y + at.height - 4};
  mouse(handle("bottom-right"), QEvent::MouseButtonPress, grip);
  EXPECT_FALSE(popup->resizing());  // no callback

  engine.reset();
  delete popup.data();
  // With a callback in place, the refusals below come from the button and from the hidden state.
  start();
  ASSERT_TRUE(shown());
  mouse(handle("bottom-right"), QEvent::MouseButtonPress, grip, Qt::RightButton);
  EXPECT_FALSE(popup->resizing());
  popup->hide();
  // Called directly, so the refusal comes from begin_resize itself and not from how Qt delivers
  // events to a hidden widget.
  EXPECT_FALSE(popup->begin_resize("bottom-right", desktop_modern_inline::Point{grip.x, grip.y}));
}

TEST_F(PopupResizeTest, HidingEndsTheDragAndTheReleaseSavesNothing) {
  start();
  ASSERT_TRUE(shown());
  const Placement start = *popup->display_geometry();
  const win32::POINT grip{start.x + start.width - 4, start.y + start.height - 4};
  PopupResizeHandle* corner = handle("bottom-right");
  mouse(corner, QEvent::MouseButtonPress, grip);
  mouse(corner, QEvent::MouseMove, {grip.x + 50, grip.y});
  ASSERT_TRUE(popup->resizing());
  // Clearing hides the popup in mid-drag. The release still arrives afterwards, and it must not
  // save the size of a drag that has already ended.
  engine->clear();  // the user typed on
  EXPECT_FALSE(popup->resizing());
  EXPECT_FALSE(popup->manual_geometry());
  mouse(corner, QEvent::MouseButtonRelease, {grip.x + 50, grip.y});
  EXPECT_TRUE(saved.empty());
}

TEST_F(PopupResizeTest, NewRowsDropADraggedSize) {
  start();
  ASSERT_TRUE(shown());
  // Starts at x 820 and moves to 900, so the right edge is dragged 80 pixels outwards.
  ASSERT_TRUE(popup->begin_resize("right", desktop_modern_inline::Point{820, 300}));
  popup->move_resize(desktop_modern_inline::Point{900, 300});
  popup->finish_resize();
  // finish_resize() has merged a custom size into the settings. Left there, it would keep the
  // popup wide even after the manual geometry is dropped, and the last check could not tell the
  // two apart.
  settings["popup_size"] = "medium";  // as if the save had not been kept
  settings["popup_dimensions"] = nullptr;
  saved.clear();
  text->text = "타이레";  // a new capture and lookup: another row sequence
  // Gives the engine a chance to notice the new text first; the old popup is still up and could
  // satisfy the wait at once.
  tick();
  tick_until_shown();
  ASSERT_TRUE(popup->isVisible());
  EXPECT_FALSE(popup->manual_geometry());
  EXPECT_EQ(popup->width(), 520);
}

TEST_F(PopupResizeTest, ZonesFollowThePopupsSize) {
  start();
  ASSERT_TRUE(shown());
  const int w = popup->width();
  const int h = popup->height();
  // Corners are 16 by 16 squares and edges are 8 thick, stopping 16 short of each corner so that
  // zones never overlap. At a width of 520 the top edge runs from 16 to 504, which is 488 wide.
  const std::map<std::string, QRect> zones = {
      {"left", {0, 16, 8, h - 32}},         {"right", {w - 8, 16, 8, h - 32}},
      {"top", {16, 0, w - 32, 8}},          {"bottom", {16, h - 8, w - 32, 8}},
      {"top-left", {0, 0, 16, 16}},         {"top-right", {w - 16, 0, 16, 16}},
      {"bottom-left", {0, h - 16, 16, 16}}, {"bottom-right", {w - 16, h - 16, 16, 16}}};
  ASSERT_EQ(popup->resize_handles.size(), 8u);
  for (auto& [edge, zone] : popup->resize_handles) {
    // at() throws for a name outside the table, so an unexpected zone fails the test.
    EXPECT_EQ(zone->geometry(), zones.at(edge)) << edge;
    // A click on a zone must not move the keyboard focus.
    EXPECT_EQ(zone->focusPolicy(), Qt::NoFocus);
  }
  EXPECT_EQ(handle("top-left")->cursor().shape(), Qt::SizeFDiagCursor);
  EXPECT_EQ(handle("bottom-left")->cursor().shape(), Qt::SizeBDiagCursor);
  EXPECT_EQ(handle("top")->cursor().shape(), Qt::SizeVerCursor);
}

}  // namespace
}  // namespace velmora::testing
