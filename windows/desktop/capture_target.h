#pragma once
// What capture saw of another program's focused field: the query word before
// the caret (or the selection), its context, and what insert needs to verify
// that nothing changed before it writes. The two ways of reading give the two
// forms; a record is exactly one of them.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "windows/desktop/geometry.h"
#include "windows/win32/types.h"
#include "windows/win32/uia.h"

namespace velmora::desktop_win32 {

// A field read through UI Automation text ranges.
struct TextPatternForm {
  win32::TextRangePtr span;       // holds exactly `text`; insert selects it and types over it
  win32::TextRangePtr selection;  // the field's one selection as it was at capture
  // Bounding rectangles of `selection` (left, top, width, height each),
  // compared only for equality to notice that the caret moved.
  std::vector<double> selectionKey;
};

// A classic Win32 EDIT control read with window messages. Positions are
// UTF-16 units, which equal characters here (capture refuses anything beyond
// U+FFFF): 0 <= begin <= start <= end <= content length.
struct ClassicEditForm {
  win32::HWND edit = nullptr;
  int start = 0;
  int end = 0;
  int begin = 0;
  std::string contentHash;  // SHA-256 of the whole content's UTF-8, lower-case hex
};

struct CaptureTarget {
  win32::HWND hwnd = nullptr;  // the foreground top-level window capture was asked about
  win32::ElementPtr element;   // the element that had the keyboard focus
  std::string text;            // the query: at most 100 characters, no control characters
  std::string context;         // up to 512 characters ending where text ends; "" unless asked
  std::variant<TextPatternForm, ClassicEditForm> form;
  std::optional<Rect> caret_rect;  // set by caret_position

  const ClassicEditForm* edit() const { return std::get_if<ClassicEditForm>(&form); }
  const TextPatternForm* text_pattern() const { return std::get_if<TextPatternForm>(&form); }
};

}  // namespace velmora::desktop_win32
