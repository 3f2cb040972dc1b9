// UI Automation over simulated fields: the focused element, its properties
// and patterns, and text ranges.
#include <thread>

#include "tests/windows/win32/sim_fixture.h"

namespace velmora::testing {
namespace {

using namespace win32;

// Enters COM on the test's thread and creates the automation client there. Tests focus a simulated
// field and then read it through the client, as the focused element is their way in.
class UiaTest : public SimTest {
 protected:
  UiaTest()
      : com(api.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)),
        automation(api.CreateUIAutomation(AutomationClass::CUIAutomation)) {}
  ~UiaTest() override { api.CoUninitialize(); }

  // Declared before automation because members are initialised in order of declaration, and the
  // client can't be created before COM is entered.
  HRESULT com;

  // Gives null when the element has no text pattern, as the cast of a null pointer is null again.
  std::shared_ptr<IUIAutomationTextPattern> text_pattern(const ElementPtr& element) {
    return std::dynamic_pointer_cast<IUIAutomationTextPattern>(
        element->GetCurrentPattern(UIA_TextPatternId));
  }
  // Moves the focus to the field first, since the range is read from whatever element has the
  // focus. Expects exactly one selected range; a caret counts as an empty one.
  TextRangePtr selection(HWND field) {
    sim.focus(field);
    auto pattern = text_pattern(automation->GetFocusedElement());
    auto ranges = pattern->GetSelection();
    EXPECT_EQ(ranges->Length(), 1);
    return ranges->GetElement(0);
  }

  std::shared_ptr<IUIAutomation> automation;
};

TEST_F(UiaTest, FocusedElementDescribesTheField) {
  HWND top = program_window();
  FieldOptions options;
  options.text = u"abc";
  options.automation_id = u"memo";
  options.style = ES_PASSWORD;
  HWND field = sim.add_field(top, options);
  sim.focus(field);
  ElementPtr element = automation->GetFocusedElement();
  EXPECT_EQ(element->CurrentControlType(), UIA_EditControlTypeId);
  EXPECT_EQ(element->CurrentClassName(), u"Edit");
  EXPECT_EQ(element->CurrentAutomationId(), u"memo");
  // The field has no program of its own: its process is that of the top-level window.
  DWORD pid = 0;
  api.GetWindowThreadProcessId(top, &pid);
  EXPECT_EQ(element->CurrentProcessId(), static_cast<int>(pid));
  EXPECT_TRUE(element->CurrentIsPassword());
  EXPECT_TRUE(element->CurrentIsEnabled());
  EXPECT_EQ(element->CurrentNativeWindowHandle(), field);
  // Two separate requests for the focused element must compare as the same field.
  EXPECT_TRUE(automation->CompareElements(element, automation->GetFocusedElement()));

  auto value = std::dynamic_pointer_cast<IUIAutomationValuePattern>(
      element->GetCurrentPattern(UIA_ValuePatternId));
  ASSERT_NE(value, nullptr);
  EXPECT_FALSE(value->CurrentIsReadOnly());
  // The pattern was fetched before the style changed, so this shows that it reads the field's
  // present state and not a copy.
  sim.set_style(field, ES_READONLY);
  EXPECT_TRUE(value->CurrentIsReadOnly());
  EXPECT_EQ(element->GetCurrentPattern(UIA_TextPatternId), nullptr);  // a classic edit

  EXPECT_EQ(element->GetRuntimeId(), automation->GetFocusedElement()->GetRuntimeId());

  // The element is live too: it was obtained while the field was enabled.
  sim.set_enabled(field, false);
  EXPECT_FALSE(element->CurrentIsEnabled());
  HWND other = sim.add_edit(top, u"");
  sim.focus(other);
  EXPECT_FALSE(automation->CompareElements(element, automation->GetFocusedElement()));
  EXPECT_NE(element->GetRuntimeId(), automation->GetFocusedElement()->GetRuntimeId());
  // An element can outlive its field. Reading it then throws, so callers must expect ComError even
  // from a property that worked before.
  sim.remove_window(field);
  EXPECT_THROW(element->CurrentControlType(), ComError);
}

// Two fields drawn by one window (a browser's, say) share its handle, its
// process and maybe an empty automation id; their runtime ids differ.
TEST_F(UiaTest, WindowlessFieldsHaveRuntimeIdsOfTheirOwn) {
  HWND top = program_window();
  FieldOptions options;
  options.windowless = true;
  options.text_pattern = true;
  // The handles returned here only tell the simulation which field is meant; the elements
  // themselves report no native window.
  const HWND first = sim.add_field(top, options);
  const HWND second = sim.add_field(top, options);
  sim.focus(first);
  ElementPtr a = automation->GetFocusedElement();
  sim.focus(second);
  ElementPtr b = automation->GetFocusedElement();
  EXPECT_EQ(a->CurrentNativeWindowHandle(), nullptr);
  EXPECT_EQ(a->CurrentAutomationId(), b->CurrentAutomationId());
  EXPECT_NE(a->GetRuntimeId(), b->GetRuntimeId());
  EXPECT_FALSE(a->GetRuntimeId().empty());
  // The id belongs to the field, not to the element object: leaving the field and coming back
  // gives the same one.
  sim.focus(first);
  EXPECT_EQ(automation->GetFocusedElement()->GetRuntimeId(), a->GetRuntimeId());
  sim.remove_window(first);
  EXPECT_THROW(a->GetRuntimeId(), ComError);
}

TEST_F(UiaTest, TextRangesReadWordsBeforeTheCaret) {
  HWND field = sim.add_text_field(program_window(), u"ab cd");
  // Offsets count from 0, so 5 is the caret behind the last letter. The first step back by a word
  // moves the start from 5 to 3, the second from 3 to 0.
  sim.set_selection(field, 5, 5);
  TextRangePtr span = selection(field)->Clone();
  EXPECT_EQ(span->GetText(101), u"");
  // The result is the number of units really moved, negative for a move backwards.
  EXPECT_EQ(span->MoveEndpointByUnit(TextPatternRangeEndpoint_Start, TextUnit_Word, -1), -1);
  EXPECT_EQ(span->GetText(101), u"cd");
  EXPECT_EQ(span->MoveEndpointByUnit(TextPatternRangeEndpoint_Start, TextUnit_Word, -1), -1);
  EXPECT_EQ(span->GetText(101), u"ab cd");  // a word keeps its trailing blank
  // The argument limits the length of the text and doesn't change the range.
  EXPECT_EQ(span->GetText(2), u"ab");

  // After a blank the word unit reaches back to the previous word with it.
  sim.set_selection(field, 3, 3);
  // The caret stands at 3, just behind the blank. One word back takes the start to 0, so the text
  // ends with that blank.
  TextRangePtr after_blank = selection(field)->Clone();
  after_blank->MoveEndpointByUnit(TextPatternRangeEndpoint_Start, TextUnit_Word, -1);
  EXPECT_EQ(after_blank->GetText(101), u"ab ");

  // Moving by character, and past the end.
  TextRangePtr probe = selection(field)->Clone();
  // The range starts empty at 3; its end goes to 4 and takes in the c.
  EXPECT_EQ(probe->MoveEndpointByUnit(TextPatternRangeEndpoint_End, TextUnit_Character, 1), 1);
  EXPECT_EQ(probe->GetText(1), u"c");
  // Only one character is left between 4 and the end at 5, so the move stops there and returns 1,
  // not 10.
  EXPECT_EQ(probe->MoveEndpointByUnit(TextPatternRangeEndpoint_End, TextUnit_Character, 10), 1);
  // The start can go back only from 3 to 0, hence -3 for a request of 512.
  EXPECT_EQ(probe->MoveEndpointByUnit(TextPatternRangeEndpoint_Start, TextUnit_Character, -512),
            -3);
  // -1 means no limit on the length.
  EXPECT_EQ(probe->GetText(-1), u"ab cd");
}

TEST_F(UiaTest, MoveEndpointByRangeCollapsesAtTheOtherEnd) {
  HWND field = sim.add_text_field(program_window(), u"hello world");
  sim.set_selection(field, 6, 11);
  TextRangePtr sel = selection(field);
  TextRangePtr probe = sel->Clone();
  // The selection covers 6 to 11. Putting the start of the copy on the selection's end leaves an
  // empty range at 11, from which the text before that point can be read.
  probe->MoveEndpointByRange(TextPatternRangeEndpoint_Start, *sel, TextPatternRangeEndpoint_End);
  EXPECT_EQ(probe->GetText(-1), u"");
  probe->MoveEndpointByUnit(TextPatternRangeEndpoint_Start, TextUnit_Character, -512);
  EXPECT_EQ(probe->GetText(512), u"hello world");
  // Ranges compare by their position: a newly fetched one equals the old, while probe now runs
  // from 0 to 11.
  EXPECT_TRUE(sel->Compare(*selection(field)));
  EXPECT_FALSE(probe->Compare(*sel));
}

TEST_F(UiaTest, SelectMovesTheFieldsSelection) {
  HWND field = sim.add_text_field(program_window(), u"abc def");
  TextRangePtr span = selection(field)->Clone();
  // The caret of the new field is at the end, 7, so one word back gives the range 4 to 7.
  span->MoveEndpointByUnit(TextPatternRangeEndpoint_Start, TextUnit_Word, -1);
  // Until this call only the range has moved. Select carries it over to the field, and the typing
  // below then replaces the selected word.
  span->Select();
  EXPECT_EQ(sim.selection(field), (std::pair{4, 7}));
  sim.type(u"xyz");
  EXPECT_EQ(sim.text(field), u"abc xyz");
}

TEST_F(UiaTest, ReadOnlyAttribute) {
  HWND field = sim.add_text_field(program_window(), u"abc");
  TextRangePtr range = selection(field);
  EXPECT_TRUE(range->GetAttributeValue(UIA_IsReadOnlyAttributeId).is_false());
  // Both of these carry false in their boolean member, yet must not pass for a clear "not
  // read-only": is_false has to look at the type as well.
  for (auto type : {AttributeValue::Type::mixed, AttributeValue::Type::not_supported}) {
    sim.set_read_only_attribute(field, AttributeValue{type, false});
    EXPECT_FALSE(range->GetAttributeValue(UIA_IsReadOnlyAttributeId).is_false());
  }
  sim.set_read_only_attribute(field, AttributeValue{AttributeValue::Type::boolean, false});
  // The attribute is set to false just above, but the read-only style of the field prevails.
  sim.set_style(field, ES_READONLY);
  auto value = range->GetAttributeValue(UIA_IsReadOnlyAttributeId);
  EXPECT_EQ(value.type, AttributeValue::Type::boolean);
  EXPECT_TRUE(value.boolean);
}

TEST_F(UiaTest, BoundingRectanglesFollowTheLayout) {
  HWND field = sim.add_text_field(program_window(), u"ab\ncd");
  sim.set_text_layout(field, 100.5, 200.25, 7.5, 16);
  sim.set_selection(field, 1, 4);
  auto rects = selection(field)->GetBoundingRectangles();
  // Offsets 1 to 4 hold b, the line break and c, which gives one rectangle per line. The b is at
  // 100.5 + 7.5 = 108; the c is at the left edge, 200.25 + 16 = 216.25 down. The line break adds
  // no width.
  EXPECT_EQ(rects, (std::vector<double>{108, 200.25, 7.5, 16, 100.5, 216.25, 7.5, 16}));
  sim.set_selection(field, 2, 2);
  // A caret behind two characters: 100.5 + 2 * 7.5 = 115.5, with no width.
  EXPECT_EQ(selection(field)->GetBoundingRectangles(), (std::vector<double>{115.5, 200.25, 0, 16}));
  // With this off, an empty range yields no rectangle at all, a case that code placing something
  // at the caret has to handle.
  sim.set_empty_range_rectangle(field, false);
  EXPECT_TRUE(selection(field)->GetBoundingRectangles().empty());
}

TEST_F(UiaTest, SeveralSelections) {
  HWND field = sim.add_text_field(program_window(), u"one two");
  sim.set_selections(field, {{0, 3}, {4, 7}});
  sim.focus(field);
  auto ranges = text_pattern(automation->GetFocusedElement())->GetSelection();
  EXPECT_EQ(ranges->Length(), 2);
  EXPECT_EQ(ranges->GetElement(1)->GetText(-1), u"two");
  // Valid indexes run from 0 to Length() - 1; the next one throws and doesn't return null.
  EXPECT_THROW(ranges->GetElement(2), ComError);
}

TEST_F(UiaTest, ClientCreationAndTypeLibrary) {
  std::u16string directory(MAX_PATH_UNITS, u'\0');
  UINT n = api.GetSystemDirectoryW(directory.data(), MAX_PATH_UNITS);
  ASSERT_GT(n, 0u);
  // The returned length leaves out the terminating zero, so the resize leaves just the path.
  directory.resize(n);
  std::u16string origin =
      api.BindUIAutomationTypeLibrary((directory + u"\\UIAutomationCore.dll").c_str());
  EXPECT_EQ(origin.substr(origin.rfind(u'\\') + 1), u"<memory>");
  // The bare file name is refused, although the same library is accepted by its full path above.
  EXPECT_THROW(api.BindUIAutomationTypeLibrary(u"UIAutomationCore.dll"), ComError);
  sim.set_uia_available(false);
  EXPECT_THROW(api.CreateUIAutomation(AutomationClass::CUIAutomation), ComError);
  EXPECT_THROW(api.CreateUIAutomation(AutomationClass::CUIAutomation8), ComError);
}

// COM is entered per thread: what the fixture did for the test's thread doesn't count on a new
// one, neither for creating a client nor for using an existing one.
TEST_F(UiaTest, UiAutomationNeedsComOnTheCallingThread) {
  EXPECT_EQ(com, S_OK);
  std::thread([&] {
    try {
      api.CreateUIAutomation(AutomationClass::CUIAutomation);
      ADD_FAILURE() << "created without COM";
    } catch (const ComError& error) {
      EXPECT_EQ(error.hresult(), CO_E_NOTINITIALIZED);
    }
    EXPECT_THROW(automation->GetFocusedElement(), ComError);  // nor used
    EXPECT_EQ(api.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // The thread is already in a single-threaded apartment and 0 asks for the multithreaded one.
    // The refused call doesn't count as an entry, so one CoUninitialize is enough.
    EXPECT_EQ(api.CoInitializeEx(nullptr, 0), RPC_E_CHANGED_MODE);
    EXPECT_NE(api.CreateUIAutomation(AutomationClass::CUIAutomation), nullptr);
    api.CoUninitialize();
  }).join();
}

}  // namespace
}  // namespace velmora::testing
