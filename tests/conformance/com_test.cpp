// COM start-up per thread and the UI Automation client.
#include <thread>

#include "tests/conformance/fixture.h"

namespace conformance {
namespace {

using namespace win32;

constexpr DWORD COINIT_MULTITHREADED = 0x0;

// Runs body on a new thread (COM state is per thread).
template <class F>
void on_new_thread(F body) {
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
  folder.resize(win32::api().GetSystemDirectoryW(folder.data(), 32768));
  return folder + u"\\UIAutomationCore.dll";
}

TEST_F(ConformanceTest, ComStartsOncePerThreadInOneApartment) {
  on_new_thread([] {
    Api& api = win32::api();
    EXPECT_EQ(api.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(api.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(api.CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    api.CoUninitialize();
    api.CoUninitialize();
  });
}

TEST_F(ConformanceTest, UiAutomationNeedsComOnTheCallingThread) {
  on_new_thread([] {
    Api& api = win32::api();
    try {
      api.CreateUIAutomation();
      ADD_FAILURE() << "created without COM";
    } catch (const ComError& error) {
      EXPECT_EQ(error.hresult(), CO_E_NOTINITIALIZED);
    }
  });
}

TEST_F(ConformanceTest, TheSystemTypeLibraryBindsInMemory) {
  on_new_thread([] {
    Api& api = win32::api();
    ASSERT_EQ(api.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    std::u16string origin = api.BindUIAutomationTypeLibrary(automation_library().c_str());
    EXPECT_EQ(origin.substr(origin.rfind(u'\\') + 1), u"<memory>");
    EXPECT_THROW(api.BindUIAutomationTypeLibrary(u"C:\\nowhere\\UIAutomationCore.dll"), ComError);
    api.CoUninitialize();
  });
}

TEST_F(PeerTest, TheFocusedElementIsThePeersEdit) {
  if (!on_sim()) GTEST_SKIP() << "Wine 8 registers no CUIAutomation class (REGDB_E_CLASSNOTREG)";
  ASSERT_TRUE(api->SetForegroundWindow(peer.top));
  Peer expected = peer;
  on_new_thread([expected] {
    Api& api = win32::api();
    ASSERT_EQ(api.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    {
      auto automation = api.CreateUIAutomation();
      ElementPtr element = automation->GetFocusedElement();
      ASSERT_NE(element, nullptr);
      EXPECT_EQ(element->CurrentControlType(), UIA_EditControlTypeId);
      EXPECT_EQ(element->CurrentNativeWindowHandle(), expected.edit);
      EXPECT_EQ(static_cast<DWORD>(element->CurrentProcessId()), expected.pid);
      EXPECT_FALSE(element->CurrentIsPassword());
      EXPECT_TRUE(element->CurrentIsEnabled());
      EXPECT_TRUE(automation->CompareElements(element, automation->GetFocusedElement()));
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
