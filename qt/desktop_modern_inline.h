#pragma once
// The candidate popup: a frameless, topmost tool window beside the caret in
// another program's field that lists the engine's rows and never takes the
// keyboard focus. Its texts and pixel rules live in the model and geometry
// modules; this widget builds, sizes, places and paints them.
#include <QFrame>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/inline_ports.h"
#include "foundation/json.h"
#include "qt/desktop_modern_inline_geometry.h"
#include "qt/desktop_modern_inline_model.h"
#include "qt/native_window.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QBoxLayout;

namespace velmora::desktop_modern_inline {

class PopupResizeHandle;

class InlineView : public QFrame {
 public:
  // Saves popup options ({popup_font_scale} or {popup_size, popup_dimensions});
  // raises OsError or ValueError with one Korean sentence when it cannot.
  using OptionsChange = std::function<void(const Json& changes)>;

  explicit InlineView(OptionsChange on_options_change = {});
  ~InlineView() override;

  // Shows the engine's rows beside the caret; false (hidden) when there is
  // no monitor, caret or room. Failures pass to the caller.
  bool present(inline_assist::Inline& engine, const inline_assist::CaptureTarget& target,
               win32::POINT position);
  static Appearance appearance(const Json& settings);
  void update_controls(const Json& settings);
  void change_font(int step);
  // The cursor in physical pixels; nothing when the system cannot tell.
  static std::optional<Point> pointer_position();
  bool begin_resize(const std::string& edges, std::optional<Point> point);
  void move_resize(std::optional<Point> point);
  void finish_resize();
  void cancel_resize();
  void open_phrase(inline_assist::Inline& engine,
                   std::shared_ptr<inline_assist::CaptureTarget> target, const std::string& body);

  // The engine's handle on this popup: it forwards to the widget while it
  // exists, and deleteLater() hands the widget to Qt for deletion.
  std::shared_ptr<inline_assist::InlineViewPort> port();

  // The widget tree, named as the other popup parts use it.
  QBoxLayout* column = nullptr;
  QWidget* header = nullptr;
  QBoxLayout* header_layout = nullptr;
  QLabel* heading = nullptr;
  QPushButton* font_smaller = nullptr;
  QPushButton* font_larger = nullptr;
  QWidget* content = nullptr;
  QBoxLayout* rows_layout = nullptr;
  QScrollArea* scroll = nullptr;
  QLabel* footer = nullptr;
  std::vector<QPushButton*> widgets;
  std::vector<std::pair<std::string, PopupResizeHandle*>> resize_handles;

  // State the tests and the resize handles read.
  const std::optional<RowSignature>& signature() const { return signature_; }
  const std::optional<Placement>& display_geometry() const { return display_geometry_; }
  const std::optional<Placement>& manual_geometry() const { return manual_geometry_; }
  bool resizing() const { return resize_.has_value(); }
  const std::string& options_error() const { return options_error_; }
  std::optional<int> font_scale() const { return font_scale_; }
  std::optional<Size> minimum_size() const { return minimum_size_; }
  // The engine whose rows the popup shows now; none before the first present.
  inline_assist::Inline* engine() const { return current_engine_; }
  // The platform window the popup is placed through.
  win32::HWND native_handle() { return native_.handle(); }

 protected:
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Drag {
    Placement start;
    Point point;
    std::string edges;
    Rect limits;
    Size minimum;
    double scale = 1.0;
  };
  void build();
  bool rebuild_rows(const std::vector<Json>& rows, int text_width, int selected);
  void highlight(int selected);
  void scroll_to(int selected);
  void place_geometry(const Placement& geometry);
  void place_handles();
  void present_again();
  void click_row(int index);
  std::string save_options(const Json& changes);

  OptionsChange on_options_change_;
  std::string options_error_;
  std::optional<Drag> resize_;
  std::optional<Placement> manual_geometry_;
  std::optional<Appearance> manual_preference_;
  std::optional<AnchorKey> anchor_;
  std::optional<RowSignature> signature_;
  inline_assist::Inline* current_engine_ = nullptr;
  std::optional<int> selected_;
  std::optional<int> controls_font_;
  std::optional<inline_assist::CaptureTarget> last_target_;
  std::optional<win32::POINT> last_position_;
  std::optional<int> font_scale_;
  std::optional<Rect> work_;
  double scale_ = 1.0;
  std::optional<Size> minimum_size_;
  std::optional<Placement> display_geometry_;
  std::optional<Placement> native_geometry_;
  qt_native::NativeWindow native_;
};

}  // namespace velmora::desktop_modern_inline
