#pragma once
// Texts inside BIFF records: BIFF8 Unicode strings (compressed or UTF-16,
// possibly split over CONTINUE records) and BIFF5 byte strings in the
// workbook's code page. The result is UTF-8.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "excel/biff_records.h"

struct UConverter;

namespace velmora::excel_terms {

// A BIFF8 string at pos whose character count takes length_bytes (1 or 2);
// pos moves past it, its formatting runs and phonetic data included.
std::string read_unicode_text(const BiffRecord& record, std::size_t& pos, int length_bytes);

// UTF-16 code units as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view units);

// Byte strings of a BIFF5 workbook in its CODEPAGE (ISO-8859-1 without one).
class CodepageText {
 public:
  CodepageText();
  ~CodepageText();
  CodepageText(const CodepageText&) = delete;
  CodepageText& operator=(const CodepageText&) = delete;

  // ValueError for a code page this system has no converter for.
  void set_codepage(std::uint16_t codepage);
  // A string at pos whose byte count takes length_bytes (1 or 2).
  std::string read(const BiffRecord& record, std::size_t& pos, int length_bytes) const;
  std::string decode(std::string_view bytes) const;

 private:
  UConverter* converter_ = nullptr;
};

}  // namespace velmora::excel_terms
