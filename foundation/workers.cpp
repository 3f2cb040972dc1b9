/*
 * Runs work on named threads that are asked to stop and then waited for only up to a bound. A
 * group and its threads share one State, so a thread that outlasts its group still has a mutex and
 * counter to report its end to. The work sees a stop request through a thread-local token. A
 * registry of weak pointers lets the quit reach every live group: begin_quit() sets one deadline
 * and requests the stops, and end_quit() waits for the threads and counts those left.
 */
#include "foundation/workers.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/platform/thread_name.h"

namespace velmora::workers {
namespace {

using Clock = std::chrono::steady_clock;

// On a thread no group started, this token has no stop state, so stop_requested() is false there.
thread_local std::stop_token current_token;

// Every group's state while the group or one of its threads lives, and the
// quit's deadline. Never destroyed: a thread let go may end during exit.
struct Registry {
  std::mutex mutex;
  std::vector<std::weak_ptr<Group::State>> states;
  std::optional<Clock::time_point> quit_deadline;
  std::size_t left = 0;
};

Registry& registry() {
  static Registry* const instance = new Registry;
  return *instance;
}

std::vector<std::shared_ptr<Group::State>> live_states() {
  Registry& all = registry();
  std::lock_guard lock(all.mutex);
  // Strong pointers are gathered so that the registry's lock is released before any group's lock
  // is taken; the two are never held together.
  std::vector<std::shared_ptr<Group::State>> live;
  for (const auto& each : all.states)
    if (auto state = each.lock()) live.push_back(std::move(state));
  return live;
}

// The end of a wait of bound from now, or the quit's deadline when sooner.
Clock::time_point wait_end(std::chrono::milliseconds bound) {
  const Clock::time_point end = Clock::now() + bound;
  Registry& all = registry();
  std::lock_guard lock(all.mutex);
  // With a bound of 10 s and a quit deadline 2 s away, a join() waits 2 s.
  return all.quit_deadline ? std::min(end, *all.quit_deadline) : end;
}

}  // namespace

std::stop_token current_stop() noexcept {
  return current_token;
}

bool stop_requested() noexcept {
  return current_token.stop_requested();
}

void throw_if_stopped() {
  if (stop_requested()) throw OsError("stopped: the program is closing", ECANCELED);
}

struct Group::State {
  State(std::string name, Ended ended) : name(std::move(name)), ended_threads(ended) {}
  const std::string name;
  const Ended ended_threads;
  std::mutex mutex;
  std::condition_variable ended;
  // Counts threads whose work has not finished, including those whose handles join() has already
  // taken out of the list.
  std::size_t running = 0;
  std::stop_source source;
  struct Thread {
    std::thread thread;
    // Shared with the thread and atomic, because join() reads it after giving up the mutex.
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Thread> threads;
};

Group::Group(std::string name, std::chrono::milliseconds bound, Ended ended)
    : name_(name), bound_(bound), state_(std::make_shared<State>(std::move(name), ended)) {
  Registry& all = registry();
  std::lock_guard lock(all.mutex);
  std::erase_if(all.states, [](const std::weak_ptr<State>& each) { return each.expired(); });
  all.states.push_back(state_);
}

Group::~Group() {
  // Work that ignores the stop goes on detached after the bound, so it must own, or otherwise keep
  // alive, whatever it uses.
  stop();
  join();
}

void Group::start(std::function<void()> work) {
  std::lock_guard lock(state_->mutex);
  // Threads that have ended are joined here, so the list stays short.
  std::erase_if(state_->threads, [](State::Thread& each) {
    if (!each.done->load()) return false;
    // Joining under the mutex cannot deadlock: done is set while the thread holds this mutex, so a
    // thread seen as done has already left its locked section.
    each.thread.join();
    return true;
  });
  // A stop request cannot be taken back, so new work gets a fresh source; threads started earlier
  // keep their stopped token.
  if (state_->source.stop_requested()) state_->source = std::stop_source();
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([state = state_, token = state_->source.get_token(), name = name_,
                      work = std::move(work), done]() mutable {
    platform::name_current_thread(name);
    current_token = std::move(token);
    try {
      work();
    } catch (const std::exception& failure) {
      // The work reports its own failures; this only keeps one from ending the program.
      std::fprintf(stderr, "velmora: %s: %s\n", name.c_str(), failure.what());
    } catch (...) {
      std::fprintf(stderr, "velmora: %s: unknown failure\n", name.c_str());
    }
    current_token = std::stop_token();
    // Destroys what the work captured while the thread still counts as running, so those objects
    // are gone once join() returns true.
    work = nullptr;
    {
      std::lock_guard hold(state->mutex);
      --state->running;
      done->store(true);
      // In a group that lives on, a thread lets go of its own handle, unless
      // a join() has taken the handle to wait for it.
      const auto self =
          std::find_if(state->threads.begin(), state->threads.end(), [](const State::Thread& each) {
            return each.thread.get_id() == std::this_thread::get_id();
          });
      if (state->ended_threads == Ended::let_go && self != state->threads.end()) {
        // Destroying a joinable std::thread ends the program, so the handle is detached before it
        // is erased.
        self->thread.detach();
        state->threads.erase(self);
      }
    }
    // The thread's own pointer to State keeps the condition variable alive here, even when the
    // group is gone.
    state->ended.notify_all();
  });
  // The mutex is held since the top of start(), so even very short work cannot reach its closing
  // section before it is counted and listed. Counting after construction leaves the number right
  // if the thread fails to start.
  ++state_->running;
  state_->threads.push_back({std::move(thread), std::move(done)});
}

void Group::stop() noexcept {
  std::lock_guard lock(state_->mutex);
  state_->source.request_stop();
}

bool Group::join() {
  const Clock::time_point end = wait_end(bound_);
  std::vector<State::Thread> threads;
  bool all = false;
  {
    std::unique_lock lock(state_->mutex);
    // Taken first: a thread that ends meanwhile is joined here, not let go.
    threads.swap(state_->threads);
    all = state_->ended.wait_until(lock, end, [this] { return state_->running == 0; });
  }
  for (State::Thread& each : threads) {
    // A thread may finish between the timeout and this test, so each flag decides for its own
    // thread; whatever still runs is detached.
    if (each.done->load())
      each.thread.join();
    else
      each.thread.detach();
  }
  return all;
}

std::size_t Group::running() const {
  std::lock_guard lock(state_->mutex);
  return state_->running;
}

void begin_quit(std::chrono::milliseconds bound) {
  {
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    // The first call fixes the deadline; later ones only repeat the stop requests.
    if (!all.quit_deadline) all.quit_deadline = Clock::now() + bound;
  }
  for (const auto& state : live_states()) {
    std::lock_guard lock(state->mutex);
    state->source.request_stop();
  }
}

std::size_t end_quit() {
  // Makes sure a deadline exists to be read below, without moving one already set.
  begin_quit();
  Clock::time_point deadline;
  {
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    deadline = *all.quit_deadline;
  }
  std::size_t left = 0;
  for (const auto& state : live_states()) {
    std::unique_lock lock(state->mutex);
    // All groups wait against the same deadline, so several stuck groups do not add up their
    // waits.
    if (state->ended.wait_until(lock, deadline, [&] { return state->running == 0; })) continue;
    left += state->running;
    std::fprintf(stderr, "velmora: %s: %zu thread%s still running, let go at quit\n",
                 state->name.c_str(), state->running, state->running == 1 ? "" : "s");
  }
  std::fflush(stderr);
  Registry& all = registry();
  std::lock_guard lock(all.mutex);
  // Later joins go back to their group's own bound.
  all.quit_deadline.reset();
  all.left = left;
  return left;
}

std::size_t threads_left_at_quit() {
  Registry& all = registry();
  std::lock_guard lock(all.mutex);
  return all.left;
}

}  // namespace velmora::workers
