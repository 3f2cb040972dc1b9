#pragma once
// The program's entry: the replacement Qt option, the command-line checks
// and the desktop start, with the start-up error box for any failure.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/json.h"

namespace velmora::hybrid_launcher {

// What the desktop start hands over to once the bundle is checked: the
// dictionary start and the start guard with the Qt desktop. The arguments are
// the process's list after the Qt option was taken out.
using DesktopStart = std::function<void(const std::vector<std::string>& arguments)>;
// The built-in self-check, run once the bundle is checked (online: with the
// knowledge service); returns its report.
using SelfCheck = std::function<Json(bool online)>;

// Runs once per process; returns the exit code (0 or 1).
int main(const std::vector<std::string>& arguments, const DesktopStart& desktop,
         const SelfCheck& self_check);

// Checks every file the signed bundle list names against its SHA-256.
void verify_bundle();
void verify_bundle(const std::filesystem::path& program_folder);

// The Excel pre-check's report of a workbook: {"ok": true, "rows", "errors",
// "warnings"}, counting entries. The preview's failures pass through.
Json excel_check(const std::filesystem::path& workbook);

// Writes a check report in place: indented by 2, raw UTF-8, CR LF line
// breaks, no line break after the closing brace.
void write_report(const std::filesystem::path& path, const Json& report);

}  // namespace velmora::hybrid_launcher
