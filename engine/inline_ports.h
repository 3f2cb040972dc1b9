#pragma once
// What the engine needs of its neighbours, as small interfaces: the Windows
// text layer implements TextAccess, the Qt popup InlineViewPort and its
// blank-filling dialog PhraseWindow, the window's status line StatusCell.
// The engine never sees Qt or the Windows layer's own classes.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json.h"
#include "windows/win32/types.h"

namespace velmora::inline_assist {

class Inline;

// A captured field as the engine reads it. The text layer's own capture
// record derives from it and carries whatever insert() needs besides.
struct CaptureTarget {
  virtual ~CaptureTarget() = default;
  win32::HWND hwnd = nullptr;   // the field's top-level window
  std::vector<int> runtime_id;  // the focused element's runtime identifier
  std::string text;             // the word before the caret
  std::string context;          // the text before that word
  std::string selection;        // text naming the selection (rectangles or offsets)
  std::optional<win32::RECT> caret_rect;
};

class TextAccess {
 public:
  virtual ~TextAccess() = default;
  // The focused field of window hwnd, under the settings' scope rules
  // (`policy`). ValueError with one Korean sentence when the field may not or
  // cannot be completed.
  virtual std::shared_ptr<CaptureTarget> capture(win32::HWND hwnd, bool context,
                                                 const Json& policy) = 0;
  // The caret point; also stores the caret rectangle into the target.
  virtual std::optional<win32::POINT> caret_position(CaptureTarget& target) = 0;
  // Replaces the captured word with text after checking that nothing changed.
  virtual void insert(const CaptureTarget& target, std::string_view text) = 0;
  // The latest capture's diagnostic record ({} before the first capture).
  virtual Json diagnostic() const = 0;
};

// The open blank-filling dialog.
class PhraseWindow {
 public:
  virtual ~PhraseWindow() = default;
  virtual bool winfo_exists() const = 0;
  virtual void destroy() = 0;
};

// The candidate popup.
class InlineViewPort {
 public:
  virtual ~InlineViewPort() = default;
  // Shows or refreshes the popup for engine.rows() beside `caret` without
  // taking the focus; false (after hiding itself) when it cannot be placed.
  virtual bool present(Inline& engine, const CaptureTarget& target, win32::POINT caret) = 0;
  virtual void hide() = 0;
  // Opens the blank-filling dialog for a personal phrase; the dialog inserts
  // by itself and reports back through the engine.
  virtual void open_phrase(Inline& engine, std::shared_ptr<CaptureTarget> target,
                           const std::string& body) = 0;
  // The engine closed: the view schedules its own deletion.
  virtual void deleteLater() = 0;
};

// The one-line status text the main window polls.
class StatusCell {
 public:
  virtual ~StatusCell() = default;
  virtual std::string get() const = 0;
  virtual void set(std::string value) = 0;
};

// A plain status cell for programs and tests without a window.
class StatusValue final : public StatusCell {
 public:
  std::string get() const override;
  void set(std::string value) override;

 private:
  mutable std::mutex mutex_;
  std::string value_;
};

// The knowledge service's two answers. Until that client exists the engine
// runs with the pinned local dictionary and no service.
class KnowledgeAnswers {
 public:
  virtual ~KnowledgeAnswers() = default;
  virtual bool local_autocomplete() const { return true; }
  virtual bool enabled() const { return false; }
};

}  // namespace velmora::inline_assist
