// The font step and the fit of the header, pages and footer to the size.
#include <QListWidget>
#include <QResizeEvent>
#include <algorithm>

#include "engine/input_policy/input_policy.h"
#include "foundation/errors.h"
#include "qt/desktop_modern_style.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/kit/desktop_modern_kit.h"
#include "window/desktop_modern_window.h"

namespace velmora::desktop_modern {
namespace {

int saved_scale(const Json& settings) {
  const Json scale = settings.value("font_scale", Json(100));
  return scale.is_number_integer() ? scale.get<int>() : 100;
}

void select_scale(QComboBox* choice, int scale) {
  choice->setCurrentIndex(choice->findData(scale));
}

}  // namespace

void ModernWindow::apply_font() {
  const int scale = saved_scale(controller_.settings());
  setProperty("font_scale", scale);
  setStyleSheet(QString::fromStdString(desktop_modern_style::scaled_style(scale)));
  select_scale(font_choice, scale);
  for (QListWidget* list : findChildren<QListWidget*>())
    list->doItemsLayout();
  if (pages) {
    for (const auto& [key, page] : pages->items()) {
      if (auto* shown = dynamic_cast<Rerenderable*>(page); shown && shown->has_record())
        shown->render_preserved();
      if (auto* adaptable = dynamic_cast<Adaptable*>(page)) adaptable->adapt(height() < 780);
    }
  }
  fit_header();
}

bool ModernWindow::set_font_scale(int scale) {
  int stored = 0;
  try {
    Json record = controller_.settings();
    record["font_scale"] = scale;
    stored = input_policy::normalize_options(record).at("font_scale").get<int>();
    Json saved = controller_.settings();
    saved["font_scale"] = stored;
    controller_.persist(saved);
  } catch (const Error& failure) {
    if (!dynamic_cast<const ValueError*>(&failure) && !dynamic_cast<const OsError*>(&failure))
      throw;
    select_scale(font_choice, saved_scale(controller_.settings()));
    feedback(failure_message(failure, "글자 크기를 저장하지 못했습니다."));
    return false;
  }
  if (SettingsCombo* list = settings_page_->combo("font_scale")) list->select(stored);
  settings_page_->baseline["font_scale"] = stored;
  settings_page_->clean["font_scale"] = stored;
  apply_font();
  return true;
}

void ModernWindow::fit_header() {
  // The width sets the widest arrangement allowed; when its texts need more
  // room than the window has (a larger font step), the next more compact one
  // is used, so nothing is ever cut.
  int level = width() >= 1180 ? 3 : width() >= 1000 ? 2 : width() >= 840 ? 1 : 0;
  arrange_header(level);
  while (level > 0 && header_need() > width())
    arrange_header(--level);
}

int ModernWindow::header_need() const {
  top_layout->invalidate();
  return top_layout->minimumSize().width();
}

void ModernWindow::arrange_header(int level) {
  const bool compact = level == 0;
  font_choice->setVisible(level >= 2);
  website_button->setVisible(level >= 1);
  hide_button->setText(compact ? "적용하고\n화면 숨기기" : "적용하고 화면 숨기기");
  hide_button->setAccessibleName("적용하고 화면 숨기기");
  top_layout->setSpacing(compact ? 6 : 10);
  top_layout->setContentsMargins(compact ? 8 : 16, 4, compact ? 8 : 16, 4);
  for (const auto& [role, each] : roles) {
    each->setText(QString(role == "physician" ? "의사" : "약사") + (compact ? "" : "용"));
    each->setStyleSheet(compact     ? "min-width:44px; padding:9px 10px;"
                        : level < 3 ? "min-width:80px;"
                                    : "");
  }
  font_choice->ensurePolished();
  int widest = 0;
  for (int index = 0; index < font_choice->count(); ++index)
    widest = std::max(widest,
                      font_choice->fontMetrics().horizontalAdvance(font_choice->itemText(index)));
  font_choice->setMinimumWidth(widest + 76);
  // Two lines need more than the bar's 44: the button keeps room for its text.
  hide_button->setMinimumHeight(44);
  hide_button->setMinimumHeight(std::max(44, hide_button->sizeHint().height()));
}

void ModernWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  guarded("fitting the window", [&] {
    if (pages) {
      for (const auto& [key, page] : pages->items())
        if (auto* adaptable = dynamic_cast<Adaptable*>(page)) adaptable->adapt(height() < 780);
    }
    if (settings_page_) {
      settings_page_->columns->setDirection(width() < 1100 ? QBoxLayout::TopToBottom
                                                           : QBoxLayout::LeftToRight);
      fit_header();
      footer->setVisible(current == "settings");
    }
  });
}

}  // namespace velmora::desktop_modern
