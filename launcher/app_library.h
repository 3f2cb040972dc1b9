#pragma once
// The Qt application library, loaded from the program folder only after the
// Qt libraries are chosen and the bundle is checked.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/json.h"

namespace velmora::app_library {

// The library's file name in the program folder.
std::string file_name();

// The dictionary start and the Qt desktop, run inside the library (its own
// copy of the stores is the one the desktop uses). A failure comes back with
// its kind and message.
void initialize(const std::filesystem::path& program_folder);
void run(const std::filesystem::path& program_folder, const std::vector<std::string>& arguments,
         const std::filesystem::path& plugin_folder);
// Worker threads the desktop's quit let go that may still run (after run).
std::size_t threads_left(const std::filesystem::path& program_folder);
// The built-in self-check's report (online: with the knowledge service).
Json self_check(const std::filesystem::path& program_folder, bool online,
                const std::filesystem::path& plugin_folder);

}  // namespace velmora::app_library
