#pragma once
// The proxy-following opener (libcurl): takes the requests the keep-alive
// transport hands over when a system proxy applies. It follows no redirect
// and caps the body and the time while reading, like the main path.
#include "knowledge/knowledge_http.h"

namespace velmora::knowledge_transport {

extern const char* const REDIRECT_MESSAGE;

class CurlOpener : public Opener {
 public:
  // A redirect status fails with KnowledgeError REDIRECT_MESSAGE.
  Response open(const Request& request, double timeout) override;
};

}  // namespace velmora::knowledge_transport
