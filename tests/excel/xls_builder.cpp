/*
 * Builds legacy .xls workbooks in memory from BIFF records. The record functions return finished
 * bytes that a test collects in a sheet's record list; these are joined into one workbook stream,
 * with the globals first and the sheet substreams after them, and that stream is put into a
 * compound document. Cells refer to shared strings by index and to a cell format by number, so the
 * globals have to supply both. Nothing is checked against the format's limits, which lets tests
 * write impossible rows, indexes or ranges.
 */
#include "tests/excel/xls_builder.h"

#include <bit>
#include <stdexcept>

namespace velmora::testing {
namespace {

// The most data bytes one record may hold, without its four-byte type and length. Only the shared
// strings are split to respect it.
constexpr std::size_t MAX_RECORD = 8224;

// Expects well-formed UTF-8, since the continuation bytes are read without a check that they
// exist.
std::u16string to_utf16(std::string_view utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    // The mask keeps the payload bits of the lead byte: five, four or three for one, two or three
    // continuation bytes. For "가" (EA B0 80), 0xEA gives 0xA, then 0x2B0, then 0xAC00.
    char32_t code = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
      code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += extra + 1;
    // Code points beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600, which gives D83D
    // and DE00. Each half counts as a unit in string lengths.
    if (code >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}

bool narrow(const std::u16string& units) {
  for (char16_t u : units)
    if (u > 0xFF) return false;
  return true;
}

// Character bytes of a BIFF8 string: compressed when every unit fits a byte.
std::string characters(const std::u16string& units, bool compressed) {
  std::string out;
  for (char16_t u : units)
    out += compressed ? std::string(1, static_cast<char>(u)) : le16(u);
  return out;
}

// A BIFF8 string with a 16-bit count.
std::string unicode(std::string_view utf8) {
  std::u16string units = to_utf16(utf8);
  bool compressed = narrow(units);
  // The count is in UTF-16 units, not bytes, and the flags byte tells the reader whether a unit
  // takes one byte or two.
  return le16(units.size()) + std::string(1, compressed ? 0 : 1) + characters(units, compressed);
}

// The six bytes that open a cell record; 15 is the index of the one cell format that formats()
// writes after the fifteen style formats.
std::string cell(int row, int column) {
  return le16(row) + le16(column) + le16(15);
}

std::string f64(double value) {
  auto bits = std::bit_cast<std::uint64_t>(value);
  return le32(static_cast<std::uint32_t>(bits)) + le32(static_cast<std::uint32_t>(bits >> 32));
}

std::string bof(bool biff5, std::uint16_t substream) {
  std::string data = le16(biff5 ? 0x0500 : 0x0600) + le16(substream) + le16(0x0DBB) + le16(0x07CC);
  // BIFF8 has eight more bytes here than BIFF5, which ends after the first four 16-bit fields.
  if (!biff5) data += le32(0) + le32(0x0006);
  return biff(0x0809, data);
}

// The SST record and its CONTINUE records; a string that does not fit is
// split inside its characters, the rest led by a fresh flags byte.
std::string shared_strings(const std::vector<std::string>& strings) {
  // The total and the unique count are equal because repeated texts are not merged; each keeps its
  // own index.
  std::vector<std::string> parts{le32(strings.size()) + le32(strings.size())};
  for (const std::string& text : strings) {
    std::u16string units = to_utf16(text);
    bool compressed = narrow(units);
    std::size_t width = compressed ? 1 : 2;
    std::string header = le16(units.size()) + std::string(1, compressed ? 0 : 1);
    // A string's header is never split: if it and one character do not fit, the string starts in a
    // new record.
    if (parts.back().size() + header.size() + width > MAX_RECORD) parts.emplace_back();
    parts.back() += header;
    std::size_t done = 0;
    while (done < units.size()) {
      std::size_t room = (MAX_RECORD - parts.back().size()) / width;
      // A lone spare byte also counts as no room for a 16-bit unit. With 9000 letters first in the
      // table, 8 + 3 bytes are taken, so 8213 letters fill the record; the next one holds a flags
      // byte and the other 787.
      if (room == 0) {
        parts.emplace_back(1, compressed ? 0 : 1);
        continue;
      }
      std::size_t take = std::min(room, units.size() - done);
      parts.back() += characters(units.substr(done, take), compressed);
      done += take;
    }
  }
  std::string out = biff(0x00FC, parts[0]);
  for (std::size_t i = 1; i < parts.size(); ++i)
    out += biff(0x003C, parts[i]);
  return out;
}

// One font and the sixteen cell formats other readers expect (fifteen style
// formats and the default cell format 15 that every cell record names).
std::string formats(bool biff5) {
  // The BIFF8 name has a flags byte after its length. The explicit size of 2 keeps that zero byte,
  // which would otherwise end the literal.
  std::string name = biff5 ? std::string("\x05") + "Arial" : std::string("\x05\x00", 2) + "Arial";
  std::string font =
      le16(200) + le16(0) + le16(0x7FFF) + le16(400) + le16(0) + std::string(4, '\0');
  std::string out;
  // The same font record is written five times.
  for (int i = 0; i < 5; ++i)
    out += biff(0x0031, font + name);
  for (int i = 0; i < 16; ++i) {
    std::string data = le16(0) + le16(0) + le16(i < 15 ? 0xFFF5 : 0x0001);
    data.resize(biff5 ? 16 : 20, '\0');
    out += biff(0x00E0, data);
  }
  return out;
}

std::string globals(const std::vector<XlsSheetSpec>& sheets, const std::vector<std::string>& shared,
                    const XlsOptions& options, const std::vector<std::uint32_t>& offsets) {
  std::string out = bof(options.biff5, 0x0005) + biff(0x0042, le16(options.biff5 ? 949 : 1200));
  out += formats(options.biff5);
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    std::string name;
    if (options.biff5) {
      name = std::string(1, static_cast<char>(sheets[i].name.size())) + sheets[i].name;
    } else {
      // BIFF8 sheet names are always written as 16-bit units, even when they would fit in bytes.
      // The length field is a single byte, so a name may have at most 255 units.
      std::u16string units = to_utf16(sheets[i].name);
      name = std::string(1, static_cast<char>(units.size())) + std::string(1, 1) +
             characters(units, false);
    }
    // The offset takes four bytes whether it is known yet or not, so the size of the globals does
    // not depend on its value.
    out += biff(0x0085, le32(offsets.empty() ? 0 : offsets[i]) + std::string(1, 0) +
                            std::string(1, static_cast<char>(sheets[i].kind)) + name);
  }
  if (!options.biff5) out += shared_strings(shared);
  return out + biff(0x000A, "");
}

}  // namespace

std::string le16(unsigned value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
}

std::string le32(std::uint32_t value) {
  return le16(value & 0xFFFF) + le16(value >> 16);
}

std::string biff(std::uint16_t type, std::string_view data) {
  // The length field keeps only 16 bits and long data is not split here, so callers keep each
  // record within the limit.
  return le16(type) + le16(static_cast<unsigned>(data.size())) + std::string(data);
}

std::string xls_label_sst(int row, int column, std::uint32_t index) {
  return biff(0x00FD, cell(row, column) + le32(index));
}
std::string xls_label(int row, int column, std::string_view utf8) {
  return biff(0x0204, cell(row, column) + unicode(utf8));
}
std::string xls_number(int row, int column, double value) {
  return biff(0x0203, cell(row, column) + f64(value));
}
std::string xls_rk(int row, int column, int value) {
  // An RK value with bit 1 set is a 30-bit signed integer in the upper bits; bit 0, division by
  // 100, stays clear. -7 becomes 0xFFFFFFE6.
  return biff(0x027E, cell(row, column) + le32(static_cast<std::uint32_t>(value) << 2 | 2));
}
std::string xls_mulrk(int row, int first_column, const std::vector<int>& values) {
  std::string data = le16(row) + le16(first_column);
  for (int value : values)
    data += le16(15) + le32(static_cast<std::uint32_t>(value) << 2 | 2);
  // The last column closes the record and must agree with the number of values: {3, 4} from column
  // 1 ends at column 2. The list must not be empty.
  return biff(0x00BD, data + le16(first_column + values.size() - 1));
}
std::string xls_boolerr(int row, int column, int value, bool error) {
  return biff(0x0205, cell(row, column) + std::string(1, static_cast<char>(value)) +
                          std::string(1, error ? 1 : 0));
}
std::string xls_blank(int row, int column) {
  return biff(0x0201, cell(row, column));
}
std::string xls_mulblank(int row, int first_column, int last_column) {
  std::string data = le16(row) + le16(first_column);
  for (int c = first_column; c <= last_column; ++c)
    data += le16(15);
  return biff(0x00BE, data + le16(last_column));
}
std::string xls_formula(int row, int column, double cached) {
  // Result, flags, cache field, then the tokens of =1 (tInt 1).
  return biff(0x0006, cell(row, column) + f64(cached) + le16(0) + le32(0) + le16(3) +
                          std::string("\x1E\x01\x00", 3));
}
std::string xls_formula_text(int row, int column, std::string_view utf8) {
  // 0xFFFF in the last two of the eight result bytes marks a result that is no number, and the
  // leading 0 makes it a string. The text itself follows in the STRING record, so the two records
  // are returned as one piece.
  std::string result = std::string(1, 0) + std::string(5, 0) + le16(0xFFFF);
  return biff(0x0006, cell(row, column) + result + le16(0) + le32(0) + le16(3) +
                          std::string("\x1E\x01\x00", 3)) +
         biff(0x0207, unicode(utf8));
}
std::string xls_merged(int first_row, int last_row, int first_column, int last_column) {
  return biff(0x00E5,
              le16(1) + le16(first_row) + le16(last_row) + le16(first_column) + le16(last_column));
}

std::string xls_stream(const std::vector<XlsSheetSpec>& sheets,
                       const std::vector<std::string>& shared, const XlsOptions& options) {
  std::vector<std::string> bodies;
  for (const XlsSheetSpec& sheet : sheets) {
    std::string body = bof(options.biff5, sheet.substream);
    for (const std::string& record : sheet.records)
      body += record;
    bodies.push_back(body + biff(0x000A, ""));
  }
  std::vector<std::uint32_t> offsets;
  // The globals are built twice: once without offsets to learn their size, where the first sheet
  // begins, and again with the real positions. Both passes have the same length. Offsets count
  // from the start of the stream, so globals of 1000 bytes and a first sheet of 200 put the second
  // at 1200.
  std::uint32_t at = static_cast<std::uint32_t>(globals(sheets, shared, options, {}).size());
  for (const std::string& body : bodies) {
    offsets.push_back(at);
    at += static_cast<std::uint32_t>(body.size());
  }
  std::string out = globals(sheets, shared, options, offsets);
  for (const std::string& body : bodies)
    out += body;
  return out;
}

std::string xls_bytes(const std::vector<XlsSheetSpec>& sheets,
                      const std::vector<std::string>& shared, const XlsOptions& options) {
  return ole2_bytes({{options.stream, xls_stream(sheets, shared, options)}});
}

std::string table_xls(const std::vector<std::vector<std::string>>& rows,
                      const std::string& sheet_name) {
  std::vector<std::string> shared;
  XlsSheetSpec sheet{sheet_name, {}};
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      // The index is the table's size before the text is added, so the two steps must keep this
      // order. Rows {"a", "b"} and {"c"} give indexes 0, 1 and 2. An empty text still gets a cell
      // and a string.
      sheet.records.push_back(xls_label_sst(static_cast<int>(r), static_cast<int>(c),
                                            static_cast<std::uint32_t>(shared.size())));
      shared.push_back(rows[r][c]);
    }
  return xls_bytes({sheet}, shared);
}

}  // namespace velmora::testing
