/*
 * Splits a failure into what the user reads and what only the log gets. own_sentence() judges by
 * the error's type and by Hangul syllables in its text; the message functions use its answer or
 * fall back on the caller's words. They log when the fallback was used or when the error carries a
 * detail the user does not see.
 */
#include "foundation/user_message.h"

#include <cstdio>

#include "foundation/errors.h"

namespace velmora {
namespace {

// A Hangul syllable (U+AC00..U+D7A3) whose three UTF-8 bytes begin at i.
bool syllable_at(std::string_view text, std::size_t i) {
  if (i + 2 >= text.size()) return false;
  const auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(text[i + 1]),
             c = static_cast<unsigned char>(text[i + 2]);
  if (a < 0xEA || a > 0xED || (b & 0xC0) != 0x80 || (c & 0xC0) != 0x80) return false;
  // For example EA B0 80 gives 0xA000 + 0xC00 + 0 = U+AC00, the first syllable. Lead bytes EA to
  // ED span more than the syllables, hence the exact range check that follows.
  const char32_t code = (char32_t(a & 0x0F) << 12) | (char32_t(b & 0x3F) << 6) | (c & 0x3F);
  return code >= 0xAC00 && code <= 0xD7A3;
}

bool has_syllable(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (syllable_at(text, i)) return true;
  return false;
}

std::string shown_alone(std::string_view lead) {
  std::size_t end = lead.size();
  while (end > 0 && (lead[end - 1] == ' ' || lead[end - 1] == '\n'))
    --end;
  return std::string(lead.substr(0, end));
}

}  // namespace

std::optional<std::string> own_sentence(const std::exception& failure) {
  const auto* error = dynamic_cast<const Error*>(&failure);
  if (!error) return std::nullopt;
  const std::string_view text = error->what();
  if (text.empty()) return std::nullopt;
  // A value error may carry a parser's own English (a URL the library
  // refused): only Korean ones are ours.
  const bool sentence_kind =
      dynamic_cast<const ValueError*>(error) || dynamic_cast<const KnowledgeError*>(error);
  // A value or knowledge error may hold its Hangul anywhere, say after a quoted name. Other errors
  // must begin with it, so a system text that merely mentions a Korean file name is not taken for
  // a sentence.
  if ((sentence_kind && has_syllable(text)) || syllable_at(text, 0)) return std::string(text);
  return std::nullopt;
}

std::string user_message(const std::exception& failure, std::string_view sentence) {
  std::optional<std::string> own = own_sentence(failure);
  std::string shown = own ? *own : std::string(sentence);
  const auto* error = dynamic_cast<const Error*>(&failure);
  // An own sentence without detail is not logged, since the user has then read all of it.
  if (!own || (error && !error->detail().empty())) log_failure(shown, failure);
  return shown;
}

std::string message_after(std::string_view lead, const std::exception& failure) {
  std::optional<std::string> own = own_sentence(failure);
  std::string shown = own ? std::string(lead) + *own : shown_alone(lead);
  const auto* error = dynamic_cast<const Error*>(&failure);
  if (!own || (error && !error->detail().empty())) log_failure(shown, failure);
  return shown;
}

std::string message_after(std::string_view lead, const std::exception_ptr& failure) {
  try {
    // Rethrowing gives access to the object in flight; catching it by reference keeps its real
    // type for the casts in own_sentence().
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return message_after(lead, error);
  } catch (...) {
    return message_after(lead, RuntimeError("unknown failure"));
  }
}

void log_failure(std::string_view shown, const std::exception& failure) {
  std::string line = "velmora: " + std::string(shown) + " (";
  if (const auto* error = dynamic_cast<const Error*>(&failure)) {
    line += error->describe();
    if (!error->detail().empty()) line += " / " + error->detail();
  } else {
    line += std::string("Exception: ") + failure.what();
  }
  line += ")\n";
  // One write, so lines of several threads do not interleave.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace velmora
