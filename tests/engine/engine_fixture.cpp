/*
 * Assembles an engine on the simulated desktop from scripted parts and steps it by hand. SetUp
 * prepares the sandbox and default rows, a test may then change settings or parts, and build hands
 * them to the engine. Each tick lets a running lookup finish before firing the timers, so the
 * callbacks find its result.
 */
#include "tests/engine/engine_fixture.h"

#include "engine/clock.h"
#include "foundation/app_paths.h"

namespace velmora::testing {

Json row(const std::string& display, Json extra) {
  Json result = {{"display", display}};
  for (auto& [key, value] : extra.items())
    result[key] = value;
  return result;
}

ScriptedLookup& ScriptedLookup::operator=(Function function) {
  std::lock_guard lock(mutex_);
  function_ = std::move(function);
  return *this;
}

inline_assist::LookupResult ScriptedLookup::operator()(const std::string& query,
                                                       const Json& settings) {
  Function function;
  {
    // Copied under the lock but run outside it, so a test can swap the script while a lookup is
    // still running.
    std::lock_guard lock(mutex_);
    function = function_;
  }
  return function(query, settings);
}

void EngineFixture::SetUp() {
  HookFixture::SetUp();
  sandbox = std::make_unique<Sandbox>();
  app_paths::set_config_for_testing(sandbox->config());
  lookup_rows = [](const std::string& query, const Json&) {
    return inline_assist::LookupResult{{row(query + "놀"), row(query + "민")}, {}};
  };
}

void EngineFixture::TearDown() {
  // The engine goes first, while the manual clock is still in force.
  engine.reset();
  HookFixture::TearDown();
}

void EngineFixture::build() {
  inline_assist::Inline::Neighbours neighbours;
  neighbours.uia = text;
  neighbours.knowledge = knowledge;
  neighbours.warm_up = [] {};
  neighbours.lookup = [this](const std::string& query, const std::string&, const Json& copy) {
    // Counted before lookup_mutex is taken, so a test holding that mutex can still see that the
    // lookup began.
    ++lookups;
    std::lock_guard lock(lookup_mutex);
    return lookup_rows(query, copy);
  };
  engine = std::make_unique<inline_assist::Inline>(
      timers, [this] { return settings; }, status, std::move(neighbours));
  engine->set_modern_view(view);
}

void EngineFixture::wait_for_lookup() {
  auto job = engine->future();
  // Gives up after 2000 one-millisecond sleeps, without failing the test.
  for (int i = 0; job && !job->done() && !job->cancelled() && i < 2000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void EngineFixture::tick() {
  wait_for_lookup();
  timers.fire();
}

void EngineFixture::tick_until_shown() {
  for (int i = 0; i < 5 && !engine->shown(); ++i)
    tick();
}

std::string EngineFixture::status_file() const {
  return read_file(sandbox->config() / "inline-status.json");
}

}  // namespace velmora::testing
