#pragma once
// The short usage guide: four lessons about autocomplete, drug search,
// personal phrases and supply notices, and the texts made from them with the
// user's own hotkeys and accept key. Pure: constant tables and functions of
// their arguments, no toolkit, no files; any thread may call them.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/json.h"

namespace velmora::desktop_guide {

struct Lesson {
  std::string_view label;                   // chooser caption, begins with the lesson's number
  std::string_view title;                   // heading
  std::string_view intro;                   // shown unchanged
  std::array<std::string_view, 3> steps;    // may hold {pharmacist}, {physician}, {accept}
  std::string_view tip;                     // two lines, shown unchanged
  std::string_view action;                  // caption of the action button
  std::optional<std::string_view> section;  // "product", "phrases", "supply" or none
};

extern const std::array<Lesson, 4> LESSONS;

struct LessonText {
  std::string intro;
  std::string steps;  // "1. …\n\n2. …\n\n3. …", no line feed at the end
  std::string tip;
};

// The lesson at index (0 to 3) with the record's "hotkey", "pharmacy_hotkey"
// and "accept_key" filled in; a missing key takes its default, a present one
// wins even when empty. KeyError for an index outside the table or an
// accept_key that is not one of the four.
LessonText lesson_text(int index, const Json& settings = Json());

// The whole guide as one text with the default hotkeys, ending in one line feed.
std::string text_guide();

}  // namespace velmora::desktop_guide
