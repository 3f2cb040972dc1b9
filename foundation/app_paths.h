#pragma once
// Where the program finds its own files and keeps the user's. Computed once;
// tests point CONFIG and ROOT at temporary folders through the setters.
#include <filesystem>
#include <optional>
#include <string>

namespace velmora::app_paths {

// The program folder: where the executable lies, symbolic links resolved.
std::filesystem::path root();
// Developer mode: a development build and VELMORA_DEV exactly "1" at start.
bool development();
// "<home>/.config/velmora-pharmacist" (or the developer-mode name).
std::filesystem::path config();
std::filesystem::path dev_data();
std::filesystem::path build_dir();
// The configuration folder's name for a role and mode (pure).
std::string config_name(const std::string& role, bool development);

// The developer's active dictionary generation folder; the first success is kept.
std::filesystem::path development_dictionary_generation();
// original, or in developer mode the developer's file of that kind.
std::filesystem::path dictionary_path(const std::string& kind,
                                      const std::filesystem::path& original);

// Reads a development-only environment variable: empty unless in developer mode.
std::string development_env(const char* name);

// Test seams. set_config_for_testing returns the override it replaces (nothing:
// the folder is computed from HOME again); an unset development flag is read
// from the environment again on the next call.
std::optional<std::filesystem::path> set_config_for_testing(
    std::optional<std::filesystem::path> config);
void set_root_for_testing(const std::filesystem::path& root);
void set_development_for_testing(std::optional<bool> development,
                                 const std::filesystem::path& dev_data = {});

}  // namespace velmora::app_paths
