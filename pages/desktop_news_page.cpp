// Building the news page, its filter bar and the filter of each role.
#include "pages/desktop_news_page.h"

#include <QDate>

#include "foundation/errors.h"
#include "news/medical_news_constants.h"
#include "news/medical_news_https.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "qt/kit/desktop_modern_page_combo.h"

namespace velmora::desktop_modern {
namespace {

namespace mn = medical_news;

// Text on this page passes from the JSON and link tables as UTF-8, which fromStdString decodes;
// Korean names rely on that.
QString text_of(const std::string& value) {
  return QString::fromStdString(value);
}

// With an explicit settings path the file becomes its sibling: /a/b/settings.json gives
// /a/b/medical-news.json. Without one, the location given by PREFERENCES() is used.
std::filesystem::path preferences_file(const AppController& controller) {
  if (auto settings = controller.explicit_settings_path())
    return settings->parent_path() / "medical-news.json";
  return mn::PREFERENCES();
}

// Follows the same rule as preferences_file, so a run given its own settings file keeps its cached
// pages beside that file too.
std::filesystem::path cache_folder(const AppController& controller) {
  if (auto settings = controller.explicit_settings_path())
    return settings->parent_path() / "news-cache";
  return mn::CACHE();
}

// The box's item whose data equals value, or -1.
int index_of(const QComboBox* box, const Json& value) {
  // Items are tried in order and the first match wins; an empty box falls through to -1.
  for (int i = 0; i < box->count(); ++i) {
    const QVariant data = box->itemData(i);
    // The type must match as well as the value: the integer 7 finds the days item holding 7, while
    // the text "7" or a null finds nothing there.
    if (value.is_string() && data.typeId() == QMetaType::QString &&
        data.toString() == text_of(value.get<std::string>()))
      return i;
    if (value.is_number_integer() && !value.is_boolean() && data.typeId() == QMetaType::Int &&
        data.toInt() == value.get<int>())
      return i;
  }
  return -1;
}

// The box starts without a parent. Adding it to a column in build_list_view hands it to the widget
// tree, which then owns it.
QComboBox* filter_box(const QString& name) {
  auto* box = new PageCombo;
  box->setAccessibleName(name);
  return box;
}

}  // namespace

// The list view is built before the article view because the order of adding sets their stack
// index: 0 for the list, 1 for the article. Nothing is loaded here; the first load comes from
// on_enter, once the role is known.
NewsPage::NewsPage(WindowServices& window)
    : Page(&window.widget(), "오늘의 메디컬",
           "내 분야의 새 논문과 연구 소식 · 발표일 최신순으로 읽어보세요."),
      window(window),
      preferences(preferences_file(window.controller())),
      cache(cache_folder(window.controller())),
      fetch(mn::https_fetch()) {
  stack = new QStackedWidget;
  layout->addWidget(stack, 1);
  // The list view draws its own masthead, so the heading inherited from Page would show the same
  // words twice.
  title->hide();
  subtitle->hide();
  build_list_view();
  build_article_view();

  poll = new QTimer(this);
  // Ten times a second the timer looks for finished fetches, so their results are handled on the
  // page's own thread and not on a fetch thread.
  poll->setInterval(100);
  connect(poll, &QTimer::timeout, this,
          [this] { guarded("the news results", [&] { poll_result(); }); });
  poll->start();
  refresh_timer = new QTimer(this);
  // One tick a minute. on_enter also calls periodic(), so returning to the page does not have to
  // wait for the next tick.
  refresh_timer->setInterval(60000);
  connect(refresh_timer, &QTimer::timeout, this,
          [this] { guarded("the news refresh", [&] { periodic(); }); });
  refresh_timer->start();
}

// Stacks the sheet from top to bottom: masthead, filter bar, status line, card grid, the button
// for more, institution links and source note. The labels left empty here are filled later, for
// example dateline by on_enter and filter_summary by refresh_filter_summary.
void NewsPage::build_list_view() {
  auto* paper = new QFrame;
  paper->setObjectName("newsPaper");
  paper_column = box(paper, 24, 18);

  QBoxLayout* head = box(nullptr, 0, 8);
  kicker = label("진료와 약국을 위한 연구 소식", "newsKicker");
  masthead = label("오늘의 메디컬", "newsMasthead", true);
  dateline = label({}, "newsMeta", true);
  auto* rule = new QFrame;
  rule->setObjectName("newsDoubleRule");
  rule->setFixedHeight(7);
  head->addWidget(kicker);
  head->addWidget(masthead);
  head->addWidget(dateline);
  head->addWidget(rule);
  paper_column->addLayout(head);

  auto* controls = new QFrame;
  controls->setObjectName("newsControls");
  QBoxLayout* controls_column = box(controls, 0, 10);
  QBoxLayout* bar = box(nullptr, 0, 8, true);
  filter_summary = label({}, "sectionTitle", true);
  filters_button = button(
      "분야·기간", [this] { toggle_filters(); }, "quiet", "settings");
  bar->addWidget(filter_summary, 1);
  bar->addWidget(filters_button);
  controls_column->addLayout(bar);

  filters_fields = new QWidget;
  filters_row = box(filters_fields, 0, 16, true);
  specialty = filter_box("뉴스 분야");
  topic = filter_box("뉴스 관심 분야");
  days = filter_box("뉴스 발표 기간");
  const Json& topics = mn::filters();
  // A missing "profiles" or "topics" list makes at() throw out of the constructor, while an entry
  // without a name or id just becomes an empty text.
  for (const Json& profile : topics.at("profiles"))
    specialty->addItem(text_of(profile.value("name", std::string())),
                       text_of(profile.value("id", std::string())));
  topic->addItem("관심 분야 전체", QString());
  for (const Json& entry : topics.at("topics"))
    topic->addItem(text_of(entry.value("name", std::string())),
                   text_of(entry.value("id", std::string())));
  // The day counts are stored as int, not text, because index_of and options() both go by the type
  // of the item data.
  days->addItem("오늘", 1);
  days->addItem("최근 7일", 7);
  days->addItem("최근 30일", 30);
  for (auto [caption, field] : {std::pair{"분야", specialty}, std::pair{"관심 분야", topic},
                                std::pair{"발표 기간", days}}) {
    // These three settings size a box by about seven characters instead of its longest item, so a
    // long specialty name cannot force the row wider than a narrow window.
    field->setMinimumWidth(0);
    field->setMinimumContentsLength(7);
    field->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    QBoxLayout* column = box(nullptr, 0, 6);
    column->addWidget(label(caption, "muted"));
    column->addWidget(field);
    // Equal stretch gives the three columns the same share of the row.
    filters_row->addLayout(column, 1);
    // Only the user's choice stores and reloads; restoring the boxes does not.
    connect(field, &QComboBox::activated, this,
            [this] { guarded("the news filter", [&] { filter_changed(); }); });
  }
  controls_column->addWidget(filters_fields);
  // The fields start folded away; the summary line still tells which filter applies until
  // toggle_filters opens them.
  filters_fields->hide();

  QBoxLayout* actions = box(nullptr, 0, 8, true);
  // The argument sets force, which separates this button from the plain load() calls made on entry
  // and after a filter change.
  refresh_button = button(
      "소식 새로고침", [this] { load(true); }, "primary");
  saved_button = button(
      "저장한 소식", [this] { show_saved(); }, "quiet", "star");
  actions->addWidget(refresh_button);
  actions->addWidget(saved_button);
  actions->addStretch();
  controls_column->addLayout(actions);
  paper_column->addWidget(controls);

  status = label({}, "newsMeta", true);
  status->setAccessibleName("뉴스 조회 상태");
  paper_column->addWidget(status);

  cards = new QWidget;
  // A grid rather than a column, since the cards can stand in one or two columns depending on the
  // width.
  cards_column = new QGridLayout(cards);
  cards_column->setContentsMargins(0, 0, 0, 0);
  cards_column->setHorizontalSpacing(28);
  cards_column->setVerticalSpacing(20);
  paper_column->addWidget(cards);

  more_button = button(
      "다음 소식 더 보기", [this] { more(); }, "quiet");
  more_button->hide();
  paper_column->addWidget(more_button);

  auto* institutions = new QFrame;
  institutions->setObjectName("newsArticle");
  QBoxLayout* institution_column = box(institutions, 0, 8);
  institution_column->setContentsMargins(0, 16, 0, 0);
  institution_column->addWidget(label("기관 소식", "newsSection"));
  institution_column->addWidget(label(
      "기관 사이트를 직접 엽니다. 아래 링크의 공지를 자동 수집한 목록은 아닙니다.", "muted", true));
  for (const mn::OfficialLink& link : mn::OFFICIAL_LINKS) {
    // The address is copied into a QString that the button's handler captures by value, as the
    // handler runs long after this loop has ended.
    const QString url = text_of(std::string(link.url));
    QPushButton* opener = button(
        text_of(std::string(link.label)) + " ↗", [this, url] { open_external(url); }, "quiet",
        "external");
    institution_buttons.push_back(opener);
    institution_column->addWidget(opener);
  }
  paper_column->addWidget(institutions);

  paper_column->addWidget(label(
      "출처 Europe PMC · 발표일 최신순이며 중요도 순위가 아닙니다. 재사용 조건이 확인된 초록만 "
      "발췌합니다. 읽고 있는 동안 1시간마다 새 소식을 확인합니다.",
      "newsMeta", true));
  paper_column->addStretch();

  list_scroll = scrolled(paper);
  stack->addWidget(list_scroll);
}

// Builds one empty article sheet that is reused for whichever row is opened. The handlers read
// selected at the time of the click, so they need no reconnecting when the article changes.
void NewsPage::build_article_view() {
  auto* paper = new QFrame;
  paper->setObjectName("newsPaper");
  QBoxLayout* column = box(paper, 24, 18);
  back_button = button(
      "소식 목록으로", [this] { back_to_list(); }, "quiet", "back");
  column->addWidget(back_button, 0, Qt::AlignLeft);
  column->addWidget(label("오늘의 메디컬 / 연구 읽기", "newsKicker"));
  detail_title = label({}, "newsLead", true);
  detail_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Ignoring the width hint lets a long title wrap to the space there is instead of pushing the
  // sheet wider; the abstract below gets the same policy.
  detail_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  column->addWidget(detail_title);
  detail_meta = label({}, "muted", true);
  column->addWidget(detail_meta);

  detail_actions = box(nullptr, 0, 8, true);
  original = button(
      "원문 보기 ↗",
      [this] {
        // Without a selected article the click does nothing; the bookmark button keeps the same
        // rule.
        if (selected) open_external(text_of(selected->value("url", std::string())));
      },
      "primary", "external");
  bookmark = button(
      "나중에 읽기",
      [this] {
        if (selected) toggle_saved(*selected);
      },
      "quiet", "star");
  detail_actions->addWidget(original);
  detail_actions->addWidget(bookmark);
  detail_actions->addStretch();
  column->addLayout(detail_actions);

  auto* block = new QFrame;
  block->setObjectName("newsArticle");
  QBoxLayout* block_column = box(block, 0, 14);
  block_column->setContentsMargins(0, 18, 0, 0);
  abstract_heading = label("초록 원문", "newsSection");
  abstract = label({}, "newsBody", true);
  abstract->setAccessibleName("뉴스 초록 원문");
  abstract->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  abstract->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  block_column->addWidget(abstract_heading);
  block_column->addWidget(abstract);
  column->addWidget(block);
  rights = label({}, "newsMeta", true);
  column->addWidget(rights);
  column->addStretch();

  detail_scroll = scrolled(paper);
  stack->addWidget(detail_scroll);
}

// Turns the three boxes into the filter object that filter_changed stores. Keeping int as int and
// text as text matters, because on_enter finds the items again through the type checks of
// index_of.
Json NewsPage::options() const {
  const auto data = [](const QComboBox* box) -> Json {
    // A box with no current item is reported as null, which differs from an item whose data is an
    // empty text.
    if (box->currentIndex() < 0) return nullptr;
    const QVariant value = box->currentData();
    if (value.typeId() == QMetaType::Int) return value.toInt();
    return value.toString().toStdString();
  };
  return Json{{"specialty", data(specialty)}, {"topic", data(topic)}, {"days", data(days)}};
}

void NewsPage::toggle_filters() {
  // isHidden() tells the widget's own flag, not whether it is on screen, so the toggle also works
  // while a parent is hidden. The caption is then chosen from the new state.
  filters_fields->setVisible(filters_fields->isHidden());
  filters_button->setText(filters_fields->isHidden() ? "분야·기간" : "접기");
}

// Joins the three choices into one line, such as a specialty name followed by "전체 · 최근 7일". A
// topic box with no item or with empty data reads as "전체"; the other two boxes give an empty part
// when nothing is chosen.
void NewsPage::refresh_filter_summary() {
  const QString field = specialty->currentIndex() < 0 ? QString() : specialty->currentText();
  const QString chosen = topic->currentIndex() >= 0 && !topic->currentData().toString().isEmpty()
                             ? topic->currentText()
                             : QString("전체");
  const QString period = days->currentIndex() < 0 ? QString() : days->currentText();
  filter_summary->setText(field + " · " + chosen + " · " + period);
}

// Runs on entry to the page. A first visit or a changed role restores that role's filter and
// loads; otherwise the rows on hand are kept where possible.
void NewsPage::on_enter() {
  const QDate today = QDate::currentDate();
  static const QStringList weekdays = {"월", "화", "수", "목", "금", "토", "일"};
  // Month and day are padded to two digits, so 5 March reads "03월 05일". dayOfWeek() counts from 1
  // for Monday to 7 for Sunday, hence the minus one: Sunday takes index 6, "일".
  dateline->setText(
      QString("%1년 %2월 %3일 %4요일 · 연구 소식 · Europe PMC (약품 자료 갱신일과 별도)")
          .arg(today.year(), 4, 10, QChar('0'))
          .arg(today.month(), 2, 10, QChar('0'))
          .arg(today.day(), 2, 10, QChar('0'))
          .arg(weekdays[today.dayOfWeek() - 1]));

  const Json& settings = window.controller().settings();
  const std::string current = settings.value("role", std::string());
  if (!role || *role != current) {
    role = current;
    // Rows fetched for the previous role no longer count, so a load that fails is tried again on a
    // later entry.
    loaded = false;
    // A pharmacist starts from the pharmacy specialty whatever the settings hold; other roles
    // start from the specialty in the settings.
    const Json fallback =
        current == "pharmacist" ? Json("pharmacy") : settings.value("specialty", Json(""));
    Json filter{{"specialty", fallback}, {"topic", ""}, {"days", 7}};
    const Json& stored = preferences.value()["filters"];
    // Filters are kept per role, so switching roles brings back each one's own choice. An entry
    // that is not an object is passed over and the defaults stay.
    if (stored.is_object() && stored.contains(current) && stored[current].is_object()) {
      filter = stored[current];
      // A stored filter may hold only its specialty: the rest as by default.
      if (!filter.contains("topic")) filter["topic"] = "";
      if (!filter.contains("days")) filter["days"] = 7;
    }
    // A stored value that the box does not offer gives -1, which leaves the box without a choice,
    // and options() then reports null for it.
    specialty->setCurrentIndex(index_of(specialty, filter["specialty"]));
    topic->setCurrentIndex(index_of(topic, filter["topic"]));
    days->setCurrentIndex(index_of(days, filter["days"]));
    // Setting an index from code does not emit activated, so the summary and the load have to be
    // started by hand.
    refresh_filter_summary();
    load();
  } else if (!loaded && !archive && !busy) {
    // The role is unchanged but no load has succeeded yet. An open archive or a running fetch
    // holds this back, and both cases go to periodic() instead.
    load();
  } else {
    periodic();
  }
  // Reported on each entry while the error stands, since the page goes on working with whatever
  // preferences it has.
  if (!preferences.error().empty()) window.feedback(text_of(preferences.error()), true);
}

// Failing to store the choice is reported but does not stop the reload, so the new filter still
// applies to this session. Other exception types pass on to the guard around the handler.
void NewsPage::filter_changed() {
  refresh_filter_summary();
  try {
    preferences.set_filters(role.value_or(std::string()), options());
  } catch (const OsError& error) {
    window.feedback(QString::fromUtf8(error.what()), true);
  } catch (const ValueError& error) {
    window.feedback(QString::fromUtf8(error.what()), true);
  }
  // Cleared before loading, so that if this load brings nothing, on_enter tries again instead of
  // taking the old rows as current.
  loaded = false;
  load();
}

QWidget* make_news_page(QWidget& window) {
  // The cast is done on a pointer so that a window without the services gives null and a readable
  // error, where a reference cast would throw std::bad_cast.
  auto* services = dynamic_cast<WindowServices*>(&window);
  if (services == nullptr) throw RuntimeError("the news page needs the main window's services");
  return new NewsPage(*services);
}

}  // namespace velmora::desktop_modern
