#pragma once
// Background threads that their owner stops and joins within a bound, and
// the stop request as the work sees it. A network wait or a long loop on such
// a thread asks stop_requested() and gives up early, so an owner that goes
// (a page, the window, the program at quit) never waits long, and nothing it
// started is left running on memory that is about to be freed.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace velmora::workers {

// How long an owner waits for its threads when it goes, and how long the
// program's quit waits for all of them: far more than any step between two
// looks at the stop request takes.
inline constexpr std::chrono::milliseconds QUIT_WAIT{5000};

// The stop token of the group that runs the calling thread; on any other
// thread (the UI thread, a test's own) one that never stops.
std::stop_token current_stop() noexcept;
bool stop_requested() noexcept;
// OsError (ECANCELED) once stop was requested: for loops between steps.
void throw_if_stopped();

// A set of named threads with one stop request. Each thread runs its work
// with the group's stop token as current_stop(); a failure of the work ends
// that thread only.
class Group {
 public:
  // What becomes of a thread whose work has returned: joined by the next
  // start() or join() of its owner, or let go at once, for a group that lives
  // as long as the program and whose threads end on their own.
  enum class Ended { joined, let_go };

  explicit Group(std::string name, std::chrono::milliseconds bound = QUIT_WAIT,
                 Ended ended = Ended::joined);
  // stop(), then join().
  ~Group();
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;

  void start(std::function<void()> work);
  // Asks every running thread to stop and never waits. Threads started
  // later get a fresh request.
  void stop() noexcept;
  // Waits at most the bound, in all, for every thread to end; true when
  // they did. One still running after that is let go: it holds only its
  // work and the group's counters, never the group itself.
  bool join();
  // Threads whose work has not returned yet.
  std::size_t running() const;

  // Shared with the group's threads, and seen by the quit below.
  struct State;

 private:
  std::string name_;
  std::chrono::milliseconds bound_;
  std::shared_ptr<State> state_;
};

// The program's quit. begin_quit() asks every group to stop at once and sets
// one deadline, bound from now; until end_quit(), every join() waits against
// it instead of its own bound, so the whole quit takes at most that long
// however many groups there are. A later call keeps the first deadline.
void begin_quit(std::chrono::milliseconds bound = QUIT_WAIT);
// Begins the quit if it has not begun, waits against its deadline for every
// thread still running in any group (those let go earlier included), writes
// one line to the log for each group that still has threads running, and
// ends the quit. Returns how many threads were let go: the program must then
// end without running static destructors under them.
std::size_t end_quit();
// What the last end_quit() returned; 0 before.
std::size_t threads_left_at_quit();

}  // namespace velmora::workers
