#pragma once
// Saves what a Tk toplevel shows on the X display as a PNG file: the
// window's pixels through XGetImage, written by Tk's own PNG photo format.
#include <filesystem>
#include <string>

#include "classic/tk/tcl_interp.h"

namespace velmora::classic_test {

void save_picture(classic_tk::Interp& interp, const std::string& toplevel,
                  const std::filesystem::path& file);

}  // namespace velmora::classic_test
