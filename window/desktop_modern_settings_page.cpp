// Building the settings page: its cards, lists and tabs.
#include "window/desktop_modern_settings_page.h"

#include <QScrollArea>
#include <functional>

#include "dictionary/client_terms.h"
#include "dictionary/priority_terms.h"
#include "engine/input_policy/input_policy.h"
#include "foundation/product_edition.h"
#include "qt/desktop_modern_style.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "settings/desktop_settings.h"
#include "window/desktop_modern_phrases_page.h"
#include "window/desktop_shortcuts_editor.h"

namespace velmora::desktop_modern {
namespace {

// Passes the length along, because a string_view need not end in a zero byte.
QString text_of(std::string_view value) {
  return QString::fromUtf8(value.data(), value.size());
}

// Ties a role to its card title and to the names of its two entries in the settings record. The
// physician's entries have no prefix, the pharmacist's begin with "pharmacy_".
struct Role {
  std::string role;
  QString title;
  std::string hotkey_key;
  std::string language_key;
};

const std::vector<Role>& roles() {
  static const std::vector<Role> all{
      {"physician", "의사용", "hotkey", "language"},
      {"pharmacist", "약사용", "pharmacy_hotkey", "pharmacy_language"}};
  return all;
}

// The item data is the percentage, which is the value saved; the step's name is just for display.
SettingsCombo* font_steps(QWidget* parent = nullptr) {
  auto* list = new SettingsCombo(parent);
  for (const auto& step : input_policy::FONT_SIZES)
    list->addItem(text_of(step.label) + " (" + QString::number(step.percent) + "%)", step.percent);
  return list;
}

}  // namespace

// The order of the calls matters. columns must exist before build_input_cards() fills it, the
// cards before build_tabs() places them, and the message label from build_header() before reset(),
// which ends by clearing it. The change signals are connected after that first fill.
SettingsPage::SettingsPage(WindowServices& window)
    : Page(&window.widget(), "자동완성 설정",
           "한 번 저장하면 다음에 실행할 때도 그대로 사용합니다."),
      window(window),
      baseline(window.controller().settings()) {
  columns = box(nullptr, 0, 16, true);
  QWidget* source = build_source_card();
  QWidget* popup = build_popup_card();
  build_input_cards();
  QWidget* accept = build_accept_card();
  build_tabs(source, popup, accept);
  build_header();
  reset();
  // "Saved" holds for the values on screen: the first change after it ends it.
  const auto changed = [this] {
    if (message->text() == SAVED_NOTE) note({});
  };
  connect(source_group, &QButtonGroup::buttonToggled, this, changed);
  for (const auto& [key, widget] : controls) {
    if (auto* list = dynamic_cast<QComboBox*>(widget))
      connect(list, &QComboBox::currentIndexChanged, this, changed);
    else if (auto* field = dynamic_cast<desktop_shortcuts::ShortcutEditor*>(widget))
      connect(field->display, &QLineEdit::textChanged, this, changed);
  }
}

// Gives nullptr for a key whose card this edition does not build, so a caller has to test the
// result.
QWidget* SettingsPage::control(std::string_view key) const {
  for (const auto& [name, widget] : controls)
    if (name == key) return widget;
  return nullptr;
}

// A shortcut key gives nullptr here as well, because its control is not a list. Callers use that
// to tell the two kinds apart.
SettingsCombo* SettingsPage::combo(std::string_view key) const {
  return dynamic_cast<SettingsCombo*>(control(key));
}

// Builds the word source buttons. They are kept in source_buttons with their stored values and not
// in controls, which is why raw() and reset() handle them in a loop of their own.
QWidget* SettingsPage::build_source_card() {
  auto [frame, layout] = card("card", 18);
  layout->addWidget(label("자동완성에 사용할 단어", "sectionTitle"));
  // A button group is exclusive by default, so checking one source unchecks the other.
  source_group = new QButtonGroup(this);
  for (const auto& choice : priority_terms::SOURCE_CHOICES) {
    auto* radio = new QRadioButton(text_of(choice.label));
    radio->setAccessibleName(radio->text());
    radio->setMinimumHeight(44);
    source_group->addButton(radio);
    source_buttons.emplace_back(std::string(choice.value), radio);
    layout->addWidget(radio);
  }
  layout->addWidget(label("내 문장은 항상 함께 사용합니다.", "muted", true));
  source_hint = label({}, "muted", true);
  layout->addWidget(source_hint);
  layout->addWidget(button(
      "엑셀 등록·관리",
      [this] {
        // The pointer is fetched at the click, not when the card is built, so it does not matter
        // whether the phrases page exists yet.
        if (PhrasesPage* phrases = window.phrases_page()) phrases->excel_terms();
      },
      "excelImport"));
  // One choice can signal twice, for the button going off and the one going on. The hint is worked
  // out again from the buttons' state each time, so the last call leaves it right.
  connect(source_group, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool) {
    guarded("the word source", [&] { refresh_source_hint(); });
  });
  return frame;
}

// Offers the preset sizes and the popup's font steps. The item for a size set with the mouse is
// not added here; sync_custom_size() adds it when the saved settings call for it.
QWidget* SettingsPage::build_popup_card() {
  auto [frame, layout] = card("card", 18);
  layout->addWidget(label("자동완성 창 모양", "sectionTitle"));
  layout->addWidget(label("자동완성 창 크기", "sectionTitle"));
  auto* sizes = new SettingsCombo;
  for (const auto& preset : input_policy::POPUP_SIZES)
    sizes->addItem(text_of(preset.label) + (preset.key == "medium" ? " (기본)" : ""),
                   text_of(preset.key));
  sizes->setAccessibleName("자동완성 창 크기");
  layout->addWidget(sizes);
  layout->addWidget(label("자동완성 글자 크기"));
  SettingsCombo* popup_font = font_steps();
  popup_font->setAccessibleName("자동완성 글자 크기");
  layout->addWidget(popup_font);
  layout->addWidget(
      label("창 테두리로 크기를, A- / A+로 글자를 바로 조절할 수도 있습니다.", "muted", true));

  // The window-wide step: the toolbar's list changes it, never this page.
  SettingsCombo* font = font_steps(this);
  font->setAccessibleName("글자 크기");
  font->hide();
  // The hidden list is registered like the visible ones. reset() and sync_saved_options()
  // therefore keep it at the saved step, and a save from this page writes that step back.
  controls.emplace_back("font_scale", font);
  controls.emplace_back("popup_size", sizes);
  controls.emplace_back("popup_font_scale", popup_font);
  return frame;
}

// With no fixed role both cards are built side by side; with a fixed one its card alone, under a
// general title. The cards go into columns, which build_tabs() places later.
void SettingsPage::build_input_cards() {
  const std::string_view fixed = product_edition::ROLE;
  for (const Role& role : roles()) {
    if (!fixed.empty() && fixed != role.role) continue;
    auto [frame, layout] = card("card", 22);
    layout->addWidget(label(fixed.empty() ? role.title : "입력 설정", "sectionTitle"));
    layout->addWidget(label("표시·입력 언어"));
    auto* language = new SettingsCombo;
    for (const auto& each : desktop_app::LANGUAGES)
      language->addItem(text_of(each.label), text_of(each.code));
    language->setAccessibleName(role.title + " 입력 언어");
    layout->addWidget(language);
    layout->addWidget(label("켜기·끄기 단축키"));
    auto* hotkey = new desktop_shortcuts::ShortcutEditor(window.controller(), role.title);
    hotkey->setAccessibleName(role.title + " 켜기·끄기 단축키");
    layout->addWidget(hotkey);
    layout->addWidget(label("변경한 뒤 위의 「설정 저장」을 누르세요.", "muted", true));
    // These names decide where a save puts the values. For the pharmacist's card they are
    // "pharmacy_language" and "pharmacy_hotkey".
    controls.emplace_back(role.language_key, language);
    controls.emplace_back(role.hotkey_key, hotkey);
    // The specialty list belongs to the physician's card. In an edition without that card the key
    // has no control, and value() keeps the specialty already saved.
    if (role.role == "physician") {
      layout->addWidget(label("진료과"));
      auto* specialty = new SettingsCombo;
      for (const Json& profile : client_terms::profiles())
        specialty->addItem(QString::fromStdString(profile.at("name").get<std::string>()),
                           QString::fromStdString(profile.at("id").get<std::string>()));
      specialty->setAccessibleName("의사용 진료과");
      layout->addWidget(specialty);
      controls.emplace_back("specialty", specialty);
    } else {
      layout->addWidget(label("제품명과 성분명을 함께 찾습니다.", "muted", true));
    }
    layout->addStretch();
    columns->addWidget(frame, 1, Qt::AlignTop);
  }
}

// The second text of each item is the stored accept_key value. reset() finds the item by it, so
// changing one would leave a record saved with the old text without a selection.
QWidget* SettingsPage::build_accept_card() {
  auto [frame, layout] = card("card", 22);
  layout->addWidget(label("글자와 후보 선택", "sectionTitle"));
  layout->addWidget(label("후보 확정 방식"));
  auto* accept = new SettingsCombo;
  accept->addItem("화살표로 고른 뒤 Enter (기본)", "selected-enter");
  accept->addItem("Enter로 바로 확정", "enter");
  accept->addItem("Tab 또는 Enter로 확정", "tab-enter");
  accept->addItem("마우스로만 확정", "click");
  accept->setAccessibleName("후보 확정 방식");
  layout->addWidget(accept);
  layout->addWidget(
      label("기본 방식에서는 Tab과 선택 전 Enter가 원래 프로그램에 전달됩니다. 숫자만 "
            "입력하면 후보를 띄우지 않습니다.",
            "muted", true));
  controls.emplace_back("accept_key", accept);
  return frame;
}

void SettingsPage::build_tabs(QWidget* source, QWidget* popup, QWidget* accept) {
  // Puts the left card into a scrolling tab and lets the callback fill the rest of the row. A
  // callback is used because one tab adds a layout there and the other a card.
  const auto tab = [](QWidget* left, const std::function<void(QBoxLayout*)>& right) {
    auto* content = new QWidget;
    QBoxLayout* column = box(content, 0, 12);
    QBoxLayout* row = box(nullptr, 0, 12, true);
    // Each card as high as its content, tops in line.
    row->addWidget(left, 1, Qt::AlignTop);
    right(row);
    column->addLayout(row);
    column->addStretch();
    return scrolled(content);
  };
  tabs = new QTabWidget;
  tabs->setStyleSheet(QString::fromStdString(desktop_modern_style::edition_style(
      "QTabWidget::pane { border:0; } QTabBar::tab { padding:10px 24px; margin-right:8px; "
      "border:1px solid #ccd6e8; border-radius:8px; background:white; } "
      "QTabBar::tab:selected { background:#204fd2; color:white; }")));
  tabs->addTab(tab(source,
                   [this](QBoxLayout* row) {
                     // columns has had no parent layout until now; the row takes it over together
                     // with its cards.
                     row->addLayout(columns, 1);
                     row->setAlignment(columns, Qt::AlignTop);
                   }),
               "단어 · 단축키");
  tabs->addTab(tab(popup, [accept](QBoxLayout* row) { row->addWidget(accept, 1, Qt::AlignTop); }),
               "자동완성 창");
  layout->addWidget(tabs, 1);
}

// Rebuilds the top of the page: the title block moves into a new row that also holds save and
// revert, and that row goes back to the first place.
void SettingsPage::build_header() {
  // Relies on the base page having put its title block first, as a box layout. It is taken out
  // before it is added elsewhere because a layout can have one parent only.
  QLayoutItem* header_item = layout->takeAt(0);
  auto* header = static_cast<QBoxLayout*>(header_item->layout());
  message = label({}, "muted", true);
  message->hide();
  header->addWidget(message);
  save_button = button(
      "설정 저장", [this] { save(); }, "primary", "check");
  reset_button = button("변경 되돌리기", [this] { reset(); });
  // Both buttons share one widget so that adapt() can move them as a unit.
  actions = new QWidget;
  QBoxLayout* buttons = box(actions, 0, 12, true);
  buttons->addWidget(save_button);
  buttons->addWidget(reset_button);
  header_row = box(nullptr, 0, 12, true);
  header_row->addLayout(header, 1);
  header_row->addWidget(actions, 0, Qt::AlignTop);
  layout->insertLayout(0, header_row);
}

// Can be called again with the same value: the test of the corner widget lets the buttons move
// just when the mode has changed.
void SettingsPage::adapt(bool compact) {
  // A low window: the tabs' line carries save and revert, and the title
  // block gives way (the message still shows above the tabs when set).
  title->setVisible(!compact);
  subtitle->setVisible(!compact);
  layout->setSpacing(compact ? 8 : 16);
  if (compact && tabs->cornerWidget() != actions) {
    tabs->setCornerWidget(actions, Qt::TopRightCorner);
    // Moving a widget to a new parent hides it, so it has to be shown again.
    actions->show();
  } else if (!compact && tabs->cornerWidget() == actions) {
    // The corner is emptied before the header row takes the buttons. Qt hides a corner widget that
    // is removed, hence the show() below.
    tabs->setCornerWidget(nullptr, Qt::TopRightCorner);
    header_row->addWidget(actions, 0, Qt::AlignTop);
    actions->show();
  }
}

// An empty text hides the label as well as clearing it; left visible it would keep its place in
// the header.
void SettingsPage::note(const QString& text, bool error) {
  show_note(message, text, error);
  message->setVisible(!text.isEmpty());
}

}  // namespace velmora::desktop_modern
