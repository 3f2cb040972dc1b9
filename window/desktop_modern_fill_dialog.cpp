#include "window/desktop_modern_fill_dialog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <algorithm>

#include "foundation/errors.h"
#include "phrases/personal_phrases.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"

namespace velmora::desktop_modern {

FillDialog::FillDialog(QWidget* window, std::string text, const std::vector<std::string>& names,
                       std::function<void(const QString&)> copy)
    : QDialog(window), text_(std::move(text)), copy_(std::move(copy)) {
  setWindowTitle("문장 빈칸 채우기");
  fit_dialog(this, window, 600, 450);
  QBoxLayout* layout = box(this, 24);
  layout->addWidget(label("빈칸을 채우고 복사하세요", "sectionTitle"));
  auto* content = new QWidget;
  QBoxLayout* column = box(content, 0, 12);
  for (const std::string& name : names) {
    column->addWidget(label(QString::fromStdString(name)));
    auto* field = new QLineEdit;
    field->setMaxLength(1000);
    column->addWidget(field);
    fields.emplace_back(name, field);
  }
  QScrollArea* area = scrolled(content);
  // Its blanks take the focus; the area itself would be a Tab stop that shows nothing.
  area->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(area, 1);
  error = label({}, "error", true);
  layout->addWidget(error);
  QBoxLayout* row = box(nullptr, 0, 12, true);
  row->addStretch();
  row->addWidget(button("취소", [this] { reject(); }));
  copy_button = button(
      "완성 문장 복사", [this] { copy_filled(); }, "primary", "copy");
  // Enter in a field copies, as the button does, and never drops what was
  // typed; Enter on a focused "취소" cancels (it keeps Qt's auto-default).
  copy_button->setDefault(true);
  row->addWidget(copy_button);
  layout->addLayout(row);
  if (!fields.empty()) fields.front().second->setFocus();
  // Taller when the blanks need it, up to the screen's work area: a third
  // blank is not cut off while the screen has room.
  ensurePolished();
  const QScreen* screen = window != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  const int room = screen != nullptr ? screen->availableGeometry().height() - 48 : height();
  // The scroll area asks for less than its content at times: the content counts.
  const int need = layout->totalSizeHint().height() +
                   std::max(0, content->sizeHint().height() + 2 * area->frameWidth() -
                                   area->sizeHint().height());
  if (need > height()) resize(width(), std::max(height(), std::min(need, room)));
}

void FillDialog::copy_filled() {
  Json values = Json::object();
  for (const auto& [name, field] : fields)
    values[name] = field->text().toStdString();
  std::string filled;
  try {
    filled = personal_phrases::fill(text_, values);
  } catch (const ValueError& refusal) {
    show_note(error, QString::fromUtf8(refusal.what()), true);
    return;
  }
  copy_(QString::fromStdString(filled));
  accept();
}

}  // namespace velmora::desktop_modern
