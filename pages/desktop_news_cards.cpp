// The reading side of the news page: cards, the article view, saved
// articles, links and the layout for the window's size and font scale.
#include <QScrollBar>
#include <QStyle>
#include <QUrl>
#include <algorithm>

#include "foundation/errors.h"
#include "news/medical_news_article.h"
#include "news/medical_news_text.h"
#include "pages/desktop_news_page.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "window/desktop_modern_prompts.h"

namespace velmora::desktop_modern {
namespace {

namespace mn = medical_news;

QString text_of(const std::string& value) {
  return QString::fromStdString(value);
}

// Missing and non-text members both come back empty, so callers need only test for empty().
std::string field(const Json& row, const char* key) {
  const auto found = row.find(key);
  return found != row.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The first `count` characters (code points), "…" after a longer text.
QString excerpt(const std::string& text, std::size_t count) {
  // Counting code points instead of UTF-16 units keeps the cut from splitting a surrogate pair.
  // With a count of 4, "abcd" stays whole and "abcdef" becomes "abcd…", so the result can be one
  // character longer than count.
  const QList<uint> points = QString::fromStdString(text).toUcs4();
  if (static_cast<std::size_t>(points.size()) <= count) return text_of(text);
  const auto cut = static_cast<qsizetype>(count);
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), cut) + "…";
}

QLabel* wide_label(const QString& text, const QString& kind) {
  QLabel* widget = label(text, kind, true);
  // With the Ignored policy the label's own width hint does not count, so a long title wraps
  // instead of forcing the column wider.
  widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return widget;
}

int font_scale_of(const Json& settings) {
  const auto found = settings.find("font_scale");
  // A scale stored as a fraction, such as 120.0, is not an integer to Json and also falls back to
  // 100.
  return found != settings.end() && found->is_number_integer() ? found->get<int>() : 100;
}

}  // namespace

bool NewsPage::narrow_at(int width, int font_scale) {
  // Either condition is enough: a width of 1100 is narrow at scale 130 but not at 100. A width of
  // exactly 1050 is not narrow by itself.
  return width < 1050 || font_scale >= 130;
}

int NewsPage::columns_at(int width, int font_scale) {
  if (width < 1160) return 1;
  // Two columns need a width of at least 1160 and a scale below 120. At a width of 1100 and scale
  // 100 the filters still sit side by side while the cards form one column.
  return font_scale >= 120 ? 1 : 2;
}

QFrame* NewsPage::make_card(const Json& row, std::size_t index) {
  auto* frame = new QFrame;
  frame->setObjectName("newsArticle");
  frame->setMinimumWidth(0);
  frame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QBoxLayout* column = box(frame, 0, 10);
  column->setContentsMargins(0, 16, 0, 0);

  const bool lead = index == 0;
  QString kind = text_of(mn::category(row));
  // The prefix for a recent release belongs to the loaded list only; in the saved list the first
  // card may be old.
  if (lead && !archive) kind = "최근 발표 / " + kind;
  column->addWidget(label(kind, "newsKicker", true));
  const QString title = text_of(field(row, "title"));
  column->addWidget(wide_label(title, lead ? "newsLead" : "newsHeadline"));
  const std::string date = field(row, "date"), journal = field(row, "journal");
  column->addWidget(wide_label(text_of(date.empty() ? "발표일 미제공" : date) + " · " +
                                   text_of(journal.empty() ? "Europe PMC" : journal),
                               "newsMeta"));
  if (const std::string authors = field(row, "authors"); !authors.empty())
    column->addWidget(wide_label(excerpt(authors, 160), "newsMeta"));
  if (const std::string summary = field(row, "abstract"); !summary.empty()) {
    column->addWidget(wide_label(excerpt(summary, lead ? 360 : 200), "newsBody"));
    column->addWidget(wide_label(text_of(field(row, "license")) + " · 초록 발췌", "newsMeta"));
  }
  // Takes up the spare height, so the buttons of two cards in one grid row line up at the bottom.
  column->addStretch();

  QBoxLayout* actions = box(nullptr, 0, 8, true);
  // The handlers hold their own copy of the row, because rows can be replaced while a click on
  // this card is still being handled.
  QPushButton* read = button(
      "자세히 읽기", [this, row] { open_article(row); }, "quiet", "arrow");
  read->setAccessibleName("소식 자세히 읽기: " + title);
  const std::string id = field(row, "id");
  const bool saved = preferences.value()["saved"].contains(id);
  QPushButton* save = button(
      saved ? "저장 해제" : "나중에 읽기", [this, row] { toggle_saved(row); }, "quiet", "star");
  save->setAccessibleName("소식 저장: " + title);
  // Lets toggle_saved() relabel this button without building the cards again.
  bookmark_buttons[id] = save;
  actions->addWidget(read);
  actions->addWidget(save);
  actions->addStretch();
  column->addLayout(actions);
  return frame;
}

void NewsPage::render_cards() {
  // Read before the cards go, since removing them shrinks the scroll range. The check allows for a
  // list_scroll that is still null.
  const int position = list_scroll ? list_scroll->verticalScrollBar()->value() : 0;
  while (QLayoutItem* item = cards_column->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // deleteLater() waits for the event loop, so without hiding, the old card would stay visible
      // over the new ones.
      widget->hide();
      // The click that got here may come from one of these cards.
      widget->deleteLater();
    }
    // takeAt() hands the layout item to the caller, and deleting the item does not delete its
    // widget.
    delete item;
  }
  // The stored pointers belong to the cards just discarded; make_card() fills the map again below.
  bookmark_buttons.clear();
  cards_column->setColumnStretch(0, 1);
  // A grid keeps its column stretch after its items are gone, so column 1 must be set back to 0 or
  // it would go on taking half the width in a one-column layout.
  cards_column->setColumnStretch(1, newspaper_columns == 2 ? 1 : 0);
  if (rows.empty()) {
    cards_column->addWidget(
        label(archive ? "저장한 소식이 없습니다. 관심 있는 소식의 「나중에 읽기」를 눌러보세요."
                      : "해당 기간의 소식이 없으면 최근 7일이나 30일로 넓혀보세요.",
              "newsMeta", true),
        0, 0, 1, newspaper_columns);
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    QFrame* card = make_card(rows[i], i);
    if (i == 0) {
      cards_column->addWidget(card, 0, 0, 1, newspaper_columns);
    } else {
      // The lead card fills row 0, so the others count from 0 again. With two columns, index 3
      // gives place 2, which is row 2, column 0; with one column it is row 3.
      const int place = static_cast<int>(i) - 1;
      cards_column->addWidget(card, 1 + place / newspaper_columns, place % newspaper_columns);
    }
  }
  if (list_scroll) restore_scroll(position);
}

void NewsPage::restore_scroll(int position) {
  const int token = scroll_token_;
  // Deferred to the event loop because the scroll range does not yet cover the new cards and
  // setValue() would clamp to the old one. A changed scroll_token_ cancels the move, and so does
  // the destruction of list_scroll.
  QTimer::singleShot(0, list_scroll, [this, position, token] {
    if (token == scroll_token_) list_scroll->verticalScrollBar()->setValue(position);
  });
}

void NewsPage::show_saved() {
  // A fetch already running cannot be recalled. The new generation makes poll_result() ignore its
  // rows, and dropping pending keeps a waiting job from starting afterwards.
  ++generation;
  pending.reset();
  archive = true;
  back_to_list();
  std::vector<Json> saved;
  for (const auto& [id, row] : preferences.value()["saved"].items())
    saved.push_back(row);
  // Newest first by comparing text, which works for dates written as YYYY-MM-DD. The id settles
  // equal dates, and rows without a date come last.
  std::sort(saved.begin(), saved.end(), [](const Json& a, const Json& b) {
    return std::pair(field(a, "date"), field(a, "id")) >
           std::pair(field(b, "date"), field(b, "id"));
  });
  rows = Json::array();
  for (Json& row : saved)
    rows.push_back(std::move(row));
  more_button->hide();
  status->setText("내가 저장한 소식 " + QString::number(rows.size()) +
                  "건 · 새 목록은 「소식 새로고침」에서 확인하세요.");
  status->setToolTip({});
  render_cards();
  // render_cards() has just scheduled a return to the previous list's position. Raising the token
  // after it cancels that, so the saved list stays at the top.
  ++scroll_token_;
  list_scroll->verticalScrollBar()->setValue(0);
}

void NewsPage::open_article(const Json& given) {
  Json row;
  try {
    // A row that fails validation leaves the page exactly as it was, since nothing has been
    // changed yet.
    row = mn::validated_row(given);
  } catch (const Error&) {
    return;
  }
  selected = row;
  // While this is set, periodic() starts no reload, which would take the reader back to the list.
  expanded_ = true;
  detail_title->setText(text_of(field(row, "title")));
  QStringList meta;
  for (const std::string& line :
       {mn::category(row), field(row, "date"), field(row, "journal"), field(row, "authors")})
    if (!line.empty()) meta << text_of(line);
  if (const std::string doi = field(row, "doi"); !doi.empty()) meta << "DOI: " + text_of(doi);
  meta << "출처: Europe PMC";
  detail_meta->setText(meta.join("\n"));
  const std::string summary = field(row, "abstract");
  abstract_heading->setText(summary.empty() ? "원문 안내" : "초록 원문");
  abstract->setText(text_of(summary.empty() ? mn::abstract_notice(row) : summary));
  // Without an abstract the notice already stands in the abstract's place, so it is not repeated
  // here.
  rights->setText(summary.empty() ? QString() : text_of(mn::abstract_notice(row)));
  bookmark->setText(preferences.value()["saved"].contains(field(row, "id")) ? "저장 해제"
                                                                            : "나중에 읽기");
  stack->setCurrentWidget(detail_scroll);
  window.set_back_enabled(true);
  // The same view serves each article and would otherwise keep the scroll position of the last
  // one.
  detail_scroll->verticalScrollBar()->setValue(0);
  back_button->setFocus();
}

void NewsPage::back_to_list() {
  expanded_ = false;
  stack->setCurrentWidget(list_scroll);
  // Back was enabled for closing the article; from here on it depends on the window's own history
  // again.
  window.set_back_enabled(window.has_history());
}

void NewsPage::toggle_saved(const Json& row) {
  try {
    preferences.toggle(row);
  } catch (const OsError& error) {
    window.feedback(QString::fromUtf8(error.what()), true);
    return;
  } catch (const ValueError& error) {
    window.feedback(QString::fromUtf8(error.what()), true);
    return;
  }
  const std::string id = field(row, "id");
  // Asks the preferences again after the toggle, so the message and the labels follow what is
  // stored now.
  const bool saved = preferences.value()["saved"].contains(id);
  window.feedback(saved ? "나중에 읽을 소식에 저장했습니다." : "소식 저장을 해제했습니다.");
  const QString label_text = saved ? "저장 해제" : "나중에 읽기";
  if (selected && field(*selected, "id") == id) bookmark->setText(label_text);
  // An article no longer saved has to leave the saved list. The rebuilt cards already carry the
  // right labels, hence the early return.
  if (archive) {
    Json kept = Json::array();
    for (const Json& each : rows)
      if (preferences.value()["saved"].contains(field(each, "id"))) kept.push_back(each);
    rows = std::move(kept);
    render_cards();
    status->setText("내가 저장한 소식 " + QString::number(rows.size()) + "건");
    return;
  }
  // The article may have no card in the current list. Indexing the map would insert a null button,
  // so find() is used.
  if (auto found = bookmark_buttons.find(id); found != bookmark_buttons.end())
    found->second->setText(label_text);
}

void NewsPage::open_external(const QString& url) {
  std::string accepted;
  try {
    accepted = mn::safe_link(url.toStdString());
  } catch (const ValueError& error) {
    window.feedback(QString::fromUtf8(error.what()));
    return;
  }
  // Opens the address as safe_link() returned it, not as it was given. StrictMode keeps QUrl from
  // repairing a malformed address.
  prompts::open_url(QUrl(text_of(accepted), QUrl::StrictMode));
}

void NewsPage::adapt(bool compact) {
  const int width = window.widget().width();
  const int scale = font_scale_of(window.controller().settings());
  const QBoxLayout::Direction direction =
      narrow_at(width, scale) ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
  filters_row->setDirection(direction);
  detail_actions->setDirection(direction);
  kicker->setVisible(!compact);
  const QString name = compact ? "newsMastheadCompact" : "newsMasthead";
  // Style rules that select by object name are not applied again when the name changes, so the
  // style is removed and set anew, and only on a real change.
  if (masthead->objectName() != name) {
    masthead->setObjectName(name);
    masthead->style()->unpolish(masthead);
    masthead->style()->polish(masthead);
  }
  const int margin = compact ? 18 : 24;
  paper_column->setContentsMargins(margin, margin, margin, margin);
  paper_column->setSpacing(compact ? 12 : 18);
  const int columns = columns_at(width, scale);
  // Rebuilding deletes and recreates all cards, so a resize that leaves the column count unchanged
  // skips it.
  if (columns != newspaper_columns) {
    newspaper_columns = columns;
    render_cards();
  }
}

}  // namespace velmora::desktop_modern
