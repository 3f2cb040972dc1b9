// The detail card of the drug search: the product's record and DUR summary
// loaded on the job pool, the card's tools, the official reference and the
// reading view (every value from the service escaped before it is HTML).
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <algorithm>
#include <any>
#include <vector>

#include "pages/desktop_modern_search_page.h"
#include "pharmacy/pharmacy_official.h"
#include "pharmacy/pharmacy_workflow_products.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_rows.h"

namespace velmora::desktop_modern {
namespace {

// Compared with the visible text of the section box, so it has to match that entry's wording
// exactly.
constexpr char kDurSection[] = "DUR 수록정보";

QString text_of(const std::string& value) {
  return QString::fromStdString(value);
}

// Text of a member as a user reads it; "" for one that is missing or false
// (null, "", 0, false).
std::string shown_value(const Json& map, const char* key) {
  // A record that is not an object reads as having no members. For the rest, 25 gives "25", true
  // gives "True", and a list or object gives its JSON.
  if (!map.is_object()) return {};
  const auto found = map.find(key);
  if (found == map.end() || found->is_null()) return {};
  if (found->is_string()) return found->get<std::string>();
  if (found->is_boolean()) return found->get<bool>() ? "True" : "";
  if (found->is_number() && found->get<double>() == 0) return {};
  return found->dump();
}

// Only a real boolean true counts; a text or a number in this member leaves the record a local
// one.
bool remote(const Json& record) {
  const auto found = record.find("_remote");
  return found != record.end() && found->is_boolean() && found->get<bool>();
}

std::string collected_of(const Json& record) {
  return pharmacy_official::collected_date(record.value("fetched_at", Json("")));
}

}  // namespace

// What the detail job hands back: the record and its DUR reader.
struct SearchPage::Detail {
  Json record;
  pharmacy_dur::DurRecords dur;
};

// Walks the input once and never looks at its own output, so the ampersand of an entity just
// written is not escaped a second time. Both quote marks are covered too, which lets the result
// stand inside an attribute value.
std::string html_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char each : text) {
    switch (each) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#x27;";
        break;
      default:
        out += each;
    }
  }
  return out;
}

// A blank line separates paragraphs and a single line feed becomes a line break, so two lines, a
// blank line and a third line give two paragraphs, the first with one break. Empty text still
// gives one empty paragraph.
std::string section_paragraphs(std::string_view text) {
  std::string html;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find("\n\n", start);
    // Escaping has to come before the break and paragraph tags are added, or those tags would be
    // shown as text.
    std::string piece = html_escaped(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    std::string broken;
    for (char each : piece) {
      if (each == '\n')
        broken += "<br>";
      else
        broken += each;
    }
    html += "<p>" + broken + "</p>";
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  return html;
}

// Joins company, class and cancellation state, then trims spaces and dots at both ends, so a
// missing first or last value leaves no dangling separator. With only the middle value present the
// line is just that value, and with none it is empty.
QString product_meta_line(const Json& product) {
  QString line = text_of(shown_value(product, "업체명")) + " · " +
                 text_of(shown_value(product, "전문의약품")) + " · " +
                 text_of(shown_value(product, "취소/취하"));
  const auto trimmed = [](QChar each) { return each == ' ' || each == u'·'; };
  qsizetype first = 0;
  while (first < line.size() && trimmed(line[first]))
    ++first;
  qsizetype last = line.size();
  // The check against first stops the two scans from crossing when the line holds nothing but
  // separators.
  while (last > first && trimmed(line[last - 1]))
    --last;
  return line.mid(first, last - first);
}

// True when the official rows include at least one whose source is "permit". A missing or
// differently shaped member anywhere on the way counts as no permit.
bool has_permit(const Json& record) {
  const auto official = record.find("official");
  if (official == record.end() || !official->is_object()) return false;
  const auto api = official->find("api");
  if (api == official->end() || !api->is_array()) return false;
  return std::any_of(api->begin(), api->end(), [](const Json& row) {
    return row.is_object() && row.value("source", Json()) == "permit";
  });
}

// Title, meta line, date and text all pass through escaping here, directly or in
// section_paragraphs, so callers hand over plain text. The sizes are scaled in the markup itself,
// which means a new font scale shows only after the document is built again.
QString detail_document(const QString& title, const QString& meta, const std::string& collected,
                        const std::string& text, int font_scale) {
  const int heading = scaled(20, font_scale);
  const int small = scaled(15, font_scale);
  std::string html = "<html><body><h3 style=\"font-size:" + std::to_string(heading) +
                     "px;line-height:125%;margin:0 0 6px\">" + html_escaped(title.toStdString()) +
                     "</h3><p style=\"font-size:" + std::to_string(small) +
                     "px;line-height:125%;margin:0 0 8px;color:#526171\">" +
                     html_escaped(meta.toStdString() + " · 제품 목록 수집 " + collected) + "</p>" +
                     section_paragraphs(text) + "</body></html>";
  return text_of(html);
}

bool SearchPage::dur_section() const {
  return sections->currentText() == kDurSection;
}

QString SearchPage::record_name() const {
  if (!record) return {};
  return text_of(shown_value(record->value("product", Json::object()), "제품명"));
}

// Empties the card, shows a placeholder and loads the product on the job pool. The job works on
// its own copy of the identifier and touches no widget; the second function puts the result on the
// page.
void SearchPage::select_product(QListWidgetItem* current, QListWidgetItem*) {
  clear_detail();
  if (current == nullptr) return;
  const Json entry = current->data(Qt::UserRole).toMap().value("entry").value<Json>();
  const Json ident = entry.value("id", Json(""));
  // The identifier may be stored as a text or a number. Here it becomes text for comparing, while
  // the job receives it in its stored form.
  const std::string id_text = ident.is_string() ? ident.get<std::string>() : ident.dump();
  selected_id = id_text;
  const QString name = text_of(shown_value(entry, "name"));
  product_title->setText(name);
  product_meta->setText("제품 설명을 불러오고 있습니다…");
  readable_text(body, (name + "\n\n제품 설명을 불러오고 있습니다…").toStdString());
  window.submit(
      "product-detail",
      [ident]() -> std::any {
        Json found = pharmacy_workflow::product_record(ident);
        // An empty result stands for a product that was not found and is reported below just like
        // an error.
        if (!found.is_object() || found.empty()) return {};
        // Built before the record is moved into the result on the next line; afterwards found no
        // longer holds the data.
        pharmacy_dur::DurRecords dur(found);
        return Detail{std::move(found), std::move(dur)};
      },
      [alive = QPointer<SearchPage>(this), id_text, name](std::any value,
                                                          std::exception_ptr error) {
        // The page may have been destroyed while the job ran, so this is tested before any member
        // is used.
        if (!alive) return;
        guarded("the drug detail", [&] {
          // Selecting A and then B changes selected_id to B, so a late answer for A stops here
          // instead of overwriting B's card.
          if (alive->selected_id != id_text) return;
          if (error || !value.has_value()) {
            readable_text(alive->body,
                          "제품 설명을 불러오지 못했습니다.\n\n목록에서 같은 제품을 다시 눌러 "
                          "재시도하세요.");
            return;
          }
          alive->finish_detail(name, std::any_cast<const Detail&>(value));
        });
      });
}

// Rebuilds the kind box from the current DUR records. The signals are held back because clearing
// and refilling would otherwise look like a choice made by the user. The entry for all kinds is
// added before the early return, so the box is never empty.
void SearchPage::fill_dur_kinds() {
  const QSignalBlocker quiet(dur_kind);
  dur_kind->clear();
  dur_kind->addItem("전체 DUR", QString());
  if (!dur_records || !dur_records->kinds().is_object()) return;
  // Code-point order: UTF-8 bytes compare in that order.
  std::vector<std::pair<std::string, Json>> kinds;
  for (auto each = dur_records->kinds().begin(); each != dur_records->kinds().end(); ++each)
    kinds.emplace_back(each.key(), each.value());
  std::sort(kinds.begin(), kinds.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, count] : kinds) {
    const QString shown =
        count.is_number_integer()
            ? thousands(count.get<std::int64_t>())
            : text_of(count.is_string() ? count.get<std::string>() : count.dump());
    // The label carries the count for reading; the item data holds the bare name, so code using
    // the choice need not parse the label.
    dur_kind->addItem(text_of(name) + " (" + shown + ")", text_of(name));
  }
}

// Takes over a loaded product. The record and its DUR reader are stored first, because filling the
// kinds, updating the sections and rendering all read them. The text comes next, and the online
// lookup is started last, so the stored data is on screen while it runs.
void SearchPage::finish_detail(const QString& entry_name, const Detail& loaded) {
  dur_records = loaded.dur;
  record = loaded.record;
  const Json product = record->value("product", Json::object());
  find_toggle->setEnabled(true);
  fill_dur_kinds();
  fetch_reference->setEnabled(true);
  fetch_reference->setText(remote(*record) ? "서버 자료 다시 확인" : "공식 설명 가져오기");
  // The name from the search list is used only when the record has no name member of its own.
  product_title->setText(product.is_object() && product.contains("제품명")
                             ? text_of(shown_value(product, "제품명"))
                             : entry_name);
  product_meta->setText(product_meta_line(product));
  source->setText("식약처 제품 목록 · " + text_of(collected_of(*record)) + " 기준");
  source->setToolTip("최신 변경 내용은 식약처 원문에서 확인하세요.");
  for (QWidget* tool : {static_cast<QWidget*>(sections), static_cast<QWidget*>(favorite),
                        static_cast<QWidget*>(official), static_cast<QWidget*>(more)})
    tool->setEnabled(true);
  // Runs before the starting section is set, since it may itself move the box to the basic
  // information.
  update_sections();
  {
    // One render below, not a second one from the combo's signal.
    const QSignalBlocker quiet(sections);
    // A product found through an efficacy search opens at the section that explains the match.
    const bool efficacy = result && result->value("search_kind", Json("")) == "efficacy";
    sections->setCurrentText(efficacy ? "효능" : "기본정보");
  }
  render();
  refresh_favorite();
  // In a small window the card is expanded for reading. This is a toggle, so without the second
  // test an already expanded card would be folded again.
  if (small_window() && !expanded_) toggle_expanded();
  const Json official_map = record->value("official", Json::object());
  const bool has_easy = !shown_value(*record, "easy").empty();
  const bool has_web = !shown_value(official_map, "web").empty();
  // The automatic lookup is for local records that hold no description from any of the three
  // sources; having one of them is enough to leave the lookup to the button.
  if (!remote(*record) && !has_easy && !has_web && !has_permit(*record) &&
      !window.controller().testing())
    load_reference();
}

// Marks which sections can be read for the current record. Closed ones stay in the list but cannot
// be picked, and their tooltip says where else to look.
void SearchPage::update_sections() {
  if (!record) return;
  const std::set<std::string> available = pharmacy_workflow::available_sections(*record);
  // Changing the current entry's data signals a text change too; both
  // callers render right after, once.
  const QSignalBlocker quiet(sections);
  auto* model = qobject_cast<QStandardItemModel*>(sections->model());
  for (int index = 0; index < sections->count(); ++index) {
    const bool open = available.count(sections->itemText(index).toStdString()) > 0;
    if (model != nullptr) {
      // If the box uses another kind of model the entries cannot be disabled, but the tooltips
      // below are still set.
      if (QStandardItem* item = model->item(index)) item->setEnabled(open);
    }
    sections->setItemData(index,
                          open ? QString("현재 읽을 수 있습니다.")
                               : QString("이 항목은 아직 연결되지 않았습니다. 공식 설명을 "
                                         "불러오거나 식약처 원문에서 확인하세요."),
                          Qt::ToolTipRole);
  }
  // The section shown so far may be closed for the new record, so the box falls back to the basic
  // information. With signals blocked nothing redraws yet.
  if (available.count(sections->currentText().toStdString()) == 0)
    sections->setCurrentText("기본정보");
}

// Fetches the official description for the shown product and swaps it in when it arrives. Until
// then, and after a failure, the stored record stays in use.
void SearchPage::load_reference() {
  if (!record || !selected_id) return;
  const std::string ident = *selected_id;
  // The job gets its own copy, because the page may replace or clear its record while the job is
  // running.
  const Json copy = *record;
  // A reference date means the description was fetched before, so this request is a repeat and
  // asks for a fresh copy.
  const bool force = !shown_value(copy, "reference_date").empty();
  // Disabled while the request runs, so a second press cannot start another one.
  fetch_reference->setEnabled(false);
  fetch_reference->setText(remote(copy) ? "서버에서 확인 중…" : "식약처에서 읽는 중…");
  window.submit(
      "product-reference",
      [copy, force]() -> std::any { return pharmacy_workflow::with_online_reference(copy, force); },
      [alive = QPointer<SearchPage>(this), ident](std::any value, std::exception_ptr error) {
        if (!alive) return;
        guarded("the official reference", [&] {
          SearchPage& page = *alive;
          // An answer for a product no longer selected leaves the button alone; finish_detail sets
          // it up for the newer product.
          if (page.selected_id != ident) return;
          page.fetch_reference->setEnabled(true);
          std::optional<pharmacy_dur::DurRecords> dur;
          // The pointer form of any_cast gives null instead of throwing when the value is empty or
          // of another type, so every failure meets in the one test below. The pointer refers into
          // value and is valid only inside this handler.
          const Json* fresh = error ? nullptr : std::any_cast<Json>(&value);
          try {
            // Only a server record brings DUR data that replaces the reader. It is built before
            // the page changes anything, so a record it cannot read counts as a failed fetch and
            // the old record and reader remain a matching pair.
            if (fresh != nullptr && remote(*fresh)) dur.emplace(*fresh);
          } catch (const std::exception&) {
            fresh = nullptr;
          }
          if (fresh == nullptr) {
            page.fetch_reference->setText("공식 설명 다시 시도");
            page.window.feedback(
                "공식 설명을 가져오지 못했습니다. 저장 자료는 그대로이며, 다시 시도하거나 "
                "「식약처 원문」을 열 수 있습니다.");
            return;
          }
          page.record = *fresh;
          page.fetch_reference->setText(remote(*fresh) ? "서버 자료 다시 확인"
                                                       : "공식 설명 다시 확인");
          if (dur) {
            page.dur_records = std::move(dur);
            page.fill_dur_kinds();
          }
          // The new record may open further sections, so they are updated before the text is
          // drawn.
          page.update_sections();
          page.render();
          page.source->setText(text_of(shown_value(*fresh, "reference_status")) + " · 확인 " +
                               text_of(shown_value(*fresh, "reference_date")));
        });
      });
}

// Draws the chosen section and sets the tools that go with it. Moving to another section starts at
// the first page with an empty search box, while drawing the same section again keeps both.
void SearchPage::render(bool preserve) {
  if (!record) return;
  const QString section = sections->currentText();
  if (section != reader_section) {
    reader_section = section;
    {
      // Only this section's reads are dropped below; the box's own handler
      // would start one more.
      const QSignalBlocker quiet(detail_query);
      detail_query->clear();
    }
    find_status->hide();
    dur_page = 0;
    section_page = 0;
    // Pending reads for the section being left are dropped, so a late one cannot replace the text
    // of the new section.
    window.invalidate("product-section");
    window.invalidate("product-dur");
  }
  const bool dur = section == kDurSection;
  update_detail_tools();
  detail_query->setPlaceholderText(dur ? "전체 DUR에서 제품·성분·문구 찾기"
                                       : "설명 안에서 찾을 내용");
  find_next->setText(dur ? "찾기" : "다음 찾기");
  // Tested before the record's origin, so the DUR section of a server record also goes through the
  // DUR pages.
  if (dur) {
    show_dur_page(dur_page, preserve);
    return;
  }
  if (remote(*record)) {
    show_remote_section(section_page, preserve);
    return;
  }
  dur_pager->hide();
  try {
    pharmacy_workflow::section_text(*record, section.toStdString());
  } catch (const std::exception& failure) {
    render_text(message_after("설명을 불러오지 못했습니다.\n", failure).toStdString(), preserve);
  }
}

void SearchPage::toggle_detail_tools() {
  update_detail_tools();
  // The cursor moves to the box only when the bar opens; on closing the box is hidden.
  if (find_toggle->isChecked()) detail_query->setFocus();
}

// Sets the find tools from three facts: whether the section is DUR, whether the bar is open and
// whether the window is under 500 high. A low window keeps the DUR filters hidden until the bar is
// opened, to leave height for the text.
void SearchPage::update_detail_tools() {
  const bool dur = dur_section();
  const bool open = find_toggle->isChecked();
  const bool compact = window.widget().height() < 500;
  find_toggle->setText(dur ? "DUR 찾기" : "내용 찾기");
  find_toggle->setAccessibleName(dur ? "DUR 구분·내용 찾기 펼치기" : "설명 안에서 찾기 펼치기");
  find_bar->setVisible(open);
  dur_filters->setVisible(dur && (open || !compact));
  dur_kind->setVisible(dur && open);
  // DUR searches load matching pages instead of stepping through the text, so there is no previous
  // match to return to.
  find_previous->setVisible(!dur);
  if (!open) find_status->hide();
  if (dur && dur_result) {
    // In a low window with the bar closed the filter row is hidden, so the total is added to the
    // pager's caption as a second line.
    QString caption = page_caption(dur_result->value("pages", 1));
    if (compact && !open)
      caption += "\n총 " + thousands(dur_result->value("total", std::int64_t{0})) + "건";
    dur_pager->caption->setText(caption);
  }
}

// Replaces the document and, when asked to preserve, returns to the passage that was at the top.
// The place is remembered as a character position, because a scroll value in pixels would point
// elsewhere once the font scale changes the height.
void SearchPage::render_text(const std::string& text, bool preserve) {
  QScrollBar* bar = body->verticalScrollBar();
  const bool at_top = bar->value() == 0;
  const int anchor = preserve && !at_top
                         ? body->cursorForPosition(body->viewport()->rect().topLeft()).position()
                         : 0;
  // A stored scale of 0 is read as 100, the same as a missing one.
  const int scale = window.controller().settings().value("font_scale", 100);
  body->setHtml(detail_document(product_title->text(), product_meta->text(),
                                record ? collected_of(*record) : std::string(), text,
                                scale == 0 ? 100 : scale));
  QTextCursor cursor(body->document());
  // The new text may be shorter: an anchor of 900 in a document of 500 characters becomes 499, the
  // last valid position.
  cursor.setPosition(std::max(0, std::min(anchor, body->document()->characterCount() - 1)));
  body->setTextCursor(cursor);
  body->ensureCursorVisible();
  // A reader who was at the very top stays there, even when preserving, since making the cursor
  // visible may scroll a little.
  if (!preserve || at_top) bar->setValue(0);
}

// Sends a page change to whichever paged view is shown. Other sections of a local record are not
// paged, so for them nothing happens.
void SearchPage::change_detail_page(int page) {
  if (dur_section())
    show_dur_page(page);
  else if (record && remote(*record))
    show_remote_section(page);
}

}  // namespace velmora::desktop_modern
