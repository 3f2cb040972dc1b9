// Downloads a program update exactly as the program's update checker does
// (update_service::download), with the release host reached at a loopback
// address and a test authority trusted, so that the Windows transport
// (libcurl over Schannel) is shown end to end under Wine.
//
//   velmora-e2e-download MANIFEST CONNECT-TO CA-FILE FOLDER
//
// CONNECT-TO is a libcurl connect-to entry (HOST:PORT:ADDRESS:PORT). Prints
// the stored update.json's path; exit 0 on success, 1 with the error, 2 for
// wrong arguments.
#include <iostream>
#include <string>
#include <vector>

#include "foundation/file_io.h"
#include "foundation/platform/folders.h"
#include "foundation/platform/path_text.h"
#include "updates/https_testing.h"
#include "updates/update_service.h"

int main(int argc, char** argv) {
  using namespace velmora;
  const std::vector<std::string> arguments = platform::program_arguments(argc, argv);
  if (arguments.size() != 5) {
    std::cerr << "usage: velmora-e2e-download MANIFEST CONNECT-TO CA-FILE FOLDER\n";
    return 2;
  }
  try {
    update_service::HttpsTestSettings settings;
    settings.connect_to = {arguments[2]};
    settings.ca_file = arguments[3];
    update_service::set_https_for_testing(settings);
    const std::string raw =
        file_io::read_file(platform::to_path(arguments[1]), update_service::MAX_MANIFEST);
    update_service::DownloadOptions options;
    // The updates folder lies below the user's profile, which may have a Korean name.
    options.directory = platform::to_path(arguments[4]);
    std::cout << platform::path_text(update_service::download(raw, options)) << "\n";
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "download failed: " << error.what() << "\n";
    return 1;
  }
}
