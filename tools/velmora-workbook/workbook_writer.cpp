/*
 * Builds a spreadsheet package in memory and stores it as a zip archive. package_parts makes the
 * XML text of each member, calling worksheet for the cells and styles for their looks;
 * write_workbook then adds the members to the archive in that order. The parts refer to each other
 * by member name, relationship id and style position, so a change to one of these has to be made
 * on both sides. Text from the sheet passes through escaped before it enters the XML.
 */
#include "tools/velmora-workbook/workbook_writer.h"

#include <zip.h>

#include <algorithm>
#include <memory>

#include "foundation/errors.h"
#include "foundation/platform/path_text.h"

namespace velmora::workbook_tool {
namespace {

constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Namespaces are identifiers that readers compare character by character; nothing is fetched from
// them.
constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kPackageRel = "http://schemas.openxmlformats.org/package/2006/relationships";

// Works on one input character at a time, so an ampersand it has produced is not escaped again:
// "a<b&c" gives "a&lt;b&amp;c". Quotes are replaced as well because the sheet name goes into an
// attribute. Bytes of multi-byte UTF-8 characters never equal these four and pass through.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Column letters count without a zero digit, hence the n - 1 in both places. Position 0 is A and
// 25 is Z; position 26 starts with n = 27, puts down A, goes on with n = 1, puts another A in
// front and gives AA.
std::string column_name(int position) {
  std::string out;
  for (int n = position + 1; n > 0; n = (n - 1) / 26)
    out.insert(out.begin(), static_cast<char>('A' + (n - 1) % 26));
  return out;
}

// The Override names are the member names of package_parts with a leading slash; a renamed part
// has to be renamed here too.
std::string content_types() {
  return std::string(kHead) +
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/styles.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
         "</Types>";
}

// type is only the last segment, appended to kRel. A target is relative to the folder of the part
// that owns the relationships, so "styles.xml" listed for xl/workbook.xml means xl/styles.xml.
std::string relationship(const std::string& id, const std::string& type,
                         const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kRel + "/" + type + "\" Target=\"" + target +
         "\"/>";
}

// Style 1: the yellow column; style 2: a bold header cell; style 3: both.
std::string styles() {
  // A cell's s attribute is a position in cellXfs, and fontId and fillId are positions in the
  // lists above it, so entries must not be reordered. Spreadsheet programs reserve the first two
  // fills, none and gray125, which is why yellow is number 2. The count attributes have to follow
  // the lists.
  return std::string(kHead) + "<styleSheet xmlns=\"" + kMain +
         "\">"
         "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"맑은 고딕\"/></font>"
         "<font><b/><sz val=\"11\"/><name val=\"맑은 고딕\"/></font></fonts>"
         "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill>"
         "<fill><patternFill patternType=\"gray125\"/></fill>"
         "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FFFFFF00\"/>"
         "<bgColor indexed=\"64\"/></patternFill></fill></fills>"
         "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
         "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
         "borderId=\"0\"/></cellStyleXfs>"
         "<cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
         "xfId=\"0\"/>"
         "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFill=\"1\"/>"
         "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
         "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" "
         "applyFill=\"1\"/></cellXfs>"
         "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
         "</cellStyles>"
         "</styleSheet>";
}

std::string worksheet(const Sheet& sheet) {
  std::string xml = std::string(kHead) + "<worksheet xmlns=\"" + kMain + "\">";
  // The format does not allow an empty cols element, so without widths it is left out.
  if (!sheet.widths.empty()) {
    xml += "<cols>";
    for (std::size_t j = 0; j < sheet.widths.size(); ++j) {
      const std::string n = std::to_string(j + 1);
      // Columns are numbered from 1 here, and equal min and max make the entry cover a single
      // column.
      xml += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" + std::to_string(sheet.widths[j]) +
             "\" customWidth=\"1\"/>";
    }
    xml += "</cols>";
  }
  xml += "<sheetData>";
  // The yellow column may reach below the texts: 3 rows with highlight_rows 10 give 10 passes, the
  // last 7 holding only a blank yellow cell. A smaller highlight_rows does not cut off rows of
  // text.
  const std::size_t last =
      std::max(sheet.rows.size(), static_cast<std::size_t>(sheet.highlight_rows));
  for (std::size_t i = 0; i < last; ++i) {
    const std::string r = std::to_string(i + 1);
    // Lives through the whole pass because texts may refer to it; rows past the texts then need no
    // special case.
    const std::vector<std::string> empty;
    const std::vector<std::string>& texts = i < sheet.rows.size() ? sheet.rows[i] : empty;
    std::string cells;
    // Wide enough to include the yellow cell in a short row: 2 texts with highlight 3 give 4.
    // Without a highlight, -1 + 1 adds nothing.
    const std::size_t width = std::max(texts.size(), static_cast<std::size_t>(sheet.highlight + 1));
    for (std::size_t j = 0; j < width; ++j) {
      const bool yellow = static_cast<int>(j) == sheet.highlight;
      // Adds up to the positions in styles: 0 plain, 1 yellow, 2 bold header, 3 both. Style 0 is
      // the default and gets no attribute.
      const int style = (yellow ? 1 : 0) + (i == 0 ? 2 : 0);
      const std::string ref = column_name(static_cast<int>(j)) + r;
      const std::string s = style ? " s=\"" + std::to_string(style) + "\"" : "";
      // The text is stored in the cell itself, so the package needs no shared strings part. An
      // empty text gets no cell unless it lies in the yellow column, where a blank cell carries
      // the fill.
      if (j < texts.size() && !texts[j].empty())
        cells += "<c r=\"" + ref + "\"" + s + " t=\"inlineStr\"><is><t>" + escaped(texts[j]) +
                 "</t></is></c>";
      else if (yellow)
        cells += "<c r=\"" + ref + "\"" + s + "/>";
    }
    // Rows without cells can be skipped because each row and cell states its own position.
    if (!cells.empty()) xml += "<row r=\"" + r + "\">" + cells + "</row>";
  }
  return xml + "</sheetData></worksheet>";
}

// For the failure paths: zip_discard frees the archive without writing the changes.
struct ZipClose {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

}  // namespace

// The rId1 in the workbook's sheet element is looked up in xl/_rels/workbook.xml.rels, so the two
// ids have to agree.
std::vector<std::pair<std::string, std::string>> package_parts(const Sheet& sheet) {
  return {
      {"[Content_Types].xml", content_types()},
      {"_rels/.rels", std::string(kHead) + "<Relationships xmlns=\"" + kPackageRel + "\">" +
                          relationship("rId1", "officeDocument", "xl/workbook.xml") +
                          "</Relationships>"},
      {"xl/workbook.xml", std::string(kHead) + "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" +
                              kRel + "\"><sheets><sheet name=\"" + escaped(sheet.name) +
                              "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       std::string(kHead) + "<Relationships xmlns=\"" + kPackageRel + "\">" +
           relationship("rId1", "worksheet", "worksheets/sheet1.xml") +
           relationship("rId2", "styles", "styles.xml") + "</Relationships>"},
      {"xl/styles.xml", styles()},
      {"xl/worksheets/sheet1.xml", worksheet(sheet)},
  };
}

void write_workbook(const std::filesystem::path& path, const Sheet& sheet) {
  int status = 0;
  std::unique_ptr<zip_t, ZipClose> archive(
      zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &status));
  if (!archive) throw OsError("cannot create " + platform::path_text(path));
  // Has to outlive zip_close: the sources below only point at these strings, and libzip reads them
  // when it closes the archive.
  const auto parts = package_parts(sheet);
  for (const auto& [name, data] : parts) {
    // The final 0 tells libzip not to free the buffer, which parts owns.
    zip_source_t* source = zip_source_buffer(archive.get(), data.data(), data.size(), 0);
    if (!source) throw OsError(zip_strerror(archive.get()));
    const zip_int64_t index = zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // zip_file_add takes over the source only when it succeeds; after a failure it is still ours
      // to free.
      zip_source_free(source);
      throw OsError(zip_strerror(archive.get()));
    }
    // Fixed times, so the same source always gives the same bytes.
    zip_file_set_mtime(archive.get(), static_cast<zip_uint64_t>(index), 315532800, 0);
  }
  // The output is really written here, so errors such as a full disk show up at this call. A
  // failed close leaves the archive open, and ZipClose then discards it.
  if (zip_close(archive.get()) != 0) throw OsError(zip_strerror(archive.get()));
  // A successful zip_close has freed the archive; without the release ZipClose would free it a
  // second time.
  archive.release();
}

}  // namespace velmora::workbook_tool
