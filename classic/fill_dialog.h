#pragma once
// The classic blank-filling dialog: one entry per blank of a personal phrase,
// a live preview, and the completed sentence written into the field the
// phrase was accepted in, 150 ms after the dialog hides. While it exists the
// engine observes nothing; closing it lets the engine start afresh.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classic/tk/tcl_interp.h"
#include "engine/inline_ports.h"

namespace velmora::classic {

class FillDialog : public inline_assist::PhraseWindow,
                   public std::enable_shared_from_this<FillDialog> {
 public:
  // Builds the dialog as a child of the root window and makes it the
  // engine's phrase window.
  static std::shared_ptr<FillDialog> open(classic_tk::Interp& interp, inline_assist::Inline& engine,
                                          std::shared_ptr<inline_assist::CaptureTarget> target,
                                          std::string body);
  ~FillDialog() override;

  bool winfo_exists() const override;
  void destroy() override;

  // The steps behind the buttons, Escape and the timer.
  void confirm();
  void close();
  void insert_step();

  // What the tests read and drive.
  const std::string& toplevel() const { return toplevel_; }
  const std::vector<std::pair<std::string, std::string>>& fields() const { return entries_; }
  std::string entry_text(std::size_t index) const;
  std::string preview() const;
  std::string error() const;
  const std::string& confirm_button() const { return confirm_button_; }
  const std::string& canvas() const { return canvas_; }

  FillDialog(classic_tk::Interp& interp, inline_assist::Inline& engine,
             std::shared_ptr<inline_assist::CaptureTarget> target, std::string body);

 private:
  void build();
  void refresh_preview();
  void scroll_to(const std::string& entry);
  void bring_back_and_insert();
  std::string command(std::string_view hint, std::function<void(const classic_tk::Args&)> fn);

  classic_tk::Interp& interp_;
  inline_assist::Inline& engine_;
  std::shared_ptr<inline_assist::CaptureTarget> target_;
  std::string body_;
  std::string toplevel_;
  std::string canvas_;
  std::string inner_;
  std::string preview_text_;
  std::string confirm_button_;
  // (blank name, entry path), with one variable per entry.
  std::vector<std::pair<std::string, std::string>> entries_;
  std::vector<std::unique_ptr<classic_tk::Variable>> values_;
  std::unique_ptr<classic_tk::Variable> error_;
  std::vector<std::string> commands_;
  std::string completed_;
  bool destroyed_ = false;
  bool closed_ = false;
};

}  // namespace velmora::classic
