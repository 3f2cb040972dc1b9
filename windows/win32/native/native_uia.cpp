// UI Automation through COM: the facade's client objects wrap the system's
// interfaces (declared in uia_com.h). Every failed HRESULT becomes a
// ComError; "no such pattern" is a null pointer.
#include "windows/win32/native/native_api.h"
// The facade's headers come first: the Windows headers define their
// constants as macros of the same names.
#include <windows.h>
// after windows.h, whose types it uses
#include <oleauto.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "windows/win32/native/native_cast.h"
#include "windows/win32/native/uia_com.h"

namespace win32 {
namespace {

using native::cast;
using native::wide;

// UIA_TextEditPatternId and the value and text pattern ids.
constexpr int kValuePattern = 10002;
constexpr int kTextPattern = 10014;
// GetCurrentPattern switches on these three ids to choose the wrapper class.
constexpr int kTextEditPattern = 10032;

// Ends in an exception carrying both the code and a readable text: E_POINTER gives "COM error
// 0x80004003", 20 characters, well within the buffer.
[[noreturn]] void fail(HRESULT hresult) {
  char text[64];
  std::snprintf(text, sizeof text, "COM error 0x%08lX", static_cast<unsigned long>(hresult));
  throw ComError(hresult, text);
}

// Only negative codes throw. S_FALSE and other successes pass, so callers still have to look at
// null outputs themselves.
void check(HRESULT hresult) {
  if (FAILED(hresult)) fail(hresult);
}

// Owns one reference to a COM interface.
template <class T>
class Ref {
 public:
  Ref() = default;
  // Takes over a reference the caller already holds and does not call AddRef, which suits pointers
  // fresh from a COM output parameter.
  explicit Ref(T* pointer) : pointer_(pointer) {}
  ~Ref() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  // A copy would release the same reference twice, so ownership moves only through release().
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  // For output parameters, and only while the Ref is empty: writing through this address does not
  // release a pointer already held.
  T** out() { return &pointer_; }
  // Hands the reference to the caller and leaves null behind, so the destructor does nothing.
  T* release() { return std::exchange(pointer_, nullptr); }

 private:
  T* pointer_ = nullptr;
};

// Consumes the BSTR: the text is copied, then freed. The stored length is used instead of a search
// for a terminator, so embedded nulls survive, and a null BSTR gives an empty string.
std::u16string take(BSTR text) {
  std::u16string result;
  if (text != nullptr) result.assign(reinterpret_cast<const char16_t*>(text), ::SysStringLen(text));
  ::SysFreeString(text);
  return result;
}

// The sentinels UI Automation returns for mixed and unsupported attributes.
::IUnknown* reserved_value(const char* function) {
  using Getter = HRESULT(WINAPI*)(::IUnknown**);
  ::HMODULE core = ::GetModuleHandleW(L"uiautomationcore.dll");
  // The library is looked up but not loaded. Without it there is no sentinel to compare with, and
  // null makes the caller's match fail.
  if (core == nullptr) return nullptr;
  auto getter = reinterpret_cast<Getter>(reinterpret_cast<void*>(::GetProcAddress(core, function)));
  ::IUnknown* value = nullptr;
  if (getter == nullptr || FAILED(getter(&value))) return nullptr;
  return value;
}

// Wraps one text range and owns its reference. Inside the class, native() is the static helper
// below and hides the namespace win32::native, while com:: still finds the namespace because
// lookup before :: ignores the method com().
class Range final : public IUIAutomationTextRange {
 public:
  explicit Range(com::IUIAutomationTextRange* range) : range_(range) {}
  com::IUIAutomationTextRange* com() const { return range_.get(); }

  TextRangePtr Clone() override {
    com::IUIAutomationTextRange* clone = nullptr;
    check(range_->Clone(&clone));
    // Callers use the copy at once: a provider's empty success is an error.
    if (clone == nullptr) fail(E_POINTER);
    return std::make_shared<Range>(clone);
  }
  // Compares the two ranges' endpoints as the provider sees them, not the wrapper objects.
  bool Compare(const IUIAutomationTextRange& other) override {
    BOOL same = FALSE;
    check(range_->Compare(native(other), &same));
    return same != FALSE;
  }
  // Returns how far the endpoint really went, which can fall short at the edge of the text: asking
  // for -5 with three units before it gives -3.
  int MoveEndpointByUnit(int endpoint, int unit, int count) override {
    int moved = 0;
    check(range_->MoveEndpointByUnit(endpoint, unit, count, &moved));
    return moved;
  }
  // Moves one endpoint of this range onto an endpoint of the other, which is left as it was.
  void MoveEndpointByRange(int endpoint, const IUIAutomationTextRange& other,
                           int other_endpoint) override {
    check(range_->MoveEndpointByRange(endpoint, native(other), other_endpoint));
  }
  // A max_length of -1 asks for the whole text.
  std::u16string GetText(int max_length) override {
    BSTR text = nullptr;
    check(range_->GetText(max_length, &text));
    return take(text);
  }
  AttributeValue GetAttributeValue(int attribute) override {
    VARIANT value;
    ::VariantInit(&value);
    check(range_->GetAttributeValue(attribute, &value));
    AttributeValue result;
    // The default for values not decoded below, such as numbers and strings: the caller learns
    // that there is a value, but not what it is.
    result.type = AttributeValue::Type::other;
    if (value.vt == VT_BOOL) {
      result.type = AttributeValue::Type::boolean;
      // A true VARIANT_BOOL is -1, not 1, so the test is against VARIANT_FALSE.
      result.boolean = value.boolVal != VARIANT_FALSE;
    } else if (value.vt == VT_UNKNOWN) {
      // Mixed and unsupported values arrive as particular system objects, so they are recognised
      // by pointer identity. The comparison must come before VariantClear, which releases the
      // variant's reference.
      Ref<::IUnknown> mixed(reserved_value("UiaGetReservedMixedAttributeValue"));
      Ref<::IUnknown> unsupported(reserved_value("UiaGetReservedNotSupportedValue"));
      // The null test matters: reserved_value returns null when it finds no sentinel, and a null
      // value would otherwise equal it and be reported as mixed.
      if (value.punkVal != nullptr && value.punkVal == mixed.get())
        result.type = AttributeValue::Type::mixed;
      else if (value.punkVal != nullptr && value.punkVal == unsupported.get())
        result.type = AttributeValue::Type::not_supported;
    }
    ::VariantClear(&value);
    return result;
  }
  // Returns a flat list with four numbers for each rectangle: left, top, width and height. Two
  // visible lines give eight numbers, and a range with nothing visible gives none.
  std::vector<double> GetBoundingRectangles() override {
    SAFEARRAY* array = nullptr;
    check(range_->GetBoundingRectangles(&array));
    std::vector<double> numbers;
    if (array == nullptr) return numbers;
    ::LONG low = 0;
    ::LONG high = -1;
    double* data = nullptr;
    // If the bounds or the data cannot be read, the list stays empty and nothing is thrown; the
    // array is destroyed either way.
    if (SUCCEEDED(::SafeArrayGetLBound(array, 1, &low)) &&
        SUCCEEDED(::SafeArrayGetUBound(array, 1, &high)) &&
        SUCCEEDED(::SafeArrayAccessData(array, reinterpret_cast<void**>(&data)))) {
      // Both bounds are inclusive, hence the + 1: 0 to 7 gives 8 numbers, and 0 to -1 gives none.
      // The data pointer already refers to the element at the lower bound.
      numbers.assign(data, data + (high - low + 1));
      ::SafeArrayUnaccessData(array);
    }
    ::SafeArrayDestroy(array);
    return numbers;
  }
  void Select() override { check(range_->Select()); }

 private:
  // COM needs the raw interface, which only this file's Range can supply. Another implementation
  // of the facade's interface is refused with E_INVALIDARG.
  static com::IUIAutomationTextRange* native(const IUIAutomationTextRange& other) {
    auto* range = dynamic_cast<const Range*>(&other);
    if (range == nullptr) fail(E_INVALIDARG);
    return range->com();
  }

  Ref<com::IUIAutomationTextRange> range_;
};

// For calls where null is a proper answer. Clone and GetElement throw on null instead.
TextRangePtr wrap(com::IUIAutomationTextRange* range) {
  if (range == nullptr) return nullptr;
  return std::make_shared<Range>(range);
}

// Holds the provider's array; each GetElement call makes a new Range with its own reference, so
// elements can outlive the array.
class RangeArray final : public IUIAutomationTextRangeArray {
 public:
  explicit RangeArray(com::IUIAutomationTextRangeArray* array) : array_(array) {}
  int Length() override {
    int length = 0;
    check(array_->get_Length(&length));
    return length;
  }
  // Indexes run from 0 to Length() - 1; an index the provider rejects surfaces as a ComError.
  TextRangePtr GetElement(int index) override {
    com::IUIAutomationTextRange* range = nullptr;
    check(array_->GetElement(index, &range));
    if (range == nullptr) fail(E_POINTER);
    return std::make_shared<Range>(range);
  }

 private:
  Ref<com::IUIAutomationTextRangeArray> array_;
};

class ValuePattern final : public IUIAutomationValuePattern {
 public:
  explicit ValuePattern(com::IUIAutomationValuePattern* pattern) : pattern_(pattern) {}
  bool CurrentIsReadOnly() override {
    BOOL read_only = FALSE;
    check(pattern_->get_CurrentIsReadOnly(&read_only));
    return read_only != FALSE;
  }

 private:
  Ref<com::IUIAutomationValuePattern> pattern_;
};

// Shared by both text patterns, since the text-edit interface derives from the text one. The
// pattern is only borrowed, while the array returned owns its own reference.
std::shared_ptr<IUIAutomationTextRangeArray> selection(com::IUIAutomationTextPattern* pattern) {
  com::IUIAutomationTextRangeArray* ranges = nullptr;
  check(pattern->GetSelection(&ranges));
  // Having no selection is expressed by the array's contents, so a missing array counts as an
  // error.
  if (ranges == nullptr) fail(E_POINTER);
  return std::make_shared<RangeArray>(ranges);
}

class TextPattern final : public IUIAutomationTextPattern {
 public:
  explicit TextPattern(com::IUIAutomationTextPattern* pattern) : pattern_(pattern) {}
  std::shared_ptr<IUIAutomationTextRangeArray> GetSelection() override {
    return selection(pattern_.get());
  }

 private:
  Ref<com::IUIAutomationTextPattern> pattern_;
};

class TextEditPattern final : public IUIAutomationTextEditPattern {
 public:
  explicit TextEditPattern(com::IUIAutomationTextEditPattern* pattern) : pattern_(pattern) {}
  std::shared_ptr<IUIAutomationTextRangeArray> GetSelection() override {
    return selection(pattern_.get());
  }
  // Returns null while no composition is active, so callers must test the result before using it.
  TextRangePtr GetActiveComposition() override {
    com::IUIAutomationTextRange* range = nullptr;
    check(pattern_->GetActiveComposition(&range));
    return wrap(range);
  }

 private:
  Ref<com::IUIAutomationTextEditPattern> pattern_;
};

// Asks a pattern object for the interface of its pattern id.
template <class Interface>
Interface* query(::IUnknown* object, const ::GUID& iid) {
  void* result = nullptr;
  // QueryInterface adds a reference for the new pointer. The wrapper that receives it owns that
  // one, and the caller still releases its own.
  check(object->QueryInterface(iid, &result));
  // The cast is right only if iid is the id of Interface; the compiler cannot check that, so
  // callers must keep the two in step.
  return static_cast<Interface*>(result);
}

// Wraps one UI element and owns its reference. The properties are fetched from the provider on
// each call rather than remembered, so two reads can differ, and any of them can throw once the
// element is gone.
class Element final : public IUIAutomationElement {
 public:
  explicit Element(com::IUIAutomationElement* element) : element_(element) {}
  com::IUIAutomationElement* com() const { return element_.get(); }

  int CurrentControlType() override {
    return integer(&com::IUIAutomationElement::get_CurrentControlType);
  }
  std::u16string CurrentClassName() override {
    BSTR name = nullptr;
    check(element_->get_CurrentClassName(&name));
    return take(name);
  }
  std::u16string CurrentAutomationId() override {
    BSTR id = nullptr;
    check(element_->get_CurrentAutomationId(&id));
    return take(id);
  }
  int CurrentProcessId() override {
    return integer(&com::IUIAutomationElement::get_CurrentProcessId);
  }
  bool CurrentIsPassword() override {
    return flag(&com::IUIAutomationElement::get_CurrentIsPassword);
  }
  bool CurrentIsEnabled() override {
    return flag(&com::IUIAutomationElement::get_CurrentIsEnabled);
  }
  // Null is a normal answer for elements drawn without a window of their own.
  HWND CurrentNativeWindowHandle() override {
    com::UIA_HWND hwnd = nullptr;
    check(element_->get_CurrentNativeWindowHandle(&hwnd));
    return cast<HWND>(hwnd);
  }
  std::shared_ptr<IUIAutomationPattern> GetCurrentPattern(int pattern) override {
    Ref<::IUnknown> object;
    check(element_->GetCurrentPattern(pattern, object.out()));
    // Success with a null object means the element lacks this pattern. It is passed on as null, so
    // callers can probe without catching exceptions.
    if (object.get() == nullptr) return nullptr;
    // The object comes back as a plain IUnknown, so each case asks it for the interface that its
    // wrapper needs. The Ref drops the original reference on return or when query throws.
    switch (pattern) {
      case kValuePattern:
        return std::make_shared<ValuePattern>(query<com::IUIAutomationValuePattern>(
            object.get(), com::IID_IUIAutomationValuePattern));
      case kTextPattern:
        return std::make_shared<TextPattern>(
            query<com::IUIAutomationTextPattern>(object.get(), com::IID_IUIAutomationTextPattern));
      case kTextEditPattern:
        return std::make_shared<TextEditPattern>(query<com::IUIAutomationTextEditPattern>(
            object.get(), com::IID_IUIAutomationTextEditPattern));
      default:
        // For other ids the bare base object says only that the pattern is present; it gives no
        // access to it.
        return std::make_shared<IUIAutomationPattern>();
    }
  }
  void SetFocus() override { check(element_->SetFocus()); }
  // The id is a sequence of integers that has meaning only as a whole, so compare the complete
  // vectors. An empty one means that no id was supplied or that the array could not be read.
  std::vector<int> GetRuntimeId() override {
    SAFEARRAY* array = nullptr;
    check(element_->GetRuntimeId(&array));
    std::vector<int> id;
    if (array == nullptr) return id;
    ::LONG low = 0;
    ::LONG high = -1;
    int* data = nullptr;
    if (SUCCEEDED(::SafeArrayGetLBound(array, 1, &low)) &&
        SUCCEEDED(::SafeArrayGetUBound(array, 1, &high)) &&
        SUCCEEDED(::SafeArrayAccessData(array, reinterpret_cast<void**>(&data)))) {
      // Inclusive bounds again: 0 to 3 copies four integers.
      id.assign(data, data + (high - low + 1));
      ::SafeArrayUnaccessData(array);
    }
    ::SafeArrayDestroy(array);
    return id;
  }

 private:
  // Calls the getter passed as a member pointer, so the integer properties share one null-free
  // path: zeroed output, call, check.
  int integer(HRESULT (STDMETHODCALLTYPE com::IUIAutomationElement::*getter)(int*)) {
    int value = 0;
    check((element_.get()->*getter)(&value));
    return value;
  }
  // The same for yes/no properties. BOOL is an int, and any nonzero value counts as true.
  bool flag(HRESULT (STDMETHODCALLTYPE com::IUIAutomationElement::*getter)(BOOL*)) {
    BOOL value = FALSE;
    check((element_.get()->*getter)(&value));
    return value != FALSE;
  }

  Ref<com::IUIAutomationElement> element_;
};

// A CUIAutomation object; with Base = IUIAutomation2 (below) one that also
// offers the time limits.
template <class Base>
class Automation : public Base {
 public:
  explicit Automation(com::IUIAutomation* automation) : automation_(automation) {}
  // Asks for the element with keyboard focus across the whole desktop, so it may belong to another
  // process.
  ElementPtr GetFocusedElement() override {
    com::IUIAutomationElement* element = nullptr;
    check(automation_->GetFocusedElement(&element));
    if (element == nullptr) fail(E_POINTER);
    return std::make_shared<Element>(element);
  }
  // Two wrappers obtained separately can stand for the same element; comparing their pointers
  // would not show that, so the system is asked.
  bool CompareElements(const ElementPtr& first, const ElementPtr& second) override {
    BOOL same = FALSE;
    check(automation_->CompareElements(native(first), native(second), &same));
    return same != FALSE;
  }

 private:
  static com::IUIAutomationElement* native(const ElementPtr& element) {
    // A null ElementPtr also ends up here as null, so it is refused with E_INVALIDARG just like a
    // foreign implementation.
    auto* ours = dynamic_cast<Element*>(element.get());
    if (ours == nullptr) fail(E_INVALIDARG);
    return ours->com();
  }

  Ref<com::IUIAutomation> automation_;
};

// Holds two interfaces of the same COM object, each with its own reference: the base class uses
// one for queries, and this class uses the other for the time limits, which are in milliseconds.
class Automation2 final : public Automation<IUIAutomation2> {
 public:
  // Takes over both references; the caller must not release either afterwards.
  Automation2(com::IUIAutomation* automation, com::IUIAutomation2* limits)
      : Automation(automation), limits_(limits) {}
  DWORD ConnectionTimeout() override {
    DWORD milliseconds = 0;
    check(limits_->get_ConnectionTimeout(&milliseconds));
    return milliseconds;
  }
  void put_ConnectionTimeout(DWORD milliseconds) override {
    check(limits_->put_ConnectionTimeout(milliseconds));
  }
  DWORD TransactionTimeout() override {
    DWORD milliseconds = 0;
    check(limits_->get_TransactionTimeout(&milliseconds));
    return milliseconds;
  }
  void put_TransactionTimeout(DWORD milliseconds) override {
    check(limits_->put_TransactionTimeout(milliseconds));
  }

 private:
  Ref<com::IUIAutomation2> limits_;
};

}  // namespace

std::u16string NativeApi::BindUIAutomationTypeLibrary(LPCWSTR path) {
  // The interfaces are compiled in from their documented layouts; loading
  // the system's type library by its full path proves that this system's
  // UI Automation is the one that answers. Nothing is read from or written
  // to a binding cache.
  ITypeLib* library = nullptr;
  // REGKIND_NONE loads the library without registering it. A missing or unreadable file throws
  // here.
  check(::LoadTypeLibEx(wide(path), REGKIND_NONE, &library));
  library->Release();
  // A fixed marker in place of a cache path; reaching this line is itself the sign of success.
  return u"<memory>";
}

// COM must already be initialised on the calling thread. If the requested class cannot be created
// this throws and does not try the other one, so any fallback is up to the caller.
std::shared_ptr<IUIAutomation> NativeApi::CreateUIAutomation(AutomationClass which) {
  const ::GUID& clsid = which == AutomationClass::CUIAutomation8 ? com::CLSID_CUIAutomation8
                                                                 : com::CLSID_CUIAutomation;
  Ref<com::IUIAutomation> automation;
  check(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, com::IID_IUIAutomation,
                           reinterpret_cast<void**>(automation.out())));
  if (automation.get() == nullptr) fail(E_POINTER);
  com::IUIAutomation2* limits = nullptr;
  // Lacking IUIAutomation2 is no error: the caller then gets an object without the time limits and
  // can tell by its type. On success, limits carries a second reference that Automation2 takes
  // over.
  if (SUCCEEDED(
          automation->QueryInterface(com::IID_IUIAutomation2, reinterpret_cast<void**>(&limits))) &&
      limits != nullptr)
    return std::make_shared<Automation2>(automation.release(), limits);
  // The reference moves from the Ref into the new object, so the Ref's destructor has nothing left
  // to release.
  return std::make_shared<Automation<IUIAutomation>>(automation.release());
}

}  // namespace win32
