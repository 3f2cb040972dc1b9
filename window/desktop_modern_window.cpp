// Building the main window, navigating between its pages and the role.
#include "window/desktop_modern_window.h"

#include <QDesktopServices>
#include <QUrl>
#include <algorithm>

#include "engine/input_policy/input_policy.h"
#include "foundation/app_paths.h"
#include "foundation/errors.h"
#include "foundation/product_edition.h"
#include "foundation/release_info.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "qt/kit/desktop_modern_page.h"
#include "qt/qt_paths.h"
#include "window/desktop_modern_prompts.h"

namespace velmora::desktop_modern {
namespace {

QString text_of(std::string_view value) {
  return QString::fromUtf8(value.data(), value.size());
}

// An edition with a fixed role carries it in the title; an empty role gives the plain name. A
// development run is marked in either case.
QString window_title() {
  const std::string_view role = product_edition::ROLE;
  QString title = role == "physician"    ? "벨모라 의사용"
                  : role == "pharmacist" ? "벨모라 약사용"
                                         : "벨모라";
  if (app_paths::development()) title += " · 개발용";
  return title;
}

// Any role other than "pharmacist", an empty one included, reads the "hotkey" entry. A missing or
// non-text entry gives an empty string, so callers can show it without a test.
std::string hotkey_of(const Json& settings, const std::string& role) {
  const Json found = settings.value(role == "pharmacist" ? "pharmacy_hotkey" : "hotkey", Json());
  return found.is_string() ? found.get<std::string>() : std::string();
}

}  // namespace

// Callers join a page path directly to this text, with no separator added between them.
QString site_address() {
  return VELMORA_SITE_ADDRESS;
}

// Builds the bars and pages first, then the timers and shortcuts, and shows the first page last.
// sync_role() and navigate() use the role buttons, the page stack and the back button, so they
// cannot run before both builders.
ModernWindow::ModernWindow(Controller& controller,
                           std::optional<pharmacy_workflow::Preferences> preferences)
    : controller_(controller),
      preferences_(preferences ? std::move(*preferences) : pharmacy_workflow::Preferences()) {
  controller_.set_window(this);
  // How the blank-filling dialog finds the window that bounds its size.
  setProperty("controller", QVariant::fromValue(static_cast<void*>(&controller_)));
  setWindowTitle(window_title());
  setWindowIcon(QIcon(qt_paths::to_qstring(release_info::icon())));
  setMinimumSize(720, 420);
  resize(1200, 820);
  // Made before build_workspace() creates the pages, since those submit their slow work through
  // the window.
  pool = std::make_unique<JobPool>(3);

  auto* shell = new QWidget;
  shell->setObjectName("shell");
  QBoxLayout* shell_layout = box(shell, 0, 0, true);
  auto* column_widget = new QWidget;
  QBoxLayout* column = box(column_widget, 0, 0);
  build_top_bar(column);
  build_workspace(column);
  shell_layout->addWidget(column_widget, 1);
  setCentralWidget(shell);

  apply_font();
  pump = new QTimer(this);
  connect(pump, &QTimer::timeout, this,
          [this] { guarded("the window's status", [&] { tick(); }); });
  // The status is polled every 20 ms when both roles are offered and every 200 ms in an edition
  // with a fixed role.
  pump->start(product_edition::ROLE.empty() ? 20 : 200);
  jobs_timer = new QTimer(this);
  jobs_timer->setInterval(40);
  connect(jobs_timer, &QTimer::timeout, this,
          [this] { guarded("the window's jobs", [&] { poll_jobs(); }); });
  // With a fixed role the timer is set up but not started here.
  if (product_edition::ROLE.empty()) jobs_timer->start();
  message_timer = new QTimer(this);
  message_timer->setSingleShot(true);
  connect(message_timer, &QTimer::timeout, message, &QLabel::hide);
  find_shortcut = new QShortcut(QKeySequence("Ctrl+F"), this);
  connect(find_shortcut, &QShortcut::activated, this,
          [this] { guarded("Ctrl+F", [&] { focus_search(); }); });
  back_shortcut = new QShortcut(QKeySequence("Alt+Left"), this);
  connect(back_shortcut, &QShortcut::activated, this,
          [this] { guarded("Alt+Left", [&] { go_back(); }); });

  // No page is current yet, so this sets the role buttons and leaves the navigation to the next
  // line. That first navigation has no earlier page to remember, and the back button starts
  // disabled.
  sync_role();
  navigate("phrases");
  if (controller_.settings_load_failed()) {
    try {
      // Called for its refusal: the ValueError carries the sentence to show. A failed load of the
      // settings takes precedence over an error in the preferences, as the message line shows one
      // text.
      controller_.ensure_settings_writable();
    } catch (const ValueError& refusal) {
      feedback(QString::fromUtf8(refusal.what()), true);
    }
  } else if (!preferences_.error().empty()) {
    feedback(QString::fromStdString(preferences_.error()), true);
  }
}

// The pool is shut down first, while the window and its pages still exist. The mode notice has no
// parent widget and is deleted by hand; if it was not created, the delete does nothing. Last, the
// controller lets go of its pointer to the window.
ModernWindow::~ModernWindow() {
  pool->shutdown();
  delete mode_notice;
  controller_.set_window(nullptr);
}

void ModernWindow::build_top_bar(QBoxLayout* column) {
  header = new QFrame;
  header->setObjectName("topbar");
  header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  QBoxLayout* rows = box(header, 0, 0);
  // Both rows are layouts of the bar itself: a control moving between them
  // keeps its parent, so it is never hidden by a move, and the bar's height
  // is always that of the rows it holds. A second row with no control takes
  // no room.
  top_layout = box(nullptr, 16, 10, true);
  rows->addLayout(top_layout);
  more_layout = box(nullptr, 0, 10, true);
  rows->addLayout(more_layout);
  more_layout->addStretch();
  brand_button = button(
      "벨모라", [this] { navigate("phrases"); }, "brand");
  brand_button->setIcon(QIcon(qt_paths::to_qstring(release_info::logo())));
  brand_button->setIconSize(QSize(32, 32));
  brand_button->setAccessibleName("벨모라 · 처음 화면");
  top_layout->addWidget(brand_button);
  back = button(
      {}, [this] { go_back(); }, "quiet", "back");
  back->setToolTip("이전 화면");
  back->setAccessibleName("뒤로 가기");
  back->setFixedWidth(45);
  top_layout->addWidget(back);

  auto* role_group = new QButtonGroup(this);
  const std::string_view fixed = product_edition::ROLE;
  for (const auto& [role, text] : {std::pair<std::string, QString>{"physician", "의사용"},
                                   std::pair<std::string, QString>{"pharmacist", "약사용"}}) {
    // A fixed role gets one button, so roles then holds a single entry and lookups in it must
    // allow for a missing role.
    if (!fixed.empty() && fixed != role) continue;
    // Copied by name: clang 14 captures no structured binding.
    QPushButton* each = button(
        text, [this, role = role] { change_role(role); }, "role");
    each->setCheckable(true);
    each->setAccessibleName(text + " 모드");
    role_group->addButton(each);
    roles[role] = each;
    top_layout->addWidget(each);
    // The button is hidden but kept, since sync_role() still checks it and sets its tooltip.
    if (!fixed.empty()) each->hide();
  }
  top_layout->addStretch();

  toggle = new AutocompleteSwitch;
  // Listens to clicked, not toggled: setting the switch from code to match the engine then does
  // not run the user's action again.
  connect(toggle, &QCheckBox::clicked, this,
          [this] { guarded("the autocomplete switch", [&] { toggle_autocomplete(); }); });
  hide_button = button(
      "적용하고 화면 숨기기", [this] { apply_and_hide(); }, "primary");
  hide_button->setToolTip(
      "설정을 저장하고 자동완성을 켭니다. 화면을 숨겨도 자동완성은 계속됩니다.");
  quit_button = button(
      "프로그램 종료", [this] { request_quit(); }, "danger");
  quit_button->setToolTip("자동완성을 끄고 프로그램을 완전히 종료합니다.");
  quit_button->setAccessibleName("프로그램 종료");
  for (QWidget* each : std::initializer_list<QWidget*>{toggle, hide_button, quit_button}) {
    each->setMinimumHeight(44);
    top_layout->addWidget(each);
  }

  font_choice = new QComboBox;
  font_choice->setObjectName("toolbarFont");
  font_choice->setAccessibleName("글자 크기 바로 변경");
  font_choice->setToolTip(
      "1단계가 가장 작고 10단계가 가장 큽니다. 기본은 5단계(100%)이며 선택하면 바로 저장됩니다.");
  for (const auto& step : input_policy::FONT_SIZES)
    font_choice->addItem("글씨 " + text_of(step.label), step.percent);
  // activated is sent for a choice by the user, not for an index set from code, so bringing the
  // list in line with the settings does not save them again.
  connect(font_choice, &QComboBox::activated, this, [this](int index) {
    guarded("the font step", [&] { set_font_scale(font_choice->itemData(index).toInt()); });
  });
  top_layout->addWidget(font_choice);

  nav_group = new QButtonGroup(this);
  for (const auto& [key, text] : {std::pair<std::string, QString>{"phrases", "내 단어·문장"},
                                  std::pair<std::string, QString>{"settings", "설정"}}) {
    // Copied by name: clang 14 captures no structured binding.
    QPushButton* each = button(
        text, [this, key = key] { navigate(key); }, "quiet");
    each->setCheckable(true);
    nav_group->addButton(each);
    nav[key] = each;
  }
  // The phrases button has no place in the bar; the brand button opens that page. It must still
  // exist because navigate() checks the button of the page it shows, and in the exclusive group
  // this is what unchecks the settings button. The window as parent owns it.
  nav["phrases"]->setParent(this);
  nav["phrases"]->hide();
  top_layout->addWidget(nav["settings"]);
  // "search" is not a page of the stack: navigate() opens it in the browser.
  website_button = button(
      "벨모라 사이트", [this] { navigate("search"); }, "quiet");
  website_button->setToolTip("단어·약품 찾기, 메디컬 소식, 사용 안내");
  website_button->setAccessibleName("벨모라 사이트");
  top_layout->addWidget(website_button);
  column->addWidget(header);
}

void ModernWindow::build_workspace(QBoxLayout* column) {
  auto* workspace = new QWidget;
  workspace_layout = box(workspace, 12, 8);
  stack = new QStackedWidget;
  // Ignoring the size hints keeps a tall or wide page from forcing a larger window; the stack
  // takes the room that is left.
  stack->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  workspace_layout->addWidget(stack, 1);
  message = label({}, "message", true);
  message->hide();
  workspace_layout->addWidget(message);
  message_line = new MessageLine(*message, *workspace_layout, *stack);
  pages = std::make_unique<edition_pages::LazyPages>(
      *this, *stack,
      std::map<std::string, edition_pages::PageFactory>{
          {"phrases", [this](QWidget&) { return new PhrasesPage(*this); }},
          {"settings", [this](QWidget&) { return new SettingsPage(*this); }}});
  // The phrases page first: it is the stack's first page, the settings its second.
  phrases_page_ = static_cast<PhrasesPage*>(&(*pages)["phrases"]);
  // The cast is right as long as the factory registered under this key makes a SettingsPage.
  settings_page_ = static_cast<SettingsPage*>(&(*pages)["settings"]);
  column->addWidget(workspace, 1);
  footer = new QWidget;
  // One line under the settings: the pages keep the height.
  QBoxLayout* row = box(footer, 0, 8, true);
  row->setContentsMargins(12, 0, 12, 0);
  update = button(
      {}, [this] { update_action(); }, "quiet");
  update->setStyleSheet("padding: 3px 12px;");
  // The header's rows and the footer keep their height; the page gives way.
  footer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  row->addWidget(update);
  row->addStretch();
  workspace_layout->addWidget(footer);
}

// Takes the whole object over, path and error included, so later calls of preferences() see the
// new one.
void ModernWindow::set_preferences(pharmacy_workflow::Preferences value) {
  preferences_ = std::move(value);
}

void ModernWindow::set_back_enabled(bool enabled) {
  back->setEnabled(enabled);
}

void ModernWindow::open_url(const QString& url) {
  open_official(*this, url);
}

// A browser that does not open is reported in the message line.
void ModernWindow::open_site(const QString& path) {
  if (!prompts::open_url(QUrl(site_address() + path))) feedback(BROWSER_FAILED);
}

// Either opens a page of the site in the browser or shows one of the window's own two pages. The
// site keys return early and leave the current page, the history and the checked button as they
// were.
void ModernWindow::navigate(const std::string& requested, bool remember) {
  // "home" is another name for the phrases page, so the history holds one key for it.
  const std::string key = requested == "home" ? "phrases" : requested;
  if (key == "news" || key == "supply" || key == "search" || key == "terms" || key == "guide") {
    QString path = QString::fromStdString(key) + ".html";
    // Both keys lead to the same address; the saved role picks the mode. A pharmacist gets
    // "search.html?mode=products", any other role or none "search.html?mode=terms".
    if (key == "search" || key == "terms")
      path = QString("search.html?mode=") +
             (controller_.settings().value("role", Json()) == "pharmacist" ? "products" : "terms");
    // Replaces "guide.html", as the guide is a section of the site's first page.
    if (key == "guide") path = "#install";
    open_site(path);
    return;
  }
  // Thrown before anything is changed, so an unknown key leaves the history and the page intact.
  if (key != "phrases" && key != "settings") throw KeyError("no page " + key);
  // Going from the phrases to the settings puts "phrases" on the history. Showing the same page
  // again adds nothing, so one step back always leads to a different page than the one just left
  // by this line.
  if (remember && current && *current != key) history.push_back(*current);
  current = key;
  stack->setCurrentWidget(&(*pages)[key]);
  nav[key]->setChecked(true);
  back->setEnabled(!history.empty());
  refresh_status();
}

// An expanded page is collapsed first, and the history stays untouched by that. From an expanded
// page reached through another one, the first call collapses it and the second goes back.
void ModernWindow::go_back() {
  if (current && pages && pages->contains(*current)) {
    QWidget* page = pages->get(*current);
    if (auto* expandable = dynamic_cast<Expandable*>(page); expandable && expandable->expanded()) {
      expandable->collapse();
      if (QWidget* list = expandable->products()) list->setFocus();
      return;
    }
  }
  if (history.empty()) return;
  // Copied before pop_back(), which destroys the entry.
  const std::string entry = history.back();
  history.pop_back();
  // Not remembered: otherwise the page being left would go onto the history, and going back twice
  // would return to it.
  navigate(entry, false);
}

// Tests the key before the lookup, so a key without a factory gives nullptr and does not reach the
// page table.
QWidget* ModernWindow::hosted_page(const std::string& key) {
  if (key != "phrases" && key != "settings") return nullptr;
  return &(*pages)[key];
}

void ModernWindow::focus_search() {
  navigate("search");
}

// The controller changes the role; the buttons are then set from its settings, not from the click.
// If the role there did not change, the old button is checked again.
void ModernWindow::change_role(const std::string& role) {
  controller_.invoke(role, false, false);
  sync_role();
}

// Brings the buttons, tooltips, status and current page in line with the role. A fixed role wins
// over the saved one; without either the pharmacist's is used.
void ModernWindow::sync_role() {
  const Json& settings = controller_.settings();
  const std::string role = product_edition::ROLE.empty()
                               ? settings.value("role", std::string("pharmacist"))
                               : std::string(product_edition::ROLE);
  // A role without a button leaves the checked state alone; indexing the map would add an empty
  // entry that the loop below would then use.
  if (auto found = roles.find(role); found != roles.end()) found->second->setChecked(true);
  for (const auto& [each, widget] : roles)
    widget->setToolTip(QString::fromStdString(hotkey_of(settings, each)) +
                       "로 전환·켜기 / 같은 키를 다시 누르면 끄기");
  refresh_status();
  // Shows the current page again without remembering it, so a change of role adds no step to the
  // history.
  if (current) navigate(*current, false);
}

// Created at the first call and reused afterwards; the destructor deletes it. A font step that is
// missing or not a whole number is shown as 100 percent.
void ModernWindow::show_mode_notice() {
  if (!mode_notice) mode_notice = new desktop_modern_inline::ModeNotice;
  const Json& settings = controller_.settings();
  const std::string role = settings.value("role", std::string());
  const Json scale = settings.value("font_scale", Json(100));
  mode_notice->present(role, controller_.engine().enabled(),
                       QString::fromStdString(hotkey_of(settings, role)),
                       scale.is_number_integer() ? scale.get<int>() : 100);
}

}  // namespace velmora::desktop_modern
