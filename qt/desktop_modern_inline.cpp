// The candidate popup's construction, its font-step buttons and the engine's handle.
#include "qt/desktop_modern_inline.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "engine/inline_assist.h"
#include "engine/input_policy/input_policy.h"
#include "foundation/errors.h"
#include "foundation/user_message.h"
#include "qt/desktop_modern_style.h"
#include "qt/failure_text.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "qt/popup_resize_handle.h"

namespace velmora::desktop_modern_inline {
namespace {

using desktop_modern::box;
using desktop_modern::button;
using desktop_modern::label;

// A corner name contains the names of both its sides, which suits the substring tests in
// resized_popup_geometry: "top-left" moves the top and the left edge.
constexpr const char* EDGES[] = {"left",     "right",     "top",         "bottom",
                                 "top-left", "top-right", "bottom-left", "bottom-right"};

// The engine's side of the popup: it calls through while the widget lives.
class ViewPort final : public inline_assist::InlineViewPort {
 public:
  explicit ViewPort(InlineView* view) : view_(view) {}
  bool present(inline_assist::Inline& engine, const inline_assist::CaptureTarget& target,
               win32::POINT caret) override {
    // Once the widget is gone this reports false, the same answer as for a popup that could not be
    // shown.
    return view_ && view_->present(engine, target, caret);
  }
  void hide() override {
    if (view_) view_->hide();
  }
  void open_phrase(inline_assist::Inline& engine,
                   std::shared_ptr<inline_assist::CaptureTarget> target,
                   const std::string& body) override {
    if (view_) view_->open_phrase(engine, std::move(target), body);
  }
  void deleteLater() override {
    // Qt deletes the widget later from the event loop; until then view_ stays set and calls still
    // reach it.
    if (view_) view_->deleteLater();
  }

 private:
  // A QPointer does not own the widget and becomes null when the widget is destroyed, so an engine
  // that keeps this port longer makes calls without effect.
  QPointer<InlineView> view_;
};

}  // namespace

InlineView::InlineView(OptionsChange on_options_change)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus),
      on_options_change_(std::move(on_options_change)),
      native_(*this) {
  // Together with the window flag above and the focus policy below, this keeps the keyboard in the
  // other program's field when the popup appears or is clicked.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setObjectName("inlinePopup");
  setStyleSheet(QString::fromStdString(desktop_modern_style::STYLE() + POPUP_FRAME_RULE));
  build();
  hide();
}

InlineView::~InlineView() = default;

// Stacks the header, the scrolling rows and the footer in one column. Widgets made without a
// parent get one when they are added to a layout or scroll area, and Qt's parent then deletes
// them; the members are plain pointers to them.
void InlineView::build() {
  column = box(this, 9, 5);

  header = new QWidget();
  header_layout = box(header, 0, 4, true);
  heading = label("자동완성", "eyebrow");
  header_layout->addWidget(heading);
  header_layout->addStretch();
  font_smaller = button("A-", [this] { change_font(-1); });
  font_larger = button("A+", [this] { change_font(+1); });
  const std::pair<QPushButton*, const char*> words[] = {{font_smaller, "줄이기"},
                                                        {font_larger, "키우기"}};
  for (auto [control, word] : words) {
    // "A-" and "A+" say little when read aloud, so assistive tools get a name in words.
    control->setAccessibleName(QString("자동완성 글자 크기 ") + word);
    control->setToolTip(QString("글자 크기 ") + word + " · 바로 저장");
    control->setFocusPolicy(Qt::NoFocus);
    header_layout->addWidget(control);
  }
  column->addWidget(header);

  content = new QWidget();
  // The layout must be on content before setWidget below, or rows added later may not show.
  rows_layout = box(content, 0, 3);
  scroll = new QScrollArea();
  scroll->setWidget(content);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Ignoring the vertical size hint, with a minimum height of 0, lets the popup be shorter than
  // its rows; the rest is reached by scrolling.
  scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
  scroll->setMinimumHeight(0);
  // The viewport and the scroll bar are widgets with focus policies of their own, so setting only
  // the scroll area would not cover them.
  for (QWidget* part : {content, static_cast<QWidget*>(scroll), scroll->viewport(),
                        static_cast<QWidget*>(scroll->verticalScrollBar())})
    part->setFocusPolicy(Qt::NoFocus);
  column->addWidget(scroll, 1);

  footer = label(INITIAL_FOOTER, "muted", true);
  column->addWidget(footer);

  // The handles are kept out of the column layout, so they take no space from the rows.
  for (const char* edge : EDGES)
    resize_handles.emplace_back(edge, new PopupResizeHandle(this, edge));
}

Appearance InlineView::appearance(const Json& settings) {
  // The qualified name picks the free function; unqualified, the call would find this member and
  // recurse without end.
  return desktop_modern_inline::appearance(settings);
}

void InlineView::update_controls(const Json& settings) {
  const int scale = appearance(settings).scale_percent();
  const int index = font_step_index(scale);
  const int px = controls_font_px(scale);
  // Setting a style sheet makes Qt restyle the button, so it is done only when the pixel size
  // changes. controls_font_ starts empty, so the first call applies it.
  if (controls_font_ != px) {
    controls_font_ = px;
    const QString sheet = QString::fromStdString(controls_style(px));
    font_smaller->setStyleSheet(sheet);
    font_larger->setStyleSheet(sheet);
  }
  const int last = static_cast<int>(input_policy::FONT_SIZES.size()) - 1;
  // Without a save callback both buttons stay disabled; otherwise each is disabled at its own end
  // of FONT_SIZES.
  font_smaller->setEnabled(on_options_change_ && index > 0);
  font_larger->setEnabled(on_options_change_ && index < last);
  // Applies the new button sizes now instead of at a later layout event.
  header_layout->activate();
}

// Returns an empty string on success and a message for ValueError or OsError; other exceptions
// pass through. The callback must be set, which change_font checks first.
std::string InlineView::save_options(const Json& changes) {
  try {
    on_options_change_(changes);
    return "";
  } catch (const ValueError& refused) {
    return message_after("크기 설정을 저장하지 못했습니다. ", refused);
  } catch (const OsError& failed) {
    return message_after("크기 설정을 저장하지 못했습니다. ", failed);
  }
}

void InlineView::change_font(int step) {
  if (current_engine_ == nullptr || !on_options_change_) return;
  const int index = font_step_index(appearance(current_engine_->settings()).scale_percent());
  const int last = static_cast<int>(input_policy::FONT_SIZES.size()) - 1;
  // At index 0 a step of -1 is clamped back to 0, so the next line returns without saving.
  const int target = std::max(0, std::min(last, index + step));
  if (target == index) return;
  // A successful save stores an empty string and so clears an earlier error. The popup is
  // presented again after success and failure alike.
  options_error_ =
      save_options(Json{{"popup_font_scale", input_policy::FONT_SIZES[target].percent}});
  present_again();
}

void InlineView::present_again() {
  // Before the first present there is nothing to repeat. The result is ignored, as present itself
  // hides the popup when it finds no room.
  if (current_engine_ != nullptr && last_target_ && last_position_)
    present(*current_engine_, *last_target_, *last_position_);
}

void InlineView::click_row(int index) {
  // The local copy makes the handler below record the failure on the engine that was called, even
  // if current_engine_ changes during the click.
  inline_assist::Inline* engine = current_engine_;
  if (engine == nullptr) return;
  try {
    engine->click_candidate(index);
  } catch (const std::exception& failure) {
    // The writer refused (the field changed, keys held): the engine keeps it
    // as its last failure, as it does for the accept key.
    engine->set_last_error(failure_text(failure));
    throw;
  }
}

std::shared_ptr<inline_assist::InlineViewPort> InlineView::port() {
  // The shared pointer owns only the port; dropping it does not delete the popup, which takes
  // deleteLater().
  return std::make_shared<ViewPort>(this);
}

}  // namespace velmora::desktop_modern_inline
