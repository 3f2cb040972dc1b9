// Presenting the popup: rows, size, place beside the caret, show without activating.
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "engine/inline_assist.h"
#include "engine/input_policy/input_policy.h"
#include "qt/desktop_modern_inline.h"
#include "qt/desktop_modern_style.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "windows/desktop/placement.h"
#include "windows/win32/api.h"
#include "windows/win32/constants.h"

namespace velmora::desktop_modern_inline {
namespace {

using desktop_modern::box;
using desktop_modern::button;
using desktop_modern::label;

// Keeps a click on the popup from activating it, so the field being typed in stays in the
// foreground, and keeps the popup out of the taskbar.
constexpr win32::LONG_PTR POPUP_EX_STYLE = win32::WS_EX_NOACTIVATE | win32::WS_EX_TOOLWINDOW;

// A key without a table entry gets the entry at index 2. The preset matters beside a custom size
// too, since its row count still feeds the preferred height.
const input_policy::PopupSize& preset_for(const Json& settings) {
  const auto& sizes = input_policy::POPUP_SIZES;
  std::string key = "medium";
  if (auto found = settings.find("popup_size"); found != settings.end() && found->is_string())
    key = found->get<std::string>();
  for (const auto& size : sizes)
    if (size.key == key) return size;
  return sizes[2];
}

// Dimensions count only while popup_size is "custom"; a pair left over from an earlier choice is
// ignored.
std::optional<Size> custom_size(const Json& settings) {
  auto size = settings.find("popup_size");
  auto dimensions = settings.find("popup_dimensions");
  if (size == settings.end() || *size != "custom" || dimensions == settings.end() ||
      !dimensions->is_array() || dimensions->size() != 2)
    return std::nullopt;
  return Size{(*dimensions)[0].get<int>(), (*dimensions)[1].get<int>()};
}

Rect rect_of(const win32::RECT& r) {
  return Rect{r.left, r.top, r.right, r.bottom};
}

}  // namespace

// Measures from the outside in: monitor and caret, font, width, rows at that width, then height
// and place. Each stage uses the results of the one before, so the order matters. Returns false
// with the popup hidden when the caret or monitor is unknown or the room is too small.
bool InlineView::present(inline_assist::Inline& engine, const inline_assist::CaptureTarget& target,
                         win32::POINT position) {
  current_engine_ = &engine;
  const Json settings = engine.settings();
  const Point caret_point{position.x, position.y};
  const auto metrics = desktop_win32::monitor_metrics(caret_point);
  const std::optional<win32::RECT> caret_rect = target.caret_rect;
  if (!metrics || !caret_rect || caret_rect->right <= caret_rect->left ||
      caret_rect->bottom <= caret_rect->top) {
    hide();
    return false;
  }
  const Rect caret = rect_of(*caret_rect);
  const double scale = metrics->scale;

  const AnchorKey anchor{&engine, engine.token(), target.hwnd, caret, metrics->work, scale};
  const Appearance look = appearance(settings);
  // Needs the anchor of the previous call, so anchor_ is overwritten only afterwards. The look is
  // compared only while a dragged geometry exists, because manual_preference_ belongs to that
  // geometry.
  if (anchor_ != anchor || (manual_geometry_ && manual_preference_ != look)) cancel_resize();
  anchor_ = anchor;
  work_ = metrics->work;
  scale_ = scale;

  // Forces the native window into being, so that windowHandle() exists and the screen can be set
  // before the popup is first shown.
  winId();
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->name().toStdString() != metrics->device) continue;
    if (windowHandle() != nullptr && windowHandle()->screen() != screen)
      windowHandle()->setScreen(screen);
    break;
  }

  const int font_scale = look.scale_percent();
  // font_scale_ is empty at first, so the first call always sets the sheet. Dropping the signature
  // forces new rows, since the old heights were measured with the old font.
  if (font_scale_ != font_scale) {
    font_scale_ = font_scale;
    signature_.reset();
    setStyleSheet(QString::fromStdString(desktop_modern_style::scaled_style(font_scale) +
                                         SCALED_POPUP_FRAME_RULE));
  }
  footer->setText(QString::fromStdString(footer_text(settings, options_error_)));
  const std::vector<Json>& rows = engine.rows();
  heading->setText(QString::fromStdString(heading_text(settings, rows.size())));
  const input_policy::PopupSize& preset = preset_for(settings);
  const std::optional<Size> custom = custom_size(settings);

  // The size hints read below must already reflect the new sheet, which Qt may otherwise apply
  // only when the widget is shown.
  ensurePolished();
  update_controls(settings);

  // The 20 px added to the header's need are the same 20 that text_width and the footer's wrap
  // width take off again.
  const int minimum_width = std::max(280, header->minimumSizeHint().width() + 20);
  const auto width = popup_width(
      minimum_width, preferred_width(manual_geometry_, custom, preset.width, scale), *work_, scale);
  if (!width) {
    hide();
    return false;
  }
  setFixedWidth(*width);
  last_target_ = target;
  last_position_ = position;

  // Room for the scroll bar is reserved even when none shows. With a width of 420 and a 17 px bar
  // the rows get 420 − 20 − 22 = 378.
  const int text_width =
      *width - 20 - std::max(22, scroll->verticalScrollBar()->sizeHint().width());
  const int selected = engine.selected();
  const bool rebuilt = rebuild_rows(rows, text_width, selected);
  // A hidden popup counts as restyled, so it reopens with the selection in view. While it stays
  // visible with the same rows and selection, the user's scroll position is left alone.
  const bool restyled = rebuilt || selected_ != selected || !isVisible();
  if (restyled) highlight(selected);
  selected_ = selected;

  // Rows beyond the preset's count are still built and are reached by scrolling. With chrome 90
  // and three visible rows of 49 the preferred height is 90 + 147 + 2 × 3 = 243.
  const int visible_rows = std::min<int>(preset.rows, static_cast<int>(widgets.size()));
  const int chrome = 20 + 2 * column->spacing() + header->sizeHint().height() +
                     footer->heightForWidth(*width - 20);
  int preferred_height = chrome;
  for (int i = 0; i < visible_rows; ++i)
    preferred_height += widgets[i]->height();
  if (visible_rows > 0) preferred_height += 3 * (visible_rows - 1);
  // 49 is the smallest row height rebuild_rows() gives and stands in when there are no rows. A
  // tall first row counts for at most 80, so a long phrase cannot push up the minimum; chrome 90
  // with a row of 49 gives 139.
  const int first = widgets.empty() ? 49 : widgets.front()->height();
  const int minimum_height = std::max(120, chrome + std::min(80, first));
  minimum_size_ = Size{minimum_width, minimum_height};

  PlacementRequest request;
  request.position = caret_point;
  request.caret = caret;
  request.work = *work_;
  request.scale = scale;
  request.width = *width;
  request.preferred_height = preferred_height;
  request.minimum_height = minimum_height;
  request.custom = custom;
  request.manual = manual_geometry_;
  const auto rectangle = popup_rectangle(request);
  if (!rectangle) {
    hide();
    return false;
  }

  // Rounding down keeps the popup inside the rectangle, and the physical height is then derived
  // again so that Qt and Windows agree: 301 at scale 1.5 becomes 200 logical and 300 physical.
  const int logical_height = static_cast<int>(std::floor(rectangle->height / scale));
  setFixedHeight(logical_height);
  column->activate();
  display_geometry_ = Placement{rectangle->x, rectangle->y, rectangle->width,
                                static_cast<int>(std::floor(logical_height * scale))};
  // A dragged geometry takes over the clamped and rounded result, so the next call starts from
  // what is really on screen.
  if (manual_geometry_) manual_geometry_ = display_geometry_;
  place_geometry(*display_geometry_);

  // Comes last because the viewport has its final height only after the layout and placement
  // above.
  if (restyled) scroll_to(selected);
  return true;
}

// Returns false when the buttons on screen already show these rows at this scale and width.
// Otherwise it replaces them all and stores the new signature at the end.
bool InlineView::rebuild_rows(const std::vector<Json>& rows, int text_width, int selected) {
  RowSignature wanted = row_signature(font_scale_.value_or(100), text_width, rows);
  if (signature_ == wanted) return false;
  for (QPushButton* old : widgets) {
    rows_layout->removeWidget(old);
    old->hide();
    // Deletion waits for the event loop, so a rebuild reached from a button's own click handler
    // does not destroy that button while it runs; hiding it first takes it off the screen at once.
    old->deleteLater();
  }
  widgets.clear();
  int total = 0;
  for (std::size_t index = 0; index < rows.size(); ++index) {
    const RowText shown = row_text(rows[index]);
    const int row = static_cast<int>(index);
    QPushButton* control = button("", [this, row] { click_row(row); });
    control->setFocusPolicy(Qt::NoFocus);
    // A rebuild is always restyled in the same call: the row gets its final
    // sheet at once instead of the plain one first (each sheet costs a polish).
    control->setStyleSheet(QString::fromStdString(highlight_style(row == selected)));
    QBoxLayout* layout = box(control, 10, 2);
    QLabel* caption = label(QString::fromStdString(shown.caption), "", true);
    // Lets clicks on the text fall through to the button underneath; the detail line needs the
    // same.
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(caption);
    if (shown.detail) {
      QLabel* detail = label(QString::fromStdString(*shown.detail), "muted", true);
      detail->setAttribute(Qt::WA_TransparentForMouseEvents);
      layout->addWidget(detail);
    }
    // The wrapped height depends on the width and the polished font, so both are settled before
    // heightForWidth() is asked.
    control->setFixedWidth(text_width);
    rows_layout->addWidget(control);
    control->ensurePolished();
    control->setFixedHeight(std::max(49, layout->heightForWidth(control->width())));
    control->show();
    widgets.push_back(control);
    total += control->height();
  }
  // The 3 px per gap must match the gap that present() adds to its preferred height.
  if (!widgets.empty()) total += 3 * (static_cast<int>(widgets.size()) - 1);
  content->setFixedSize(text_width, total);
  rows_layout->activate();
  signature_ = std::move(wanted);
  return true;
}

void InlineView::highlight(int selected) {
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    const QString sheet = QString::fromStdString(highlight_style(static_cast<int>(i) == selected));
    // Qt repolishes on every setStyleSheet, even with the same text.
    if (widgets[i]->styleSheet() != sheet) widgets[i]->setStyleSheet(sheet);
  }
}

// A selection outside the list, such as −1, scrolls nothing. A row taller than the viewport cannot
// fit, so it is aligned at its top to show where its text begins.
void InlineView::scroll_to(int selected) {
  if (selected < 0 || selected >= static_cast<int>(widgets.size())) return;
  QPushButton* row = widgets[selected];
  if (row->height() > scroll->viewport()->height())
    scroll->verticalScrollBar()->setValue(row->y());
  else
    scroll->ensureWidgetVisible(row, 0, 0);
}

// Works in physical pixels through the Windows API, without activating the popup. The extended
// styles are set before the first show, and a visible popup whose geometry has not changed is left
// untouched.
void InlineView::place_geometry(const Placement& geometry) {
  win32::Api& api = win32::api();
  const win32::HWND hwnd = native_.handle();
  const win32::LONG_PTR ex = api.GetWindowLongPtrW(hwnd, win32::GWL_EXSTYLE);
  if ((ex & POPUP_EX_STYLE) != POPUP_EX_STYLE)
    api.SetWindowLongPtrW(hwnd, win32::GWL_EXSTYLE, ex | POPUP_EX_STYLE);
  const bool was_visible = isVisible();
  if (!was_visible) {
    // Places the window while it is still hidden, so it does not appear at its old spot; the
    // second call below sets the same pixels again after Qt's show().
    api.SetWindowPos(hwnd, win32::HWND_TOPMOST, geometry.x, geometry.y, geometry.width,
                     geometry.height, win32::SWP_NOACTIVATE);
    show();
  }
  if (!was_visible || native_geometry_ != geometry) {
    api.SetWindowPos(hwnd, win32::HWND_TOPMOST, geometry.x, geometry.y, geometry.width,
                     geometry.height, win32::SWP_NOACTIVATE | win32::SWP_SHOWWINDOW);
    native_geometry_ = geometry;
  }
}

}  // namespace velmora::desktop_modern_inline
