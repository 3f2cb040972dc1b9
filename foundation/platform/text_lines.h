#pragma once
// Line ends of the text files the program writes for the user: the system's
// own ("\r\n" on Windows, "\n" elsewhere). Readers take either.
#include <string>
#include <string_view>

namespace velmora::platform {

std::string_view text_line_end() noexcept;
// Every line break ("\n" or "\r\n") of text written as line_end.
std::string with_line_ends(std::string_view text, std::string_view line_end);
// The text with this system's line ends, as a text-mode write stores it.
std::string as_text_file(std::string_view text);

}  // namespace velmora::platform
