#pragma once
// Deletes what earlier downloads left behind, and only what it can show to be
// its own: an exact name, a regular file in the expected folder, a minimum age,
// and for a runtime copy a receipt that still matches every file.
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmora::cache_maintenance {

inline constexpr double SECONDS_PER_DAY = 86400;
inline constexpr double INSTALLER_AGE = 2592000;
inline constexpr std::uintmax_t MAX_RECEIPT = 1048576;
inline constexpr std::size_t MAX_RECEIPT_MEMBERS = 2000;
inline constexpr const char* RECEIPT = ".runtime-files.json";

// Seconds since the epoch, as file modification times are compared.
double now_seconds();
double modified_seconds(const std::filesystem::path& path);

// Old "<64 hex>.cdb|.part" files of the dictionary data folder; returns the
// names deleted, in listing order.
std::vector<std::string> prune_data(const std::filesystem::path& directory,
                                    const std::set<std::string>& keep,
                                    std::optional<double> now = std::nullopt,
                                    double grace_days = 7);
// One runtime folder, removed whole when its receipt is old and matches.
bool prune_runtime(const std::filesystem::path& directory, double now);
// Installers and runtime copies of all but the two newest version folders;
// returns their paths relative to directory, in deletion order.
std::vector<std::string> prune_installers(const std::filesystem::path& directory,
                                          std::optional<double> now = std::nullopt);

}  // namespace velmora::cache_maintenance
