/*
 * Reads the word before the caret, or the selection, from the focused field of another program and
 * packs it with the state that insert later compares. capture first refuses on composition, window
 * identity, the policy's scopes and the kind of field. It then hands over to one of two readers:
 * the text pattern where the element offers it, else the classic edit control behind the element's
 * window handle. diagnostic_ is filled along the way, so it can also describe a field that was
 * refused.
 */
#include <string>
#include <vector>

#include "engine/input_policy/input_policy.h"
#include "foundation/errors.h"
#include "foundation/secure_store.h"
#include "foundation/text.h"
#include "windows/desktop/composition.h"
#include "windows/desktop/edit_control.h"
#include "windows/desktop/text_target.h"
#include "windows/win32/api.h"
#include "windows/win32/wide.h"

namespace velmora::desktop_win32 {
namespace {

constexpr std::size_t MAX_QUERY = 100;
constexpr int QUERY_READ = 101;  // one more than allowed, so a longer query is seen
// Counted back from the end of the selection, so selected text is part of the context.
constexpr int MAX_CONTEXT = 512;
constexpr std::size_t MAX_CONTROL_CLASS = 80;

[[noreturn]] void refuse(const char* message) {
  throw ValueError(message);
}

bool is_surrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

// UTF-16 units to code points; an unpaired surrogate stays as its own value,
// so callers can count it as one character and decide what to do with it.
std::u32string decode_units(std::u16string_view units) {
  std::u32string points;
  points.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // The units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      points.push_back(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      points.push_back(unit);
    }
  }
  return points;
}

// Half a pair is no word character, so the unit-by-unit scan in capture_classic_edit stops at a
// character beyond U+FFFF.
bool is_word(char32_t c) {
  return !is_surrogate(c) && text::is_word(c);
}

// Tab, CR and LF count too, so a selection that spans lines is refused as a query.
bool has_control(std::u32string_view points) {
  for (char32_t c : points)
    if (c < 0x20) return true;
  return false;
}

bool has_surrogate(std::u32string_view points) {
  for (char32_t c : points)
    if (is_surrogate(c)) return true;
  return false;
}

// Context read from a range may end in half a surrogate pair (the read was
// cut there); that half is dropped, any other lone surrogate shown as U+FFFD.
std::string context_text(std::u16string_view units) {
  std::u32string points = decode_units(units);
  if (!points.empty() && points.back() >= 0xD800 && points.back() <= 0xDBFF) points.pop_back();
  for (char32_t& c : points)
    if (is_surrogate(c)) c = 0xFFFD;
  return text::from_u32(points);
}

// A missing key gives the fallback, but a value of the wrong type throws, so a malformed scope is
// not taken for "all".
std::string json_text(const Json& policy, const char* key, const char* fallback) {
  const auto found = policy.find(key);
  if (found == policy.end()) return fallback;
  if (!found->is_string()) throw TypeError(std::string(key) + " must be text");
  return found->get<std::string>();
}

// Returns a reference into policy or to the static empty array, so policy must outlive its use.
const Json& json_list(const Json& policy, const char* key) {
  static const Json empty = Json::array();
  const auto found = policy.find(key);
  return found == policy.end() ? empty : *found;
}

template <typename Pattern>
std::shared_ptr<Pattern> pattern_or_nothing(const win32::ElementPtr& element, int id) {
  try {
    return std::dynamic_pointer_cast<Pattern>(element->GetCurrentPattern(id));
  } catch (const std::exception&) {
    return nullptr;  // a failed request counts as no pattern
  }
}

}  // namespace

CaptureTarget TextTarget::capture(win32::HWND hwnd, bool context, const Json& policy) {
  auto& api = win32::api();
  // Cleared before the first call that can throw, so a failed capture does not leave the previous
  // field's data behind.
  diagnostic_ = Json::object();
  // The element first: across processes only it and the IME window can
  // tell whether a syllable is still open.
  const win32::ElementPtr element = automation_->GetFocusedElement();
  const bool composing = composition_active(hwnd, element);
  diagnostic_["composition"] = composing;
  if (context && composing) refuse("한글 조합이 끝난 뒤 미리보기를 표시합니다.");

  if (!element) refuse("원래 창의 입력 위치를 확인할 수 없습니다.");
  diagnostic_["controlType"] = element->CurrentControlType();
  diagnostic_["controlClass"] =
      text::cut(context_text(element->CurrentClassName()), MAX_CONTROL_CLASS);

  // Focus may have moved since hwnd was chosen: the window must still be in front and the element
  // must belong to the same process.
  win32::DWORD pid = 0;
  api.GetWindowThreadProcessId(hwnd, &pid);
  if (hwnd == nullptr || api.GetForegroundWindow() != hwnd ||
      static_cast<win32::DWORD>(element->CurrentProcessId()) != pid)
    refuse("원래 창의 입력 위치를 확인할 수 없습니다.");

  // A null or empty policy skips both scopes. The process name is looked up only when app_scope is
  // not "all"; a process that cannot be opened is then judged by the name "".
  if (policy.is_object() && !policy.empty()) {
    const std::string app_scope = json_text(policy, "app_scope", "all");
    if (app_scope != "all" &&
        !input_policy::permits(process_name(pid), app_scope, json_list(policy, "app_list")))
      refuse("이 프로그램에서는 자동완성을 사용하지 않도록 설정되어 있습니다.");
    const std::string field_scope = json_text(policy, "field_scope", "all");
    if (field_scope != "all" &&
        !input_policy::permits(context_text(element->CurrentAutomationId()), field_scope,
                               json_list(policy, "field_list")))
      refuse("이 입력 칸에서는 자동완성을 사용하지 않도록 설정되어 있습니다.");
  }

  // Comes before either reader asks for text, so neither of them reads a password field.
  if (static_cast<win32::DWORD>(element->CurrentProcessId()) == api.GetCurrentProcessId() ||
      element->CurrentIsPassword() || !element->CurrentIsEnabled())
    refuse("외부 프로그램의 일반 입력 칸에서 단축키를 누르세요.");
  const int control_type = element->CurrentControlType();
  if (control_type != win32::UIA_EditControlTypeId &&
      control_type != win32::UIA_DocumentControlTypeId)
    refuse("텍스트 입력 칸을 선택한 뒤 다시 실행하세요.");

  const auto value =
      pattern_or_nothing<win32::IUIAutomationValuePattern>(element, win32::UIA_ValuePatternId);
  // A field without the value pattern passes here; the text reader checks the read-only attribute
  // itself and the classic reader refuses.
  if (value && value->CurrentIsReadOnly()) refuse("읽기 전용 입력 칸입니다.");

  const auto pattern =
      pattern_or_nothing<win32::IUIAutomationTextPattern>(element, win32::UIA_TextPatternId);
  if (pattern) return capture_text_pattern(hwnd, element, *pattern, context);
  return capture_classic_edit(hwnd, element, value != nullptr, context);
}

CaptureTarget TextTarget::capture_text_pattern(win32::HWND hwnd, const win32::ElementPtr& element,
                                               win32::IUIAutomationTextPattern& pattern,
                                               bool context) {
  using namespace win32;
  const auto selections = pattern.GetSelection();
  if (!selections || selections->Length() != 1) refuse("한 곳의 커서 또는 한 단어만 선택하세요.");
  TextRangePtr span = selections->GetElement(0)->Clone();
  if (!span->GetAttributeValue(UIA_IsReadOnlyAttributeId).is_false())
    refuse("수정 가능한 텍스트인지 확인할 수 없습니다.");
  // sel keeps the selection as found, for insert to compare with the live one, while span may move
  // back to the start of the word.
  const TextRangePtr sel = span->Clone();

  // Only a plain caret is tested: an empty range is stretched by one character to see whether a
  // word goes on after it.
  if (context && span->GetText(1).empty()) {
    const TextRangePtr probe = span->Clone();
    probe->MoveEndpointByUnit(TextPatternRangeEndpoint_End, TextUnit_Character, 1);
    const std::u32string next = decode_units(probe->GetText(1));
    if (!next.empty() && is_word(next.front())) refuse("단어 끝에서 미리보기를 표시합니다.");
  }

  std::u32string query = decode_units(span->GetText(QUERY_READ));
  if (query.empty()) {
    // A plain caret: the word that ends here, unless it ends in white space.
    span->MoveEndpointByUnit(TextPatternRangeEndpoint_Start, TextUnit_Word, -1);
    query = decode_units(span->GetText(QUERY_READ));
    if (query.empty() || text::is_space(query.back())) {
      // Back to the caret itself, so that an empty query goes with an empty span and insert adds
      // text there instead of replacing the white space.
      span = sel->Clone();
      query.clear();
    }
  }
  // A lone surrogate cannot be written back exactly either.
  if (query.size() > MAX_QUERY || has_control(query) || has_surrogate(query))
    refuse("짧은 검색어 한 개를 선택한 뒤 실행하세요.");

  std::string context_value;
  if (context) {
    // Starts from sel, not span: the range is collapsed to the selection's end and then stretched
    // backwards.
    const TextRangePtr probe = sel->Clone();
    probe->MoveEndpointByRange(TextPatternRangeEndpoint_Start, *sel, TextPatternRangeEndpoint_End);
    probe->MoveEndpointByUnit(TextPatternRangeEndpoint_Start, TextUnit_Character, -MAX_CONTEXT);
    context_value = context_text(probe->GetText(MAX_CONTEXT));
  }

  CaptureTarget target;
  target.hwnd = hwnd;
  target.element = element;
  target.text = text::from_u32(query);
  target.context = std::move(context_value);
  // Before writing, insert checks that span still reads as target.text and that the live selection
  // equals sel, then selects span for the typed events to replace.
  target.form = TextPatternForm{span, sel, sel->GetBoundingRectangles()};
  return target;
}

CaptureTarget TextTarget::capture_classic_edit(win32::HWND hwnd, const win32::ElementPtr& element,
                                               bool has_value_pattern, bool context) {
  // The handle is needed because this reader and insert work by window handle. The value pattern
  // is required because insert checks read-only through it again.
  const win32::HWND edit = element->CurrentNativeWindowHandle();
  if (text::casefold(context_text(element->CurrentClassName())) != "edit" || edit == nullptr ||
      !has_value_pattern)
    refuse("이 프로그램은 커서 읽기를 지원하지 않습니다.");

  const EditState state = edit_state(edit);
  const std::u16string& content = state.content;  // units are characters here
  const int start = state.start;
  const int end = state.end;
  if (context && start == end && end < static_cast<int>(content.size()) && is_word(content[end]))
    refuse("단어 끝에서 미리보기를 표시합니다.");

  // A selection is taken as it is. For a caret at 14 in "see well-known", begin goes back to 4 and
  // the query is "well-known"; after a space it stays at the caret and the query is empty.
  int begin = start;
  if (start == end)
    while (begin > 0 && (is_word(content[begin - 1]) || content[begin - 1] == u'-'))
      --begin;
  const std::u32string query =
      decode_units(std::u16string_view(content).substr(begin, end - begin));
  if (query.size() > MAX_QUERY || has_control(query)) refuse("짧은 검색어를 선택하세요.");

  const std::string whole = win32::narrow(content);
  ClassicEditForm form;
  form.edit = edit;
  form.start = start;
  form.end = end;
  form.begin = begin;
  // insert hashes the content again and cancels on a difference, so a change anywhere in the field
  // counts, not just one in the word.
  form.contentHash = secure_store::sha256_hex(whole);

  CaptureTarget target;
  target.hwnd = hwnd;
  target.element = element;
  target.text = text::from_u32(query);
  if (context) {
    // With end at 700 the context starts at 188; with end at 30 it starts at 0.
    const int from = std::max(0, end - MAX_CONTEXT);
    target.context = win32::narrow(std::u16string_view(content).substr(from, end - from));
  }
  target.form = std::move(form);
  return target;
}

}  // namespace velmora::desktop_win32
