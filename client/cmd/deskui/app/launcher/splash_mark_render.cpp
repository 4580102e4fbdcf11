// Build step: draws the start-up splash's mark as the application's splash shows it in its first
// frame, for every look, into the pictures the program shows before the application is loaded.
//   deskui_splash_mark_render OUT_DIR PIXEL_RATIO   (run with QT_SCALE_FACTOR=PIXEL_RATIO)
#include "app/launcher/launcher_splash.h"
#include "app/startup_pages.h"
#include "core/theme/reduced_motion.h"
#include "core/theme/theme_manager.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUT_DIR PIXEL_RATIO\n", argv[0]);
    return EXIT_FAILURE;
  }
  // Set before QApplication is constructed, which is when the platform plugin is chosen; offscreen
  // lets the step run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const int ratio = std::atoi(argv[2]);
  // atoi answers 0 for text that is no number, which the ratio check refuses.
  if (!QDir().mkpath(folder) || (ratio != 1 && ratio != 2)) {
    std::fprintf(stderr, "cannot write %s at ratio %s\n", argv[1], argv[2]);
    return EXIT_FAILURE;
  }
  auto& themes = core::theme::ThemeManager::instance();
  for (const bool dark : {false, true}) {
    for (const int variant : {0, 1, 2}) {
      app::launcher::SplashLook look;
      look.dark = dark;
      // Variants 0, 1 and 2 are plain, high contrast and reduced motion; both flags together are
      // left out, as splashMarkResource names that look like contrast alone.
      look.highContrast = variant == 1;
      look.reducedMotion = variant == 2;
      // Both switches are set in each pass, before the page is built, so nothing carries over from
      // the look drawn before.
      themes.setHighContrast(look.highContrast);
      core::theme::setReducedMotion(look.reducedMotion);
      app::installStartupThemes(dark ? core::theme::ThemeMode::dark : core::theme::ThemeMode::light);
      app::StartupSplashPage page;
      page.resize(480, 480);
      QWidget* mark = page.findChild<QWidget*>(QStringLiteral("startup_brand_mark"));
      // Fails when QT_SCALE_FACTOR does not match PIXEL_RATIO, as the picture would then be drawn
      // at another scale than its name says.
      if (mark == nullptr || mark->devicePixelRatioF() != ratio) {
        std::fprintf(stderr, "the splash has no mark at ratio %d\n", ratio);
        return EXIT_FAILURE;
      }
      QImage image(mark->size() * ratio, QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(ratio);
      image.fill(Qt::transparent);
      // DrawChildren without DrawWindowBackground leaves the widget's own background out, so the
      // transparent fill stays around the mark.
      mark->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
      const QString name = app::launcher::splashMarkResource(look, ratio).section(QLatin1Char('/'), -1);
      if (!image.save(QDir(folder).filePath(name), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
        return EXIT_FAILURE;
      }
    }
  }
  return EXIT_SUCCESS;
}
