/*
 * Turns the process's arguments into either a check that writes a report file or the desktop
 * start. The Qt option is taken out first, then the remaining list is matched by length and option
 * name. Each route verifies the bundle before its own work begins. Check failures become part of
 * the report, while failures elsewhere, writing the report included, end in the error box with
 * exit code 1.
 */
#include "launcher/hybrid_launcher.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "excel/preview.h"
#include "foundation/errors.h"
#include "foundation/platform/c_file.h"
#include "foundation/platform/path_text.h"
#include "foundation/utf8.h"
#include "launcher/qt_libraries.h"
#include "windows/win32/api.h"
#include "windows/win32/wide.h"

namespace velmora::hybrid_launcher {
namespace {

namespace fs = std::filesystem;

Json failure(const Error& error) {
  Json report = Json::object();
  report["ok"] = false;
  // Error texts may quote a path that is no UTF-8; the report must still be written.
  report["error"] = text::well_formed(error.describe());
  return report;
}

// Wrapped in a RuntimeError so that both overloads give a report of the same shape.
Json failure(const std::exception& error) {
  return failure(RuntimeError(error.what()));
}

int run_check(const fs::path& report_path, const std::function<Json()>& check) {
  Json report;
  try {
    report = check();
  } catch (const Error& e) {
    report = failure(e);
  } catch (const std::exception& e) {
    report = failure(e);
  }
  // Outside the try block: a report that cannot be written has nowhere to record that, so the
  // failure passes to main and its error box.
  write_report(report_path, report);
  // A report without an ok member counts as failed.
  return report.value("ok", false) == true ? 0 : 1;
}

void show_error(const std::string& message) {
  win32::api().MessageBoxW(nullptr, win32::widen(message).c_str(), u"벨모라",
                           win32::MB_ICONERROR | win32::MB_OK);
}

}  // namespace

Json excel_check(const fs::path& workbook) {
  const Json report = excel_terms::preview(workbook);
  const Json& entries = report.at("entries");
  // Counts entries whose list is present and not empty, not the items in it: one entry with three
  // errors adds 1.
  auto count = [&entries](const char* list) {
    return std::count_if(entries.begin(), entries.end(), [list](const Json& entry) {
      auto found = entry.find(list);
      return found != entry.end() && !found->empty();
    });
  };
  Json result = Json::object();
  result["ok"] = true;
  result["rows"] = entries.size();
  result["errors"] = count("errors");
  result["warnings"] = count("warnings");
  return result;
}

void write_report(const fs::path& path, const Json& report) {
  std::string text = json::dump_indented(report);
  std::string bytes;
  for (char c : text) {
    // Line breaks are widened here and the file is opened in binary mode, so the C library does
    // not add a second CR. A brace and a line feed, 2 bytes, become 3.
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(platform::open_c_file(path, "wb"),
                                                       &std::fclose);
  if (!file) throw_os_error(platform::path_text(path), errno);
  // fclose is part of the test because buffered bytes may fail only when flushed. release gives up
  // ownership first, so the file is not closed twice; after a short write the unique_ptr closes
  // it.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
      std::fclose(file.release()) != 0)
    throw_os_error(platform::path_text(path), errno ? errno : EIO);
}

int main(const std::vector<std::string>& arguments, const DesktopStart& desktop,
         const SelfCheck& self_check) {
  try {
    // The program name keeps index 0, as an empty string if the list was empty, so options start
    // at list[1] below.
    std::vector<std::string> list{arguments.empty() ? std::string() : arguments.front()};
    std::vector<std::string> rest =
        qt_libraries::configure({arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()});
    list.insert(list.end(), rest.begin(), rest.end());

    // Four items: name, option, workbook, report path. A list of another length, such as the
    // option without a report path, falls through to the desktop start.
    if (list.size() == 4 && list[1] == "--excel-check")
      return run_check(platform::to_path(list[3]), [&list] {
        // Inside the callback, so a bundle failure is written to the report instead of shown in a
        // box.
        verify_bundle();
        return excel_check(platform::to_path(list[2]));
      });
    if (list.size() == 3 && (list[1] == "--self-check" || list[1] == "--online-self-check")) {
      bool online = list[1] == "--online-self-check";
      return run_check(platform::to_path(list[2]), [online, &self_check] {
        // The check runs inside the application library, one of the files
        // the list covers: none of its code runs before the list is checked.
        verify_bundle();
        return self_check(online);
      });
    }
    // No report path exists on this route, so a failure from here on is shown to the user by the
    // handlers below.
    verify_bundle();
    desktop(list);
    return 0;
  } catch (const std::exception& e) {
    // Only the message, without the kind name.
    show_error(e.what());
    return 1;
  } catch (...) {
    show_error("unknown failure");
    return 1;
  }
}

}  // namespace velmora::hybrid_launcher
