#pragma once
// What a user reads of a failure. The program speaks in Korean sentences; a
// library's or the system's own words (libzip, libcurl, SQLite, strerror, a
// std:: exception's what()) never stand on screen after one of them: they go
// to the program's log, the standard error stream, which a run keeps.
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The sentence a failure carries for the user: the Korean message of a value
// error or a knowledge-service error, or of another of the program's errors
// when it begins with a Hangul syllable (the program's own sentences raised
// as an operating-system error). None for a library's or the system's text,
// a value error in English (a parser's own) included.
std::optional<std::string> own_sentence(const std::exception& failure);

// The failure's own sentence, or sentence when it has none. What the user
// does not read (the failure's text, an error's detail) goes to the log.
std::string user_message(const std::exception& failure, std::string_view sentence);

// lead followed by the failure's own sentence, or lead alone without its
// trailing blanks and line breaks; the log as for user_message.
std::string message_after(std::string_view lead, const std::exception& failure);
// The same for a failure in flight (one that is no std::exception has no
// sentence of its own).
std::string message_after(std::string_view lead, const std::exception_ptr& failure);

// One line in the log: "velmora: <shown> (<Kind>: <text> / <detail>)", the
// detail part only when the error has one; shown is what the user read.
void log_failure(std::string_view shown, const std::exception& failure);

}  // namespace velmora
