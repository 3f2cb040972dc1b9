// Parallel connect over injected resolver and connect steps.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

#include "foundation/errors.h"
#include "knowledge/knowledge_connect.h"

namespace velmora {
namespace {

using namespace knowledge_transport;

// Drives connect_socket through ConnectSteps, a resolve step and a start step that tests can
// replace, so refusals, silent peers and slow lookups are staged without a real network. The
// resolver supplies addresses, and the start step returns a descriptor with an errno value that
// says how the attempt stands. Recorder keeps the addresses in the order they were started.
// Several tests compare the number of open descriptors before and after, so whatever a test itself
// holds open must be closed before the second count.
std::size_t open_descriptors() {
  std::size_t n = 0;
  // The iterator's own descriptor is listed too, but it appears in both counts of a test and so
  // cancels out.
  for (auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
    n += !e.path().empty();
  return n;
}

// Packs the raw sockaddr bytes into a string, with port and host in network order. The structure
// starts zeroed, so equal arguments give identical bytes, which the comparisons of started
// addresses rely on.
ResolvedAddress v4(int port, std::uint32_t host = INADDR_LOOPBACK) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(std::uint16_t(port));
  a.sin_addr.s_addr = htonl(host);
  return {AF_INET, SOCK_STREAM, 0, std::string(reinterpret_cast<char*>(&a), sizeof a)};
}

// Only the last address byte is set and the port stays zero, so v6(1) is ::1 and v6(2) is ::2.
ResolvedAddress v6(int last) {
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr.s6_addr[15] = std::uint8_t(last);
  return {AF_INET6, SOCK_STREAM, 0, std::string(reinterpret_cast<char*>(&a), sizeof a)};
}

// A listener on 127.0.0.1 that never accepts: connects to it complete.
struct Listener {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int port = 0;
  // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back.
  Listener() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), n);
    ::listen(fd, 16);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd); }
};

// A port on 127.0.0.1 with nobody listening.
int closed_port() {
  // The port number is copied into the result before the destructor closes the listener, so a
  // later connect finds nobody there.
  Listener l;
  return l.port;
}

// Start steps: a pipe's read end never turns writable, like a silent drop.
// The write ends stay open (a closed one would report a hang-up) until
// close_write_ends().
std::vector<int> write_ends;
// EINPROGRESS tells connect_socket that the attempt is under way. The read end becomes its to
// close, while the write end waits in write_ends for the test.
std::pair<int, int> silent(const ResolvedAddress&) {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) throw OsError("pipe");
  write_ends.push_back(p[1]);
  return {p[0], EINPROGRESS};
}
void close_write_ends() {
  for (int fd : write_ends)
    ::close(fd);
  write_ends.clear();
}

// Wraps a fixed address list and a start function, noting each address before the attempt is made.
// The returned steps hold a pointer to this Recorder, so it must outlive them.
struct Recorder {
  std::vector<ResolvedAddress> started;
  ConnectSteps steps(std::vector<ResolvedAddress> list,
                     std::function<std::pair<int, int>(const ResolvedAddress&)> start) {
    return {[list](const std::string&, int) { return list; },
            [this, start](const ResolvedAddress& a) {
              started.push_back(a);
              return start(a);
            }};
  }
};

TEST(ParallelConnect, Ipv6FailsAtOnceIpv4Wins) {
  Listener listener;
  std::size_t before = open_descriptors();
  Recorder r;
  auto real = system_connect_steps().start;
  auto steps =
      r.steps({v6(1), v4(listener.port)}, [&](const ResolvedAddress& a) -> std::pair<int, int> {
        // The failing attempt still hands over an open descriptor, so the final count would reveal
        // it if connect_socket did not close it.
        if (a.family == AF_INET6)
          return {::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), ENETUNREACH};
        return real(a);
      });
  {
    // The inner block destroys the Socket before descriptors are counted again.
    Socket s = connect_socket("dual.test", listener.port, 2.0, steps);
    EXPECT_TRUE(s.open());
  }
  EXPECT_EQ(r.started.size(), 2u);
  EXPECT_EQ(open_descriptors(), before);
}

TEST(ParallelConnect, EveryRefusalReportsTheLast) {
  int port = closed_port();
  std::size_t before = open_descriptors();
  try {
    // No steps are passed, so this runs the system resolver and a real connect. A timeout is
    // caught first and counted as a failure, since a refusal must be reported with its own errno.
    connect_socket("127.0.0.1", port, 2.0);
    FAIL();
  } catch (const TimeoutError&) {
    FAIL();
  } catch (const OsError& e) {
    EXPECT_STREQ(e.what(), "Search connection failed");
    EXPECT_EQ(e.errno_value(), ECONNREFUSED);
  }
  EXPECT_EQ(open_descriptors(), before);
}

TEST(ParallelConnect, SilentDropsTimeOutWithoutLeaks) {
  std::size_t before = open_descriptors();
  Recorder r;
  auto steps = r.steps({v4(1), v6(1)}, silent);
  try {
    connect_socket("drop.test", 1, 0.2, steps);
    FAIL();
  } catch (const TimeoutError& e) {
    EXPECT_STREQ(e.what(), "Search connection deadline exceeded");
  }
  EXPECT_EQ(r.started.size(), 2u);
  // Each silent start opened two descriptors. The read ends should already be closed by
  // connect_socket, and this closes the other two, so the counts can match.
  close_write_ends();
  EXPECT_EQ(open_descriptors(), before);
}

TEST(ParallelConnect, DuplicatesOnceAndAtMostEight) {
  std::vector<ResolvedAddress> list{v4(1), v4(1), v6(1), v6(1)};
  // The list now has 12 entries, 10 of them distinct. Only eight may start: v4(1), then v6(1) to
  // v6(7), which leaves v6(8) and v6(9) untried.
  for (int i = 2; i <= 9; ++i)
    list.push_back(v6(i));
  Recorder r;
  EXPECT_THROW(connect_socket("many.test", 1, 0.05, r.steps(list, silent)), TimeoutError);
  close_write_ends();
  ASSERT_EQ(r.started.size(), 8u);
  EXPECT_EQ(r.started[0].address, v4(1).address);
  EXPECT_EQ(r.started[1].address, v6(1).address);
  EXPECT_EQ(r.started[7].address, v6(7).address);
}

TEST(ParallelConnect, ImmediateSuccessStartsNothingMore) {
  Listener listener;
  Recorder r;
  auto real = system_connect_steps().start;
  auto steps = r.steps({v4(listener.port), v6(1)}, [&](const ResolvedAddress& a) {
    auto [fd, code] = real(a);
    for (int i = 0; i < 100 && code == EINPROGRESS; ++i) {  // wait for the loopback connect
      ::usleep(1000);
      int error = 0;
      socklen_t n = sizeof error;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &n);
      code = error;
    }
    // Code 0 reports the attempt as already connected, so v6(1) is never started.
    return std::pair<int, int>{fd, 0};
  });
  EXPECT_TRUE(connect_socket("now.test", listener.port, 2.0, steps).open());
  EXPECT_EQ(r.started.size(), 1u);
}

TEST(ParallelConnect, NoBudgetAndNoAddresses) {
  std::size_t before = open_descriptors();
  Recorder r;
  // A budget of zero must end in a timeout even though an address is available, whereas an empty
  // address list with time left is an OsError.
  EXPECT_THROW(connect_socket("x.test", 1, 0, r.steps({v4(1)}, silent)), TimeoutError);
  close_write_ends();
  EXPECT_EQ(open_descriptors(), before);
  try {
    connect_socket("x.test", 1, 1.0, r.steps({}, silent));
    FAIL();
  } catch (const OsError& e) {
    EXPECT_STREQ(e.what(), "No search address available");
  }
  EXPECT_THROW(connect_socket("x.test", 1, 1.0,
                              {[](const std::string&, int) -> std::vector<ResolvedAddress> {
                                 throw OsError("Name or service not known", -2);
                               },
                               silent}),
               OsError);
}

// A lookup that outlasts the budget is left behind on its own thread, which
// holds its own copy of the resolver and nothing of the caller's.
TEST(ParallelConnect, ALookupPastTheBudgetIsLeftBehind) {
  // Shared between the test and the lookup thread, so it lives until the last of them lets go. The
  // answered flag is atomic because the test polls it without the mutex.
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<bool> answered{false};
  };
  auto gate = std::make_shared<Gate>();
  auto steps = std::make_unique<ConnectSteps>(system_connect_steps());
  steps->resolve = [gate, list = std::vector<ResolvedAddress>{v4(1)}](const std::string&, int) {
    std::unique_lock lock(gate->mutex);
    gate->opened.wait_for(lock, std::chrono::seconds(10), [&] { return gate->open; });
    gate->answered = true;
    return list;
  };
  const auto start = std::chrono::steady_clock::now();
  try {
    connect_socket("slow.test", 1, 0.3, *steps);
    FAIL();
  } catch (const TimeoutError& e) {
    EXPECT_STREQ(e.what(), "Search connection deadline exceeded");
  }
  // The lookup may wait 10 seconds at the gate, so returning within 2 shows that connect_socket
  // did not wait for it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  steps.reset();  // the caller's steps are gone before the lookup answers
  {
    std::lock_guard lock(gate->mutex);
    gate->open = true;
  }
  gate->opened.notify_all();
  // Polls for about five seconds at most. The answer arriving after steps.reset() shows that the
  // thread works from its own copy.
  for (int i = 0; i < 5000 && !gate->answered; ++i)
    ::usleep(1000);
  EXPECT_TRUE(gate->answered);
}

}  // namespace
}  // namespace velmora
