#pragma once
// The classic candidate overlay: a borderless Tk toplevel beside the caret in
// another program's field, listing the engine's rows. It is never activated
// and never shown through Tk's own calls: the window seam places, shows and
// hides it the way Windows is asked to, so the user's field keeps the focus.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classic/tk/native_window.h"
#include "classic/tk/tcl_interp.h"
#include "engine/inline_ports.h"

namespace velmora::classic {

class Overlay : public inline_assist::InlineViewPort {
 public:
  // Builds the withdrawn toplevel as a child of `root` (a Tk path).
  Overlay(classic_tk::Interp& interp, const std::string& root = ".");
  ~Overlay() override;
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  bool present(inline_assist::Inline& engine, const inline_assist::CaptureTarget& target,
               win32::POINT caret) override;
  void hide() override;
  void open_phrase(inline_assist::Inline& engine,
                   std::shared_ptr<inline_assist::CaptureTarget> target,
                   const std::string& body) override;
  // Destroys the toplevel; the engine closed.
  void deleteLater() override;

  // What the tests read.
  const std::string& toplevel() const { return toplevel_; }
  const std::string& list_panel() const { return list_panel_; }
  win32::HWND hwnd() { return native_->handle(); }
  const std::optional<std::vector<std::string>>& rendered() const { return rendered_; }
  std::vector<std::string> row_labels() const;

 private:
  void rebuild(inline_assist::Inline& engine, const std::vector<std::string>& labels);
  void click(int index);

  classic_tk::Interp& interp_;
  std::string toplevel_;
  std::string list_panel_;
  std::string click_command_;
  std::unique_ptr<classic_tk::NativeWindow> native_;
  std::optional<std::vector<std::string>> rendered_;
  inline_assist::Inline* engine_ = nullptr;
  bool destroyed_ = false;
};

}  // namespace velmora::classic
