/*
 * Builds .xlsx packages in memory as byte strings. Text rows become row elements, the rows are
 * wrapped in a worksheet document, the documents become named package members, and the members are
 * written out as a ZIP archive. A caller can enter at different stages, for example to change the
 * member list before it is zipped. Names and texts are pasted into the XML as given, so they must
 * arrive already escaped. No state is kept between calls.
 */
#include "tests/excel/workbook_builder.h"

#include <zlib.h>

#include <stdexcept>

namespace velmora::testing {
namespace {

// Little-endian, as ZIP fields require. Bits above the low 16 are dropped, so 0x12345 is written
// as the bytes 45 23.
void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

// Window bits of -15 ask zlib for a bare deflate stream, since a ZIP member carries no zlib header
// or trailer.
std::string raw_deflate(const std::string& data) {
  z_stream stream{};
  if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // deflateBound gives the worst-case size, so a single Z_FINISH call can complete without a loop
  // that grows the output.
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int status = deflate(&stream, Z_FINISH);
  // total_out is read before deflateEnd, and the status is tested after it, so a failed run still
  // frees zlib's state before the throw.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

}  // namespace

std::string zip_bytes(const std::vector<ZipMember>& members) {
  std::string out, directory;
  for (const ZipMember& member : members) {
    std::string body = member.deflate ? raw_deflate(member.data) : member.data;
    // The checksum covers the uncompressed data, even for a deflated member and even when
    // declared_size states another length.
    auto crc =
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(member.data.data()),
                                         static_cast<uInt>(member.data.size())));
    auto size = member.declared_size.value_or(static_cast<std::uint32_t>(member.data.size()));
    // Taken before the local header is appended, because the directory entry must point at that
    // header's first byte.
    auto offset = static_cast<std::uint32_t>(out.size());
    unsigned method = member.deflate ? 8 : 0;

    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, 0x0800);  // names in UTF-8
    put16(out, method);
    put32(out, 0);
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(body.size()));
    put32(out, size);
    put16(out, static_cast<unsigned>(member.name.size()));
    put16(out, 0);
    out += member.name;
    out += body;

    put32(directory, 0x02014b50);
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, 0x0800);
    put16(directory, method);
    put32(directory, 0);
    put32(directory, crc);
    put32(directory, static_cast<std::uint32_t>(body.size()));
    put32(directory, size);
    put16(directory, static_cast<unsigned>(member.name.size()));
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, 0);
    put32(directory, 0);
    put32(directory, offset);
    directory += member.name;
  }
  auto start = static_cast<std::uint32_t>(out.size());
  out += directory;
  std::size_t count = members.size();
  // A count of exactly 65535 needs ZIP64 too, as 0xffff in the 16-bit count fields means that the
  // real count is in the ZIP64 record.
  bool zip64 = count >= 0xffff;
  if (zip64) {
    auto record = static_cast<std::uint64_t>(out.size());
    put32(out, 0x06064b50);
    // The record's length after this 8-byte field: 2 + 2 + 4 + 4 + four 8-byte values = 44. Each
    // 64-bit value is written as a low half and a zero high half.
    put32(out, 44);
    put32(out, 0);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(count));
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(count));
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, 0);
    put32(out, start);
    put32(out, 0);
    // The locator stands directly before the end record, where readers look for it, and leads back
    // to the ZIP64 record.
    put32(out, 0x07064b50);
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(record));
    put32(out, 0);
    put32(out, 1);
  }
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, zip64 ? 0xffff : static_cast<unsigned>(count));
  put16(out, zip64 ? 0xffff : static_cast<unsigned>(count));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, start);
  put16(out, 0);
  return out;
}

std::vector<ZipMember> xlsx_members(const std::vector<SheetPart>& sheets,
                                    const std::optional<std::string>& shared_strings) {
  std::string book = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"") +
                     kMain + "\" xmlns:r=\"" + kRel + "\"><sheets>";
  std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::vector<ZipMember> members;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    // One number from 1 ties the sheet's id, its relationship id and its part name together; the
    // reader follows rIdN from the workbook to the target.
    std::string n = std::to_string(i + 1);
    std::string target =
        sheets[i].target.empty() ? "worksheets/sheet" + n + ".xml" : sheets[i].target;
    book += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "worksheet\" Target=\"" +
            target + "\"" +
            (sheets[i].target_mode.empty() ? "" : " TargetMode=\"" + sheets[i].target_mode + "\"") +
            "/>";
    // The part keeps its standard path even when target is set, so a relationship can point
    // somewhere other than the stored sheet.
    members.push_back({"xl/worksheets/sheet" + n + ".xml", sheets[i].xml});
  }
  book += "</sheets></workbook>";
  rels += "</Relationships>";
  members.push_back({"xl/workbook.xml", book});
  members.push_back({"xl/_rels/workbook.xml.rels", rels});
  if (shared_strings) members.push_back({"xl/sharedStrings.xml", *shared_strings});
  return members;
}

std::string xlsx_bytes(const std::vector<SheetPart>& sheets,
                       const std::optional<std::string>& shared_strings) {
  return zip_bytes(xlsx_members(sheets, shared_strings));
}

std::string worksheet(const std::string& body, const std::string& extra) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + kMain +
         "\"><sheetData>" + body + "</sheetData>" + extra + "</worksheet>";
}

std::string column_name(int position) {
  std::string out;
  // Letters have no zero digit, hence the n - 1 in both steps. Position 27 starts as n = 28: 27 %
  // 26 gives B, n becomes 1 and gives A in front, so the result is AB. Position 25 ends after one
  // letter, Z.
  for (int n = position + 1; n > 0; n = (n - 1) / 26)
    out.insert(out.begin(), static_cast<char>('A' + (n - 1) % 26));
  return out;
}

std::string text_row(int r, const std::vector<std::string>& texts) {
  std::string row = "<row r=\"" + std::to_string(r) + "\">";
  // An empty text writes no cell but still uses up its column: {"a", "", "c"} in row 2 gives A2
  // and C2.
  for (std::size_t j = 0; j < texts.size(); ++j)
    if (!texts[j].empty())
      row += "<c r=\"" + column_name(static_cast<int>(j)) + std::to_string(r) +
             "\" t=\"inlineStr\"><is><t>" + texts[j] + "</t></is></c>";
  return row + "</row>";
}

std::string table_xlsx(const std::vector<std::vector<std::string>>& rows,
                       const std::string& sheet_name) {
  std::string body;
  for (std::size_t i = 0; i < rows.size(); ++i)
    body += text_row(static_cast<int>(i + 1), rows[i]);
  return xlsx_bytes({{sheet_name, worksheet(body)}});
}

}  // namespace velmora::testing
