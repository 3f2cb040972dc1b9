/*
 * Lets C++ code call UI Automation's client objects through abstract interfaces whose declaration
 * order fixes the vtable slot of each call. A client creates an automation object from one of the
 * CLSIDs, asks it for an element, asks the element for a pattern, and reaches text ranges through
 * the text patterns. Nothing is implemented here, so a misplaced declaration still compiles but
 * calls the wrong function. Interface pointers handed out through parameters are references the
 * caller must release. Many empty parameter lists mark methods whose real arguments are left out;
 * those must get their full signature before anyone calls them.
 */
#pragma once
// The UI Automation client interfaces this program calls, declared from
// their documented layouts: the vtable order of each interface (every slot
// up to the last one used; slots we never call keep their place under a
// placeholder name), and the documented IIDs and CLSID. Debian's mingw-w64
// headers carry the provider side of UI Automation only.
#include <windows.h>
// after windows.h, whose types they use
#include <oleauto.h>
#include <unknwn.h>

namespace win32::com {

// A window handle as UI Automation passes it.
using UIA_HWND = void*;

// {ff48dba4-60ef-4201-aa87-54103eef594e}
inline constexpr ::GUID CLSID_CUIAutomation = {
    0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
// {e22ad333-b25f-460c-83d0-0581107395c9}: Windows 8 and later; its objects
// also offer IUIAutomation2, which CUIAutomation objects do not.
inline constexpr ::GUID CLSID_CUIAutomation8 = {
    0xe22ad333, 0xb25f, 0x460c, {0x83, 0xd0, 0x05, 0x81, 0x10, 0x73, 0x95, 0xc9}};
// {30cbe57d-d9d0-452a-ab13-7ac5ac4825ee}
inline constexpr ::GUID IID_IUIAutomation = {
    0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
// {a94cd8b1-0844-4cd6-9d2d-640537ab39e9}
inline constexpr ::GUID IID_IUIAutomationValuePattern = {
    0xa94cd8b1, 0x0844, 0x4cd6, {0x9d, 0x2d, 0x64, 0x05, 0x37, 0xab, 0x39, 0xe9}};
// {32eba289-3583-42c9-9c59-3b6d9a1e9b6a}
inline constexpr ::GUID IID_IUIAutomationTextPattern = {
    0x32eba289, 0x3583, 0x42c9, {0x9c, 0x59, 0x3b, 0x6d, 0x9a, 0x1e, 0x9b, 0x6a}};
// {17e21576-996c-4870-99d9-bff323380c06}
inline constexpr ::GUID IID_IUIAutomationTextEditPattern = {
    0x17e21576, 0x996c, 0x4870, {0x99, 0xd9, 0xbf, 0xf3, 0x23, 0x38, 0x0c, 0x06}};

// {34723aff-0c9d-49d0-9896-7ab52df8cd8a}
inline constexpr ::GUID IID_IUIAutomation2 = {
    0x34723aff, 0x0c9d, 0x49d0, {0x98, 0x96, 0x7a, 0xb5, 0x2d, 0xf8, 0xcd, 0x8a}};

struct IUIAutomationElement;

// A span of text with two movable endpoints. IUnknown takes slots 0 to 2, so Clone is slot 3 and
// Select, the last, is slot 16. The Move and Expand methods change the range itself; call Clone
// first when the original span is still needed.
struct IUIAutomationTextRange : ::IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Clone(IUIAutomationTextRange** clone) = 0;
  virtual HRESULT STDMETHODCALLTYPE Compare(IUIAutomationTextRange* range, BOOL* same) = 0;
  // This and the next three only hold slots 5 to 8, which keeps GetAttributeValue at slot 9.
  virtual HRESULT STDMETHODCALLTYPE CompareEndpoints() = 0;
  virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit() = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAttribute() = 0;
  virtual HRESULT STDMETHODCALLTYPE FindText() = 0;
  // The caller clears the VARIANT with VariantClear. Its type depends on the attribute, and a
  // range whose text has differing values yields a special reserved object instead, so check vt
  // before reading a member.
  virtual HRESULT STDMETHODCALLTYPE GetAttributeValue(int attribute, VARIANT* value) = 0;
  // The array holds doubles in groups of four: left, top, width and height. A range spanning two
  // lines can give 8 doubles, for two rectangles. An empty array is a valid answer, and the caller
  // destroys the array.
  virtual HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** rectangles) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetEnclosingElement() = 0;
  // A max_length of -1 asks for the whole text. The caller frees the string with SysFreeString.
  virtual HRESULT STDMETHODCALLTYPE GetText(int max_length, BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE Move() = 0;
  // The sign of count gives the direction, and moved reports the units really covered, which can
  // be fewer at either end of the text. Asking for -10 characters from position 4 can move only
  // -4. The endpoint and unit enums are declared as int, which is passed the same way.
  virtual HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(int endpoint, int unit, int count,
                                                       int* moved) = 0;
  // Moves one endpoint of this range onto an endpoint of the other range, where 0 is the start and
  // 1 the end. Only this range changes.
  virtual HRESULT STDMETHODCALLTYPE MoveEndpointByRange(int endpoint, IUIAutomationTextRange* range,
                                                        int other_endpoint) = 0;
  virtual HRESULT STDMETHODCALLTYPE Select() = 0;
};

// Read get_Length first, then GetElement for indexes 0 to length - 1. Each element is a reference
// of its own, to be released separately from the array.
struct IUIAutomationTextRangeArray : ::IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Length(int* length) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetElement(int index, IUIAutomationTextRange** element) = 0;
};

// Stops at slot 5, the read-only query. Cutting the declaration short is harmless for calls,
// because the object brings its own full vtable and the slots before the cut keep their numbers.
struct IUIAutomationValuePattern : ::IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetValue() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentValue() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsReadOnly(BOOL* read_only) = 0;
};

// Also ends at slot 5, GetSelection, although the real interface continues. An interface derived
// from this one must therefore declare the remaining methods before its own.
struct IUIAutomationTextPattern : ::IUnknown {
  virtual HRESULT STDMETHODCALLTYPE RangeFromPoint() = 0;
  virtual HRESULT STDMETHODCALLTYPE RangeFromChild() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSelection(IUIAutomationTextRangeArray** ranges) = 0;
};

// Derives from the text pattern: GetVisibleRanges, DocumentRange and
// SupportedTextSelection sit between GetSelection and its own methods.
struct IUIAutomationTextEditPattern : IUIAutomationTextPattern {
  // Slots 6 to 8, which complete the base interface and put GetActiveComposition at slot 9. Moving
  // these three into the base would be equivalent; having them in both places would shift
  // GetActiveComposition to slot 12.
  virtual HRESULT STDMETHODCALLTYPE GetVisibleRanges() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DocumentRange() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SupportedTextSelection() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetActiveComposition(IUIAutomationTextRange** range) = 0;
};

// One node of the UI tree, usually living in another process. The get_Current getters ask for the
// live value, so they can be slow or fail once the element is gone, and each HRESULT needs
// checking. The slots run from SetFocus at 3 to get_CurrentNativeWindowHandle at 36.
struct IUIAutomationElement : ::IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
  // The id is an array of ints that the caller destroys. Compare ids by content: two different
  // interface pointers can refer to the same element.
  virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** id) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFirst() = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAll() = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache() = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache() = 0;
  virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValue() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValueEx() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPatternAs() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPatternAs() = 0;
  // Slot 16. An unsupported pattern can come back as success with a null object, so test the
  // pointer as well as the HRESULT. The result is a plain IUnknown; call QueryInterface with the
  // matching pattern IID above before using it as a pattern.
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPattern(int pattern, ::IUnknown** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedPattern() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedParent() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCachedChildren() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentProcessId(int* pid) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentControlType(int* type) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentLocalizedControlType() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentName() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentAcceleratorKey() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentAccessKey() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentHasKeyboardFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsKeyboardFocusable() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsEnabled(BOOL* enabled) = 0;
  // The caller owns the string returned here and by get_CurrentClassName, and frees it with
  // SysFreeString.
  virtual HRESULT STDMETHODCALLTYPE get_CurrentAutomationId(BSTR* id) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentClassName(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentHelpText() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentCulture() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsControlElement() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsContentElement() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CurrentIsPassword(BOOL* password) = 0;
  // A null handle is a normal answer for an element drawn inside its host's window.
  virtual HRESULT STDMETHODCALLTYPE get_CurrentNativeWindowHandle(UIA_HWND* hwnd) = 0;
};

// The entry point: ElementFromHandle at slot 6 and GetFocusedElement at slot 8 supply the elements
// that everything else starts from. CompareElements tells whether two pointers mean the same
// element, which comparing the pointers cannot.
struct IUIAutomation : ::IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CompareElements(IUIAutomationElement* first,
                                                    IUIAutomationElement* second, BOOL* same) = 0;
  virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRootElement() = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(UIA_HWND hwnd,
                                                      IUIAutomationElement** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromPoint() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(IUIAutomationElement** element) = 0;
  // The rest of the interface, so that IUIAutomation2's slots follow it.
  virtual HRESULT STDMETHODCALLTYPE GetRootElementBuildCache() = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromHandleBuildCache() = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromPointBuildCache() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocusedElementBuildCache() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateTreeWalker() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ControlViewWalker() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ContentViewWalker() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RawViewWalker() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_RawViewCondition() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ControlViewCondition() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ContentViewCondition() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateCacheRequest() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateTrueCondition() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateFalseCondition() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreatePropertyCondition() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreatePropertyConditionEx() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateAndCondition() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateAndConditionFromArray() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateAndConditionFromNativeArray() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateOrCondition() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateOrConditionFromArray() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateOrConditionFromNativeArray() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateNotCondition() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddAutomationEventHandler() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveAutomationEventHandler() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddPropertyChangedEventHandlerNativeArray() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddPropertyChangedEventHandler() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemovePropertyChangedEventHandler() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddStructureChangedEventHandler() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveStructureChangedEventHandler() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddFocusChangedEventHandler() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveFocusChangedEventHandler() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveAllEventHandlers() = 0;
  virtual HRESULT STDMETHODCALLTYPE IntNativeArrayToSafeArray() = 0;
  virtual HRESULT STDMETHODCALLTYPE IntSafeArrayToNativeArray() = 0;
  virtual HRESULT STDMETHODCALLTYPE RectToVariant() = 0;
  virtual HRESULT STDMETHODCALLTYPE VariantToRect() = 0;
  virtual HRESULT STDMETHODCALLTYPE SafeArrayToRectNativeArray() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateProxyFactoryEntry() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ProxyFactoryMapping() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropertyProgrammaticName() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPatternProgrammaticName() = 0;
  virtual HRESULT STDMETHODCALLTYPE PollForPotentialSupportedPatterns() = 0;
  virtual HRESULT STDMETHODCALLTYPE PollForPotentialSupportedProperties() = 0;
  virtual HRESULT STDMETHODCALLTYPE CheckNotSupported() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ReservedNotSupportedValue() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ReservedMixedAttributeValue() = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromIAccessible() = 0;
  // Slot 57, the last of this interface, so IUIAutomation2 starts at 58. Removing any one
  // declaration above would send put_ConnectionTimeout to slot 60, the getter, which would take
  // the number of milliseconds for an address and write there.
  virtual HRESULT STDMETHODCALLTYPE ElementFromIAccessibleBuildCache() = 0;
};

// Windows 8 and later: time limits for providers that do not answer.
struct IUIAutomation2 : IUIAutomation {
  // Slots 58 to 63 are valid only on a pointer obtained for IID_IUIAutomation2. Casting an
  // IUIAutomation pointer to this type without QueryInterface would call past the end of an older
  // object's vtable.
  virtual HRESULT STDMETHODCALLTYPE get_AutoSetFocus(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AutoSetFocus(BOOL value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ConnectionTimeout(DWORD* milliseconds) = 0;
  // Limits the wait for a provider to respond to a request for an element, while the transaction
  // limit below covers requests for information about one. The two are set separately.
  virtual HRESULT STDMETHODCALLTYPE put_ConnectionTimeout(DWORD milliseconds) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TransactionTimeout(DWORD* milliseconds) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TransactionTimeout(DWORD milliseconds) = 0;
};

}  // namespace win32::com
