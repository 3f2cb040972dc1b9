/*
 * Builds font lists, reads child widgets, rewrites read-only text and words failures for display,
 * leaving Tcl quoting and parsing to Interp.
 */
#include "classic/tk_look.h"

#include "foundation/errors.h"

namespace velmora::classic {

std::string font(classic_tk::Interp& interp, int size, bool bold) {
  std::vector<std::string> parts = {FONT_FAMILY, std::to_string(size)};
  if (bold) parts.push_back("bold");
  return interp.list(parts);
}

std::vector<std::string> children(classic_tk::Interp& interp, const std::string& widget) {
  return interp.split(interp.eval({"winfo", "children", widget}));
}

void replace_text(classic_tk::Interp& interp, const std::string& text, const std::string& content) {
  // Tk ignores inserts and deletes on a disabled text widget, even from code, so it is enabled
  // first.
  interp.eval({text, "configure", "-state", "normal"});
  interp.eval({text, "delete", "1.0", "end"});
  interp.eval({text, "insert", "1.0", content});
  interp.eval({text, "configure", "-state", "disabled"});
}

std::string failure_text(const std::exception& failure) {
  // An exception outside the Error family has no kind(), so it is labelled "RuntimeError".
  const auto* known = dynamic_cast<const Error*>(&failure);
  return std::string(known != nullptr ? known->kind() : "RuntimeError") + ": " + failure.what();
}

}  // namespace velmora::classic
