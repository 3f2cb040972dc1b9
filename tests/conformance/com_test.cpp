// COM start-up per thread and the UI Automation client.
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "tests/conformance/fixture.h"

namespace conformance {
namespace {

using namespace win32;

// Checks COM start-up and the UI Automation client on the back end under test, simulated or
// native. The bodies run on fresh threads, because COM state belongs to a thread and one case must
// not inherit another's apartment. Where a body starts COM, it ends it on the same thread, after
// the automation objects made there are gone. Which classes exist depends on the back end, so the
// expectations follow on_sim and drop_uia8, and failures are compared by their HRESULT.
constexpr DWORD COINIT_MULTITHREADED = 0x0;

// Runs body on a new thread (COM state is per thread).
template <class F>
void on_new_thread(F body) {
  // Capturing body by reference holds because join waits for the thread before this function
  // returns. An exception that left the thread's function would end the program, so a ComError is
  // caught inside and becomes a test failure.
  std::thread([&body] {
    try {
      body();
    } catch (const ComError& error) {
      ADD_FAILURE() << "ComError " << std::hex << error.hresult() << ": " << error.what();
    }
  }).join();
}

std::u16string automation_library() {
  std::u16string folder(32768, u'\0');
  // The call returns the length without the closing null, so this cuts the buffer down to the
  // path; a failed call returns 0 and leaves the folder empty.
  folder.resize(win32::api().GetSystemDirectoryW(folder.data(), 32768));
  return folder + u"\\UIAutomationCore.dll";
}

TEST_F(ConformanceTest, ComStartsOncePerThreadInOneApartment) {
  on_new_thread([] {
    Api& api = win32::api();
    EXPECT_EQ(api.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(api.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(api.CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    // Two calls undo the S_OK and the S_FALSE start. The refused change of mode did not count as a
    // start and needs none.
    api.CoUninitialize();
    api.CoUninitialize();
  });
}

TEST_F(ConformanceTest, UiAutomationNeedsComOnTheCallingThread) {
  on_new_thread([] {
    Api& api = win32::api();
    try {
      api.CreateUIAutomation(AutomationClass::CUIAutomation);
      ADD_FAILURE() << "created without COM";
    } catch (const ComError& error) {
      // Expected even where the class is not registered, so the missing COM start has to be
      // noticed before the class is looked up.
      EXPECT_EQ(error.hresult(), CO_E_NOTINITIALIZED);
    }
  });
}

TEST_F(ConformanceTest, TheSystemTypeLibraryBindsInMemory) {
  on_new_thread([] {
    Api& api = win32::api();
    ASSERT_EQ(api.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    std::u16string origin = api.BindUIAutomationTypeLibrary(automation_library().c_str());
    // Only the part after the last backslash is compared. Without a backslash, npos + 1 wraps to 0
    // and the whole text is taken.
    EXPECT_EQ(origin.substr(origin.rfind(u'\\') + 1), u"<memory>");
    EXPECT_THROW(api.BindUIAutomationTypeLibrary(u"C:\\nowhere\\UIAutomationCore.dll"), ComError);
    api.CoUninitialize();
  });
}

// One class of the client, created on a thread with COM: the object, or
// the failure's HRESULT.
struct Created {
  std::shared_ptr<IUIAutomation> automation;
  HRESULT result = S_OK;
};
// Turns the exception into a value, so that both classes can be tried and printed before anything
// is checked.
Created create(Api& api, AutomationClass which) {
  Created created;
  try {
    created.automation = api.CreateUIAutomation(which);
  } catch (const ComError& error) {
    created.result = error.hresult();
  }
  return created;
}

std::string hex(HRESULT result) {
  char text[16];
  // A failing HRESULT is negative, and the cast gives %08X the unsigned value it wants:
  // REGDB_E_CLASSNOTREG prints as 0x80040154. Ten characters and the null fit into text.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
  return text;
}

// What each class offers where it exists: CUIAutomation8 objects offer
// IUIAutomation2 and keep the time limits they are given; CUIAutomation
// objects do not offer it. A class the system lacks is not registered.
void expect_classes_as_on_windows(bool uia8_expected) {
  on_new_thread([uia8_expected] {
    Api& api = win32::api();
    ASSERT_EQ(api.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    {
      // Both objects live in an inner block so that they are released before CoUninitialize ends
      // COM on this thread.
      const Created classic = create(api, AutomationClass::CUIAutomation);
      const Created modern = create(api, AutomationClass::CUIAutomation8);
      std::printf("note: %s back end: CUIAutomation %s, CUIAutomation8 %s\n", backend().name(),
                  hex(classic.result).c_str(), hex(modern.result).c_str());
      for (const Created* created : {&classic, &modern}) {
        if (!created->automation) {
          // A missing object is accepted for this one reason; another failure code fails the test.
          EXPECT_EQ(created->result, REGDB_E_CLASSNOTREG);
        }
      }
      if (classic.automation) {
        EXPECT_EQ(std::dynamic_pointer_cast<IUIAutomation2>(classic.automation), nullptr);
      }
      // Checked one way only: with false, a newer class that exists all the same is still allowed,
      // and its limits are tested below.
      if (uia8_expected) {
        EXPECT_NE(modern.automation, nullptr);
      }
      if (modern.automation) {
        EXPECT_NE(classic.automation, nullptr);  // the older class exists where the newer does
        auto limits = std::dynamic_pointer_cast<IUIAutomation2>(modern.automation);
        ASSERT_NE(limits, nullptr);
        // Two different values, so that limits stored in each other's place would show.
        limits->put_ConnectionTimeout(1000);
        limits->put_TransactionTimeout(1500);
        EXPECT_EQ(limits->ConnectionTimeout(), 1000u);
        EXPECT_EQ(limits->TransactionTimeout(), 1500u);
      }
    }
    api.CoUninitialize();
  });
}

TEST_F(ConformanceTest, UiAutomationClassesAndTheirTimeLimits) {
  // Wine 8 registers neither class; the simulated desktop models Windows 10.
  expect_classes_as_on_windows(on_sim());
}

TEST_F(ConformanceTest, WithoutCUIAutomation8OnlyTheOlderClassAnswers) {
  if (!backend().drop_uia8()) GTEST_SKIP() << "the system's own classes are tested above";
  // false only drops the demand for the newer class, so the thread below checks for itself that it
  // is gone and that the older one still answers.
  expect_classes_as_on_windows(false);
  on_new_thread([] {
    Api& api = win32::api();
    ASSERT_EQ(api.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(create(api, AutomationClass::CUIAutomation8).result, REGDB_E_CLASSNOTREG);
    EXPECT_NE(create(api, AutomationClass::CUIAutomation).automation, nullptr);
    api.CoUninitialize();
  });
}

TEST_F(PeerTest, TheFocusedElementIsThePeersEdit) {
  if (!on_sim()) GTEST_SKIP() << "Wine 8 registers no CUIAutomation class (REGDB_E_CLASSNOTREG)";
  // The focused element is looked up on the whole desktop, so the peer's window has to be in front
  // first.
  ASSERT_TRUE(api->SetForegroundWindow(peer.top));
  Peer expected = peer;
  on_new_thread([expected] {
    Api& api = win32::api();
    ASSERT_EQ(api.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    {
      auto automation = api.CreateUIAutomation(AutomationClass::CUIAutomation);
      ElementPtr element = automation->GetFocusedElement();
      ASSERT_NE(element, nullptr);
      EXPECT_EQ(element->CurrentControlType(), UIA_EditControlTypeId);
      EXPECT_EQ(element->CurrentNativeWindowHandle(), expected.edit);
      EXPECT_EQ(static_cast<DWORD>(element->CurrentProcessId()), expected.pid);
      EXPECT_FALSE(element->CurrentIsPassword());
      EXPECT_TRUE(element->CurrentIsEnabled());
      // Two requests may give separate objects for one control, so sameness is judged by
      // CompareElements and the runtime id, not by pointer.
      EXPECT_TRUE(automation->CompareElements(element, automation->GetFocusedElement()));
      EXPECT_FALSE(element->GetRuntimeId().empty());
      EXPECT_EQ(element->GetRuntimeId(), automation->GetFocusedElement()->GetRuntimeId());
      auto value = std::dynamic_pointer_cast<IUIAutomationValuePattern>(
          element->GetCurrentPattern(UIA_ValuePatternId));
      ASSERT_NE(value, nullptr);
      EXPECT_FALSE(value->CurrentIsReadOnly());
    }
    api.CoUninitialize();
  });
}

}  // namespace
}  // namespace conformance
