// Building the term page and running its two kinds of request.
#include "pages/desktop_modern_terms_page.h"

#include <QPointer>
#include <any>
#include <exception>
#include <vector>

#include "dictionary/client_terms.h"
#include "dictionary/priority_terms.h"
#include "foundation/errors.h"
#include "knowledge/catalog_browse.h"
#include "knowledge/specialty_dictionary.h"
#include "qt/kit/desktop_modern_guard.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"
#include "qt/kit/desktop_modern_rows.h"
#include "settings/desktop_settings.h"

namespace velmora::desktop_modern {
namespace {

constexpr char kJob[] = "terms";

QString text_of(std::string_view value) {
  // A string_view need not end in a null character, so its length is passed along.
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// A row member as the user reads it: a text as it is, nothing for a missing
// or null member, anything else in its JSON form.
QString field(const Json& row, const char* key) {
  if (!row.is_object()) return {};
  const auto found = row.find(key);
  if (found == row.end() || found->is_null()) return {};
  if (found->is_string()) return QString::fromStdString(found->get<std::string>());
  return QString::fromStdString(found->dump());
}

// Stricter than field(): a missing or non-text setting throws KeyError, so callers never go on
// with an empty code.
std::string setting(const Json& settings, const char* key) {
  const auto found = settings.find(key);
  if (found == settings.end() || !found->is_string()) throw KeyError(key);
  return found->get<std::string>();
}

// 12345 as "12,345".
QString grouped(const Json& number) {
  QString digits = QString::number(number.get<std::int64_t>());
  // Works from the right, so an insertion does not move the places still to come: 1234567 becomes
  // 1234,567 and then 1,234,567. The digit test keeps a comma from following a minus sign, so -123
  // stays as it is.
  for (qsizetype at = digits.size() - 3; at > 0 && digits[at - 1].isDigit(); at -= 3)
    digits.insert(at, ',');
  return digits;
}

}  // namespace

QString specialty_label(const Json& settings) {
  const std::string wanted = setting(settings, "specialty");
  // A profile without an id compares as null, which equals no text, so it is passed over.
  for (const Json& profile : client_terms::profiles())
    if (profile.value("id", Json()) == wanted) return field(profile, "name");
  throw KeyError("no specialty profile " + wanted);
}

QString language_label(const Json& settings) {
  const std::string wanted = setting(settings, "language");
  for (const auto& language : desktop_app::LANGUAGES)
    if (language.code == wanted) return text_of(language.label);
  throw KeyError("no term language " + wanted);
}

QString catalogue_subtitle(const Json& row) {
  QStringList parts;
  // A code stored as a number still shows, since field() gives its JSON form: source "A" and code
  // 12 become "A · 12", and a null source leaves just "12".
  for (const char* key : {"source", "code"})
    if (QString part = field(row, key); !part.isEmpty()) parts << part;
  return parts.join(" · ");
}

TermsPage::TermsPage(WindowServices& window) : Page(&window.widget(), {}, {}), window(window) {
  QBoxLayout* search_row = box(nullptr, 0, 12, true);
  query = new QLineEdit;
  query->setObjectName("search");
  // The limit also holds for text set by example(), because QLineEdit cuts whatever setText gives
  // it.
  query->setMaxLength(100);
  query->setPlaceholderText("예: 고혈압, hypertension");
  search_row->addWidget(query, 1);
  search_button = button(
      "검색", [this] { search(); }, "primary", "search");
  search_row->addWidget(search_button);
  browse_button = button(
      "전체 보기", [this] { show_all(); }, "quiet");
  search_row->addWidget(browse_button);
  layout->addLayout(search_row);

  context = label({}, "muted", true);
  layout->addWidget(context);
  results = listing();
  results->setAccessibleName("진료 용어 검색 결과");
  layout->addWidget(results, 1);
  pager = new CatalogPager([this](int page) { browse(page); });
  layout->addWidget(pager);
  preview = label({}, "sectionTitle", true);
  layout->addWidget(preview);

  QBoxLayout* action_row = box(nullptr, 0, 12, true);
  copy_button = button(
      "선택한 용어 복사", [this] { copy(); }, {}, "copy");
  action_row->addWidget(copy_button);
  action_row->addStretch();
  // this->window names the member; plain window would mean the constructor's parameter, which a
  // lambda capturing only this cannot use.
  settings_button = button(
      "진료과·언어 설정", [this] { this->window.navigate("settings"); }, "quiet", "settings");
  action_row->addWidget(settings_button);
  layout->addLayout(action_row);

  // search() can throw KeyError through refresh(), and Qt does not support exceptions leaving a
  // slot, so the call goes through guarded.
  connect(query, &QLineEdit::returnPressed, this,
          [this] { guarded("the term search", [&] { search(); }); });
  connect(results, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* current) {
    // Clearing the list reports a null current item. Skipping it leaves the progress or result
    // message in preview alone.
    if (current) preview->setText(current->data(Qt::UserRole).toMap().value("title").toString());
  });
}

void TermsPage::adapt(bool) {
  title->hide();
  subtitle->hide();
  layout->setSpacing(8);
}

void TermsPage::refresh() {
  const Json& settings = window.controller().settings();
  // Both labels first: a settings record without a match fails here,
  // before anything on the page changes.
  const QString specialty = specialty_label(settings);
  const QString language = language_label(settings);
  if (browsing) {
    // Only the language matters here, because the catalogue covers all specialties; a changed
    // specialty starts no request. After a language change the listing starts again at its first
    // page.
    if (catalog_language != setting(settings, "language")) browse(0);
    return;
  }
  context->setText(specialty + " · " + language);
}

void TermsPage::example(const QString& text) {
  query->setText(text);
  // setText does not emit returnPressed, so the search has to be started by hand.
  search();
}

void TermsPage::search() {
  // Must come before refresh(), which would otherwise take its catalogue branch, leave the context
  // line unchanged and perhaps start a catalogue request.
  browsing = false;
  pager->hide();
  // A KeyError from here ends the search before the old rows are cleared or a job is submitted.
  refresh();
  // The work reads only these copies, never the live record.
  const Json settings = window.controller().settings();
  const std::string text = query->text().trimmed().toStdString();
  results->clear();
  preview->setText("검색 중…");
  window.submit(
      kJob,
      [settings, text]() -> std::any {
        // The two sources are never merged: a single hit in the priority lists means the specialty
        // dictionary is not asked at all.
        std::vector<Json> rows = priority_terms::lookup(text, settings);
        // Wrapped in Json because the completion handler casts the any to Json. A bare vector
        // would make that any_cast throw std::bad_any_cast.
        if (!rows.empty()) return Json(std::move(rows));
        return specialty_dictionary::search(Json(text), setting(settings, "specialty"), 10,
                                            "clinical", setting(settings, "language"),
                                            settings.value("excluded", Json()));
      },
      [page = QPointer<TermsPage>(this)](std::any value, std::exception_ptr error) {
        // The page may be destroyed while the job runs; the QPointer is then null and the result
        // is dropped.
        if (!page) return;
        guarded("the term search", [&] {
          if (error)
            page->preview->setText(message_after("검색하지 못했습니다. ", error));
          else
            page->show_lookup(std::any_cast<const Json&>(value));
        });
      });
}

// Appends without clearing, so it relies on search() having emptied the list when the request was
// made.
void TermsPage::show_lookup(const Json& rows) {
  for (const Json& row : rows) {
    QString source = field(row, "source");
    if (source.isEmpty()) source = "자동완성에 표시되는 용어";
    add_row(results, field(row, "display"), source);
  }
  preview->setText(rows.empty() ? QString("일치하는 용어가 없습니다. 다른 이름으로 찾아보세요.")
                                : QString::number(rows.size()) + "개 찾음 · 용어를 선택하세요");
}

void TermsPage::show_all() {
  query->clear();
  browse(0);
}

void TermsPage::browse(int page) {
  browsing = true;
  // Stored before the request goes out, so a refresh() while the page is still loading sees the
  // same language and does not submit again.
  catalog_language = setting(window.controller().settings(), "language");
  results->clear();
  preview->setText("용어 목록을 불러오고 있습니다…");
  pager->loading();
  context->setText("모든 진료과의 저장된 용어를 불러오고 있습니다…");
  window.submit(
      kJob,
      [page, language = *catalog_language]() -> std::any {
        return catalog_browse::terms(page, language);
      },
      [self = QPointer<TermsPage>(this)](std::any value, std::exception_ptr error) {
        if (!self) return;
        guarded("the term catalogue", [&] {
          if (error) {
            self->pager->hide();
            self->preview->setText(message_after("목록을 불러오지 못했습니다. ", error));
          } else {
            self->show_catalogue(std::any_cast<const Json&>(value));
          }
        });
      });
}

void TermsPage::show_catalogue(const Json& result) {
  // Everything read from the result first: a page that cannot be shown is a
  // failed load, never a half-filled list.
  QString summary;
  std::vector<std::pair<QString, QString>> lines;
  // A result without rows counts as an empty page and ends in the message for an empty catalogue,
  // not in an error.
  const Json rows = result.value("rows", Json::array());
  try {
    // at() throws when a number is missing, which the catch below turns into a failed load. A
    // total of 12345 with start 101 and end 200 reads "12,345개 · 101–200번째".
    summary = "모든 진료과 · 수록 항목 " + grouped(result.at("total")) + "개 · " +
              grouped(result.at("start")) + "–" + grouped(result.at("end")) + "번째";
    for (const Json& row : rows)
      lines.emplace_back(field(row, "display"), catalogue_subtitle(row));
    // Last, as it changes the pager only when it succeeds.
    pager->present(result);
  } catch (const std::exception& failure) {
    pager->hide();
    preview->setText(message_after("목록을 불러오지 못했습니다. ", failure));
    return;
  }
  // lines holds one entry for each row in the same order, so one index serves both. The whole row
  // travels with the list item as "entry".
  for (std::size_t index = 0; index < lines.size(); ++index)
    add_row(results, lines[index].first, lines[index].second,
            {{"entry", QVariant::fromValue(rows[index])}});
  context->setText(summary);
  preview->setText(lines.empty() ? QString("저장된 진료 용어가 없습니다.")
                                 : QString("용어를 선택하세요"));
}

void TermsPage::copy() {
  QListWidgetItem* current = results->currentItem();
  if (current == nullptr) return;
  // Reads the same "title" entry that the selection handler puts into preview, so the source line
  // is not copied.
  window.copy_text(current->data(Qt::UserRole).toMap().value("title").toString());
}

}  // namespace velmora::desktop_modern
