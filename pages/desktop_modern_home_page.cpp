// Building the home card and filling it from the settings.
#include "pages/desktop_modern_home_page.h"

#include <QScrollArea>

#include "dictionary/priority_terms.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"

namespace velmora::desktop_modern {
namespace {

QString text_of(std::string_view value) {
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// A settings member as stored, or the empty text when it is not a text.
QString member(const Json& settings, const char* key) {
  const auto found = settings.find(key);
  if (found == settings.end() || !found->is_string()) return {};
  return QString::fromStdString(found->get<std::string>());
}

}  // namespace

QString accept_help(std::string_view accept_key) {
  if (accept_key == "enter") return "Enter로 확정";
  if (accept_key == "tab-enter") return "Tab / Enter로 확정";
  if (accept_key == "click") return "마우스로 후보 클릭";
  return "↑ ↓로 고른 뒤 Enter";
}

HomePage::HomePage(WindowServices& window) : Page(&window.widget(), {}, {}), window(window) {
  title->hide();
  subtitle->hide();

  auto* content = new QWidget;
  QBoxLayout* column = box(content, 0, 18);
  auto [hero, hero_column] = card("hero", 32);
  hero->setMaximumWidth(540);

  hero_title = label("자동완성", "title", true);
  hero_title->setAlignment(Qt::AlignCenter);
  enable = button(
      {}, [this] { this->window.controller().invoke(std::nullopt, false); }, "primary");
  // The application sheet's min-height would replace a plain minimum when the
  // button is polished: 42 px inside its 10 px padding and 1 px border is 64.
  enable->setStyleSheet("min-height: 42px;");
  enable->setMinimumHeight(64);
  shortcut = label({}, "muted", true);
  shortcut->setAlignment(Qt::AlignCenter);
  key_help = label({}, "muted", true);
  key_help->setAlignment(Qt::AlignCenter);
  source_choice = button(
      {}, [this] { this->window.navigate("settings"); }, "quiet");
  source_choice->setAccessibleName("자동완성 자료 선택 변경");
  for (QWidget* each : {static_cast<QWidget*>(hero_title), static_cast<QWidget*>(enable),
                        static_cast<QWidget*>(shortcut), static_cast<QWidget*>(key_help),
                        static_cast<QWidget*>(source_choice)})
    hero_column->addWidget(each);

  // The card sits a third of the free height from the top, centred, at most 540 wide.
  column->addStretch(1);
  QBoxLayout* row = box(nullptr, 0, 12, true);
  row->addStretch();
  row->addWidget(hero, 1);
  row->addStretch();
  column->addLayout(row);
  column->addStretch(2);
  layout->addWidget(scrolled(content), 1);
}

void HomePage::refresh() {
  const Json& settings = window.controller().settings();
  const bool pharmacist = settings.value("role", Json()) == "pharmacist";
  // Fails on an unknown source before any text changes.
  const std::string mode = priority_terms::source_mode(settings);
  QString source_label;
  for (const auto& choice : priority_terms::SOURCE_CHOICES)
    if (choice.value == mode) source_label = text_of(choice.label);
  const bool on = window.controller().autocomplete_enabled();

  source_choice->setText(source_label + " · 변경");
  hero_title->setText(on ? "자동완성 켜짐" : "자동완성 꺼짐");
  shortcut->setText(member(settings, pharmacist ? "pharmacy_hotkey" : "hotkey") + " · 켜기 / 끄기");
  enable->setText(on ? "자동완성 끄기" : "자동완성 켜기");
  key_help->setText(accept_help(member(settings, "accept_key").toStdString()) + "     Esc 닫기");
}

}  // namespace velmora::desktop_modern
