// velmora-showcase SOURCE ASSETS CATALOG...
// For each named catalog of SOURCE: draws the photos its products name from
// SOURCE/product-images/<name>.svg into ASSETS/product-images/<name>.png,
// passes the catalog through the gate with ASSETS as its photo folder, and
// writes it to ASSETS. A catalog the program would refuse breaks the build.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>

#include "foundation/errors.h"
#include "foundation/file_io.h"
#include "foundation/json.h"
#include "foundation/platform/path_text.h"
#include "qt/qt_paths.h"
#include "showcase/product_showcase.h"

using namespace velmora;
namespace fs = std::filesystem;

namespace {

constexpr int kPhotoSize = 480;

// Development examples are told apart by their file name.
bool example(const std::string& name) {
  return name != "product-showcase.json";
}

void draw(const fs::path& svg_file, const fs::path& png_file) {
  QSvgRenderer svg(qt_paths::to_qstring(svg_file));
  if (!svg.isValid()) throw ValueError("cannot read " + platform::path_text(svg_file));
  QImage image(kPhotoSize, kPhotoSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  svg.render(&painter);
  painter.end();
  fs::create_directories(png_file.parent_path());
  if (!image.save(qt_paths::to_qstring(png_file), "PNG"))
    throw OsError("cannot write " + platform::path_text(png_file));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 4) {
    std::cerr << "usage: velmora-showcase SOURCE ASSETS CATALOG...\n";
    return 2;
  }
  const fs::path source = platform::to_path(argv[1]);
  const fs::path assets = platform::to_path(argv[2]);
  try {
    for (int i = 3; i < argc; ++i) {
      const std::string name = argv[i];
      const Json data = json::parse(file_io::read_file(source / platform::to_path(name)));
      std::set<std::string> photos;
      for (const Json& product : data.at("products"))
        if (product.contains("image") && product["image"].is_string())
          photos.insert(product["image"].get<std::string>());
      for (const std::string& photo : photos) {
        fs::path svg = source / platform::to_path(photo);
        svg.replace_extension(".svg");
        draw(svg, assets / platform::to_path(photo));
      }
      product_showcase::ValidateOptions options;
      options.demo = example(name);
      options.assets = assets;
      try {
        product_showcase::validate(data, options);
      } catch (const ValueError& refusal) {
        throw ValueError(name + ": " + refusal.what());
      }
      product_showcase::atomic_json(assets / platform::to_path(name), data);
    }
  } catch (const std::exception& e) {
    std::cerr << "velmora-showcase: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
