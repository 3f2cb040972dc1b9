#pragma once
// A replacement Qt folder made of copies of the installed Qt libraries, the
// two package markers and the offscreen platform plug-in.
#include <filesystem>
#include <string>

namespace velmora::testing {

// Makes "<parent>/replacement" with its plug-ins under qt6/<plugins_name>;
// returns that folder, fully resolved.
std::filesystem::path make_replacement_folder(const std::filesystem::path& parent,
                                              const std::string& plugins_name);

}  // namespace velmora::testing
