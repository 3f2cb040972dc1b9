#pragma once
// The few process-wide loader calls the start-up needs, one implementation
// per platform.
#include <filesystem>
#include <string>

namespace velmora::library_loader {

// Before any library is loaded by name: libraries come from the system's
// folders and the program's own, never from the working folder.
void restrict_search_path();
// Whether a library of that name is in the process already (nothing loaded).
bool is_loaded(const std::string& name);
// Loads a library by full path with its symbols available to later loads,
// and keeps it for the life of the process. OsError with the loader's text;
// ValueError for a path that is not absolute.
void load_for_life(const std::filesystem::path& path);
// Loads a library and returns the address of one exported function.
void* function(const std::filesystem::path& library, const char* name);
void set_environment(const char* name, const std::string& value);
// Ends the process with code at once: no static destructor of the program
// or of a loaded library runs, and no library is told the process detaches.
[[noreturn]] void end_process(int code);

}  // namespace velmora::library_loader
