// velmora-icon SVG ICO: renders the logo at the sizes Windows asks of an
// application icon and writes them as one .ico file with PNG images.
// velmora-icon SVG OUT.png [SIZE]: one picture, 64 pixels unless SIZE says
// otherwise (the brand picture; the style sheet's arrows and ticks at 1x and
// @2x, so the program draws no SVG at run time).
// velmora-icon --glyphs FOLDER: each line icon of the style as a grey mask
// FOLDER/<name>.png, ink black and white fills white, that the program tints.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qt/desktop_modern_style.h"

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The glyph masks are drawn large; the program scales them down.
constexpr int kGlyphSize = 128;

QByteArray png_at(QSvgRenderer& svg, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  svg.render(&painter);
  painter.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

bool write_file(const QString& target, const QByteArray& bytes) {
  QFile out(target);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() ||
      !out.flush()) {
    std::fprintf(stderr, "velmora-icon: cannot write %s\n", qPrintable(target));
    return false;
  }
  return true;
}

int write_glyphs(const QString& folder) {
  namespace style = velmora::desktop_modern_style;
  for (const auto& [name, path] : style::PATHS()) {
    const std::string svg = style::icon_svg(name, "#000000");
    QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    if (!renderer.isValid()) {
      std::fprintf(stderr, "velmora-icon: glyph %s does not draw\n", name.c_str());
      return 1;
    }
    if (!write_file(folder + "/" + QString::fromStdString(name) + ".png",
                    png_at(renderer, kGlyphSize)))
      return 1;
  }
  return 0;
}

void put16(QByteArray& out, quint16 v) {
  char b[2];
  qToLittleEndian(v, b);
  out.append(b, 2);
}

void put32(QByteArray& out, quint32 v) {
  char b[4];
  qToLittleEndian(v, b);
  out.append(b, 4);
}

// ICONDIR, one ICONDIRENTRY per image, then the images; 256 is written as 0.
QByteArray icon_file(const std::vector<std::pair<int, QByteArray>>& images) {
  QByteArray out;
  put16(out, 0);
  put16(out, 1);
  put16(out, static_cast<quint16>(images.size()));
  quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
  for (const auto& [size, png] : images) {
    out.append(static_cast<char>(size >= 256 ? 0 : size));
    out.append(static_cast<char>(size >= 256 ? 0 : size));
    out.append('\0');
    out.append('\0');
    put16(out, 1);
    put16(out, 32);
    put32(out, static_cast<quint32>(png.size()));
    put32(out, offset);
    offset += static_cast<quint32>(png.size());
  }
  for (const auto& image : images)
    out.append(image.second);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc == 3 && std::string(argv[1]) == "--glyphs")
    return write_glyphs(QString::fromLocal8Bit(argv[2]));
  const int size = argc == 4 ? std::atoi(argv[3]) : 64;
  if ((argc != 3 && argc != 4) || size <= 0 || size > 1024) {
    std::fprintf(stderr, "usage: velmora-icon LOGO.svg OUT.ico|OUT.png [SIZE] | --glyphs FOLDER\n");
    return 2;
  }
  QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
  if (!svg.isValid()) {
    std::fprintf(stderr, "velmora-icon: cannot read %s\n", argv[1]);
    return 1;
  }
  const QString target = QString::fromLocal8Bit(argv[2]);
  QByteArray bytes;
  if (target.endsWith(".png")) {
    bytes = png_at(svg, size);
  } else {
    std::vector<std::pair<int, QByteArray>> images;
    for (int edge : kSizes)
      images.emplace_back(edge, png_at(svg, edge));
    bytes = icon_file(images);
  }
  return write_file(target, bytes) ? 0 : 1;
}
