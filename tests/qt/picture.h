#pragma once
// Tests that build a window or dialog keep a picture of it, so anyone can
// look at what a user sees: <build folder>/pictures/<name>.png.
#include <QWidget>
#include <filesystem>
#include <string>

namespace velmora::testing {

// Lays the widget out, grabs it and writes the PNG; returns its path.
std::filesystem::path save_picture(QWidget& widget, const std::string& name);

}  // namespace velmora::testing
