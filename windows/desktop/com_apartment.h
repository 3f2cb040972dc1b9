#pragma once
// COM on the calling thread for as long as the owner lives: UI Automation is
// a COM client and refuses a thread that has not initialised COM. A thread
// that already chose the multi-threaded apartment is used as it is.
namespace velmora::desktop_win32 {

class ComApartment {
 public:
  // ComError when COM cannot be initialised on this thread.
  ComApartment();
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool owned_ = false;
};

}  // namespace velmora::desktop_win32
