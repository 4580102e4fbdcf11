// Renders the editing pages (resize, compress, crop, rotate, effects) offscreen, empty and with a
// picture loaded, at the room a page has inside the shell in a 1280 × 850 and in a 1000 × 660
// window, in Simplified Chinese and English, light and dark, into PNG files under the build tree
// (image_tool_pages_renders/editing_*). Every render shows no bare text key, no text cut short, no
// control cut off at the side, a drop zone whose own button shows whole, and a main area that
// keeps room for its picture.

#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/reduced_motion.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_snack_bar_host.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/pages/image_compress/image_compress_page.h"
#include "features/tools/image/presentation/pages/image_crop/crop_editing_area.h"
#include "features/tools/image/presentation/pages/image_crop/image_crop_page.h"
#include "features/tools/image/presentation/pages/image_effects/effects_preview.h"
#include "features/tools/image/presentation/pages/image_effects/image_effects_page.h"
#include "features/tools/image/presentation/pages/image_resize/image_resize_page.h"
#include "features/tools/image/presentation/pages/image_rotate/image_rotate_page.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_gallery_rooms.h"
#include "features/tools/image/testing/image_layout_checks.h"
#include "testing/render_gallery.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace features::image_tools {
namespace {

// Paints a synthetic landscape, writes it as files in a temporary folder and drives the editing
// pages through shoot, the one path from a page to a picture. shoot puts a page in a panel
// carrying the look's theme and language table, runs the caller's prepare step, waits for its
// ready condition, saves the PNG and then measures the widgets. The test walks looks and rooms and
// hands shoot a builder and the object name of the main area to measure. The default locale and
// the reduced motion setting outlive a single render, so the code sets them back itself.
QImage landscapePicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor(0x4f, 0x8f, 0xd8));
  sky.setColorAt(1, QColor(0xf6, 0xc9, 0x8a));
  // A new QImage has uninitialised pixels, so the gradient has to cover the whole rectangle before
  // the ground is drawn over it.
  painter.fillRect(image.rect(), sky);
  painter.setBrush(QColor(0x3a, 0x7d, 0x44));
  painter.setPen(Qt::NoPen);
  // Integer arithmetic: at a height of 800 the ground starts at row 533 and is 266 rows deep, at
  // 420 it starts at row 280 and is 140 deep.
  painter.drawRect(QRect(0, height * 2 / 3, width, height / 3));
  return image;
}

// Holds the input files for the renders. The temporary folder and its pictures go away with the
// fixture, after the pages that read them.
class EditingPagesRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    landscape = itt::writeFile(dir.filePath("lake-view.jpg"), encodeJpeg(landscapePicture(1200, 800), 88));
    // Three names for the compress page's list. The ending picks the codec, so Harbour.png is
    // really a PNG and the other two are really JPEGs.
    for (const char* name : {"IMG_2041.jpg", "Harbour.png", "street-night.jpg"}) {
      const QString path = dir.filePath(QString::fromLatin1(name));
      batch << itt::writeFile(path, path.endsWith(".png") ? encodePng(landscapePicture(640, 420), 6)
                                                          : encodeJpeg(landscapePicture(640, 420), 90));
    }
  }

  // The page in the look's scope, prepared and settled; then the render and its checks, and
  // `main` (the page's picture area) at least minHeight high; verify checks what else it holds.
  void shoot(const deskui_testing::RenderLook& look, const QString& name, QSize size, const std::function<QWidget*()>& build,
             const std::function<void(QWidget*)>& prepare, const std::function<bool(QWidget*)>& ready,
             const char* main, int minHeight = 120, const std::function<void(QWidget*)>& verify = {}) {
    // Failures below carry the render's name and look, since the same checks run for many
    // combinations.
    SCOPED_TRACE((name + "_" + look.suffix).toStdString());
    // Declared before host so that it is destroyed after it: the page inside host still has its
    // providers while it is being torn down. The override pins the language to the look's table.
    core::state::ProviderContainer scope(
        {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table))});
    deskui_testing::RenderPanel host;
    core::theme::ThemeScope::set(&host, look.theme);
    core::state::attachScope(host, scope);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* page = build();
    // The layout hands the page to host, which deletes it when shoot returns. Builders therefore
    // return a plain new page and callers keep no pointer to it.
    column->addWidget(page);
    host.resize(size);
    host.show();
    // The page is shown and gets events before prepare touches it, so loading starts on a page
    // that is already laid out at its final size.
    deskui_testing::runEvents(5);
    if (prepare) {
      prepare(page);
    }
    // An empty ready counts as ready at once. The condition can be asked more than once, so one
    // that also acts on the page must cope with being called again.
    deskui_testing::settle([&] { return !ready || ready(page); });
    deskui_testing::runEventsFor(200);
    // Saved before the layout checks, so a failing check still leaves a picture to look at. A name
    // is put together as editing_, the page state and room, then the look's suffix.
    deskui_testing::saveRender(host, nullptr, QStringLiteral(IMAGE_TOOL_PAGES_RENDER_DIR),
                               "editing_" + name + "_" + look.suffix, look.rules, {.textKeys = true, .snackBar = true});
    EXPECT_TRUE(itt::clippedTexts(&host).isEmpty()) << itt::listed(itt::clippedTexts(&host));
    EXPECT_TRUE(itt::controlsCutSideways(&host).isEmpty()) << itt::listed(itt::controlsCutSideways(&host));
    auto* area = page->findChild<QWidget*>(QString::fromLatin1(main));
    // A missing area ends this shoot but not the test, because the assertion returns from this
    // function; the caller goes on with the next page.
    ASSERT_NE(area, nullptr) << main;
    EXPECT_TRUE(area->isVisibleTo(&host)) << main;
    EXPECT_GE(area->height(), minHeight) << main;
    EXPECT_TRUE(itt::cutDropZoneButtons(&host).isEmpty()) << itt::listed(itt::cutDropZoneButtons(&host));
    // Runs last, while host and the page are still alive, and after the PNG is written, so it may
    // change what the page shows.
    if (verify) verify(page);
  }

  QTemporaryDir dir;
  QString landscape;
  QStringList batch;
};

// Takes twelve renders per look and room: five empty pages and seven states with content. Every
// render builds a fresh page, so no state of one page leaks into the next.
TEST_F(EditingPagesRender, EveryEditingPageFitsBothWindowSizes) {
  // Answers the file picker with the prepared batch, so pickFiles on the compress page gets its
  // three files without opening a dialog. The replacement lasts until the end of the test.
  ScopedImageToolPickers pickers({.pickFiles = [this](const QString&, const QStringList&) -> std::optional<QStringList> {
                                    return batch;
                                  }});
  for (const auto& look : deskui_testing::renderLooks()) {
    QLocale::setDefault(look.locale);
    for (const auto& room : itt::kShellRooms) {
      const QString at = QString::fromLatin1(room.name);
      // An empty page is ready as soon as its drop zone exists; there is no load to wait for.
      const auto zone = [](QWidget* page) { return page->findChild<ImageDropZone*>() != nullptr; };
      shoot(look, "resize_empty_" + at, room.page, [] { return new ImageResizePage; }, {}, zone, "image_resize_drop_zone");
      shoot(look, "compress_empty_" + at, room.page, [] { return new ImageCompressPage; }, {}, zone, "image_compress_drop_zone");
      shoot(look, "crop_empty_" + at, room.page, [] { return new ImageCropPage; }, {}, zone, "image_crop_drop_zone");
      shoot(look, "rotate_empty_" + at, room.page, [] { return new ImageRotatePage; }, {}, zone, "image_rotate_drop_zone");
      shoot(look, "effects_empty_" + at, room.page, [] { return new ImageEffectsPage(0); }, {}, zone, "image_effects_drop_zone");
      shoot(look, "resize_" + at, room.page, [] { return new ImageResizePage; },
            [this](QWidget* page) {
              auto* resize = static_cast<ImageResizePage*>(page);
              resize->loadImageFile(landscape, "lake-view.jpg");
            },
            [](QWidget* page) { return static_cast<ImageResizePage*>(page)->state().selectedPath.has_value(); },
            "image_resize_stage");
      // The same page with the size limit on and a custom output location, options that change
      // which settings rows are shown.
      shoot(look, "resize_limits_custom_" + at, room.page, [] { return new ImageResizePage; },
            [this](QWidget* page) {
              auto* resize = static_cast<ImageResizePage*>(page);
              resize->loadImageFile(landscape, "lake-view.jpg");
              resize->setLimitFileSize(true);
              resize->setOutputLocation("custom");
            },
            [](QWidget* page) { return static_cast<ImageResizePage*>(page)->state().selectedPath.has_value(); },
            "image_resize_stage");
      shoot(look, "compress_" + at, room.page, [] { return new ImageCompressPage; },
            [](QWidget* page) { static_cast<ImageCompressPage*>(page)->pickFiles(); },
            [](QWidget* page) { return !static_cast<ImageCompressPage*>(page)->files().isEmpty(); },
            "image_compress_grid");
      shoot(look, "crop_" + at, room.page, [] { return new ImageCropPage; },
            [this](QWidget* page) { static_cast<ImageCropPage*>(page)->loadImage(landscape); },
            [](QWidget* page) { return static_cast<ImageCropPage*>(page)->hasPreview(); }, "image_crop_editing_area");
      // The saved crop's report (it stays: it offers the folder) leaves the page's main button free.
      shoot(look, "crop_saved_" + at, room.page, [] { return new ImageCropPage; },
            [this, &look](QWidget* page) {
              static_cast<ImageCropPage*>(page)->loadImage(landscape);
              // Switched on before the snack bar appears, so that its place is not measured in the
              // middle of an animation. The verify step below switches it off again for the
              // renders that follow.
              core::theme::setReducedMotion(true);
              auto* snacks = new core::widgets::AppSnackBarHost(page->window());
              // Looks a text up in the look's own table with the given fallback. Holding look by
              // reference works because shoot calls prepare before it returns.
              const auto t = [&look](const char* key, const char* fallback) {
                return core::i18n::tr(std::optional<core::i18n::I18nService>(look.table), QString::fromLatin1(key),
                                      QString::fromUtf8(fallback));
              };
              // No crop is run: the report is put up by hand, with 960x640 as fixed sample numbers
              // and the loaded picture's path as the saved one.
              snacks->enqueue(core::widgets::AppSnackBar::success(
                  page->window(), t("image_tools.common.saved_to_path", "已保存到 {path}").replace("{path}", landscape),
                  {.title = t("image_tools.crop.complete", "裁剪完成: {width}x{height}")
                                .replace("{width}", "960")
                                .replace("{height}", "640"),
                   .action = core::widgets::SnackBarAction{t("image_tools.common.open_folder", "打开文件夹"), [] {}}}));
            },
            [](QWidget* page) { return static_cast<ImageCropPage*>(page)->hasPreview(); }, "image_crop_editing_area", 120,
            [](QWidget* page) {
              auto* snacks = core::widgets::AppSnackBarHost::of(page->window());
              ASSERT_NE(snacks, nullptr);
              // The report must still be up after the waiting and the render; if it had closed by
              // itself, the overlap check below would have nothing to measure.
              ASSERT_NE(snacks->current(), nullptr);
              auto* layout = page->findChild<ImageToolLayout*>();
              ASSERT_NE(layout, nullptr);
              QPushButton* save = layout->bottomBar()->primaryButton();
              // The snack bar and the button have different parents, so both rectangles are mapped
              // to window coordinates before they are compared.
              const auto at = [page](const QWidget* w) { return QRect(w->mapTo(page->window(), QPoint(0, 0)), w->size()); };
              EXPECT_FALSE(at(snacks->current()).intersects(at(save)));
              snacks->clear();
              core::theme::setReducedMotion(false);
            });
      shoot(look, "rotate_" + at, room.page, [] { return new ImageRotatePage; },
            [this](QWidget* page) { static_cast<ImageRotatePage*>(page)->loadImage(landscape); },
            [](QWidget* page) {
              auto* rotate = static_cast<ImageRotatePage*>(page);
              // The rotation has to wait for the preview, so it is made here and not in the
              // prepare step. The hasChanges check keeps a repeated call from setting it again;
              // the events run after settling give the turned picture time to show.
              if (rotate->hasPreview() && !rotate->hasChanges()) {
                rotate->setRotation(90);
              }
              return rotate->hasPreview();
            },
            "image_rotate_picture");
      shoot(look, "effects_" + at, room.page, [] { return new ImageEffectsPage(3); },
            [this](QWidget* page) {
              auto* effects = static_cast<ImageEffectsPage*>(page);
              effects->selectImage("lake-view.jpg", landscape);
              effects->change([](EffectsPageSettings& s) { s.borderEnabled = true; }, true);
            },
            [](QWidget* page) {
              auto* stage = static_cast<ImageEffectsPage*>(page)->stage();
              // A first picture may already be there while the one with the border is still being
              // made, so the stage must have a result and also be idle.
              return stage != nullptr && !stage->rendered().isNull() && !stage->isRendering();
            },
            "image_effects_stage");
    }
  }
  // Leaves the C locale as the default, so later tests in this process do not format numbers in
  // the last look's locale.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::image_tools
