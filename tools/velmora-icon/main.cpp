// velmora-icon SVG ICO: renders the logo at the sizes Windows asks of an
// application icon and writes them as one .ico file with PNG images.
// velmora-icon SVG OUT.png: one 64-pixel picture (the classic window's brand
// picture and, outside Windows, its window icon).
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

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
  if (argc != 3) {
    std::fprintf(stderr, "usage: velmora-icon LOGO.svg OUT.ico|OUT.png\n");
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
    bytes = png_at(svg, 64);
  } else {
    std::vector<std::pair<int, QByteArray>> images;
    for (int size : kSizes)
      images.emplace_back(size, png_at(svg, size));
    bytes = icon_file(images);
  }
  QFile out(target);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() ||
      !out.flush()) {
    std::fprintf(stderr, "velmora-icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
