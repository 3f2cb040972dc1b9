// velmora-workbook-picture SOURCE.json OUT.png
// Draws the sample workbook's source as a spreadsheet would show it: column
// letters, row numbers, the grid, the bold header row and the yellow column,
// for the guide's example picture. Runs on Qt's offscreen platform.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <iostream>
#include <string>
#include <vector>

#include "foundation/file_io.h"
#include "foundation/json.h"
#include "foundation/platform/path_text.h"

using namespace velmora;

namespace {

// Sizes in pixels; kNumberWidth is the strip at the left that holds the row numbers.
constexpr int kRowHeight = 30;
constexpr int kNumberWidth = 44;
constexpr int kShownRows = 12;

QString text_of(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: velmora-workbook-picture SOURCE.json OUT.png\n";
    return 2;
  }
  // Has to be set before the QGuiApplication is constructed, because Qt picks its platform plugin
  // there.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  try {
    const Json source = json::parse(file_io::read_file(platform::to_path(argv[1])));
    const auto widths = source.at("widths").get<std::vector<double>>();
    // Letter to position from 0: "B" gives 1, so the yellow band runs from left[1] to left[2].
    const int yellow = source.at("highlight").get<std::string>()[0] - 'A';
    const Json& rows = source.at("rows");
    // left[j] is the left edge of column j and left[j + 1] its right edge, so there is one entry
    // more than there are widths. Widths of 10 and 20 characters give 44, 129 and 299.
    std::vector<int> left{kNumberWidth};
    for (double width : widths)
      left.push_back(left.back() + static_cast<int>(width * 8.5));
    // One line for the column letters and 12 for rows: 30 * 13 = 390.
    const int height = kRowHeight * (kShownRows + 1);
    // The extra pixel each way leaves room for the last grid lines, at x = left.back() and y =
    // height.
    QImage image(left.back() + 1, height + 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font("NanumGothic");
    font.setPixelSize(14);
    painter.setFont(font);
    // Column letters and row numbers.
    painter.fillRect(0, 0, image.width(), kRowHeight, QColor("#eef1f5"));
    // The fills come before text and grid, which are painted over them.
    painter.fillRect(0, 0, kNumberWidth, height, QColor("#eef1f5"));
    painter.fillRect(left[yellow], kRowHeight, left[yellow + 1] - left[yellow], height,
                     QColor("#ffff00"));
    painter.setPen(QColor("#44546a"));
    for (std::size_t j = 0; j < widths.size(); ++j)
      painter.drawText(QRect(left[j], 0, left[j + 1] - left[j], kRowHeight), Qt::AlignCenter,
                       QString(QChar('A' + static_cast<int>(j))));
    for (int r = 1; r <= kShownRows; ++r)
      painter.drawText(QRect(0, r * kRowHeight, kNumberWidth, kRowHeight), Qt::AlignCenter,
                       QString::number(r));
    // Cells: the header row bold.
    painter.setPen(Qt::black);
    // Row r sits one line lower than its index because the letters take the first line: row 0
    // starts at y = 30. Rows past the twelfth are left out, and missing ones leave empty grid.
    for (int r = 0; r < kShownRows && r < static_cast<int>(rows.size()); ++r) {
      font.setBold(r == 0);
      // The painter keeps its own copy of the font, so a change to font takes effect only when it
      // is set again.
      painter.setFont(font);
      const Json& row = rows[static_cast<std::size_t>(r)];
      // Stops at the shorter of row and widths, as a cell without a width has no edges in left.
      // The text is inset by 6 pixels on the left and 2 on the right: a column from 44 to 129 gets
      // the box 50 to 127.
      for (std::size_t j = 0; j < row.size() && j < widths.size(); ++j)
        painter.drawText(
            QRect(left[j] + 6, (r + 1) * kRowHeight, left[j + 1] - left[j] - 8, kRowHeight),
            Qt::AlignVCenter | Qt::AlignLeft, text_of(row[j].get<std::string>()));
    }
    // The grid.
    painter.setPen(QColor("#c8ced8"));
    for (int x : left)
      painter.drawLine(x, 0, x, height);
    for (int y = 0; y <= height; y += kRowHeight)
      painter.drawLine(0, y, image.width(), y);
    // Painting has to be finished before the image is saved.
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
      std::cerr << "velmora-workbook-picture: cannot write " << argv[2] << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "velmora-workbook-picture: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
