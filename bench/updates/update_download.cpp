// Downloads and proves a 256 MiB installer over loopback HTTPS with the
// program's own download, beside curl writing the same file piped into
// sha256sum, in the same run. Prints the speed ratio and this process's peak
// resident size, which must not grow with the file. The server runs in a
// child process, so its copy of the body is not counted here.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "foundation/json.h"
#include "foundation/release_info.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_ca.h"
#include "tools/signing/envelope_signer.h"
#include "updates/https_testing.h"
#include "updates/update_service.h"

namespace {

using namespace velmora;
namespace fs = std::filesystem;

// One block is 1048576 bytes; 256 of them make the 268435456 bytes that the payload states as the
// size.
constexpr std::size_t kBlock = 1 << 20;
constexpr std::size_t kBlocks = 256;
const char* const kVersion = "99.0.0";

// One MiB of varied bytes, repeated to make the installer.
std::string block() {
  std::string bytes(kBlock, '\0');
  // The fixed seed makes each call return the same bytes, so the child's body and the parent's
  // digest agree. It must not be zero, because these shifts and xors would then yield only zeros.
  std::uint32_t x = 2463534242u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

// Hashes one block 256 times instead of building the whole file, which would raise this process's
// peak resident size before anything is measured.
std::string digest_of_installer() {
  const std::string one = block();
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
  for (std::size_t i = 0; i < kBlocks; ++i)
    EVP_DigestUpdate(context, one.data(), one.size());
  unsigned char out[32];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context, out, &length);
  EVP_MD_CTX_free(context);
  static const char* hex = "0123456789abcdef";
  std::string text;
  for (unsigned char c : out) {
    // High half first: byte 0x3f becomes "3f", and 32 bytes become 64 characters.
    text.push_back(hex[c >> 4]);
    text.push_back(hex[c & 15]);
  }
  return text;
}

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives this in KiB. It is a high-water mark that never falls, so a difference of two
  // readings shows only growth beyond the earlier peak.
  return usage.ru_maxrss;
}

struct World {
  testing::TempDir dir;
  // Made before the constructor's body forks, so the child's certificate and the parent's CA file
  // belong together. It gets the real host names because the URLs keep them while connecting to
  // loopback.
  testing::TestCa ca{std::vector<std::string>(update_service::allowed_hosts().begin(),
                                              update_service::allowed_hosts().end())};
  pid_t server = -1;
  int port = 0;
  std::string raw;
  std::string url;

  World() {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) std::abort();
    server = ::fork();
    // The child builds the body in its own memory, starts the server, and only then reports the
    // port.
    if (server == 0) {
      ::close(pipe_fds[0]);
      const std::string one = block();
      std::string body;
      body.reserve(kBlock * kBlocks);
      for (std::size_t i = 0; i < kBlocks; ++i)
        body += one;
      testing::LoopbackServer loopback(
          [&body](const testing::ServerRequest&) {
            testing::ServerReply reply;
            reply.body = body;
            return reply;
          },
          testing::LoopbackServer::Tls{ca.server_cert(), ca.server_key()}, 64);
      const int listening = loopback.port();
      (void)!::write(pipe_fds[1], &listening, sizeof listening);
      // Keeps the child from running on into the parent's half of the constructor. It stays here
      // until the signal from ~World.
      for (;;)
        ::pause();
    }
    ::close(pipe_fds[1]);
    // Blocks until the server is listening. The parent has closed its own write end, so a child
    // that dies early gives end of file and an abort, not a hang.
    if (::read(pipe_fds[0], &port, sizeof port) != sizeof port) std::abort();
    ::close(pipe_fds[0]);
    update_service::HttpsTestSettings settings;
    for (const std::string& host : update_service::allowed_hosts())
      settings.connect_to.push_back(host + ":443:127.0.0.1:" + std::to_string(port));
    settings.ca_file = ca.ca_file().string();
    update_service::set_https_for_testing(settings);

    Json payload = Json::object();
    payload["version"] = kVersion;
    payload["product"] = "velmora-pharmacist";
    payload["format"] = 1;
    payload["url"] = update_service::release_url(kVersion);
    payload["purpose"] = "application-update";
    payload["filename"] = update_service::release_filename(kVersion);
    // Must describe exactly the bytes the child serves, so a change to block() or kBlocks has to
    // reach both sides.
    payload["sha256"] = digest_of_installer();
    payload["size"] = kBlock * kBlocks;
    payload["unpacked_size"] = kBlock * kBlocks;
    raw = signing::Signer::from_pem_file(VELMORA_DEV_PRIVATE_KEY)
              .envelope(json::dump_compact(payload));
    url = update_service::release_url(kVersion);
  }
  ~World() {
    // The guard matters: kill() with -1 would signal every process this user may signal.
    if (server > 0) {
      ::kill(server, SIGTERM);
      ::waitpid(server, nullptr, 0);
    }
  }
};

World& world() {
  static World w;
  return w;
}

void BM_ProgramDownload(benchmark::State& state) {
  World& w = world();
  // Taken after world() has done its own allocations, so the growth counter leaves them out.
  const long before = peak_rss_kib();
  for (auto _ : state) {
    update_service::DownloadOptions options;
    options.directory = w.dir / "ours";
    // Reports 1 TiB free, so the result does not depend on the disk of the machine.
    options.space = [](const fs::path&) { return std::uintmax_t(1) << 40; };
    // Each iteration starts without the files of the one before.
    fs::remove_all(options.directory);
    benchmark::DoNotOptimize(update_service::download(w.raw, options));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock * kBlocks));
  state.counters["peak_rss_MiB"] = static_cast<double>(peak_rss_kib()) / 1024;
  state.counters["rss_growth_MiB"] = static_cast<double>(peak_rss_kib() - before) / 1024;
}

void BM_CurlTeeSha256sum(benchmark::State& state) {
  World& w = world();
  const std::string host = update_service::allowed_hosts().front();
  // pipefail needs bash and makes a curl failure fail the whole pipeline; otherwise the status
  // would be that of sha256sum alone.
  const std::string command =
      "set -o pipefail; curl -sSf --cacert '" + w.ca.ca_file().string() + "' --connect-to '" +
      host + ":443:127.0.0.1:" + std::to_string(w.port) + "' '" + w.url + "' | tee '" +
      (w.dir / "curl.exe").string() + "' | sha256sum > /dev/null";
  const std::string shell = "bash -c \"" + command + "\"";
  for (auto _ : state)
    if (std::system(shell.c_str()) != 0) state.SkipWithError("curl failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock * kBlocks));
}

BENCHMARK(BM_ProgramDownload)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlTeeSha256sum)->Iterations(3)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> per_run;
  void ReportRuns(const std::vector<Run>& runs) override {
    // Times are per iteration in the benchmark's unit, here milliseconds for both. A later run of
    // the same name replaces the earlier one.
    for (const Run& r : runs)
      per_run[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  world();  // forks the server before any other thread exists
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double ours = 0, curl = 0;
  // Matched by prefix because the library appends settings such as the iteration count to the
  // name. A benchmark filtered out leaves its time at 0, and no ratio is printed.
  for (auto& [name, t] : reporter.per_run) {
    if (name.find("BM_ProgramDownload") == 0) ours = t;
    if (name.find("BM_CurlTeeSha256sum") == 0) curl = t;
  }
  // Time over time gives relative speed: curl at 900 ms against 1000 ms here prints 0.90x.
  if (ours > 0 && curl > 0)
    std::printf(
        "program download runs at %.2fx the speed of curl | tee | sha256sum (goal >= 0.9x)\n",
        curl / ours);
  std::printf("peak resident size of this process: %.1f MiB\n",
              static_cast<double>(peak_rss_kib()) / 1024);
  benchmark::Shutdown();
  return 0;
}
