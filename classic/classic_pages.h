#pragma once
// Wires the engine's Tk presentation (candidate overlay, blank-filling
// dialog), the phrase editor and the pharmacy reference page into the
// classic window's options.
#include <functional>
#include <string>

#include "classic/desktop_app.h"

namespace velmora::desktop_app {

// Opens a drug-page address in the default browser, only after the
// official-address check; a refusal or a browser that cannot be started is
// told in the window's status line.
void open_official(App& app, const std::string& url);

// `open_link` opens an address in the default browser; the reference page
// hands it only links that passed the official-address check. Without one
// the window's own `open_official` opens them.
void install_pages(App::Options& options, std::function<void(const std::string&)> open_link = {});

}  // namespace velmora::desktop_app
