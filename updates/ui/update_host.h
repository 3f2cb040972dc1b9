#pragma once
// What the program-update checker needs of the window that hosts it: its
// timers, the update button with its text and note, the status line, the
// tray balloon, the settings record and the steps around an installation.
// The Qt controller and the classic Tk window both implement it.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/json.h"
#include "foundation/timer_host.h"

namespace velmora::desktop_updates {

class UpdateHost {
 public:
  virtual ~UpdateHost() = default;

  virtual TimerHost& timers() = 0;
  virtual void show_update_text(const std::string& text) = 0;
  virtual void show_update_hint(const std::string& text) = 0;
  virtual void show_status(const std::string& text) = 0;
  // "disabled" / "!disabled".
  virtual void update_button_state(const std::vector<std::string>& states) = 0;
  // "Primary.TButton" or "TButton".
  virtual void update_button_style(std::string_view style) = 0;
  // A balloon at the tray icon.
  virtual void notify(std::string_view title, std::string_view message) = 0;

  virtual const Json& settings() const = 0;
  virtual void adopt_settings(Json settings) = 0;
  virtual std::filesystem::path settings_path() const = 0;
  // ValueError with the sentence when an update may not start now.
  virtual void ensure_update_ready() = 0;
  virtual Json form_settings() = 0;
  virtual void bind_settings(const Json& value) = 0;
  // Ends the program's window once the update is handed over.
  virtual void close() = 0;
  // The host's dialog: "askokcancel" -> OK pressed; "showerror", "showinfo"
  // show and give false.
  virtual bool update_dialog(const std::string& kind, const std::string& title,
                             const std::string& text) = 0;
};

}  // namespace velmora::desktop_updates
