// The font step and the fit of the header, pages and footer to the size.
#include <QListWidget>
#include <QResizeEvent>
#include <algorithm>
#include <vector>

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
  message_line->refit();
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
  // The width decides what the header shows; when the texts need more room
  // than one row has (a larger font step, a scaled screen), the buttons take
  // their text on two lines and then the trailing controls move to a second
  // row, so nothing the width allows is dropped and nothing is cut. Each fit
  // starts from the same arrangement and reads only sizes, so the same width
  // always gives the same header, however the window got there.
  arrange_header(width() >= 1180 ? 3 : width() >= 1000 ? 2 : width() >= 840 ? 1 : 0);
  for (QPushButton* each : {hide_button, quit_button, website_button})
    if (header_need() > width()) wrap_text(each);
  while (header_need() > width() && move_to_second_row()) {
  }
  // The bar's height follows the rows it now holds.
  header->layout()->invalidate();
  header->updateGeometry();
}

int ModernWindow::header_need() const {
  top_layout->invalidate();
  return top_layout->minimumSize().width();
}

bool ModernWindow::wrap_text(QPushButton* button) {
  QString text = button->text();
  const auto space = text.indexOf(' ');
  if (text.contains('\n') || space < 0) return false;
  button->setText(text.replace(space, 1, '\n'));
  fit_lines(button);
  return true;
}

void ModernWindow::fit_lines(QPushButton* button) {
  // Two lines keep the bar low with less padding above and below them.
  const QString sheet =
      button->text().contains('\n') ? "padding-top: 3px; padding-bottom: 3px;" : "";
  if (button->styleSheet() != sheet) button->setStyleSheet(sheet);
  button->setMinimumHeight(0);
  button->setMinimumHeight(std::max(44, button->sizeHint().height()));
}

bool ModernWindow::move_to_second_row() {
  // The controls after the stretch move, the last first; the brand, the back
  // button and the stretch stay on the first row.
  const int last = top_layout->count() - 1;
  QWidget* moving = last >= 0 ? top_layout->itemAt(last)->widget() : nullptr;
  if (moving == nullptr || moving == brand_button || moving == back) return false;
  top_layout->removeWidget(moving);
  more_layout->insertWidget(1, moving);
  // The row's margin below only once it holds a control: an empty row
  // would still add its margins to the bar's height.
  QMargins margins = more_layout->contentsMargins();
  margins.setBottom(4);
  more_layout->setContentsMargins(margins);
  return true;
}

void ModernWindow::arrange_header(int level) {
  const bool compact = level == 0;
  // Everything back on the first row, in its order (the rows share their
  // parent, so no control is re-parented or hidden on the way).
  if (more_layout->count() > 1) {
    const std::vector<QWidget*> tail{toggle,      hide_button,        quit_button,
                                     font_choice, nav.at("settings"), website_button};
    for (QWidget* each : tail) {
      more_layout->removeWidget(each);
      top_layout->removeWidget(each);
      top_layout->addWidget(each);
    }
  }
  font_choice->setVisible(level >= 2);
  website_button->setVisible(level >= 1);
  hide_button->setText(compact ? "적용하고\n화면 숨기기" : "적용하고 화면 숨기기");
  hide_button->setAccessibleName("적용하고 화면 숨기기");
  quit_button->setText("프로그램 종료");
  website_button->setText("벨모라 사이트");
  top_layout->setSpacing(compact ? 6 : 10);
  top_layout->setContentsMargins(compact ? 8 : 16, 4, compact ? 8 : 16, 4);
  more_layout->setSpacing(compact ? 6 : 10);
  more_layout->setContentsMargins(compact ? 8 : 16, 0, compact ? 8 : 16, 0);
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
  // Two lines need more than the bar's 44: a button keeps room for its text.
  for (QPushButton* each : {hide_button, quit_button, website_button})
    fit_lines(each);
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
