/*
 * Initialises COM for the calling thread and undoes it on destruction if this object's call
 * counted.
 */
#include "windows/desktop/com_apartment.h"

#include "windows/win32/api.h"
#include "windows/win32/constants.h"

namespace velmora::desktop_win32 {

ComApartment::ComApartment() {
  const win32::HRESULT result =
      win32::api().CoInitializeEx(nullptr, win32::COINIT_APARTMENTTHREADED);
  // S_FALSE means COM was already initialised, yet it still needs a matching CoUninitialize;
  // RPC_E_CHANGED_MODE does not.
  if (result == win32::S_OK || result == win32::S_FALSE) {
    owned_ = true;
  } else if (result != win32::RPC_E_CHANGED_MODE) {
    throw win32::ComError(result, "COM could not be initialised on this thread.");
  }
}

ComApartment::~ComApartment() {
  if (owned_) win32::api().CoUninitialize();
}

}  // namespace velmora::desktop_win32
