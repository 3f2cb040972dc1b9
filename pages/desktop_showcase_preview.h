#pragma once
// The development previews: the tool row under the masthead, the foot button
// that switches to the example catalog, and the preview of the coming-soon
// page. Outside a development build the controls are hidden and every
// operation returns at once.
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <filesystem>

#include "pages/desktop_showcase_host.h"
#include "pages/desktop_showcase_soon.h"

namespace velmora::desktop_showcase {

// The saved-products file of demo mode, beside the real one.
std::filesystem::path demo_preferences_path(const std::filesystem::path& preferences_path);

class DevelopmentPreviews : public QObject {
  Q_OBJECT

 public:
  // back: the page's back_to_list, run by the preview's home button.
  DevelopmentPreviews(ShowcaseHost& host, std::function<void()> back, QObject* parent = nullptr);

  void toggle_demo();
  void show_complete_example();
  void show_medicine_example();
  void show_release_preview();
  // After new synced content: the notice and the preview button anew.
  void refresh();

  // The tool row (its box dev_row) and the foot button; the page places both.
  QWidget* dev_tools;
  QBoxLayout* dev_row;
  QLabel* demo_notice;
  QPushButton* complete_example_button;
  QPushButton* medicine_example_button;
  QPushButton* release_preview_button;
  QPushButton* example_button;
  // Built on first use, then kept for the page's life.
  ShowcaseComingSoonPage* release_preview = nullptr;

 private:
  QString idle_notice();

  ShowcaseHost& host_;
  std::function<void()> back_;
};

}  // namespace velmora::desktop_showcase
