/*
 * Wraps expat's C callbacks in the XmlHandler interface. parse_xml puts a Context on the stack and
 * passes it as user data; the callbacks use it to track depth, call the handler and note why
 * parsing was stopped. An exception must not travel through expat's C frames, so the callbacks
 * store it and parse_xml rethrows it once expat has returned. Names and text reach the handler as
 * views into expat's memory, valid only during the call, so a handler copies what it keeps.
 */
#include "excel/xml_sax.h"

#include <expat.h>

#include <cstring>
#include <exception>
#include <limits>
#include <memory>

#include "foundation/errors.h"

namespace velmora::excel_terms {
namespace {

// Cannot occur in an XML name or namespace URI.
constexpr char kSeparator = '\x01';

// expat reports a namespaced name as URI, separator, local part; a name without a separator has no
// namespace.
XmlName split(const char* name) {
  std::string_view whole(name);
  std::size_t cut = whole.find(kSeparator);
  if (cut == std::string_view::npos) return {{}, whole};
  return {whole.substr(0, cut), whole.substr(cut + 1)};
}

struct Context {
  XML_Parser parser = nullptr;
  XmlHandler* handler = nullptr;
  int depth = 0;
  bool doctype = false;
  std::exception_ptr failure;
};

void refuse_declaration(Context* context) {
  // The flag lets parse_xml tell this stop from malformed XML, since expat reports an error status
  // for both.
  context->doctype = true;
  XML_StopParser(context->parser, XML_FALSE);
}

void XMLCALL on_start(void* data, const char* name, const char** attributes) {
  auto* context = static_cast<Context*>(data);
  try {
    context->handler->start(split(name), XmlAttributes{attributes}, context->depth);
    // Raised after the handler's call, so text lies one deeper than its element: in a sheet, v is
    // at depth 4 and its text arrives with depth 5. on_end lowers it first, giving end the same
    // depth as start.
    ++context->depth;
  } catch (...) {
    context->failure = std::current_exception();
    XML_StopParser(context->parser, XML_FALSE);
  }
}

void XMLCALL on_end(void* data, const char*) {
  auto* context = static_cast<Context*>(data);
  try {
    --context->depth;
    context->handler->end(context->depth);
  } catch (...) {
    context->failure = std::current_exception();
    XML_StopParser(context->parser, XML_FALSE);
  }
}

void XMLCALL on_text(void* data, const char* text, int length) {
  auto* context = static_cast<Context*>(data);
  try {
    // expat may deliver one run of text in several pieces, so handlers must append rather than
    // assign.
    context->handler->text(std::string_view(text, static_cast<std::size_t>(length)),
                           context->depth);
  } catch (...) {
    context->failure = std::current_exception();
    XML_StopParser(context->parser, XML_FALSE);
  }
}

void XMLCALL on_doctype(void* data, const char*, const char*, const char*, int) {
  refuse_declaration(static_cast<Context*>(data));
}

void XMLCALL on_entity(void* data, const char*, int, const char*, int, const char*, const char*,
                       const char*, const char*) {
  refuse_declaration(static_cast<Context*>(data));
}

struct ParserDeleter {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

}  // namespace

const char* XmlAttributes::find(std::string_view ns, std::string_view local) const {
  // Most lookups are for a name without namespace: match it without splitting.
  if (ns.empty()) {
    // raw alternates names and values and ends with a null pointer. The terminator check makes the
    // match exact: looking for r does not accept ref.
    for (const char** at = raw; at && *at; at += 2)
      if (std::strncmp(at[0], local.data(), local.size()) == 0 && at[0][local.size()] == '\0')
        return at[1];
    return nullptr;
  }
  for (const char** at = raw; at && *at; at += 2)
    if (split(at[0]).is(ns, local)) return at[1];
  return nullptr;
}

void parse_xml(std::string_view document, std::string_view part, XmlHandler& handler) {
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreateNS(nullptr, kSeparator));
  if (!parser) throw RuntimeError("XML parser could not be created");
  Context context;
  context.parser = parser.get();
  context.handler = &handler;
  XML_SetUserData(parser.get(), &context);
  XML_SetElementHandler(parser.get(), on_start, on_end);
  XML_SetCharacterDataHandler(parser.get(), on_text);
  XML_SetStartDoctypeDeclHandler(parser.get(), on_doctype);
  XML_SetEntityDeclHandler(parser.get(), on_entity);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

  // Members are at most 40 MiB, far below int's range; feed in slices anyway.
  constexpr std::size_t kSlice = std::numeric_limits<int>::max() / 2;
  XML_Status status = XML_STATUS_OK;
  do {
    std::size_t n = std::min(document.size(), kSlice);
    // An empty document is also a last slice, so expat gets its final call and reports that no
    // element was found.
    bool last = n == document.size();
    status = XML_Parse(parser.get(), document.data(), static_cast<int>(n), last);
    document.remove_prefix(n);
    if (last) break;
  } while (status == XML_STATUS_OK);

  // A stopped parser also leaves an error status, so the handler's own exception and the
  // declaration flag are examined before the status.
  if (context.failure) std::rethrow_exception(context.failure);
  if (context.doctype)
    throw ValueError("엑셀 파일에 허용하지 않는 문서 형식 선언이 있습니다: " + std::string(part));
  if (status != XML_STATUS_OK)
    throw ValueError("엑셀 파일의 XML이 올바르지 않습니다: " + std::string(part),
                     std::string("expat: ") + XML_ErrorString(XML_GetErrorCode(parser.get())) +
                         ", line " + std::to_string(XML_GetCurrentLineNumber(parser.get())));
}

}  // namespace velmora::excel_terms
