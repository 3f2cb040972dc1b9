#pragma once
// The process-wide client and its install token, kept in "server-access.dpapi"
// in CONFIG only in protected form.
#include <functional>
#include <memory>
#include <string>

#include "knowledge/knowledge_client.h"

namespace velmora::knowledge_client {

// The shared client for the configured base URL; built on first use and again
// when the URL changes. KnowledgeError for a refused URL; OsError when a new
// token cannot be saved.
std::shared_ptr<Client> client();
// Builds the shared client and registers it; swallows every OsError.
void warm_up();
// 32 lower-case hex digits, ".", 43 URL-safe Base64 characters (76 in all).
std::string make_token();

// Test seams: the opener given to clients that client() builds (none: the
// default opener), and forgetting the shared client.
void set_opener_factory_for_testing(
    std::function<std::shared_ptr<knowledge_transport::Opener>(const std::string&)> factory);
void reset_client_for_testing();

}  // namespace velmora::knowledge_client
