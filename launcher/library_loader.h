#pragma once
// The few process-wide loader calls the start-up needs, one implementation
// per platform.
#include <filesystem>
#include <string>

namespace velmora::library_loader {

// Whether a library of that name is in the process already (nothing loaded).
bool is_loaded(const std::string& name);
// Loads a library by full path with its symbols available to later loads,
// and keeps it for the life of the process. OsError with the loader's text.
void load_for_life(const std::filesystem::path& path);
// Loads a library and returns the address of one exported function.
void* function(const std::filesystem::path& library, const char* name);
void set_environment(const char* name, const std::string& value);

}  // namespace velmora::library_loader
