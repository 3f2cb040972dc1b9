#pragma once
// The per-user folders and the program's own location.
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::platform {

// The current user's home folder; the configuration folders sit below it.
std::filesystem::path home_folder();
// The per-user folder for data that is not configuration (machine-local).
std::filesystem::path user_data_folder();
// The running program's file, absolute, links resolved.
std::filesystem::path executable_path();
// The program's arguments as UTF-8, argv[0] first, whatever the system's
// code page.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace velmora::platform
