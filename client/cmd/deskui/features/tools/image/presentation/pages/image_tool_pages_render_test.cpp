// Renders every image tool page offscreen with a picture loaded into PNG files under the build
// tree (image_tool_pages_renders/), in Simplified Chinese and English, light and dark, in the room
// the shell leaves a page in a 1280 × 850 and in a 1000 × 660 window, so that they can be looked
// at as a user sees them.

#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_page.h"
#include "features/tools/image/presentation/pages/image_compress/image_compress_page.h"
#include "features/tools/image/presentation/pages/image_crop/image_crop_page.h"
#include "features/tools/image/presentation/pages/image_effects/effects_preview.h"
#include "features/tools/image/presentation/pages/image_effects/image_effects_page.h"
#include "features/tools/image/presentation/pages/image_gif/image_gif_page.h"
#include "features/tools/image/presentation/pages/image_overlay/image_overlay_page.h"
#include "features/tools/image/presentation/pages/image_resize/image_resize_page.h"
#include "features/tools/image/presentation/pages/image_rotate/image_rotate_page.h"
#include "features/tools/image/presentation/pages/image_stitch/image_stitch_page.h"
#include "features/tools/image/presentation/pages/image_stitch/stitch_preview.h"
#include "features/tools/image/presentation/pages/image_watermark/image_watermark_page.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_gallery_rooms.h"
#include "features/tools/image/testing/image_layout_checks.h"
#include "testing/render_gallery.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cmath>

namespace features::image_tools {
namespace {


// A small landscape: sky, sun, hills; something a person would resize or crop.
QImage samplePicture(int width, int height) {
  // A new QImage holds undefined pixels; the sky gradient covers the whole rectangle first, so
  // none of them remain in the result.
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor(0x4f, 0x8f, 0xd8));
  sky.setColorAt(1, QColor(0xf6, 0xc9, 0x8a));
  painter.fillRect(image.rect(), sky);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0xff, 0xe0, 0x6a));
  painter.setPen(Qt::NoPen);
  // Positions are fractions of the size, so the scene looks alike at each size used here. At 1200
  // × 800 the sun sits at (864, 240) with a radius of 96.
  painter.drawEllipse(QPointF(width * 0.72, height * 0.3), height * 0.12, height * 0.12);
  painter.setBrush(QColor(0x3a, 0x7d, 0x44));
  QPolygonF hills;
  // The outline starts in the bottom left corner, follows the wavy ridge and ends in the bottom
  // right corner; drawPolygon closes it along the bottom edge.
  hills << QPointF(0, height);
  for (int x = 0; x <= width; x += 8) {
    // The ridge swings around 68% of the height by 6%: at 1200 × 800 between about y = 496 and y =
    // 592. Dividing by 6.0 keeps the arithmetic in floating point; x / 200 then runs from 0 to 6,
    // a little less than one full wave.
    hills << QPointF(x, height * 0.68 + std::sin(x / (width / 6.0)) * height * 0.06);
  }
  hills << QPointF(width, height);
  painter.drawPolygon(hills);
  return image;
}

// Gives the test real image files on disk, because the pages load their pictures by path, and one
// routine that shows a page and saves its picture.
class ImageToolPagesRender : public ::testing::Test {
 protected:
  void SetUp() override {
    // All fixture files go into this directory, so a failure here has to end the test before
    // anything is written.
    ASSERT_TRUE(dir.isValid());
    landscape = itt::writeFile(dir.filePath("lake-view.jpg"), encodeJpeg(samplePicture(1200, 800), 88));
    const QString names[] = {"IMG_2041.jpg", "Harbour.png", "street-night.jpg", "portrait 01.jpg", "Sunset 2.png"};
    // The five files differ in size, from 640 × 420 in steps of 40 × 30 up to 800 × 540, and in
    // format, so that lists, grids and stitches have unequal pictures to arrange. The names mix
    // cases, spaces and extensions for the same reason.
    for (int i = 0; i < 5; ++i) {
      const QImage picture = samplePicture(640 + i * 40, 420 + i * 30);
      batch << itt::writeFile(dir.filePath(names[i]),
                              names[i].endsWith(".png") ? encodePng(picture, 6) : encodeJpeg(picture, 92 - i * 3));
    }
  }

  // Builds the page in the look's scope, lets `prepare` load its pictures, waits until `ready`.
  void shoot(const deskui_testing::RenderLook& look, const QString& name, QSize size,
             const std::function<QWidget*()>& build, const std::function<void(QWidget*)>& prepare,
             const std::function<bool(QWidget*)>& ready, const std::function<QWidget*(QWidget*)>& dialogOf = {}) {
    // Declared before `host` on purpose: locals are destroyed in reverse order, so the page inside
    // the host is gone before the container it reads its providers from.
    core::state::ProviderContainer scope(
        {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table))});
    deskui_testing::RenderPanel host;
    // Theme and provider scope are put on the host before the page is added, so that the page
    // finds both among its ancestors as soon as it has a parent.
    core::theme::ThemeScope::set(&host, look.theme);
    core::state::attachScope(host, scope);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    // The page is created without a parent; the layout gives it to the host, which deletes it at
    // the end of this call. Each picture therefore starts from a fresh page.
    QWidget* page = build();
    column->addWidget(page);
    host.resize(size);
    host.show();
    // Lets the page be shown and laid out once before pictures are loaded into it.
    deskui_testing::runEvents(5);
    if (prepare) {
      prepare(page);
    }
    // `ready` is polled, so it may be called many times. Several callers also use it to change the
    // page once the pictures are there, and must guard that change so that it happens only once.
    // An empty `ready` counts as done.
    deskui_testing::settle([&] { return !ready || ready(page); });
    // Leaves time for work that `ready` does not cover, such as repaints after its last change.
    deskui_testing::runEventsFor(200);
    // The dialog is opened only now, because it shows the values at the moment of opening; the
    // fullscreen preview, for one, does not open without selected images.
    QWidget* dialog = dialogOf ? dialogOf(page) : nullptr;
    if (dialog != nullptr) {
      deskui_testing::settle([dialog] { return dialog->isVisible(); });
      deskui_testing::runEventsFor(300);
    }
    // Checks the drop zone's buttons for being cut off. EXPECT rather than ASSERT, so the picture
    // is still saved and shows what went wrong.
    EXPECT_TRUE(itt::cutDropZoneButtons(&host).isEmpty()) << name.toStdString() << "\n"
                                                          << itt::listed(itt::cutDropZoneButtons(&host));
    // The file name is made of `name` and the look's suffix, so `name` has to be unique among the
    // calls in this test or a later picture would replace an earlier one.
    deskui_testing::saveRender(host, dialog, QStringLiteral(IMAGE_TOOL_PAGES_RENDER_DIR), name + "_" + look.suffix,
                               look.rules, {.snackBar = true});
    if (dialog != nullptr) {
      // Closed while the host still exists, with a few rounds of events so that the closing is
      // handled before both go away.
      dialog->close();
      deskui_testing::runEvents(3);
    }
  }

  // Removes itself and the files in it when the fixture is destroyed.
  QTemporaryDir dir;
  QString landscape;
  QStringList batch;
};

TEST_F(ImageToolPagesRender, EditingPagesWithAPictureLoaded) {
  for (const auto& look : deskui_testing::renderLooks()) {
    // The default locale is process-wide and affects number formatting, so it is set for each look
    // and put back after the loop.
    QLocale::setDefault(look.locale);
    const auto loadResize = [this](QWidget* page) {
      static_cast<ImageResizePage*>(page)->loadImageFile(landscape, "lake-view.jpg");
    };
    const auto resizeReady = [](QWidget* page) {
      return static_cast<ImageResizePage*>(page)->state().selectedPath.has_value();
    };
    shoot(look, "resize_empty", itt::kWideRoom, [] { return new ImageResizePage; }, {}, {});
    shoot(look, "resize_1280", itt::kWideRoom, [] { return new ImageResizePage; }, loadResize, resizeReady);
    shoot(look, "resize_1000", itt::kSmallRoom, [] { return new ImageResizePage; }, loadResize, resizeReady);

    shoot(look, "crop_1280", itt::kWideRoom, [] { return new ImageCropPage; },
          [this](QWidget* page) {
            auto* crop = static_cast<ImageCropPage*>(page);
            crop->loadImage(landscape);
          },
          [](QWidget* page) { return static_cast<ImageCropPage*>(page)->hasPreview(); });
    // The ratio can be chosen only when the preview is there, so it is set from the ready check.
    // Comparing the key first keeps later polls from setting it again.
    shoot(look, "crop_ratio_1000", itt::kSmallRoom, [] { return new ImageCropPage; },
          [this](QWidget* page) { static_cast<ImageCropPage*>(page)->loadImage(landscape); },
          [](QWidget* page) {
            auto* crop = static_cast<ImageCropPage*>(page);
            if (crop->hasPreview() && crop->aspectRatioKey() != "16:9") {
              crop->setAspectRatio("16:9");
            }
            return crop->hasPreview();
          });
    shoot(look, "rotate_1280", itt::kWideRoom, [] { return new ImageRotatePage; },
          [this](QWidget* page) { static_cast<ImageRotatePage*>(page)->loadImage(landscape); },
          [](QWidget* page) {
            auto* rotate = static_cast<ImageRotatePage*>(page);
            // The hasChanges() test makes this run once. Without it each poll would flip the
            // picture again, and the result would depend on the number of polls.
            if (rotate->hasPreview() && !rotate->hasChanges()) {
              rotate->setRotation(90);
              rotate->toggleFlipHorizontal();
            }
            return rotate->hasPreview();
          });

    for (const int tab : {0, 1, 3}) {
      shoot(look, QString("effects_tab%1_1280").arg(tab), itt::kWideRoom, [tab] { return new ImageEffectsPage(tab); },
            [this, tab](QWidget* page) {
              auto* effects = static_cast<ImageEffectsPage*>(page);
              effects->selectImage("lake-view.jpg", landscape);
              effects->change(
                  [tab](EffectsPageSettings& s) {
                    s.contrast = 20;
                    s.saturation = 25;
                    // Contrast and saturation are changed for all three tabs; the filter and the
                    // border are added only on the tab that is pictured with them, 1 and 3.
                    if (tab == 1) {
                      s.filter = "vintage";
                    }
                    if (tab == 3) {
                      s.borderEnabled = true;
                      s.borderWidth = 14;
                      s.borderRadius = 24;
                    }
                  },
                  true);
            },
            [](QWidget* page) {
              // Waits for a finished rendering: a stage must exist, hold a picture and have no
              // rendering in progress, or the saved picture could show the state before the
              // change.
              auto* stage = static_cast<ImageEffectsPage*>(page)->stage();
              return stage != nullptr && !stage->rendered().isNull() && !stage->isRendering();
            });
    }

    shoot(look, "watermark_text_1280", itt::kWideRoom, [] { return new ImageWatermarkPage("text"); },
          [this](QWidget* page) { static_cast<ImageWatermarkPage*>(page)->loadImage("lake-view.jpg", landscape); },
          [](QWidget* page) { return static_cast<ImageWatermarkPage*>(page)->preview() != nullptr; });
    shoot(look, "batch_watermark_1280", itt::kWideRoom, [] { return new ImageBatchWatermarkPage; },
          [this](QWidget* page) { static_cast<ImageBatchWatermarkPage*>(page)->addFiles(batch); },
          [this](QWidget* page) { return static_cast<ImageBatchWatermarkPage*>(page)->list().files().size() == batch.size(); });

    shoot(look, "gif_1280", {1280, 820}, [] { return new ImageGifPage; },
          [this](QWidget* page) { static_cast<ImageGifPage*>(page)->addImageFiles(batch); },
          [this](QWidget* page) { return static_cast<ImageGifPage*>(page)->sequence().frames().size() == batch.size(); });
    // The same page in a narrow, tall room, to be compared with the wide one above.
    shoot(look, "gif_760", {760, 1000}, [] { return new ImageGifPage; },
          [this](QWidget* page) { static_cast<ImageGifPage*>(page)->addImageFiles(batch); },
          [this](QWidget* page) { return static_cast<ImageGifPage*>(page)->sequence().frames().size() == batch.size(); });

    const auto addStitch = [this](QWidget* page) {
      auto* stitch = static_cast<ImageStitchHorizontalPage*>(page);
      stitch->addImageFiles(batch);
    };
    // Compares the count with the batch, so nothing is changed or saved before all five images are
    // in the list.
    const auto stitchReady = [this](QWidget* page) {
      return static_cast<ImageStitchHorizontalPage*>(page)->images().size() == batch.size();
    };
    shoot(look, "stitch_empty", itt::kWideRoom, [] { return new ImageStitchHorizontalPage; }, {}, {});
    shoot(look, "stitch_empty_1000", itt::kSmallRoom, [] { return new ImageStitchHorizontalPage; }, {}, {});
    shoot(look, "stitch_1280", itt::kWideRoom, [] { return new ImageStitchHorizontalPage; }, addStitch,
          [stitchReady](QWidget* page) {
            auto* stitch = static_cast<ImageStitchHorizontalPage*>(page);
            // The count is tested first, so index 1 exists. The selected flag also serves as the
            // guard: once the second image is off, later polls skip the block instead of switching
            // it on again. Four images stay selected, and the "max" width makes the settings panel
            // show its target size line.
            if (stitchReady(page) && stitch->images()[1].selected) {
              stitch->toggleSelected(1);
              stitch->setWidthMode("max");
            }
            return stitchReady(page);
          });
    shoot(look, "stitch_grid_nobg_1000", itt::kSmallRoom, [] { return new ImageStitchHorizontalPage; }, addStitch,
          [stitchReady](QWidget* page) {
            auto* stitch = static_cast<ImageStitchHorizontalPage*>(page);
            // The direction doubles as the guard against repeating the change. A grid brings up
            // the column slider, and the missing background brings up the note about PNG and the
            // disabled JPG tile.
            if (stitchReady(page) && stitch->settings().direction != "grid") {
              stitch->setDirection("grid");
              stitch->setBackgroundColor(std::nullopt);
            }
            return stitchReady(page);
          });
    // Taken with the large dialog open. The direction and the dark background are set while
    // waiting, thus before the dialog copies the settings.
    shoot(look, "stitch_vertical_fullscreen_1280", itt::kWideRoom, [] { return new ImageStitchHorizontalPage; }, addStitch,
          [stitchReady](QWidget* page) {
            auto* stitch = static_cast<ImageStitchHorizontalPage*>(page);
            if (stitchReady(page) && stitch->settings().direction != "vertical") {
              stitch->setDirection("vertical");
              stitch->setBackgroundColor(QColor(0x20, 0x24, 0x30));
            }
            return stitchReady(page);
          },
          [](QWidget* page) { return static_cast<ImageStitchHorizontalPage*>(page)->previewBar()->showFullscreenPreview(); });

    // A translucent badge and a caption strip over the landscape.
    QImage badge(220, 220, QImage::Format_ARGB32);
    // An ARGB image starts with undefined pixels too; everything outside the circle has to be
    // transparent for the badge to work as an overlay.
    badge.fill(Qt::transparent);
    {
      // The inner block ends the painter before the image is encoded. The circle spans 10 to 210,
      // and its 10 px outline reaches from 5 to 215, so it fits into the 220 px image without
      // being cut.
      QPainter painter(&badge);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setBrush(QColor(0xe5, 0x39, 0x35, 230));
      painter.setPen(QPen(Qt::white, 10));
      painter.drawEllipse(QRectF(10, 10, 200, 200));
    }
    const QString badgePath = itt::writeFile(dir.filePath("badge.png"), encodePng(badge, 6));
    const QString stripPath =
        itt::writeFile(dir.filePath("caption-strip.png"), encodePng(itt::filledImage(900, 90, 0xcc202830u, true), 6));
    // The order matters: the badge has index 2, which layersReady selects. The lambdas below
    // capture the list by value.
    const QStringList layers{landscape, stripPath, badgePath};
    const auto addLayers = [layers](QWidget* page) { static_cast<ImageOverlayPage*>(page)->addImageFiles(layers); };
    const auto layersReady = [layers](QWidget* page) {
      auto* overlay = static_cast<ImageOverlayPage*>(page);
      // No selection yet means that the changes have not been made. selectLayer(2) comes first
      // because opacity and position act on the selected layer, and it also ends the condition for
      // later polls.
      if (overlay->layers().images().size() == layers.size() && !overlay->layers().selected()) {
        overlay->selectLayer(2);
        overlay->setSelectedOpacity(80);
        overlay->setPosition("bottomRight");
      }
      return overlay->layers().images().size() == layers.size();
    };
    shoot(look, "overlay_empty", itt::kWideRoom, [] { return new ImageOverlayPage; }, {}, {});
    shoot(look, "overlay_empty_1000", itt::kSmallRoom, [] { return new ImageOverlayPage; }, {}, {});
    shoot(look, "overlay_1280", itt::kWideRoom, [] { return new ImageOverlayPage; }, addLayers, layersReady);
    shoot(look, "overlay_1000", itt::kSmallRoom, [] { return new ImageOverlayPage; }, addLayers, layersReady);

    // Replaces the file picker as long as this object lives, so pickFiles() gets the five batch
    // files without opening a system dialog that would wait for a user. It has to outlive both
    // compress pictures below.
    ScopedImageToolPickers pickers({.pickFiles = [this](const QString&, const QStringList&) -> std::optional<QStringList> {
                                      return batch;
                                    }});
    shoot(look, "compress_list_1280", itt::kWideRoom, [] { return new ImageCompressPage; },
          [](QWidget* page) { static_cast<ImageCompressPage*>(page)->pickFiles(); },
          [](QWidget* page) { return !static_cast<ImageCompressPage*>(page)->files().isEmpty(); });
    shoot(look, "compress_results_1280", itt::kWideRoom, [] { return new ImageCompressPage; },
          [this](QWidget* page) {
            auto* compress = static_cast<ImageCompressPage*>(page);
            compress->pickFiles();
            // Has an image's extension but plain text inside, so the results page is also pictured
            // with a file that cannot be decoded.
            itt::writeFile(dir.filePath("Broken 1.jpg"), "not a picture");
            compress->dropPaths({dir.filePath("Broken 1.jpg")});
          },
          [](QWidget* page) {
            auto* compress = static_cast<ImageCompressPage*>(page);
            // Six files are the five picked ones and the broken one. The other two conditions keep
            // polls from starting a second run while one is going on or after the results have
            // appeared.
            if (compress->files().size() == 6 && !compress->isCompressing() && !compress->showsResults()) {
              compress->startCompress();
            }
            return compress->showsResults();
          });
  }
  // Puts the process-wide default back to the C locale, so tests that run later in the same
  // process do not inherit the last look's number formats.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::image_tools
