/*
 * Hands the font of the Tk field that has the focus to the Windows input method as its composition
 * font. Bindings on the tag "all" call on_input, which passes existing widgets to sync; sync
 * filters by widget class, converts the font with input_font and sets it on the input context of
 * the widget's toplevel. install attaches the object to the interpreter, which keeps it alive for
 * the handlers that point back to it.
 */
#include "classic/desktop_ime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "classic/desktop_scroll.h"
#include "windows/win32/api.h"
#include "windows/win32/wide.h"

namespace velmora::desktop_ime {

using classic_tk::Args;
using classic_tk::Interp;

namespace {

constexpr std::array<std::string_view, 6> INPUT_CLASSES = {"Entry",     "TEntry",  "Text",
                                                           "TCombobox", "Spinbox", "TSpinbox"};
constexpr char ATTACHMENT[] = "_velmora_ime";

}  // namespace

win32::LOGFONTW input_font(Interp& interp, const std::string& widget) {
  std::string font = interp.eval({widget, "cget", "-font"});
  // A themed field without a font of its own draws in the text font.
  if (font.empty()) font = "TkTextFont";
  // Tk answers with a flat list of option and value pairs, which attribute walks two at a time; an
  // option that is not there yields an empty string.
  const auto actual = interp.split(interp.eval({"font", "actual", font}));
  auto attribute = [&](std::string_view name) {
    for (std::size_t i = 0; i + 1 < actual.size(); i += 2)
      if (actual[i] == name) return actual[i + 1];
    return std::string();
  };
  const double size = std::strtod(attribute("-size").c_str(), nullptr);
  long pixels = 0;
  // A negative Tk size is already in pixels, a positive one is in points and is multiplied by the
  // pixels per point. So -16 gives 16 pixels, and 13 at a scaling of 1.3333 gives 17.33, rounded
  // to 17.
  if (size < 0) {
    pixels = static_cast<long>(-size);
  } else {
    const double scaling = std::strtod(interp.eval({"tk", "scaling"}).c_str(), nullptr);
    pixels = std::lrint(size * scaling);  // ties to even
  }
  win32::LOGFONTW result;
  // A negative lfHeight asks for character height rather than cell height. At least 1 is used
  // because 0 would make Windows pick a default size.
  result.lfHeight = -static_cast<win32::LONG>(std::max(1L, pixels));
  result.lfWeight = attribute("-weight") == "bold" ? 700 : 400;
  result.lfItalic = attribute("-slant") == "italic" ? 1 : 0;
  result.lfUnderline = attribute("-underline") == "1" ? 1 : 0;
  result.lfStrikeOut = attribute("-overstrike") == "1" ? 1 : 0;
  result.lfCharSet = 1;
  const std::u16string family = win32::widen(attribute("-family"));
  // The face name field holds 32 units; a longer family name is cut to 31 to leave the last one
  // for the terminator.
  std::copy_n(family.begin(), std::min<std::size_t>(family.size(), 31), result.lfFaceName);
  return result;
}

CompositionFont::CompositionFont(Interp& interp) : interp_(interp) {
  const std::string handler = interp.command("composition_font", [this](const Args& args) {
    on_input(args.at(1));
    return classic_tk::Reply();
  });
  desktop_scroll::append_binding(interp, "all", "<FocusIn>", handler + " %W");
  // Key presses are followed as well as focus changes, so a font changed while the field keeps the
  // focus is picked up at the next key.
  desktop_scroll::append_binding(interp, "all", "<KeyPress>", handler + " %W");
}

bool CompositionFont::sync(const std::string& widget) {
  const std::string kind = interp_.eval({"winfo", "class", widget});
  if (std::find(INPUT_CLASSES.begin(), INPUT_CLASSES.end(), kind) == INPUT_CLASSES.end())
    return false;
  win32::LOGFONTW font = input_font(interp_, widget);
  const std::string toplevel = interp_.eval({"winfo", "toplevel", widget});
  // One NativeWindow is made per toplevel path on first use and then reused, as this runs on each
  // key press.
  auto& window = windows_[toplevel];
  if (!window) window = std::make_unique<classic_tk::NativeWindow>(interp_, toplevel);
  const win32::HWND handle = window->tk_handle();
  win32::Api& api = win32::api();
  const win32::HIMC context = api.ImmGetContext(handle);
  if (context == nullptr) return false;
  // The result is stored first so that the context is released whether or not the font was
  // accepted.
  const bool set = api.ImmSetCompositionFontW(context, &font) != 0;
  api.ImmReleaseContext(handle, context);
  return set;
}

void CompositionFont::on_input(const std::string& widget) {
  try {
    if (!interp_.exists(widget)) return;
    sync(widget);
  } catch (const std::exception&) {
    // A window Tk made for itself, or one destroyed meanwhile: nothing to follow.
  }
}

void install(Interp& interp) {
  // A second call must not add another object, or its appended bindings would set the font twice
  // per event.
  if (interp.attachment(ATTACHMENT)) return;
  interp.attach(ATTACHMENT, std::make_shared<CompositionFont>(interp));
}

}  // namespace velmora::desktop_ime
