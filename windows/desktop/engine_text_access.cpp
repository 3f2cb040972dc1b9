/*
 * Fits TextTarget to the capture interface of inline_assist. capture wraps the native record in an
 * EngineCapture and copies its main fields outward, adding an identity and a selection string.
 * Later calls receive that object through its base type; own recovers it, so caret_position and
 * insert work on the same inner record.
 */
#include "windows/desktop/engine_text_access.h"

#include <sstream>

#include "foundation/errors.h"
#include "foundation/json.h"

namespace velmora::desktop_win32 {
namespace {

// The element's runtime identifier: unlike its window, process, type and
// automation id it tells apart two windowless fields of one window.
std::vector<int> element_identity(const CaptureTarget& capture) {
  if (!capture.element) return {};
  return capture.element->GetRuntimeId();
}

// Gives both forms as one comparable string: the text pattern's rectangles as compact JSON, or
// edit offsets such as "(3, 7)". The variant has only these two forms, so the edit pointer is set
// when the first test fails.
std::string selection_text(const CaptureTarget& capture) {
  if (const TextPatternForm* form = capture.text_pattern()) {
    return json::dump_compact(Json(form->selectionKey));
  }
  const ClassicEditForm* edit = capture.edit();
  return "(" + std::to_string(edit->start) + ", " + std::to_string(edit->end) + ")";
}

// Captures made by another implementation of the interface are refused with TypeError. The
// reference is valid only as long as the caller's object.
const EngineCapture& own(const inline_assist::CaptureTarget& target) {
  auto* capture = dynamic_cast<const EngineCapture*>(&target);
  if (capture == nullptr) throw TypeError("not a capture of this text target");
  return *capture;
}

}  // namespace

EngineTextAccess::EngineTextAccess() : target_(std::make_shared<TextTarget>()) {}

EngineTextAccess::EngineTextAccess(std::shared_ptr<TextTarget> target)
    : target_(std::move(target)) {}

std::shared_ptr<inline_assist::CaptureTarget> EngineTextAccess::capture(win32::HWND hwnd,
                                                                        bool context,
                                                                        const Json& policy) {
  auto result = std::make_shared<EngineCapture>();
  result->target = target_->capture(hwnd, context, policy);
  result->hwnd = result->target.hwnd;
  result->runtime_id = element_identity(result->target);
  result->text = result->target.text;
  result->context = result->target.context;
  result->selection = selection_text(result->target);
  return result;
}

std::optional<win32::POINT> EngineTextAccess::caret_position(inline_assist::CaptureTarget& target) {
  // own returns a const reference, but the target came in as non-const, so the cast only restores
  // write access.
  auto& capture = const_cast<EngineCapture&>(own(target));
  std::optional<Point> point = target_->caret_position(capture.target);
  // The outer rectangle is cleared first so that none survives from an earlier call. It is copied
  // before the point is tested, so a rectangle can be set even when no point is returned.
  capture.caret_rect.reset();
  if (capture.target.caret_rect) {
    const Rect& rect = *capture.target.caret_rect;
    capture.caret_rect = win32::RECT{rect.left, rect.top, rect.right, rect.bottom};
  }
  if (!point) return std::nullopt;
  return win32::POINT{point->x, point->y};
}

void EngineTextAccess::insert(const inline_assist::CaptureTarget& target, std::string_view text) {
  target_->insert(own(target).target, text);
}

Json EngineTextAccess::diagnostic() const {
  return target_->diagnostic();
}

}  // namespace velmora::desktop_win32
