// Building the guide page and adapting the lesson texts to this window.
#include "pages/desktop_modern_guide_page.h"

#include <QScrollBar>
#include <algorithm>

#include "foundation/app_paths.h"
#include "qt/kit/desktop_modern_example.h"
#include "qt/kit/desktop_modern_kit.h"
#include "qt/kit/desktop_modern_layout.h"

namespace velmora::desktop_modern {
namespace {

// Index of the last lesson. The lessons and tabs arrays hold four entries, and the loops and
// clamping here rely on this matching them.
constexpr int kLast = 3;

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

QString text_of(std::string_view value) {
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

}  // namespace

// Starts from the shared lesson text and overrides what differs in this window. Lesson 0 keeps its
// wording apart from replacements in the tip, lesson 2 keeps only its intro, and lessons 1 and 3
// are replaced whole.
std::string guide_text(int index, const Json& settings, bool development) {
  desktop_guide::LessonText text = desktop_guide::lesson_text(index, settings);
  // Only lesson 0 still shows the effect of this, since the other lessons get a new tip below.
  replace_all(text.tip, "「저장하고 상주」", "「설정 저장」");
  if (index == 1) {
    text.intro = "이름이 떠오르지 않으면 초성으로도 찾을 수 있습니다.";
    text.steps =
        "1. 「타이레놀 500」처럼 이름·함량을 입력하세요. 「ㄱ」 또는 「ㄱㅁ 15」처럼 초성과 "
        "함량으로도 찾습니다.\n\n"
        "2. 결과가 많으면 「이전·다음」으로 넘기세요. 검색어 없이 저장 목록을 둘러보려면 「모든 "
        "자료 보기」를 누르세요.\n\n"
        "3. 제품을 고르고 사용법·성분 분량 등을 선택하세요. 「내용 찾기」는 현재 설명에서, 「DUR "
        "찾기」는 이 제품의 전체 DUR 수록자료에서 찾습니다.";
    text.tip =
        "DUR은 구분을 고르거나 상대 제품·성분으로 좁혀 25건씩 읽습니다. 처방 전체를 검사하는 "
        "기능은 아닙니다.\n"
        "「감기약」 검색은 효능 설명에 감기가 포함된 품목을 찾습니다. 모든 감기약 목록은 "
        "아닙니다.\n"
        "「목록 보기」나 뒤로 가기로 결과에 돌아오세요. 의사용 진료 용어는 의사용 모드의 검색에서 "
        "찾습니다.";
  } else if (index == 2) {
    text.steps =
        "1. 위쪽 「내 문장」에서 「새 문장」을 누르세요.\n\n"
        "2. 단축어와 문장을 적고 「문장 저장」을 누르세요. [약품명]처럼 빈칸도 넣을 수 "
        "있습니다.\n\n"
        "3. 쓰던 프로그램에서 단축어를 입력하고 추천 문장을 선택하세요. 빈칸이 있으면 직접 채운 "
        "뒤 사용하세요.";
    text.tip =
        "「작성 취소」는 저장하지 않은 편집을 버립니다. 「삭제」는 확인 후 저장된 문장을 "
        "지웁니다. 약품 화면의 「입고 문의 문장 만들기」는 초안을 불러올 뿐, 바로 저장하거나 "
        "발송하지 않습니다.";
  } else if (index == 3) {
    text.intro = "공급 소식은 벨모라 사이트에서 확인합니다.";
    text.steps =
        "아래 「직접 해 보기」를 누르면 사이트가 열립니다. 제품 이름으로 찾은 뒤 식약처 원문을 "
        "확인하세요.";
    text.tip = "목록의 확인 날짜를 확인하세요. 실제 재고와 입고일은 공급처에 문의하세요.";
  }
  // Works on the exact sentence of the shared tip; if that wording changes, nothing matches and
  // the tip stays as it is.
  if (development && index == 0)
    replace_all(text.tip, "창의 X는 숨기기입니다. 완전히 끝내려면 「프로그램 종료」를 누릅니다.",
                "개발용은 창의 X 또는 「프로그램 종료」로 완전히 종료합니다.");
  // Has to follow the branch above, which assigns the lesson 2 tip and would otherwise discard the
  // added line.
  if (index == 2)
    text.tip +=
        "\n여러 줄 문장을 저장하고 복사할 수 있습니다. 직접 삽입은 지원하는 여러 줄 "
        "입력칸에서 확인 후 진행합니다.";
  return text.intro + "\n\n" + text.steps + "\n\n" + text.tip;
}

// Rebuilds the page so that header, tabs, lesson card and navigation all scroll as one column. The
// widgets are made first and filled by a single show_lesson at the end.
GuidePage::GuidePage(WindowServices& window)
    : Page(&window.widget(), "3분 사용 가이드",
           "따라 해 볼 일을 하나씩 안내합니다. 언제든 다시 열어 보세요."),
      window(window),
      lessons(desktop_guide::LESSONS) {
  // Kept under its own name because the layout member is pointed at the scrolled column before the
  // constructor ends.
  QBoxLayout* page_layout = layout;
  auto* content = new QWidget;
  QBoxLayout* column = box(content, 0, 16);
  // The header moves into the content, so title and subtitle scroll with it.
  QLayout* header = page_layout->takeAt(0)->layout();
  // A layout that still has a parent would be refused by addLayout.
  header->setParent(nullptr);
  column->addLayout(header);
  scroll = scrolled(content);
  page_layout->addWidget(scroll, 1);

  QBoxLayout* tab_row = box(nullptr, 0, 8, true);
  // A button group is exclusive by default, so checking one tab unchecks the one before.
  group = new QButtonGroup(this);
  for (int n = 0; n <= kLast; ++n) {
    QPushButton* tab = button(
        text_of(lessons[n].label), [this, n] { show_lesson(n); }, "chip");
    tab->setCheckable(true);
    group->addButton(tab);
    tab_row->addWidget(tab);
    tabs[n] = tab;
  }
  column->addLayout(tab_row);

  auto [lesson_card, card_column] = card("card", 18);
  heading = label({}, "sectionTitle", true);
  card_column->addWidget(heading);
  body = reader({.flow = true});
  card_column->addWidget(body, 1);
  action = button(
      "직접 해 보기", [this] { open_action(); }, "primary", "arrow");
  card_column->addWidget(action, 0, Qt::AlignLeft);
  // The reader is as high as its text: room to spare stays below the button
  // instead of opening a gap around the heading.
  card_column->addStretch();
  column->addWidget(lesson_card, 1);

  QBoxLayout* nav_row = box(nullptr, 0, 12, true);
  // The handler asks for the neighbouring index without a range check; show_lesson clamps it.
  prev = button(
      "이전 안내", [this] { show_lesson(index - 1); }, {}, "back");
  nav_row->addWidget(prev);
  nav_row->addStretch();
  next = button(
      "다음 안내", [this] { show_lesson(index + 1); }, {}, "arrow");
  nav_row->addWidget(next);
  column->addLayout(nav_row);

  layout = column;
  // Comes last because it writes to the tabs, heading, reader, scroll area and both navigation
  // buttons.
  show_lesson(0);
}

// Depends on the window's height alone: 620 shows both lines, 619 hides them and leaves the space
// to the lesson.
void GuidePage::adapt(bool) {
  const bool room = window.widget().height() >= 620;
  title->setVisible(room);
  subtitle->setVisible(room);
}

// The one place that changes the index, and so the one that keeps tab, heading, text and buttons
// in step. A request for -1 shows lesson 0 and 4 shows lesson 3.
void GuidePage::show_lesson(int wanted) {
  const int shown = std::clamp(wanted, 0, kLast);
  // The text first: a settings record it cannot read changes nothing.
  const std::string text =
      guide_text(shown, window.controller().settings(), app_paths::development());
  index = shown;
  tabs[index]->setChecked(true);
  heading->setText(text_of(lessons[index].title));
  readable_text(body, text);
  scroll->verticalScrollBar()->setValue(0);
  prev->setEnabled(index > 0);
  next->setEnabled(index < kLast);
}

void GuidePage::open_action() {
  switch (index) {
    case 0:
      window.navigate("settings");
      break;
    case 1: {
      // The role is switched before the search page opens, because the example is meant for the
      // pharmacist's search; the page is looked up only after navigating to it.
      window.change_role("pharmacist");
      window.navigate("search");
      // A window that sends "search" to the web site has no page to run it in.
      if (auto* search = dynamic_cast<ExampleSearch*>(window.hosted_page("search")))
        search->example("타이레놀500");
      break;
    }
    case 2:
      window.navigate("phrases");
      break;
    // Reached for lesson 3, as show_lesson keeps the index within 0..3.
    default:
      window.navigate("supply");
  }
}

}  // namespace velmora::desktop_modern
