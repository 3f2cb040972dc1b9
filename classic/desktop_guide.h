#pragma once
// The quick guide's Tk page: four lessons, one at a time, with chooser
// buttons, back and forward, a position counter and an action that opens
// the part of the program the lesson is about. The lesson texts are the
// shared table of guide/lessons.h, filled with the host's settings.
#include <array>
#include <memory>
#include <string>

#include "classic/tk/tcl_interp.h"
#include "guide/lessons.h"

namespace velmora::desktop_app {
class App;
}

namespace velmora::desktop_guide {

class QuickGuide {
 public:
  // Builds the page inside parent and shows lesson 1; app may be none.
  QuickGuide(classic_tk::Interp& interp, const std::string& parent, desktop_app::App* app);
  ~QuickGuide();
  QuickGuide(const QuickGuide&) = delete;
  QuickGuide& operator=(const QuickGuide&) = delete;

  // Shows the lesson at index, clamped into range, from the host's current settings.
  void show(int index);
  void advance();
  void open_task();

  int index() const { return index_; }
  const std::string& frame() const { return frame_; }
  const std::array<std::string, 4>& choices() const { return choices_; }
  const std::string& previous() const { return previous_; }
  const std::string& next() const { return next_; }
  std::string counter() const { return counter_->get(); }
  const std::string& title() const { return title_; }
  const std::string& intro() const { return intro_; }
  const std::string& steps() const { return steps_; }
  const std::string& tip() const { return tip_; }
  const std::string& action() const { return action_; }
  const std::string& canvas() const { return canvas_; }

 private:
  classic_tk::Interp& interp_;
  desktop_app::App* app_;
  int index_ = 0;
  std::string frame_;
  std::array<std::string, 4> choices_;
  std::string previous_;
  std::unique_ptr<classic_tk::Variable> counter_;
  std::string next_;
  std::string title_;
  std::string intro_;
  std::string steps_;
  std::string tip_;
  std::string action_;
  std::string canvas_;
};

}  // namespace velmora::desktop_guide
