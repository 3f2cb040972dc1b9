#pragma once
// The application style sheet, its font scaling, the pharmacist edition's
// green palette and the line icons. Widgets take a look by object name.
#include <QIcon>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace velmora::desktop_modern_style {

// The text colour, the base colour of every widget.
inline constexpr std::string_view INK = "#192738";

// The accent colour: green in the pharmacist edition, blue otherwise.
const std::string& GREEN();
std::string green_for(const std::string& role);

// `value` with the edition's colours: plain, case-sensitive text replacement
// of the blue palette by the green one when role is "pharmacist".
std::string edition_style(std::string value);
std::string edition_style(std::string value, const std::string& role);

// The sheet for a role and an assets folder; STYLE() is the build's own,
// built once on first use.
std::string build_style(const std::string& role, const std::filesystem::path& assets);
const std::string& STYLE();

// STYLE() with every "font-size: Npx" scaled to scale per cent (halves to even).
std::string scaled_style(int scale = 100);
// The same rule applied to any sheet text.
std::string scale_font_sizes(const std::string& sheet, int scale);

// Glyph name -> the SVG markup inside the 24 x 24 root element.
const std::map<std::string, std::string, std::less<>>& PATHS();

// The glyph drawn in color (through edition_style) at size logical pixels,
// rendered at twice the size. KeyError for a name outside PATHS().
QIcon icon(std::string_view name, std::string_view color = GREEN(), int size = 24);
// The SVG document icon() renders.
std::string icon_svg(std::string_view name, std::string_view color);

}  // namespace velmora::desktop_modern_style
