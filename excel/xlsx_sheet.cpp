/*
 * Builds a Workbook from the sheet's XML in one streaming pass. parse_sheet feeds SheetHandler,
 * whose start, end and text events move through the nested states of sheet data, row and cell;
 * text gathers in a buffer until the cell ends, and the finished row moves into the book when the
 * row ends. Errors in rows and cells are stored rather than thrown, which lets the parse go on to
 * find merged cells. Shared strings must be parsed beforehand, because cells refer to them by
 * index.
 */
#include "excel/xlsx_sheet.h"

#include <exception>
#include <limits>

#include "excel/xlsx_zip.h"
#include "excel/xml_sax.h"
#include "foundation/errors.h"

namespace velmora::excel_terms {
namespace {

// The rows are checked in document order, but merged cells anywhere in the
// sheet outrank them: the first row or cell failure waits for the document's end.
class SheetHandler : public XmlHandler {
 public:
  explicit SheetHandler(const SharedStrings& strings) : strings_(strings) {}
  Workbook book;
  bool merged = false;
  std::exception_ptr failure;

  void start(const XmlName& name, const XmlAttributes& attributes, int depth) override {
    if (depth == 1) {
      in_data_ = name.is(MAIN_NS, "sheetData");
      if (name.is(MAIN_NS, "mergeCells")) merged = true;
      return;
    }
    // After the first failure no more rows or cells are built, but the depth 1 check above still
    // runs and can find mergeCells.
    if (failure || !in_data_) return;
    try {
      if (depth == 2 && name.is(MAIN_NS, "row"))
        start_row(attributes);
      else if (depth == 3 && in_row_)
        start_cell(attributes);
      else if (in_cell_)
        cell_child(name, depth);
    } catch (...) {
      failure = std::current_exception();
    }
  }

  void end(int depth) override {
    // Runs before the failure check and the cell's end, so text that follows a closed v or t is
    // not collected.
    if (depth == text_depth_) text_depth_ = -1;
    if (depth == 1) in_data_ = false;
    if (failure) return;
    try {
      if (depth == 3 && in_cell_)
        end_cell();
      else if (depth == 2 && in_row_)
        end_row();
    } catch (...) {
      failure = std::current_exception();
    }
  }

  void text(std::string_view data, int depth) override {
    if (text_depth_ < 0 || depth != text_depth_ + 1) return;
    (collecting_value_ ? value_ : inline_).append(data);
  }

 private:
  void start_row(const XmlAttributes& attributes) {
    const char* r = attributes.find({}, "r");
    long long number = 0;
    // r is null only when the text "0" was parsed instead, and that succeeds, so the message below
    // has a real string to copy.
    if (!parse_whole(r ? r : "0", number))
      throw ValueError("엑셀 행 번호가 올바르지 않습니다: " + std::string(r));
    // Row 1 becomes position 0. A row without r counts as 0, becomes -1 and is refused. The
    // smallest value is handled apart because subtracting 1 from it would overflow.
    long long position = number == std::numeric_limits<long long>::min() ? -1 : number - 1;
    if (position < 0 || position > MAX_ROWS) throw ValueError("최대 10000행입니다.");
    row_position_ = static_cast<int>(position);
    // Cells the XML leaves out stay empty strings. A row starts with ten cells, and start_cell
    // widens it when needed: a cell in column K makes it eleven.
    row_.assign(10, std::string());
    in_row_ = true;
  }

  void end_row() {
    in_row_ = false;
    auto position = static_cast<std::size_t>(row_position_);
    // Row numbers may skip, so the gap is filled with empty Row objects. A repeated row number
    // replaces the earlier row.
    if (book.rows.size() <= position) book.rows.resize(position + 1);
    book.rows[position] = std::move(row_);
  }

  void start_cell(const XmlAttributes& attributes) {
    const char* r = attributes.find({}, "r");
    std::string_view ref = r ? r : "";
    int column = 0;
    std::size_t letters = 0;
    while (letters < ref.size() && ref[letters] >= 'A' && ref[letters] <= 'Z') {
      // Letters are base 26 digits from A = 1: C gives 3 and, after the subtraction below, index
      // 2; AB gives 1 * 26 + 2 = 28 and stops the loop. Stopping early also keeps a long run of
      // letters from overflowing int.
      column = column * 26 + (ref[letters] - 'A' + 1);
      ++letters;
      if (column > MAX_COLUMNS) break;  // already past T; the sentence is the same
    }
    if (letters == 0) throw ValueError("셀 주소가 올바르지 않습니다.");
    column -= 1;
    if (column >= MAX_COLUMNS) throw ValueError("최대 20열입니다.");
    column_ = column;
    if (row_.size() <= static_cast<std::size_t>(column)) row_.resize(column + 1, std::string());
    const char* type = attributes.find({}, "t");
    type_ = type ? type : "";
    value_.clear();
    inline_.clear();
    seen_value_ = false;
    in_cell_ = true;
  }

  void cell_child(const XmlName& name, int depth) {
    text_depth_ = -1;  // only text directly inside v or t counts
    if (depth == 4 && name.is(MAIN_NS, "f")) book.formulas.insert({row_position_, column_});
    if (depth == 4 && name.is(MAIN_NS, "v") && !seen_value_) {
      seen_value_ = true;
      collecting_value_ = true;
      text_depth_ = depth;
    } else if (name.is(MAIN_NS, "t")) {
      collecting_value_ = false;
      text_depth_ = depth;
    }
  }

  void end_cell() {
    in_cell_ = false;
    text_depth_ = -1;
    CellValue value;
    if (type_ == "s") {
      long long index = -1;
      // The sign is tested before the cast, since a negative index would otherwise turn into a
      // huge unsigned number.
      if (!parse_whole(value_, index) || index < 0 ||
          static_cast<unsigned long long>(index) >= strings_.size())
        throw ValueError("공유 문자열 번호가 올바르지 않습니다: " + value_);
      value = std::string(strings_.at(static_cast<std::size_t>(index)));
    } else if (type_ == "inlineStr") {
      value = inline_;
    } else if (type_ == "str" || type_ == "e") {
      value = value_;
    } else if (value_.empty()) {
      value = std::string();
    } else {
      double number = 0;
      if (!parse_decimal(value_, number))
        throw ValueError("셀 값을 숫자로 읽을 수 없습니다: " + value_);
      value = number;
    }
    // A short shared string may be placed in many cells: the texts that come
    // back are held to the package's unpacked total.
    if (const auto* text = std::get_if<std::string>(&value)) {
      // The sum runs over the whole sheet: a shared string of 1,000,000 bytes fits in 41 cells,
      // and the 42nd passes the limit of 41,943,040.
      text_bytes_ += text->size();
      if (text_bytes_ > MAX_UNPACKED_BYTES) throw ValueError(std::string(UNPACKED_TOO_LARGE));
    }
    row_[static_cast<std::size_t>(column_)] = std::move(value);
  }

  const SharedStrings& strings_;
  bool in_data_ = false;
  bool in_row_ = false;
  bool in_cell_ = false;
  int row_position_ = 0;
  int column_ = 0;
  Row row_;
  std::string type_;
  std::string value_;
  std::string inline_;
  bool seen_value_ = false;
  bool collecting_value_ = false;
  int text_depth_ = -1;
  std::uint64_t text_bytes_ = 0;
};

}  // namespace

Workbook parse_sheet(std::string_view document, const SharedStrings& strings) {
  SheetHandler handler(strings);
  // Malformed XML throws from here, ahead of both merged cells and a stored failure.
  parse_xml(document, "sheet", handler);
  if (handler.merged) throw ValueError("등록 시트의 셀 병합을 해제하고 작성하세요.");
  if (handler.failure) std::rethrow_exception(handler.failure);
  return std::move(handler.book);
}

}  // namespace velmora::excel_terms
