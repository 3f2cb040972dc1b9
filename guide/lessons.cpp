/*
 * Holds the guide's wording as one constant table and turns it into finished texts. lesson_text
 * reads three settings, expands the accept key into a full sentence and puts the values into a
 * lesson's steps, while intro and tip are copied as they stand. text_guide runs lesson_text over
 * the whole table without settings and joins the results under a heading. Nothing is kept between
 * calls, so the order of calls does not matter.
 */
#include "guide/lessons.h"

#include "foundation/errors.h"

namespace velmora::desktop_guide {

// Only the steps pass through fill, so a {name} written into an intro, tip or title would be shown
// with its braces. The table size is repeated in the header's declaration, and text_guide's array
// of parts depends on it too.
const std::array<Lesson, 4> LESSONS = {{
    {"1. 자동완성",
     "입력하던 곳에서 바로 쓰세요",
     "의사용과 약사용을 원하는 순간에 전환할 수 있습니다. 같은 모드의 단축키를 다시 누르면 "
     "자동완성이 꺼집니다.",
     {"입력할 칸을 선택하고, 약사용은 {pharmacist} / 의사용은 {physician}를 누릅니다.",
      "단어의 앞부분을 입력합니다. 약사용은 약품명·성분명·약학 용어를 함께 찾습니다. 종류 선택 "
      "없이 후보 옆 구분을 보고 ↑↓로 고릅니다.",
      "{accept} 추천 목록만 닫으려면 Esc, 자동완성을 끄려면 켤 때 쓴 단축키를 한 번 더 누릅니다."},
     "의사용·약사용 설정에서 한국어 / 영어 / 영어 + 한국어를 각각 고를 수 있습니다. 「저장하고 "
     "상주」를 한 번 누르면 계속 적용됩니다. 약사용은 다른 언어 이름이 없으면 수록된 이름을 "
     "표시합니다.\n"
     "창의 X는 숨기기입니다. 완전히 끝내려면 「프로그램 종료」를 누릅니다.",
     "설정으로 돌아가기",
     std::nullopt},
    {"2. 약 찾기",
     "이름과 함량으로 찾고 원문을 확인하세요",
     "「약 이름·성분 찾기」의 연습 버튼을 누르면 바로 검색됩니다.",
     {"「타이레놀 500」을 누릅니다. 이름과 숫자를 띄어 써도 찾습니다. 산제와 정제는 서로 다른 "
      "품목입니다.",
      "「감기약」을 누르면 수록된 효능 설명에서 「감기」를 찾습니다. 검색 근거를 보고 제품을 "
      "선택하면 효능 원문이 열립니다.",
      "제품명·함량·업체를 확인하고 「확인할 항목」에서 사용법·보관 등을 고릅니다. 아래 설명이 "
      "좁으면 「설명 크게」를 누르세요. 「함께 보기」를 누르면 목록과 설명을 함께 볼 수 "
      "있습니다."},
     "효능 검색은 e약은요 설명이 수록된 품목에 한합니다. 「감기성 설사」처럼 다른 문맥도 "
     "검색되므로 모든 감기약 목록으로 해석하지 마세요.\n"
     "설명이 없거나 최신 내용이 필요하면 「식약처 최신 원문」을 여세요.",
     "약 이름·성분 찾기 열기",
     "product"},
    {"3. 내 문장",
     "의사용·약사용에서 같은 방식으로 등록하세요",
     "「내 단축어 · 문장」은 두 모드가 같은 목록을 사용하는 화면입니다.",
     {"「새 문구」를 누르고 단축어와 문장을 입력합니다. 예: 입고문의 → 현재 주문 가능 여부와 입고 "
      "예정일을 확인 부탁드립니다.",
      "「저장」을 누릅니다. 여러 문장을 한꺼번에 등록하려면 「목록에 추가 / 수정」을 누른 뒤 새 "
      "문구를 작성하고 마지막에 저장합니다.",
      "빈 메모장에 커서를 두고 {pharmacist}로 약사용을 켠 뒤 단축어 앞부분을 입력합니다. 후보를 "
      "선택하고 Tab 또는 Enter로 확정합니다."},
     "「선택 삭제」도 마지막에 저장해야 적용됩니다. 「취소」는 저장하지 않은 편집을 버립니다.\n"
     "[항목]은 사용할 때 직접 채울 빈칸입니다. 약품 화면의 「문의 문장 등록」은 초안을 불러올 "
     "뿐, 바로 저장하거나 발송하지 않습니다.",
     "내 단축어 · 문장 열기",
     "phrases"},
    {"4. 공급 소식",
     "공급중단·부족 보고를 모아보세요",
     "「공급중단·부족 소식」은 식약처에 보고된 내용을 모아 보여줍니다.",
     {"제품명 또는 성분명을 검색합니다. 빈 검색어로 검색하면 수집된 보고를 최신순으로 "
      "보여줍니다.",
      "자주 확인할 검색어는 「검색어 관심 등록」을 누릅니다. 「관심 검색어만」으로 모아볼 수 "
      "있습니다.",
      "공지의 제품·보고일을 확인하고 「선택 공지 공식 원문」을 엽니다. 「문의 문장 등록」으로 "
      "단축어 문장 초안을 준비할 수도 있습니다."},
     "현재는 저장된 수집본이며 매일 자동으로 새로 수집하지 않습니다. 최신 내용은 「식약처 최신 "
     "목록」을 누르세요.\n"
     "과거 보고도 포함합니다. 실제 재고·주문·입고일은 공급처에 확인하세요. 관심 등록은 검색어 "
     "저장이며 실시간 알림이 아닙니다.",
     "공급중단·부족 소식 열기",
     "supply"},
}};

namespace {

// Gives a complete sentence because {accept} stands at the start of a step with more text after
// it. Any other key, the empty string included, ends in KeyError.
std::string accept_sentence(const std::string& key) {
  if (key == "selected-enter")
    return "화살표로 원하는 후보를 고른 뒤 Enter를 누릅니다. Tab은 다음 칸 이동에 그대로 "
           "씁니다.";
  if (key == "enter") return "Enter로 후보를 확정합니다.";
  if (key == "tab-enter") return "Tab 또는 Enter로 후보를 확정합니다.";
  if (key == "click") return "마우스로 원하는 후보를 클릭합니다.";
  throw KeyError(key);
}

// The record's text at key, or fallback when the key is absent.
std::string member(const Json& settings, const char* key, const char* fallback) {
  // Null settings, the default argument of lesson_text, are not an object and so yield the
  // fallback; text_guide gets its default hotkeys this way.
  if (!settings.is_object()) return fallback;
  auto found = settings.find(key);
  if (found == settings.end()) return fallback;
  if (found->is_string()) return found->get<std::string>();
  // A value that is not text is shown as its JSON form, so the number 5 becomes "5" and null
  // becomes "null".
  return found->dump();
}

// Works in one pass from left to right. Inserted values are not scanned again, so a hotkey text
// that itself holds "{accept}" stays literal.
std::string fill(std::string_view step, const std::string& physician, const std::string& pharmacist,
                 const std::string& accept) {
  std::string out;
  std::size_t at = 0;
  while (at < step.size()) {
    if (step[at] == '{') {
      std::size_t end = step.find('}', at);
      if (end != std::string_view::npos) {
        std::string_view name = step.substr(at + 1, end - at - 1);
        const std::string* value = name == "physician"    ? &physician
                                   : name == "pharmacist" ? &pharmacist
                                   : name == "accept"     ? &accept
                                                          : nullptr;
        // An unknown name or a brace without a partner falls through to the plain copy below, so
        // "{x}" comes out as "{x}".
        if (value) {
          out += *value;
          at = end + 1;
          continue;
        }
      }
    }
    out += step[at++];
  }
  return out;
}

}  // namespace

LessonText lesson_text(int index, const Json& settings) {
  if (index < 0 || index >= static_cast<int>(LESSONS.size()))
    throw KeyError("lesson " + std::to_string(index));
  const std::string physician = member(settings, "hotkey", "Ctrl+Space");
  const std::string pharmacist = member(settings, "pharmacy_hotkey", "Alt+Space");
  // Resolved for whichever lesson is asked for, so an unknown accept_key throws even for a lesson
  // whose steps have no {accept}.
  const std::string accept = accept_sentence(member(settings, "accept_key", "selected-enter"));
  const Lesson& lesson = LESSONS[index];
  LessonText text{std::string(lesson.intro), "", std::string(lesson.tip)};
  for (std::size_t k = 0; k < lesson.steps.size(); ++k) {
    if (k > 0) text.steps += "\n\n";
    text.steps +=
        std::to_string(k + 1) + ". " + fill(lesson.steps[k], physician, pharmacist, accept);
  }
  return text;
}

std::string text_guide() {
  // Two heading parts and four lessons, lesson i going to slot i + 2. A fifth lesson needs a
  // seventh slot here.
  std::array<std::string, 6> parts;
  parts[0] = "벨모라 · 3분 사용 가이드";
  parts[1] = "기본 단축키 기준입니다. 앱에서 변경한 단축키는 앱 안 안내에 표시됩니다.";
  for (int i = 0; i < static_cast<int>(LESSONS.size()); ++i) {
    const Lesson& lesson = LESSONS[i];
    LessonText text = lesson_text(i);
    parts[i + 2] = std::string(lesson.label) + " — " + std::string(lesson.title) + "\n\n" +
                   text.intro + "\n\n" + text.steps + "\n\n" + text.tip;
  }
  // The rule character takes several bytes in UTF-8, so it is appended as a string and not
  // repeated as a single char.
  std::string rule;
  for (int i = 0; i < 24; ++i)
    rule += "─";
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += "\n\n" + rule + "\n\n";
    out += parts[i];
  }
  return out + "\n";
}

}  // namespace velmora::desktop_guide
