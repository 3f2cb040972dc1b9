/*
 * Installs a scripted opener, a fixed service URL and non-development mode for the shared
 * knowledge client, then resets that client so none built earlier stays in use. These settings are
 * process-wide, so two of these objects must not overlap.
 */
#include "tests/support/shared_service.h"

#include "foundation/app_paths.h"
#include "knowledge/knowledge_client_settings.h"
#include "knowledge/knowledge_client_shared.h"

namespace velmora::testing {

SharedService::SharedService(FakeOpener::Service service)
    : opener_(FakeOpener::service(std::move(service))) {
  app_paths::set_development_for_testing(false);
  knowledge_client::set_pinned_url_for_testing("https://k.example");
  knowledge_client::set_opener_factory_for_testing([this](const std::string&) { return opener_; });
  knowledge_client::reset_client_for_testing();
}

SharedService::~SharedService() {
  // The factory captures this, so it has to be cleared before the members are destroyed.
  knowledge_client::reset_client_for_testing();
  knowledge_client::set_opener_factory_for_testing({});
  knowledge_client::set_pinned_url_for_testing(std::nullopt);
  app_paths::set_development_for_testing(std::nullopt);
}

}  // namespace velmora::testing
