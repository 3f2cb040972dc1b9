#pragma once
// A listening TCP socket on 127.0.0.1 at a port the system picks, for the
// harnesses that play a server; any failure ends the fuzzer at once.

namespace velmora::fuzzing {

// The listening socket; port receives its number.
int listen_on_loopback(int& port);

}  // namespace velmora::fuzzing
