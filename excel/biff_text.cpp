/*
 * Turns the strings inside BIFF records into UTF-8. read_unicode_text() handles strings that carry
 * a flags byte and may change width at a CONTINUE break, while CodepageText handles byte strings
 * through an ICU converter chosen by set_codepage(). Both gather UTF-16 units and finish in
 * utf16_to_utf8(). Both readers move pos past the string, so a caller can read consecutive strings
 * with one offset.
 */
#include "excel/biff_text.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <vector>

#include "foundation/errors.h"

namespace velmora::excel_terms {
namespace {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | c >> 18));
    out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Any length_bytes other than 1 reads two bytes, while the callers advance by length_bytes itself,
// so it must be 1 or 2.
std::size_t length_at(const BiffRecord& record, std::size_t pos, int length_bytes) {
  return length_bytes == 1 ? record.u8(pos) : record.u16(pos);
}

}  // namespace

std::string utf16_to_utf8(std::u16string_view units) {
  std::string out;
  // Three bytes per unit is the most needed: a surrogate pair takes four bytes for its two units.
  out.reserve(units.size() * 3);
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the increment consumes the
      // second unit.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      // A surrogate without its partner has no valid UTF-8 form and becomes the replacement
      // character.
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

std::string read_unicode_text(const BiffRecord& record, std::size_t& pos, int length_bytes) {
  std::size_t count = length_at(record, pos, length_bytes);
  pos += length_bytes;
  std::uint8_t flags = record.u8(pos++);
  // Both sizes stand before the characters, but the data they measure follows them and is skipped
  // at the end.
  std::size_t runs = 0, phonetic = 0;
  if (flags & 0x08) {
    runs = record.u16(pos);
    pos += 2;
  }
  if (flags & 0x04) {
    phonetic = record.u32(pos);
    pos += 4;
  }
  bool wide = flags & 0x01;
  std::u16string units;
  units.reserve(std::min(count, record.data.size()));
  while (units.size() < count) {
    // Characters run up to the next CONTINUE start, where a flags byte of
    // their own says how the rest is stored.
    auto cut = std::upper_bound(record.breaks.begin(), record.breaks.end(), pos);
    std::size_t limit = cut == record.breaks.end() ? record.data.size() : *cut;
    std::size_t width = wide ? 2 : 1;
    // With 10 wide characters due at offset 20 and a break at 32, six are taken here. The flags
    // byte at 32 then sets the width of the other four.
    std::size_t take = std::min(limit > pos ? (limit - pos) / width : 0, count - units.size());
    record.need(pos, take * width);
    for (std::size_t i = 0; i < take; ++i, pos += width)
      units.push_back(wide ? static_cast<char16_t>(record.u16(pos)) : record.u8(pos));
    if (units.size() == count) break;
    // Stopping short of the limit means a wide character was cut in half by the break; a limit at
    // the end of the data means no continuation holds the rest.
    if (pos != limit || limit >= record.data.size()) biff_damaged("문자열이 레코드 끝을 넘습니다");
    wide = record.u8(pos++) & 0x01;
  }
  record.need(pos, runs * 4);
  pos += runs * 4;
  record.need(pos, phonetic);
  pos += phonetic;
  return utf16_to_utf8(units);
}

CodepageText::CodepageText() {
  // Opens a converter at once, so text can be decoded before any code page has been set.
  set_codepage(0);
}

CodepageText::~CodepageText() {
  if (converter_) ucnv_close(converter_);
}

void CodepageText::set_codepage(std::uint16_t codepage) {
  std::vector<std::string> names;
  switch (codepage) {
    case 0:
      names = {"ISO-8859-1"};
      break;
    case 367:
      names = {"US-ASCII"};
      break;
    case 1200:
      names = {"UTF-16LE"};
      break;
    case 32768:
      names = {"macintosh"};
      break;
    case 32769:
      names = {"windows-1252"};
      break;
    default:
      names = {"windows-" + std::to_string(codepage), "cp" + std::to_string(codepage)};
  }
  // The first name ICU knows wins: 949 tries "windows-949", then "cp949". The old converter is
  // closed only once a new one is open, so a failed call leaves the previous code page in force.
  for (const std::string& name : names) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name.c_str(), &status);
    if (U_SUCCESS(status) && converter) {
      if (converter_) ucnv_close(converter_);
      converter_ = converter;
      return;
    }
    if (converter) ucnv_close(converter);
  }
  throw ValueError("엑셀 파일의 코드 페이지를 읽을 수 없습니다: " + std::to_string(codepage));
}

std::string CodepageText::read(const BiffRecord& record, std::size_t& pos, int length_bytes) const {
  std::size_t count = length_at(record, pos, length_bytes);
  pos += length_bytes;
  // The count is in bytes, not characters, and CONTINUE breaks are not consulted: the bytes are
  // read straight across them.
  record.need(pos, count);
  std::string text = decode(record.data.substr(pos, count));
  pos += count;
  return text;
}

// Although const, this changes the converter's internal state, so one object must not decode on
// two threads at once.
std::string CodepageText::decode(std::string_view bytes) const {
  if (bytes.empty()) return std::string();
  // Allows two UTF-16 units per input byte and one for the terminator; running out of room would
  // be reported as a failure below.
  std::u16string units(2 * bytes.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  ucnv_reset(converter_);
  int32_t length = ucnv_toUChars(converter_, units.data(), static_cast<int32_t>(units.size()),
                                 bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) biff_damaged("문자열을 읽을 수 없습니다");
  units.resize(static_cast<std::size_t>(length));
  return utf16_to_utf8(units);
}

}  // namespace velmora::excel_terms
