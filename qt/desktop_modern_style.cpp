/*
 * Assembles the application style sheet and adapts it by text replacement. build_style() starts
 * from base_sheet(), appends the rules that need image paths and passes the whole through
 * edition_style(). STYLE() keeps the result for the build's own role, and scaled_style() derives a
 * resized copy from it on each call, leaving the cached text untouched.
 */
#include "qt/desktop_modern_style.h"

#include <array>
#include <regex>
#include <utility>

#include "foundation/app_paths.h"
#include "foundation/platform/path_text.h"
#include "foundation/product_edition.h"
#include "foundation/text.h"
#include "foundation/text_number.h"
#include "qt/desktop_modern_style_sheet.h"

namespace velmora::desktop_modern_style {
namespace {

// Order matters only for readability: no replacement is itself a key.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> EDITION_COLOURS{{
    {"#204fd2", "#087f6d"},
    {"#185bb5", "#087f6d"},
    {"#183fab", "#066454"},
    {"#eaf0ff", "#e8f5ef"},
    {"#eef3ff", "#e8f5ef"},
    {"#f2f6ff", "#f0f8f4"},
    {"#0d2360", "#124d40"},
    {"#0e2462", "#124d40"},
    {"#162e71", "#124d40"},
    {"#e1e5f0", "#e2eee8"},
    {"#e6e9f2", "#e2eee8"},
    {"#aab4cf", "#a1c4b6"},
    {"#a3adc9", "#a1c4b6"},
    {"#8e9bbd", "#83ac9d"},
}};

// The search resumes after the inserted text, so a replacement is not scanned again. `from` must
// not be empty: it would match at every position and the loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::string green_for(std::string_view role) {
  return role == "pharmacist" ? "#087f6d" : "#204fd2";
}

const std::string& GREEN() {
  static const std::string green = green_for(product_edition::ROLE);
  return green;
}

// Several blues share one green, such as #204fd2 and #185bb5 both giving #087f6d, so the change
// cannot be undone from the result.
std::string edition_style(std::string value, std::string_view role) {
  if (role != "pharmacist") return value;
  for (const auto& [from, to] : EDITION_COLOURS)
    replace_all(value, from, to);
  return value;
}

std::string edition_style(std::string value) {
  return edition_style(std::move(value), product_edition::ROLE);
}

std::string build_style(std::string_view role, const std::filesystem::path& assets) {
  std::string sheet = base_sheet();
  // Made absolute so that the image URLs do not depend on the working directory.
  const std::string folder = platform::generic_path_text(std::filesystem::absolute(assets));
  sheet += "QComboBox::down-arrow { image: url(\"" + folder +
           "/chevron-down.png\"); width: 18px; height: 18px; }\n";
  sheet +=
      "QCheckBox::indicator { background: white; border: 1px solid #a8adbc; "
      "border-radius: 5px; }\n";
  sheet +=
      "QCheckBox::indicator:checked { background: #204fd2; border-color: #204fd2; "
      "image: url(\"" +
      folder + "/check-white.png\"); }\n";
  sheet += "QCheckBox::indicator:hover { border: 2px solid #204fd2; }\n";
  // The colours are swapped last, so the #204fd2 in the check box rules appended above is covered
  // too.
  return edition_style(std::move(sheet), role);
}

const std::string& STYLE() {
  static const std::string style = build_style(product_edition::ROLE, app_paths::root() / "assets");
  return style;
}

// At 125 per cent 17px gives 21.25 and becomes 21px; at 150 per cent 15px gives 22.5 and becomes
// 22px, the even neighbour. Other lengths, such as padding, keep their size.
std::string scale_font_sizes(const std::string& sheet, int scale) {
  static const std::regex font_size("font-size: (\\d+)px");
  std::string out;
  auto last = sheet.cbegin();
  for (std::sregex_iterator it(sheet.begin(), sheet.end(), font_size), end; it != end; ++it) {
    const auto& match = *it;
    // Copies up to the first digit only; "px" is picked up by the next copy, because `last` moves
    // to just behind the number.
    out.append(last, match[1].first);
    const double size = std::stod(match[1].str()) * scale / 100.0;
    out += std::to_string(static_cast<long long>(text::round_half_even(size)));
    last = match[1].second;
  }
  // Without any match this copies the whole sheet unchanged.
  out.append(last, sheet.cend());
  return out;
}

std::string scaled_style(int scale) {
  return scale_font_sizes(STYLE(), scale);
}

}  // namespace velmora::desktop_modern_style
