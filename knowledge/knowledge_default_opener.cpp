/*
 * Builds the opener for url: a KeepAliveOpener that is handed a new CurlOpener as its second
 * argument.
 */
#include "knowledge/knowledge_client.h"
#include "knowledge/knowledge_fallback.h"
#include "knowledge/knowledge_transport.h"

namespace velmora::knowledge_client {

std::shared_ptr<knowledge_transport::Opener> default_opener(const std::string& url) {
  return std::make_shared<knowledge_transport::KeepAliveOpener>(
      url, std::make_shared<knowledge_transport::CurlOpener>());
}

}  // namespace velmora::knowledge_client
