// Renders the analysis pages (colour analysis, EXIF, image information, metadata removal) with a
// photo loaded, at the room a page has in a 1280 × 850 and in a 1000 × 660 window, in Simplified
// Chinese and English, light and dark, into image_tools_renders/analysis_*.png. Every render shows
// no bare text key, no text cut short and no control cut off at the side, keeps the window's size,
// and shows the EXIF tags by their names in the look's language.

#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "features/tools/image/presentation/pages/image_color_analysis_page.h"
#include "features/tools/image/presentation/pages/image_exif_page.h"
#include "features/tools/image/presentation/pages/image_info_page.h"
#include "features/tools/image/presentation/pages/image_metadata_remove_page.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/testing/exif_writer.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_gallery_rooms.h"
#include "features/tools/image/testing/image_layout_checks.h"
#include "testing/render_gallery.h"

#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace features::image_tools {
namespace {

// Renders the analysis pages one at a time, each alone in a host panel, and checks the layout of
// what was drawn. SetUp writes the input files; the test walks over looks and rooms and hands
// shoot a page type with three steps: prepare starts the page's work, ready tells when it has
// ended, and verify looks at the result. Loads run on their own, so their return values are
// dropped and ready is the one sign of the end. The platform stub answers file and folder
// questions with nothing, so no render waits on a dialog.
class QuietPlatform final : public ImagePagePlatform {
 public:
  QStringList openFiles(QWidget*, const QString&, const QStringList&, bool) override { return {}; }
  std::optional<QString> pickFolder(QWidget*, const QString&) override { return std::nullopt; }
  bool openUrl(const QUrl&) override { return true; }
};

// Paints in layers, each over the last: the gradient fills the picture, then the water, then the
// block. At 640 × 420 the water starts at y 252 and its excess height is clipped at the bottom
// edge; the block is 128 × 70 at (213, 210), so it straddles the waterline.
QImage harbourPhoto(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor(0x3d, 0x7e, 0xc9));
  sky.setColorAt(1, QColor(0xe8, 0xb8, 0x7a));
  painter.fillRect(image.rect(), sky);
  painter.fillRect(QRect(0, height * 3 / 5, width, height), QColor(0x1f, 0x4e, 0x6b));
  painter.fillRect(QRect(width / 3, height / 2, width / 5, height / 6), QColor(0xd9, 0x4c, 0x3a));
  return image;
}

// The input files live in the fixture's temporary folder, are written once per test and are then
// shared by every look and room.
class AnalysisPagesRender : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no page is rendered without
    // its inputs.
    ASSERT_TRUE(dir.isValid());
    photo = itt::saveImage(harbourPhoto(640, 420), dir.filePath("IMG_2041.jpg"));
    // The tags go into a JPEG that already exists, so the picture has to be saved first. The
    // coordinates are degree, minute and second fractions: 31/1 13/1 48/1 is 31°13′48″. The make
    // and the latitude reference are the two tags whose labels the EXIF render looks for.
    ASSERT_TRUE(itt::writeExifTags(photo, {{"Exif.Image.Make", QStringLiteral("Canon")},
                                           {"Exif.Image.Model", QStringLiteral("EOS R6")},
                                           {"Exif.Photo.ExposureTime", QStringLiteral("1/250")},
                                           {"Exif.GPSInfo.GPSLatitudeRef", QStringLiteral("N")},
                                           {"Exif.GPSInfo.GPSLatitude", QStringLiteral("31/1 13/1 48/1")},
                                           {"Exif.GPSInfo.GPSLongitudeRef", QStringLiteral("E")},
                                           {"Exif.GPSInfo.GPSLongitude", QStringLiteral("121/1 28/1 12/1")}}));
    png = itt::writeFile(dir.filePath("Beach Day.png"), encodePng(harbourPhoto(480, 320), 6));
    // A file of zero bytes under a picture's name: it exists and has a known extension, but there
    // is nothing to decode.
    broken = itt::writeFile(dir.filePath("Download 3.jpg"), {});
  }

  // A failed ASSERT returns from this function only, so one page that never gets ready loses its
  // own render and the loop goes on with the next.
  template <class Page>
  void shoot(const deskui_testing::RenderLook& look, const QString& name, QSize size,
             const std::function<void(Page*)>& prepare, const std::function<bool(Page*)>& ready,
             const std::function<void(Page*)>& verify = {}) {
    SCOPED_TRACE((name + "_" + look.suffix).toStdString());
    // Declared before the host, so it is destroyed after it: the page and its host are gone before
    // the providers they were attached to.
    core::state::ProviderContainer scope(
        {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table)),
         imagePagePlatformProvider.overrideWithValue(std::shared_ptr<ImagePagePlatform>(std::make_shared<QuietPlatform>()))});
    deskui_testing::RenderPanel host;
    // Theme and providers are put on the host before the page is made, so the page's constructor
    // already has a parent that carries both.
    core::theme::ThemeScope::set(&host, look.theme);
    core::state::attachScope(host, scope);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(&host);
    column->addWidget(page);
    host.resize(size);
    host.show();
    deskui_testing::runEvents(5);
    prepare(page);
    // Nothing is taken from settle, so the condition is asked once more before a picture is saved.
    deskui_testing::settle([&] { return ready(page); });
    ASSERT_TRUE(ready(page));
    // Ready speaks of the page's data; these events let the widgets catch up with it before the
    // picture is taken.
    deskui_testing::runEventsFor(300);
    deskui_testing::saveRender(host, nullptr, QStringLiteral(IMAGE_TOOLS_RENDER_DIR), "analysis_" + name + "_" + look.suffix,
                               look.rules, {.textKeys = true, .snackBar = true});
    // A top-level widget with a layout grows when its content's minimum is larger than the room,
    // so a changed size means the page does not fit.
    EXPECT_EQ(host.size(), size);
    EXPECT_TRUE(itt::clippedTexts(&host).isEmpty()) << itt::listed(itt::clippedTexts(&host));
    EXPECT_TRUE(itt::controlsCutSideways(&host).isEmpty()) << itt::listed(itt::controlsCutSideways(&host));
    EXPECT_TRUE(itt::cutDropZoneButtons(&host).isEmpty()) << itt::listed(itt::cutDropZoneButtons(&host));
    // Most shots pass no verify, and calling an empty std::function throws.
    if (verify) {
      verify(page);
    }
  }

  QTemporaryDir dir;
  QString photo;
  QString png;
  QString broken;
};

// Nine shots for each look and room: three loaded, three empty, two failed, and the metadata page
// with two files listed.
TEST_F(AnalysisPagesRender, EveryAnalysisPageFitsBothWindowSizes) {
  for (const auto& look : deskui_testing::renderLooks()) {
    // The default locale belongs to the whole process and is what a plain QLocale() picks up, so
    // it has to follow the look before any page is made.
    QLocale::setDefault(look.locale);
    const bool english = look.language == core::i18n::LANGUAGE_EN_US;
    for (const auto& room : itt::kShellRooms) {
      const QString at = QString::fromLatin1(room.name);
      shoot<ImageColorAnalysisPage>(look, "color_" + at, room.page,
                                    [this](ImageColorAnalysisPage* p) { (void)p->loadImage(photo); },
                                    [](ImageColorAnalysisPage* p) { return !p->colors().isEmpty(); });
      shoot<ImageExifPage>(
          look, "exif_" + at, room.page, [this](ImageExifPage* p) { (void)p->loadImage(photo); },
          [](ImageExifPage* p) { return p->tags().has_value(); },
          [english](ImageExifPage* p) {
            // The camera's tags by their names in the look's language.
            QStringList shown;
            for (const QLabel* label : p->findChildren<QLabel*>()) {
              // Asks about visibility relative to the page, so labels hidden by the page drop out
              // while those merely scrolled out of view still count.
              if (label->isVisibleTo(p)) {
                shown << label->text();
              }
            }
            EXPECT_TRUE(shown.contains(english ? QStringLiteral("Camera make") : QString::fromUtf8("相机制造商")))
                << itt::listed(shown);
            EXPECT_TRUE(shown.contains(english ? QStringLiteral("GPS latitude reference")
                                               : QString::fromUtf8("GPS 纬度参考")))
                << itt::listed(shown);
          });
      shoot<ImageInfoPage>(look, "info_" + at, room.page, [this](ImageInfoPage* p) { (void)p->loadImage(png); },
                           [](ImageInfoPage* p) { return p->info().has_value(); });
      // Empty, and after a file that cannot be read: the cause where the figures would be.
      shoot<ImageExifPage>(look, "exif_empty_" + at, room.page, [](ImageExifPage*) {}, [](ImageExifPage*) { return true; });
      shoot<ImageInfoPage>(look, "info_empty_" + at, room.page, [](ImageInfoPage*) {}, [](ImageInfoPage*) { return true; });
      shoot<ImageMetadataRemovePage>(look, "metadata_empty_" + at, room.page, [](ImageMetadataRemovePage*) {},
                                     [](ImageMetadataRemovePage*) { return true; });
      // Not loading is also true before a load has begun, so the path is asked for as well;
      // together they mean that the load was started and has ended.
      shoot<ImageExifPage>(look, "exif_failed_" + at, room.page, [this](ImageExifPage* p) { (void)p->loadImage(broken); },
                           [](ImageExifPage* p) { return !p->isLoading() && p->imagePath().has_value(); });
      shoot<ImageInfoPage>(look, "info_failed_" + at, room.page, [this](ImageInfoPage* p) { (void)p->loadImage(broken); },
                           [](ImageInfoPage* p) { return !p->isLoading() && p->imagePath().has_value(); });
      // Both files must be listed and the scan over. The files are not processed, so this shows
      // the page before a run.
      shoot<ImageMetadataRemovePage>(look, "metadata_" + at, room.page,
                                     [this](ImageMetadataRemovePage* p) { (void)p->handleDroppedFiles({photo, png}); },
                                     [](ImageMetadataRemovePage* p) { return p->files().size() == 2 && !p->isScanning(); });
    }
  }
  // Keeps the last look's locale from reaching other tests in the same process.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::image_tools
