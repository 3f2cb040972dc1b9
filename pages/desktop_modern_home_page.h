#pragma once
// The home card: whether autocomplete is on, the button that switches it,
// the current mode's hotkey, how a candidate is accepted and which word
// sources are in use. Every text comes from the settings record and the
// engine's flag when the host calls refresh.
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <string_view>

#include "foundation/json.h"
#include "qt/kit/desktop_modern_page.h"
#include "window/desktop_modern_services.h"

namespace velmora::desktop_modern {

class HomePage : public Page {
 public:
  // Leaves every text but the card title empty; the host calls refresh.
  explicit HomePage(WindowServices& window);

  // Rewrites the texts from the settings and the engine's flag. A word
  // source outside the three choices fails before anything changes.
  void refresh();

  WindowServices& window;
  QLabel* hero_title;
  QPushButton* enable;
  QLabel* shortcut;
  QLabel* key_help;
  QPushButton* source_choice;
};

// "↑ ↓로 고른 뒤 Enter" and the other accept-key helps; an unknown or missing
// key reads as the default "selected-enter".
QString accept_help(std::string_view accept_key);

}  // namespace velmora::desktop_modern
