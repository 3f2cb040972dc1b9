#pragma once
// The program's only UI Automation client: reads the word before the caret in
// another program's field, finds the caret on the screen, and writes a chosen
// completion back after checking that nothing changed in between. Created and
// used on the UI thread only.
//
// Refusals are ValueErrors with one short Korean sentence; failures of the
// underlying UI Automation and Win32 calls pass to the caller untranslated.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json.h"
#include "windows/desktop/capture_target.h"
#include "windows/desktop/com_apartment.h"
#include "windows/desktop/geometry.h"
#include "windows/win32/types.h"
#include "windows/win32/uia.h"

namespace velmora::desktop_win32 {

// Binds the UI Automation client definitions from the system directory's
// UIAutomationCore.dll (always by full path) and returns where they live: a
// path ending in "<memory>" when generated in memory.
std::string load_uia_api();

// The case-folded base name of a process's executable ("notepad.exe"), or ""
// when the process cannot be opened or its image name cannot be read.
std::string process_name(win32::DWORD pid);

class TextTarget {
 public:
  // Initialises COM on the calling thread (the one every later call must
  // come from). Fails with the error of the step that failed (an OsError or
  // a COM error).
  TextTarget();

  // Origin of the client definitions (see load_uia_api).
  const std::string& api() const { return api_; }
  // A CUIAutomation8 object where the class exists, else a CUIAutomation one.
  const std::shared_ptr<win32::IUIAutomation>& automation() const { return automation_; }
  // Whether the provider time limits (1000 ms to hand over an element, 1500
  // ms per request) read back as set; never where only CUIAutomation exists.
  bool timeouts_set() const { return timeouts_set_; }
  // The last field capture looked at: composition, then controlType and
  // controlClass once the focused element was read. Empty before any capture.
  const Json& diagnostic() const { return diagnostic_; }

  // The word before the caret (or the selection) of the focused field of the
  // foreground window hwnd. context asks for the text before it and turns on
  // the preview rules (no capture while composing or inside a word). policy
  // is the settings record (or null/empty): its app and field scopes.
  CaptureTarget capture(win32::HWND hwnd, bool context = false, const Json& policy = Json());

  // The caret's top point in screen pixels, or nothing; stores caret_rect in
  // the target on success and always removes an older one first.
  std::optional<Point> caret_position(CaptureTarget& target);

  // Replaces the captured word (or selection) with text after verifying that
  // window, field, selection and content are still what capture saw. Never
  // retries. Line feeds only for a multi-line classic edit control.
  void insert(const CaptureTarget& target, std::string_view text);

 private:
  CaptureTarget capture_text_pattern(win32::HWND hwnd, const win32::ElementPtr& element,
                                     win32::IUIAutomationTextPattern& pattern, bool context);
  CaptureTarget capture_classic_edit(win32::HWND hwnd, const win32::ElementPtr& element,
                                     bool has_value_pattern, bool context);
  void check_classic_edit(const CaptureTarget& target, const ClassicEditForm& form);
  void check_text_pattern(const CaptureTarget& target, const TextPatternForm& form);

  ComApartment com_;  // first in, last out: every UI Automation object goes before it
  std::string api_;
  std::shared_ptr<win32::IUIAutomation> automation_;
  bool timeouts_set_ = false;
  Json diagnostic_ = Json::object();
};

}  // namespace velmora::desktop_win32
