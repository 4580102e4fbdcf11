// Build step: draws the AI-core brand mark (SVG) into the raster brand image App ships.
//   deskui_ai_core_brand_render IN.svg OUT.png EDGE
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s IN.svg OUT.png EDGE\n", argv[0]);
    return EXIT_FAILURE;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
  const int edge = std::atoi(argv[3]);
  if (!svg.isValid() || edge <= 0) {
    std::fprintf(stderr, "cannot draw %s\n", argv[1]);
    return EXIT_FAILURE;
  }
  QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  svg.render(&painter, QRectF(0, 0, edge, edge));
  painter.end();
  return image.save(QString::fromLocal8Bit(argv[2]), "PNG") ? EXIT_SUCCESS : EXIT_FAILURE;
}
