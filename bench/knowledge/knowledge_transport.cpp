// 1,000 sequential "terms" requests over loopback TLS through the pooled
// transport, beside one new curl connection per request in the same run.
// Prints the median time of a pooled call and the ratio of the two.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include "knowledge/knowledge_transport.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_ca.h"

namespace {

using namespace velmora;

constexpr int kCalls = 1000;
const char* const kBody = R"({"query":"아스","role":"pharmacist","page":0})";

// Members are initialized in the order declared, so ca must stay first: trust and server both take
// files from it.
struct World {
  testing::TestCa ca;
  testing::TrustOnly trust{ca.ca_file()};
  testing::LoopbackServer server{[](const testing::ServerRequest&) {
                                   testing::ServerReply r;
                                   r.body = R"({"ok":true,"data":[{"display":"아스피린"}]})";
                                   return r;
                                 },
                                 testing::LoopbackServer::Tls{ca.server_cert(), ca.server_key()},
                                 2 * kCalls + 10};
};

World& world() {
  static World w;
  return w;
}

void BM_PooledTerms(benchmark::State& state) {
  World& w = world();
  // Lives outside the loop, so a connection opened for one call can serve the next.
  knowledge_transport::KeepAliveOpener opener(w.server.url(), nullptr);
  knowledge_transport::Request request;
  request.url = w.server.url() + "/v1/terms";
  request.body = kBody;
  request.headers = {{"Content-Type", "application/json"}};
  std::vector<double> times;
  for (auto _ : state) {
    // Times each call itself, because the framework's own figure is a mean. The read is inside the
    // interval, so the reply's body counts too.
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(opener.open(request, 3.0).read());
    times.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  // With 1,000 sorted samples this is index 500, the upper of the two middle values.
  state.counters["median_us"] = times[times.size() / 2];
}

// Returning the full byte count tells curl the data was taken; a different count would make the
// transfer fail. Without a callback curl would print each reply to standard output.
std::size_t discard(char*, std::size_t size, std::size_t n, void*) {
  return size * n;
}

void BM_CurlNewConnection(benchmark::State& state) {
  World& w = world();
  std::string url = w.server.url() + "/v1/terms";
  std::string ca = w.ca.ca_file().string();
  for (auto _ : state) {
    // A new handle for each request has no connection to reuse, so each one pays for the TCP and
    // TLS handshakes. Creating and freeing the handle is timed as well.
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, kBody);
    curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, discard);
    // Marks the run as failed without leaving the loop body, so the handle is still freed below.
    if (curl_easy_perform(h) != CURLE_OK) state.SkipWithError("curl failed");
    curl_easy_cleanup(h);
  }
}

// The fixed count gives both benchmarks the same number of requests and the median one sample per
// call.
BENCHMARK(BM_PooledTerms)->Iterations(kCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CurlNewConnection)->Iterations(kCalls)->Unit(benchmark::kMicrosecond);

// Keeps the mean time per call of each run for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> per_call;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      per_call[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Comes before any other use of curl, while the program has not yet started the server.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double pooled = 0, curl = 0;
  for (auto& [name, t] : reporter.per_call) {
    // Matches the start of the name, since the reported name also carries the iteration count.
    if (name.find("BM_PooledTerms") == 0) pooled = t;
    if (name.find("BM_CurlNewConnection") == 0) curl = t;
  }
  // Needs both means, so a filtered run prints no ratio. Means of 1200 and 150 microseconds give
  // 8.0x.
  if (pooled > 0 && curl > 0)
    std::printf(
        "pooled transport is %.1fx faster per call than a new curl connection (goal >= 5x)\n",
        curl / pooled);
  benchmark::Shutdown();
  curl_global_cleanup();
  return 0;
}
