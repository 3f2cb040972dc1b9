// Texts the knowledge service sends that our own code takes apart: links,
// collection dates, Retry-After values and 429 bodies, page records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/errors.h"
#include "knowledge/knowledge_client.h"
#include "knowledge/knowledge_client_pages.h"
#include "knowledge/url_parts.h"
#include "pharmacy/pharmacy_official.h"
#include "pharmacy/pharmacy_workflow_products.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  std::string text(reinterpret_cast<const char*>(data), size);
  // Called outside any try, as collected_date and retry_details are below: an exception from these
  // counts as a crash, whatever the text.
  knowledge_transport::split_url(text);
  // ValueError is the one accepted refusal; any other exception ends the run.
  try {
    pharmacy_workflow::official_url(text);
  } catch (const ValueError&) {
  }
  pharmacy_official::collected_date(Json(text));
  knowledge_transport::Headers headers;
  headers.add("Retry-After", text);
  // The same text is both header value and 429 body, so either may supply the wait, which must
  // stay within 1 to 86400 seconds.
  auto [code, seconds] = knowledge_client::retry_details(
      knowledge_transport::HttpStatusError("u", 429, "", headers, text));
  if (seconds < 1 || seconds > 86400) __builtin_trap();
  try {
    knowledge_client::page_result(json::parse(text));
  } catch (const Error&) {
  }
  return 0;
}
