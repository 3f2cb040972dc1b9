/*
 * Builds the guide page out of Tk widgets once, keeps their path names, and refills the same
 * labels and buttons for each lesson. The chooser, back and forward buttons reach show through Tcl
 * commands, forward by way of advance; show sets index_, which advance and open_task then read to
 * decide where to go. The host may be null: the lessons can still be paged through, but closing
 * the guide and opening a task do nothing. The commands capture this, so the object must live as
 * long as its widgets can call them.
 */
#include "classic/desktop_guide.h"

#include <algorithm>
#include <cstdlib>

#include "classic/desktop_app.h"
#include "classic/desktop_scroll.h"
#include "classic/desktop_theme.h"

namespace velmora::desktop_guide {

using classic_tk::Args;

namespace {

// Wrap lengths: the narrowest, and the widest that still reads well.
constexpr int WRAP = 750;
constexpr int WIDEST_WRAP = 1200;
// The body's padding left and right (4 and 16).
constexpr int BODY_SIDES = 20;

}  // namespace

QuickGuide::QuickGuide(classic_tk::Interp& interp, const std::string& parent, desktop_app::App* app)
    : interp_(interp), app_(app) {
  // Creates one widget from its class, a fresh path under the given parent and its options, and
  // returns the path, which is the handle the later pack and configure calls use.
  auto make = [&](const std::string& kind, const std::string& in, const std::string& hint,
                  const Args& options) {
    const std::string path = interp_.path(in, hint);
    Args words = {kind, path};
    words.insert(words.end(), options.begin(), options.end());
    interp_.eval(words);
    return path;
  };
  // Wraps an action without parameters as a Tcl command and returns the command's name, ready for
  // a button's -command; the arguments Tcl passes are dropped.
  auto command = [&](const std::string& hint, std::function<void()> fn) {
    return interp_.command(hint, [fn = std::move(fn)](const Args&) {
      fn();
      return classic_tk::Reply();
    });
  };
  frame_ = make("ttk::frame", parent, "guide", {"-padding", "16"});
  interp_.eval({"pack", frame_, "-fill", "both", "-expand", "1"});
  const std::string row = make("ttk::frame", frame_, "choices", {});
  interp_.eval({"pack", row, "-fill", "x", "-pady", "0 12"});
  // Makes as many buttons as choices_ has slots. show restyles one button per entry of LESSONS, so
  // the table and this array must keep the same length.
  for (int i = 0; i < 4; ++i) {
    choices_[i] = make("ttk::button", row, "choice",
                       {"-text", std::string(LESSONS[i].label), "-command",
                        command("guide_choice", [this, i] { show(i); })});
    interp_.eval(
        {"pack", choices_[i], "-side", "left", "-expand", "1", "-fill", "x", "-padx", "0 5"});
  }
  const std::string footer = make("ttk::frame", frame_, "footer", {});
  // Packed before the page body: the packer hands out space in packing order, so a short window
  // shrinks the body and not the footer.
  interp_.eval({"pack", footer, "-side", "bottom", "-fill", "x", "-pady", "12 0"});
  previous_ = make("ttk::button", footer, "previous",
                   {"-text", "← 이전 안내", "-command",
                    command("guide_previous", [this] { show(index_ - 1); })});
  interp_.eval({"pack", previous_, "-side", "left"});
  counter_ = std::make_unique<classic_tk::Variable>(interp_);
  interp_.eval({"pack",
                make("ttk::label", footer, "counter",
                     {"-textvariable", counter_->name(), "-style", "Muted.TLabel"}),
                "-side", "left", "-padx", "16"});
  next_ = make("ttk::button", footer, "next",
               {"-text", "다음 안내 →", "-style", "Primary.TButton", "-command",
                command("guide_next", [this] { advance(); })});
  interp_.eval({"pack", next_, "-side", "right"});

  // The left and right values here, 4 and 16, add up to BODY_SIDES; change them together or the
  // wrap width no longer matches the room the labels have.
  const std::string body = desktop_scroll::scroll_content(interp_, frame_, "4 4 16 8");
  // scroll_content returns the content frame, whose parent is the canvas; show needs the canvas to
  // scroll and the wrap binding needs its width.
  canvas_ = interp_.eval({"winfo", "parent", body});
  title_ =
      make("ttk::label", body, "title",
           {"-font", desktop_theme::font(interp_, 20, true), "-wraplength", std::to_string(WRAP)});
  interp_.eval({"pack", title_, "-anchor", "w", "-pady", "0 12"});
  intro_ = make("ttk::label", body, "intro", {"-wraplength", std::to_string(WRAP)});
  interp_.eval({"pack", intro_, "-anchor", "w", "-pady", "0 18"});
  steps_ = make("ttk::label", body, "steps",
                {"-font", desktop_theme::font(interp_, 14), "-wraplength", std::to_string(WRAP)});
  interp_.eval({"pack", steps_, "-anchor", "w"});
  tip_ = make("ttk::label", body, "tip",
              {"-style", "Muted.TLabel", "-wraplength", std::to_string(WRAP)});
  interp_.eval({"pack", tip_, "-anchor", "w", "-pady", "22 16"});
  action_ = make("ttk::button", body, "action",
                 {"-command", command("guide_action", [this] { open_task(); })});
  interp_.eval({"pack", action_, "-anchor", "w"});
  // The texts wrap at the page's width, never narrower than 750 px: in a wide
  // window a lesson then takes fewer lines and fits without scrolling.
  const std::string rewrap = interp_.command("guide_wrap", [this](const Args& args) {
    if (args.size() < 2) return classic_tk::Reply();
    // The canvas width less the padding, held between the two limits: 1000 gives 980, 600 gives
    // 750 and 1400 gives 1200. Text that is not a number counts as 0 and gives 750.
    const int width = std::clamp(std::atoi(args[1].c_str()) - BODY_SIDES, WRAP, WIDEST_WRAP);
    for (const std::string* label : {&title_, &intro_, &steps_, &tip_})
      interp_.eval({*label, "configure", "-wraplength", std::to_string(width)});
    return classic_tk::Reply();
  });
  // The plus sign appends. scroll_content already bound this event to keep the content as wide as
  // the canvas, and a plain bind would replace that handler.
  interp_.eval({"bind", canvas_, "<Configure>", "+" + interp_.list({rewrap, "%w"})});
  if (app_ == nullptr) interp_.eval({action_, "state", "disabled"});
  show(0);
}

QuickGuide::~QuickGuide() = default;

void QuickGuide::show(int index) {
  const int count = static_cast<int>(LESSONS.size());
  // Out-of-range requests land on the nearest lesson: with four lessons -1 becomes 0 and 9 becomes
  // 3. The previous button relies on this when it asks for index_ - 1. The table must not be
  // empty.
  index_ = std::max(0, std::min(index, count - 1));
  const Lesson& lesson = LESSONS[index_];
  // The settings are read anew on each call, so a changed setting appears the next time a lesson
  // is shown; without a host the overload that takes no settings supplies the text.
  const LessonText text =
      app_ != nullptr ? lesson_text(index_, app_->settings()) : lesson_text(index_);
  interp_.eval({title_, "configure", "-text", std::string(lesson.title)});
  interp_.eval({intro_, "configure", "-text", text.intro});
  interp_.eval({steps_, "configure", "-text", text.steps});
  interp_.eval({tip_, "configure", "-text", text.tip});
  interp_.eval({action_, "configure", "-text", std::string(lesson.action)});
  counter_->set(std::to_string(index_ + 1) + " / " + std::to_string(count) +
                " · 언제든 다시 볼 수 있습니다");
  interp_.eval({previous_, "state", index_ == 0 ? "disabled" : "!disabled"});
  // On the last lesson the label changes to match advance, which then closes the guide instead of
  // moving on.
  interp_.eval({next_, "configure", "-text", index_ == count - 1 ? "안내 마치기" : "다음 안내 →"});
  for (int i = 0; i < count; ++i)
    interp_.eval({choices_[i], "configure", "-style", i == index_ ? "Primary.TButton" : "TButton"});
  // The canvas keeps its offset when the labels change, so without this a new lesson could open
  // halfway down.
  interp_.eval({canvas_, "yview", "moveto", "0"});
}

void QuickGuide::advance() {
  if (index_ < static_cast<int>(LESSONS.size()) - 1)
    show(index_ + 1);
  else if (app_ != nullptr)
    app_->close_guide();
}

void QuickGuide::open_task() {
  if (app_ == nullptr) return;
  // A lesson may have no section of its own; its action then returns to where the host's go_back
  // leads.
  const auto& section = LESSONS[index_].section;
  if (section)
    app_->open_pharmacy_reference(std::string(*section));
  else
    app_->go_back();
}

}  // namespace velmora::desktop_guide
