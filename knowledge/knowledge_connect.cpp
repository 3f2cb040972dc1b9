/*
 * Opens a connection to a host within one time limit that covers both name lookup and connecting.
 * resolve_within() runs the lookup on a detached thread and waits for its result. connect_socket()
 * then starts an attempt per distinct address, up to the maximum, and polls those under way until
 * one connects, all have failed or time runs out. The last failure is kept and thrown when no
 * attempt is left.
 */
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <system_error>
#include <thread>

#include "foundation/errors.h"
#include "foundation/platform/socket.h"
#include "foundation/workers.h"
#include "knowledge/knowledge_connect.h"

namespace velmora::knowledge_transport {
namespace {

constexpr std::size_t kMaxAttempts = 8;

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A start that returns one of these codes is still under way and is waited for, not counted as
// refused.
bool in_progress(int code) {
  return code == EINPROGRESS || code == EWOULDBLOCK || code == EAGAIN || code == EALREADY ||
         code == 10035 || code == 10036;
}

[[noreturn]] void deadline() {
  throw TimeoutError("Search connection deadline exceeded");
}

// A lookup cannot be interrupted, so it runs on a thread of its own that the
// connect leaves behind at its deadline or a stop request. The thread holds
// only its copies and this shared record, never the caller's state.
struct Lookup {
  std::mutex mutex;
  std::condition_variable_any done;
  bool finished = false;
  std::vector<ResolvedAddress> addresses;
  std::exception_ptr failure;
};

std::vector<ResolvedAddress> resolve_within(const ConnectSteps& steps, const std::string& host,
                                            int port, double end) {
  auto lookup = std::make_shared<Lookup>();
  try {
    std::thread([lookup, resolve = steps.resolve, host, port] {
      std::vector<ResolvedAddress> addresses;
      std::exception_ptr failure;
      try {
        addresses = resolve(host, port);
      } catch (...) {
        // An exception leaving the thread would end the program, so it travels to the waiting
        // caller in the record.
        failure = std::current_exception();
      }
      {
        std::lock_guard lock(lookup->mutex);
        lookup->addresses = std::move(addresses);
        lookup->failure = failure;
        lookup->finished = true;
      }
      lookup->done.notify_all();
    }).detach();
  } catch (const std::system_error& failure) {
    throw OsError(failure.what(), failure.code().value());
  }
  // Clamped because a passed deadline gives a negative wait and a huge time-out could overflow the
  // clock's duration: -0.5 s waits 0, 100000 s waits 86400.
  const auto wait = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(std::clamp(end - now(), 0.0, 86400.0)));
  std::unique_lock lock(lookup->mutex);
  // The wait gives false on time-out and on a stop request alike, so the stop is checked first.
  if (!lookup->done.wait_for(lock, workers::current_stop(), wait,
                             [&] { return lookup->finished; })) {
    workers::throw_if_stopped();
    deadline();
  }
  if (lookup->failure) std::rethrow_exception(lookup->failure);
  return std::move(lookup->addresses);
}

}  // namespace

Socket connect_socket(const std::string& host, int port, double timeout,
                      const ConnectSteps& steps) {
  double end = now() + timeout;
  std::vector<ResolvedAddress> addresses = resolve_within(steps, host, port, end);
  // Every socket of the attempt list is closed on the way out unless it won.
  std::vector<Socket> attempts;
  std::set<std::pair<int, std::string>> started;
  std::optional<std::size_t> winner;
  std::exception_ptr last;
  for (const ResolvedAddress& a : addresses) {
    if (!started.insert({a.family, a.address}).second) continue;
    // The set already holds this address: the ninth distinct one makes its size 9 and ends the
    // loop, while repeats do not count.
    if (started.size() > kMaxAttempts) break;
    try {
      auto [fd, code] = steps.start(a);
      Socket socket(fd);
      if (code == 0) {
        attempts.push_back(std::move(socket));
        winner = attempts.size() - 1;
        break;
      }
      if (!in_progress(code)) {
        last = std::make_exception_ptr(OsError("Search connection failed", code));
        continue;
      }
      attempts.push_back(std::move(socket));
    } catch (const OsError&) {
      last = std::current_exception();
    }
  }
  while (!winner) {
    std::vector<int> pending;
    for (const Socket& s : attempts)
      if (s.open()) pending.push_back(s.fd());
    if (pending.empty()) break;
    double remaining = end - now();
    if (remaining <= 0) deadline();
    // Rounded up: 0.4 ms left waits 1 ms, where 0 would spin until the deadline.
    for (auto [fd, error] : platform::wait_connected(pending, int(std::ceil(remaining * 1000)))) {
      for (std::size_t i = 0; i < attempts.size(); ++i) {
        if (attempts[i].fd() != fd) continue;
        if (error == 0) {
          winner = i;
        } else {
          last = std::make_exception_ptr(OsError("Search connection failed", error));
          // A closed attempt is left out of the next round's pending list; once that is empty, the
          // last failure is thrown.
          attempts[i].close();
        }
      }
      if (winner) break;
    }
  }
  if (!winner) {
    if (last) std::rethrow_exception(last);
    throw OsError("No search address available");
  }
  // Checked again because an attempt can win after time has run out, for instance by connecting at
  // once after a slow lookup.
  double remaining = end - now();
  if (remaining <= 0) deadline();
  Socket chosen = std::move(attempts[*winner]);
  // With a time-out of 5 s and 1.2 s spent, 3.8 s is set here.
  chosen.set_timeout(remaining);
  return chosen;
}

}  // namespace velmora::knowledge_transport
