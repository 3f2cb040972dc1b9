#pragma once
// The UI Automation client surface the program uses, shaped after the COM
// interfaces of the same names. A failed call (an HRESULT other than S_OK,
// such as an element that went away) throws ComError, as a COM binding
// would raise; "no such pattern" is a null pointer, not an error.
#include <memory>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "windows/win32/types.h"

namespace win32 {

class ComError : public velmora::Error {
 public:
  ComError(HRESULT hresult, const std::string& message);
  const char* kind() const noexcept override { return "COMError"; }
  HRESULT hresult() const noexcept { return hresult_; }

 private:
  HRESULT hresult_;
};

// The VARIANT returned by GetAttributeValue, reduced to what callers tell
// apart: a boolean, the mixed-attribute sentinel, the not-supported sentinel
// or any other value.
struct AttributeValue {
  enum class Type { boolean, mixed, not_supported, other };
  Type type = Type::not_supported;
  bool boolean = false;

  bool is_false() const { return type == Type::boolean && !boolean; }
};

class IUIAutomationTextRange;
using TextRangePtr = std::shared_ptr<IUIAutomationTextRange>;

class IUIAutomationTextRange {
 public:
  virtual ~IUIAutomationTextRange() = default;
  virtual TextRangePtr Clone() = 0;
  // Same text, same endpoints.
  virtual bool Compare(const IUIAutomationTextRange& other) = 0;
  // Returns the number of units actually moved (negative when moved back).
  virtual int MoveEndpointByUnit(int endpoint, int unit, int count) = 0;
  virtual void MoveEndpointByRange(int endpoint, const IUIAutomationTextRange& other,
                                   int other_endpoint) = 0;
  // maxLength -1 means the whole range; counts UTF-16 units.
  virtual std::u16string GetText(int max_length) = 0;
  virtual AttributeValue GetAttributeValue(int attribute) = 0;
  // Four numbers (left, top, width, height) per rectangle, screen pixels.
  virtual std::vector<double> GetBoundingRectangles() = 0;
  virtual void Select() = 0;
};

class IUIAutomationTextRangeArray {
 public:
  virtual ~IUIAutomationTextRangeArray() = default;
  virtual int Length() = 0;
  virtual TextRangePtr GetElement(int index) = 0;
};

// Base of every pattern object; GetCurrentPattern returns one of the
// derived interfaces below (cast with std::dynamic_pointer_cast).
class IUIAutomationPattern {
 public:
  virtual ~IUIAutomationPattern() = default;
};

class IUIAutomationValuePattern : public IUIAutomationPattern {
 public:
  virtual bool CurrentIsReadOnly() = 0;
};

class IUIAutomationTextPattern : public IUIAutomationPattern {
 public:
  virtual std::shared_ptr<IUIAutomationTextRangeArray> GetSelection() = 0;
};

class IUIAutomationTextEditPattern : public IUIAutomationTextPattern {
 public:
  // The range of the input method's open composition; null when none.
  virtual TextRangePtr GetActiveComposition() = 0;
};

class IUIAutomationElement {
 public:
  virtual ~IUIAutomationElement() = default;
  virtual int CurrentControlType() = 0;
  virtual std::u16string CurrentClassName() = 0;
  virtual std::u16string CurrentAutomationId() = 0;
  virtual int CurrentProcessId() = 0;
  virtual bool CurrentIsPassword() = 0;
  virtual bool CurrentIsEnabled() = 0;
  virtual HWND CurrentNativeWindowHandle() = 0;
  // Null when the element does not offer the pattern.
  virtual std::shared_ptr<IUIAutomationPattern> GetCurrentPattern(int pattern) = 0;
  // Gives the element the keyboard focus within its window.
  virtual void SetFocus() = 0;
  // The element's identity while it lives, also for an element that is no
  // window of its own (a field drawn by its host).
  virtual std::vector<int> GetRuntimeId() = 0;
};

using ElementPtr = std::shared_ptr<IUIAutomationElement>;

class IUIAutomation {
 public:
  virtual ~IUIAutomation() = default;
  virtual ElementPtr GetFocusedElement() = 0;
  virtual bool CompareElements(const ElementPtr& first, const ElementPtr& second) = 0;
};

// Windows 8 and later, offered by CUIAutomation8 objects only: how long a
// provider may take to hand over an element (connection) and to answer one
// request (transaction), in milliseconds. The getters read back what the
// client keeps.
class IUIAutomation2 : public IUIAutomation {
 public:
  virtual DWORD ConnectionTimeout() = 0;
  virtual void put_ConnectionTimeout(DWORD milliseconds) = 0;
  virtual DWORD TransactionTimeout() = 0;
  virtual void put_TransactionTimeout(DWORD milliseconds) = 0;
};

// The client classes: CUIAutomation, and CUIAutomation8 (Windows 8 and
// later), whose objects also offer IUIAutomation2.
enum class AutomationClass { CUIAutomation, CUIAutomation8 };

}  // namespace win32
