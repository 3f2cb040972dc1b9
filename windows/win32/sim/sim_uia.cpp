// UI Automation over the simulated desktop: elements for windows and fields,
// the value pattern, and the text pattern with its ranges.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundation/text.h"
#include "windows/win32/constants.h"
#include "windows/win32/sim/sim_desktop.h"
#include "windows/win32/sim/state.h"
#include "windows/win32/wide.h"

namespace win32 {
namespace {

using StatePtr = std::shared_ptr<sim::State>;

constexpr HRESULT TYPE_E_CANTLOADLIBRARY = static_cast<HRESULT>(0x80029C4A);
constexpr int UIA_WindowControlTypeId = 50032;
constexpr int UIA_PaneControlTypeId = 50033;

// UI Automation is a COM client: the calling thread must have initialised COM.
void require_com(sim::State& state) {
  // Membership alone is tested: CoInitializeEx adds the thread and CoUninitialize erases it once
  // its count reaches zero. The set belongs to the shared state, so callers hold the state's mutex
  // here.
  if (state.com_threads.count(sim::current_thread()) == 0)
    throw ComError(CO_E_NOTINITIALIZED, "CoInitialize has not been called.");
}

constexpr int UiaRuntimeIdPrefix = 42;
constexpr int UiaAppendRuntimeId = 3;

// The low 32 bits of a handle, as a runtime identifier carries a window's.
int handle_number(HWND hwnd) {
  // The cast to 32 bits drops the upper half of a 64-bit handle: 0x100000004 gives 4. Handles that
  // differ only above bit 31 therefore give the same number.
  return static_cast<int>(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(hwnd)));
}

// Marked noreturn so that live and live_field can dereference straight after their test.
[[noreturn]] void gone() {
  throw ComError(UIA_E_ELEMENTNOTAVAILABLE, "Element not available");
}

// Looks the handle up afresh on each call instead of keeping a pointer, so an element, pattern or
// range that outlives its window throws UIA_E_ELEMENTNOTAVAILABLE. The reference is good only
// while the caller holds the state's mutex.
sim::Window& live(sim::State& state, HWND hwnd) {
  sim::Window* w = state.window(hwnd);
  if (w == nullptr) gone();
  return *w;
}

// Fails in the same way for a window that exists but has no field, so text ranges need no separate
// test for it.
sim::Field& live_field(sim::State& state, HWND hwnd) {
  sim::Window& w = live(state, hwnd);
  if (!w.field) gone();
  return *w.field;
}

// Half of a surrogate pair cannot be classified by itself, so it counts as a word character. Both
// halves then look alike to word_start, which puts no word boundary between them.
bool word_unit(char16_t c) {
  return c < 0xD800 || c > 0xDFFF ? velmora::text::is_word(c) : true;
}
// A line feed is kept out of the blanks because word_start makes it a word of its own; otherwise
// it would be swallowed as trailing space of the word before it.
bool space_unit(char16_t c) {
  return c != u'\n' && velmora::text::is_space(c);
}

// Word starts as an edit control's text provider reports them: a word is a
// run of word characters or one other character, with its trailing blanks.
bool word_start(const std::u16string& text, int at) {
  // In "ab, cd\n" the starts are 0 (a), 2 (the comma), 4 (c) and 6 (the line feed). Position 3 is
  // a blank that belongs to the comma, and position 7 is the end of the text, which is no start.
  // The two bounds tests must come first, as the code below reads text[at - 1] and text[at].
  if (at <= 0) return true;
  if (at >= static_cast<int>(text.size())) return false;
  char16_t c = text[at], before = text[at - 1];
  if (c == u'\n' || before == u'\n') return true;
  if (space_unit(c)) return false;
  if (space_unit(before)) return true;
  return !(word_unit(c) && word_unit(before));
}

// Walks back to just after the previous line feed, or to 0. When at stands on a line feed, the
// result is the start of the line which that line feed ends.
int line_start(const std::u16string& text, int at) {
  while (at > 0 && text[at - 1] != u'\n')
    --at;
  return at;
}

// A range holds a field handle and two offsets in UTF-16 units, not the text itself. The text can
// change under it, so each method brings the offsets into the current length before using them.
// The public methods take the mutex; the private helpers expect it to be held already.
class SimTextRange final : public IUIAutomationTextRange {
 public:
  SimTextRange(StatePtr state, HWND field, int start, int end)
      : state_(std::move(state)), field_(field), start_(start), end_(end) {}

  TextRangePtr Clone() override {
    std::lock_guard lock(state_->mutex);
    // Called for its check alone: cloning a range whose field has gone throws instead of giving a
    // dead copy.
    live_field(*state_, field_);
    return std::make_shared<SimTextRange>(state_, field_, start_, end_);
  }

  bool Compare(const IUIAutomationTextRange& other) override {
    std::lock_guard lock(state_->mutex);
    sim::Field& f = live_field(*state_, field_);
    // Only ranges of this class have offsets to compare, so a foreign implementation is an invalid
    // argument rather than merely unequal.
    auto* o = dynamic_cast<const SimTextRange*>(&other);
    if (o == nullptr) throw ComError(E_INVALIDARG, "The parameter is incorrect.");
    auto [a, b] = clamped(f);
    // The other range is clamped to this field's text even if it belongs to another field; the
    // field_ test below then makes the answer false whatever the offsets are.
    auto [c, d] = o->clamped(f);
    return o->field_ == field_ && a == c && b == d;
  }

  // Moves one endpoint up to |count| units and returns the signed number of units moved, which is
  // smaller when the text runs out. In "ab, cd\n", moving the start from 0 by 5 words passes 2, 4
  // and 6, ends at 7 and returns 4.
  int MoveEndpointByUnit(int endpoint, int unit, int count) override {
    std::lock_guard lock(state_->mutex);
    sim::Field& f = live_field(*state_, field_);
    // Stored offsets may lie past the end if the text has shrunk. They must be brought into range
    // before the loops below index the text with them.
    normalize(f);
    int length = static_cast<int>(f.text.size());
    // A reference, so assigning point in the loop writes start_ or end_ directly. Any value other
    // than the start constant selects the end.
    int& point = endpoint == TextPatternRangeEndpoint_Start ? start_ : end_;
    int moved = 0;
    for (int step = 0; step < std::abs(count); ++step) {
      int next = point;
      if (count > 0) {
        if (point >= length) break;
        if (unit == TextUnit_Word) {
          // The step comes before the test, so a point already on a word start still moves on. The
          // end of the text stops the loop too, although word_start is false there.
          do
            ++next;
          while (next < length && !word_start(f.text, next));
        } else if (unit == TextUnit_Line) {
          // Goes to the line feed and then past it. In "ab\ncd" a point at 1 goes to 3, and from
          // there to 5, the end of the text, which still counts as one line moved.
          while (next < length && f.text[next] != u'\n')
            ++next;
          if (next < length) ++next;
        } else if (unit == TextUnit_Character || unit == TextUnit_Format) {
          ++next;
        } else {
          // Any other unit is treated as the whole document, so one step reaches the end and the
          // next one breaks out.
          next = length;
        }
      } else {
        if (point <= 0) break;
        if (unit == TextUnit_Word) {
          do
            --next;
          while (next > 0 && !word_start(f.text, next));
        } else if (unit == TextUnit_Line) {
          // Starting from point - 1 makes a point at a line's start go to the line before. In
          // "ab\ncd" offset 4 goes to 3, and offset 3 goes to 0.
          next = line_start(f.text, point - 1);
        } else if (unit == TextUnit_Character || unit == TextUnit_Format) {
          --next;
        } else {
          next = 0;
        }
      }
      point = next;
      moved += count > 0 ? 1 : -1;
    }
    // An endpoint moved past the other one drags it along.
    if (start_ > end_) {
      if (endpoint == TextPatternRangeEndpoint_Start)
        end_ = start_;
      else
        start_ = end_;
    }
    return moved;
  }

  void MoveEndpointByRange(int endpoint, const IUIAutomationTextRange& other,
                           int other_endpoint) override {
    std::lock_guard lock(state_->mutex);
    sim::Field& f = live_field(*state_, field_);
    auto* o = dynamic_cast<const SimTextRange*>(&other);
    if (o == nullptr || o->field_ != field_)
      throw ComError(E_INVALIDARG, "The parameter is incorrect.");
    // The other range's offsets are copied before anything here is written, so a range may be
    // passed to itself.
    auto [os, oe] = o->clamped(f);
    normalize(f);
    int target = other_endpoint == TextPatternRangeEndpoint_Start ? os : oe;
    if (endpoint == TextPatternRangeEndpoint_Start) {
      start_ = target;
      // The endpoint that was not named gives way to keep start_ <= end_: moving the start of 2..5
      // to 7 leaves the empty range 7..7.
      end_ = std::max(end_, start_);
    } else {
      end_ = target;
      start_ = std::min(start_, end_);
    }
  }

  std::u16string GetText(int max_length) override {
    std::lock_guard lock(state_->mutex);
    sim::Field& f = live_field(*state_, field_);
    auto [start, end] = clamped(f);
    std::u16string out =
        f.text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    // A negative max_length means no limit, and zero gives an empty string. The limit counts
    // UTF-16 units, as the offsets do.
    if (max_length >= 0 && out.size() > static_cast<std::size_t>(max_length))
      out.resize(static_cast<std::size_t>(max_length));
    return out;
  }

  AttributeValue GetAttributeValue(int attribute) override {
    std::lock_guard lock(state_->mutex);
    sim::Window& w = live(*state_, field_);
    if (!w.field) gone();
    if (attribute != UIA_IsReadOnlyAttributeId) return AttributeValue{};
    // The window style wins over the field's configured answer, which is used only when
    // ES_READONLY is not set. Other attributes get a default-constructed value.
    if ((w.style & ES_READONLY) != 0) return AttributeValue{AttributeValue::Type::boolean, true};
    return w.field->options.read_only_attribute;
  }

  std::vector<double> GetBoundingRectangles() override {
    std::lock_guard lock(state_->mutex);
    sim::Field& f = live_field(*state_, field_);
    auto [start, end] = clamped(f);
    std::vector<double> out;
    auto add = [&](int from, int to) {
      // The line number is the count of line feeds before the offset, and the column is the
      // distance from the line's start. Each UTF-16 unit is taken to be char_width wide, and lines
      // do not wrap.
      int line = static_cast<int>(std::count(f.text.begin(), f.text.begin() + from, u'\n'));
      int column = from - line_start(f.text, from);
      out.insert(out.end(), {f.origin_x + column * f.char_width, f.origin_y + line * f.line_height,
                             (to - from) * f.char_width, f.line_height});
    };
    if (start == end) {
      // An empty range has no box unless the field is set to give one; that box has zero width and
      // the height of a line.
      if (f.empty_range_rectangle) add(start, start);
      return out;
    }
    int from = start;
    // The loop runs to end inclusive so that the last piece is closed even without a line feed
    // after it. Empty pieces are skipped, so a range that covers only a line feed gives no box at
    // all.
    for (int at = start; at <= end; ++at) {
      if (at == end || f.text[at] == u'\n') {
        if (at > from) add(from, at);
        from = at + 1;
      }
    }
    return out;
  }

  void Select() override {
    std::lock_guard lock(state_->mutex);
    sim::Field& f = live_field(*state_, field_);
    // Replaces the whole list, so several earlier selections become this one. The range's own
    // offsets stay as they were; only the clamped pair is stored.
    f.selections = {clamped(f)};
    f.typing = false;
  }

 private:
  // Puts both offsets within 0 and the current length and orders them, without changing the range.
  // With a text of 3 units, 2..9 reads as 2..3.
  std::pair<int, int> clamped(const sim::Field& f) const {
    int length = static_cast<int>(f.text.size());
    int start = std::clamp(start_, 0, length), end = std::clamp(end_, 0, length);
    return {std::min(start, end), std::max(start, end)};
  }
  void normalize(const sim::Field& f) { std::tie(start_, end_) = clamped(f); }

  StatePtr state_;
  HWND field_;
  int start_;
  int end_;
};

// A snapshot of the selection at the time of the call. The ranges are shared, so moving one got
// from GetElement shows in the next GetElement of the same index.
class SimRangeArray final : public IUIAutomationTextRangeArray {
 public:
  explicit SimRangeArray(std::vector<TextRangePtr> ranges) : ranges_(std::move(ranges)) {}
  int Length() override { return static_cast<int>(ranges_.size()); }
  TextRangePtr GetElement(int index) override {
    if (index < 0 || index >= Length()) throw ComError(E_INVALIDARG, "The parameter is incorrect.");
    return ranges_[static_cast<std::size_t>(index)];
  }

 private:
  std::vector<TextRangePtr> ranges_;
};

class SimValuePattern final : public IUIAutomationValuePattern {
 public:
  SimValuePattern(StatePtr state, HWND field) : state_(std::move(state)), field_(field) {}
  bool CurrentIsReadOnly() override {
    std::lock_guard lock(state_->mutex);
    // Reads the style at each call, so a change made through SetWindowLongPtrW shows in a pattern
    // object obtained earlier.
    return (live(*state_, field_).style & ES_READONLY) != 0;
  }

 private:
  StatePtr state_;
  HWND field_;
};

// Every text-pattern field also offers the text edit pattern, which tells
// where the input method's open composition lies.
class SimTextPattern final : public IUIAutomationTextEditPattern {
 public:
  SimTextPattern(StatePtr state, HWND field) : state_(std::move(state)), field_(field) {}
  std::shared_ptr<IUIAutomationTextRangeArray> GetSelection() override {
    std::lock_guard lock(state_->mutex);
    sim::Field& f = live_field(*state_, field_);
    std::vector<TextRangePtr> ranges;
    // The stored pairs are put in order here, so the ranges handed out start with start <= end.
    // The pairs themselves are left alone.
    for (auto [start, end] : f.selections)
      ranges.push_back(std::make_shared<SimTextRange>(state_, field_, std::min(start, end),
                                                      std::max(start, end)));
    return std::make_shared<SimRangeArray>(std::move(ranges));
  }
  TextRangePtr GetActiveComposition() override {
    std::lock_guard lock(state_->mutex);
    sim::Field& f = live_field(*state_, field_);
    // No open composition is an ordinary state, so it is answered with null rather than an error.
    // With a composition of 3 units at offset 4 the range is 4..7.
    if (!f.composing_at) return nullptr;
    const int start = *f.composing_at;
    return std::make_shared<SimTextRange>(state_, field_, start,
                                          start + static_cast<int>(f.composition.size()));
  }

 private:
  StatePtr state_;
  HWND field_;
};

// An element stands for a window or a field; a null handle is the desktop.
class SimElement final : public IUIAutomationElement {
 public:
  SimElement(StatePtr state, HWND hwnd) : state_(std::move(state)), hwnd_(hwnd) {}
  HWND hwnd() const { return hwnd_; }

  int CurrentControlType() override {
    std::lock_guard lock(state_->mutex);
    if (hwnd_ == nullptr) return UIA_PaneControlTypeId;
    sim::Window& w = live(*state_, hwnd_);
    // A field's configured type comes before anything derived from the style, so a field that is a
    // child window is not reported as a pane.
    if (w.field) return w.field->options.control_type;
    return (w.style & WS_CHILD) != 0 ? UIA_PaneControlTypeId : UIA_WindowControlTypeId;
  }
  std::u16string CurrentClassName() override {
    std::lock_guard lock(state_->mutex);
    return hwnd_ == nullptr ? u"#32769" : live(*state_, hwnd_).class_name;
  }
  std::u16string CurrentAutomationId() override {
    std::lock_guard lock(state_->mutex);
    if (hwnd_ == nullptr) return u"";
    sim::Window& w = live(*state_, hwnd_);
    return w.field ? w.field->options.automation_id : u"";
  }
  int CurrentProcessId() override {
    std::lock_guard lock(state_->mutex);
    return hwnd_ == nullptr ? 0 : static_cast<int>(live(*state_, hwnd_).pid);
  }
  bool CurrentIsPassword() override {
    std::lock_guard lock(state_->mutex);
    // The low style bits mean different things to different window classes, so ES_PASSWORD counts
    // only when the window has a field. The null test comes first to keep the desktop away from
    // live.
    return hwnd_ != nullptr && (live(*state_, hwnd_).style & ES_PASSWORD) != 0 &&
           live(*state_, hwnd_).field != nullptr;
  }
  bool CurrentIsEnabled() override {
    std::lock_guard lock(state_->mutex);
    if (hwnd_ == nullptr) return true;
    sim::Window& w = live(*state_, hwnd_);
    // A field can be disabled by the window style or by its own flag, and either one is enough.
    return (w.style & WS_DISABLED) == 0 && (!w.field || w.field->enabled);
  }
  HWND CurrentNativeWindowHandle() override {
    std::lock_guard lock(state_->mutex);
    if (hwnd_ == nullptr) return nullptr;
    sim::Window& w = live(*state_, hwnd_);
    // A windowless field still has a handle inside the simulation, by which its element finds it,
    // but clients see null as they would for a control without a window.
    return w.field && w.field->options.windowless ? nullptr : hwnd_;
  }
  std::shared_ptr<IUIAutomationPattern> GetCurrentPattern(int pattern) override {
    std::lock_guard lock(state_->mutex);
    if (hwnd_ == nullptr) return nullptr;
    sim::Window& w = live(*state_, hwnd_);
    if (!w.field) return nullptr;
    // A pattern the field does not offer falls through to null, so clients must test the result.
    // Both text pattern identifiers are answered with the same class.
    if (pattern == UIA_ValuePatternId && w.field->options.value_pattern)
      return std::make_shared<SimValuePattern>(state_, hwnd_);
    if ((pattern == UIA_TextPatternId || pattern == UIA_TextEditPatternId) &&
        w.field->options.text_pattern)
      return std::make_shared<SimTextPattern>(state_, hwnd_);
    return nullptr;
  }
  void SetFocus() override {
    std::lock_guard lock(state_->mutex);
    if (hwnd_ == nullptr) return;
    sim::Window& w = live(*state_, hwnd_);
    // The focus is set for the window's own thread, not the caller's. Unlike SimDesktop::SetFocus,
    // this does not ask whether the two threads share input.
    state_->set_focus(w.thread, hwnd_);
  }
  // 42 and the window handle for an element that is a window, as UI
  // Automation gives them; a windowless field adds a part of its own to its
  // host's, so two of them in one window differ.
  std::vector<int> GetRuntimeId() override {
    std::lock_guard lock(state_->mutex);
    // For example, a windowless field with handle 0x20 in a host with handle 0x10 gives 42, 16, 3,
    // 32, and a window with handle 0x20 gives 42, 32. The desktop is 42, 0.
    if (hwnd_ == nullptr) return {UiaRuntimeIdPrefix, 0};
    sim::Window& w = live(*state_, hwnd_);
    if (w.field && w.field->options.windowless)
      return {UiaRuntimeIdPrefix, handle_number(w.parent), UiaAppendRuntimeId,
              handle_number(hwnd_)};
    return {UiaRuntimeIdPrefix, handle_number(hwnd_)};
  }

 private:
  StatePtr state_;
  HWND hwnd_;
};

// A CUIAutomation object; with Base = IUIAutomation2 a CUIAutomation8 one.
template <typename Base>
class SimAutomation : public Base {
 public:
  explicit SimAutomation(StatePtr state) : state_(std::move(state)) {}
  ElementPtr GetFocusedElement() override {
    std::lock_guard lock(state_->mutex);
    require_com(*state_);
    HWND focus = state_->focused_window();
    // With no focused window the foreground window stands in for it. If that is null too, the
    // element has a null handle and so is the desktop.
    return std::make_shared<SimElement>(state_, focus != nullptr ? focus : state_->foreground);
  }
  bool CompareElements(const ElementPtr& first, const ElementPtr& second) override {
    // Elements are equal when their handles are, even if they are separate objects, as two calls
    // to GetFocusedElement give. A null or foreign element equals nothing. No lock is needed,
    // because hwnd_ does not change after construction and no state is read.
    auto* a = dynamic_cast<SimElement*>(first.get());
    auto* b = dynamic_cast<SimElement*>(second.get());
    return a != nullptr && b != nullptr && a->hwnd() == b->hwnd();
  }

 protected:
  StatePtr state_;
};

// The system's defaults until the client sets its own.
class SimAutomation8 final : public SimAutomation<IUIAutomation2> {
 public:
  using SimAutomation::SimAutomation;
  DWORD ConnectionTimeout() override { return connection_; }
  void put_ConnectionTimeout(DWORD milliseconds) override { connection_ = milliseconds; }
  DWORD TransactionTimeout() override { return transaction_; }
  void put_TransactionTimeout(DWORD milliseconds) override { transaction_ = milliseconds; }

 private:
  DWORD connection_ = 2000;
  DWORD transaction_ = 20000;
};

}  // namespace

HRESULT SimDesktop::CoInitializeEx(void*, DWORD flags) {
  std::lock_guard lock(state_->mutex);
  state_->enter("CoInitializeEx");
  auto found = state_->com_threads.find(sim::current_thread());
  if (found == state_->com_threads.end()) {
    // The pair holds the thread's flags and its call count. A second call with the same flags
    // returns S_FALSE and raises the count to 2, so two CoUninitialize calls are then needed.
    state_->com_threads[sim::current_thread()] = {flags, 1};
    return S_OK;
  }
  // A refused call leaves the count alone, so it must not be matched by a CoUninitialize.
  if (found->second.first != flags) return RPC_E_CHANGED_MODE;
  ++found->second.second;
  return S_FALSE;
}

void SimDesktop::CoUninitialize() {
  std::lock_guard lock(state_->mutex);
  auto found = state_->com_threads.find(sim::current_thread());
  // A call without a matching CoInitializeEx does nothing. Erasing the entry at zero makes
  // require_com throw again and lets the thread initialise with other flags.
  if (found != state_->com_threads.end() && --found->second.second == 0)
    state_->com_threads.erase(found);
}

std::u16string SimDesktop::BindUIAutomationTypeLibrary(LPCWSTR path) {
  std::lock_guard lock(state_->mutex);
  state_->enter("BindUIAutomationTypeLibrary");
  std::u16string wanted = u"c:\\windows\\system32\\uiautomationcore.dll";
  // The null test must come before fold reads the path. The wanted path is written in lower case
  // because it is compared with a folded one.
  if (!state_->uia_available || path == nullptr || sim::fold(path) != wanted)
    throw ComError(TYPE_E_CANTLOADLIBRARY, "Error loading type library/DLL.");
  return u"<memory>";
}

std::shared_ptr<IUIAutomation> SimDesktop::CreateUIAutomation(AutomationClass which) {
  std::lock_guard lock(state_->mutex);
  state_->enter("CreateUIAutomation");
  // Checked before availability, so a thread without COM gets CO_E_NOTINITIALIZED even when the
  // class is not registered.
  require_com(*state_);
  if (!state_->uia_available ||
      (which == AutomationClass::CUIAutomation8 && !state_->uia8_available))
    throw ComError(REGDB_E_CLASSNOTREG, "Class not registered");
  if (which == AutomationClass::CUIAutomation8) return std::make_shared<SimAutomation8>(state_);
  return std::make_shared<SimAutomation<IUIAutomation>>(state_);
}

void SimDesktop::set_uia_available(bool available) {
  std::lock_guard lock(state_->mutex);
  // Read when a type library is bound or an automation object is created. Objects handed out
  // earlier do not look at it and keep working.
  state_->uia_available = available;
}

void SimDesktop::set_uia8_available(bool available) {
  std::lock_guard lock(state_->mutex);
  state_->uia8_available = available;
}

}  // namespace win32
