/*
 * Puts a real popup on top of the base fixture's scripted engine. SetUp fills the settings;
 * start() creates the popup, then the engine, and only then joins and enables them. Saved changes
 * flow back into the same settings, and TearDown releases engine and popup before the base.
 */
#include "tests/qt/popup_fixture.h"

#include <QApplication>
#include <QEvent>

#include "windows/win32/constants.h"

namespace velmora::testing {

void PopupFixture::SetUp() {
  EngineFixture::SetUp();
  settings = {{"role", "pharmacist"},        {"accept_key", "selected-enter"},
              {"font_scale", 100},           {"popup_size", "medium"},
              {"popup_dimensions", nullptr}, {"popup_font_scale", 100}};
}

void PopupFixture::TearDown() {
  engine.reset();  // closing hands the popup to deleteLater
  delete popup.data();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EngineFixture::TearDown();
}

void PopupFixture::start(bool with_callback) {
  desktop_modern_inline::InlineView::OptionsChange save;
  if (with_callback) {
    save = [this](const Json& changes) {
      // Runs before anything is recorded, so a failure that throws leaves both saved and settings
      // unchanged.
      if (save_failure) save_failure();
      saved.push_back(changes);
      for (auto& [key, value] : changes.items())
        settings[key] = value;
    };
  }
  popup = new desktop_modern_inline::InlineView(save);
  build();
  engine->set_modern_view(popup->port());
  engine->set_enabled(true);
}

bool PopupFixture::shown() {
  tick_until_shown();
  return engine->shown() && popup->isVisible();
}

void PopupFixture::press_down() {
  down(engine->keys(), win32::VK_DOWN);
  up(engine->keys(), win32::VK_DOWN);
  tick();
}

}  // namespace velmora::testing
