#pragma once
// The update installer program: checks the stored manifest and installer once
// more, signals the main program, waits for it to exit, runs the installer
// silently and starts the main program again.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::updater_runner {

inline constexpr const char16_t* UPDATE_MUTEX = u"Local\\VelmoraPharmacistUpdating";
inline constexpr const char16_t* RUNNING_MUTEXES[] = {u"Local\\VelmoraPharmacist",
                                                      u"Local\\VelmoraNewsServer"};

// The explicit application user model identifier, the same as the program's.
inline constexpr const char16_t* APP_USER_MODEL_ID = u"Velmora.Velmora";

struct Timing {
  std::chrono::milliseconds proceed_wait{35000};
  std::chrono::milliseconds proceed_pause{100};
  std::chrono::milliseconds exit_wait{60000};
  std::chrono::milliseconds exit_pause{200};
};

// Returns when the installer succeeded and the main program was started;
// otherwise raises an error whose text is the message to report.
void run(const std::filesystem::path& manifest, const std::filesystem::path& directory,
         const Timing& timing = {});
// {"ok": false, "error": message} on one line, non-ASCII kept.
std::string result_json(const std::string& message);
// The program: arguments without the program path; returns the exit code.
int main_entry(const std::vector<std::string>& arguments, const Timing& timing = {});

}  // namespace velmora::updater_runner
