// Renders the composition pages (watermark, batch watermark, stitch, GIF, overlay) offscreen at
// their share of 1280 × 850 and 1000 × 660 windows, in Simplified Chinese and English, light and
// dark, to PNG files under the build tree (image_tool_pages_renders/composition/), and checks each
// for what a user would see cut: buttons and labels narrower than their text, controls cut off by
// their parents, and settings rows pushed out of the panel (also after a long output folder was
// chosen).

#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_page.h"
#include "features/tools/image/presentation/pages/image_code_pages_layout_checks.h"
#include "features/tools/image/presentation/pages/image_gif/image_gif_page.h"
#include "features/tools/image/presentation/pages/image_overlay/image_overlay_page.h"
#include "features/tools/image/presentation/pages/image_stitch/image_stitch_page.h"
#include "features/tools/image/presentation/pages/image_stitch/stitch_settings.h"
#include "features/tools/image/presentation/pages/image_watermark/image_watermark_page.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_gallery_rooms.h"
#include "features/tools/image/testing/image_layout_checks.h"
#include "testing/render_gallery.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace features::image_tools {
namespace {

// Supplies the pictures and the shoot() helper. GoogleTest makes a new fixture for each test, and
// the temporary folder with all its pictures is removed when the fixture is destroyed.
class CompositionPagesRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Four landscape pictures, "Harbour 1.jpg" to "Harbour 4.jpg", feed the pages that take
    // several files; the portrait one below has the same sides swapped.
    for (int i = 0; i < 4; ++i) {
      pictures << itt::writeFile(dir.filePath(QString("Harbour %1.jpg").arg(i + 1)),
                                 encodeJpeg(itt::gradientImage(640, 420), 90));
    }
    portrait = itt::writeFile(dir.filePath("Portrait 01.jpg"), encodeJpeg(itt::gradientImage(420, 640), 90));
    // A folder name long enough to push rows out of a panel that does not cut it.
    longFolder = dir.filePath("an output folder with a very long name for the exports of this week/and one more level");
    // Creates both levels of the path, so the folder that the picker hands out really exists.
    QDir().mkpath(longFolder);
  }

  // Builds the page in the look's scope at the size, lets `prepare` bring it to its state (until
  // `ready`), saves it and checks its layout.
  void shoot(const deskui_testing::RenderLook& look, const QString& name, QSize size,
             const std::function<QWidget*()>& build, const std::function<void(QWidget*)>& prepare,
             const std::function<bool(QWidget*)>& ready) {
    // The scope and the pickers are declared before the host. Locals are destroyed in reverse
    // order, so the host and the page in it go first, while the translations and pickers they may
    // use still stand.
    core::state::ProviderContainer scope(
        {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table))});
    // Stands in for the system dialogs, which would block an unattended run: picking files answers
    // as if cancelled, picking a folder answers with the long path at once.
    const ScopedImageToolPickers pickers(
        {.pickFiles = [](const QString&, const QStringList&) -> std::optional<QStringList> { return std::nullopt; },
         .pickFolder = [this](const QString&) -> std::optional<QString> { return longFolder; }});
    deskui_testing::RenderPanel host;
    // Theme and scope are attached before the page joins the host, so the page enters a tree that
    // already carries the look's colours and language.
    core::theme::ThemeScope::set(&host, look.theme);
    core::state::attachScope(host, scope);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* page = build();
    column->addWidget(page);
    host.resize(size);
    host.show();
    deskui_testing::runEvents(5);
    if (prepare) prepare(page);
    bool reached = false;
    // The predicate's last answer is kept in `reached`, so the line below can tell a state that
    // was reached from a wait that ran out. Without a `ready` function the state counts as reached
    // at once.
    deskui_testing::settle([&] { return reached = !ready || ready(page); });
    // ASSERT_TRUE returns from shoot() only, not from the test. A page that never gets ready is
    // reported by name, and the remaining pages are still rendered.
    ASSERT_TRUE(reached) << name.toStdString();
    // Gives the page time to lay out and paint what the last `ready` call changed; some of those
    // functions scroll or select something.
    deskui_testing::runEventsFor(200);
    // The names carry the window width rather than the page width: a page share wider than 900 is
    // labelled 1280, any other 1000. The GIF page in the large window becomes "gif_1280_" plus the
    // look's suffix.
    const QString file = name + "_" + (size.width() > 900 ? QStringLiteral("1280") : QStringLiteral("1000")) + "_" + look.suffix;
    deskui_testing::saveRender(host, nullptr, QStringLiteral(IMAGE_TOOL_PAGES_RENDER_DIR) + "/composition", file, look.rules,
                               {.textKeys = true, .snackBar = true});
    // A page whose minimum is more than its share grows the window (or is cut in the shell).
    EXPECT_EQ(host.size(), size) << file.toStdString();
    const QStringList cut = itt::clippedControls(&host) + itt::cutDropZoneButtons(&host);
    EXPECT_TRUE(cut.isEmpty()) << file.toStdString() << "\n" << cut.join('\n').toStdString();
    // Pages without a settings panel pass through here unchecked, since the loop then has nothing
    // to visit.
    for (const auto* panel : host.findChildren<SettingsPanel*>()) {
      const QStringList outside = itt::rowsOutsidePanel(panel);
      EXPECT_TRUE(outside.isEmpty()) << file.toStdString() << "\n" << outside.join('\n').toStdString();
    }
  }

  QTemporaryDir dir;
  QStringList pictures;
  QString portrait;
  QString longFolder;
};

// Takes seven pictures for each combination of look and window size. The checks sit in shoot(), so
// one failing page doesn't keep the others from being rendered.
TEST_F(CompositionPagesRender, EveryPageFitsAtBothSizesInBothLanguagesAndThemes) {
  for (const auto& look : deskui_testing::renderLooks()) {
    // Sets the process-wide default locale to the look's own; it is put back to C after the loops
    // so that later tests in the same process don't inherit the last one.
    QLocale::setDefault(look.locale);
    for (const auto& room : itt::kShellRooms) {
      const QSize size = room.page;
      shoot(look, "watermark_portrait", size, [] { return new ImageWatermarkPage("text"); },
            [this](QWidget* page) { static_cast<ImageWatermarkPage*>(page)->loadImage("Portrait 01.jpg", portrait); },
            [](QWidget* page) { return static_cast<ImageWatermarkPage*>(page)->preview() != nullptr; });
      shoot(look, "batch_watermark_empty", size, [] { return new ImageBatchWatermarkPage; }, {}, {});
      shoot(look, "batch_watermark", size, [] { return new ImageBatchWatermarkPage; },
            [this](QWidget* page) {
              auto* batch = static_cast<ImageBatchWatermarkPage*>(page);
              batch->addFiles(pictures);
              batch->edit([](WatermarkPanelValues& v) { v.outputDirMode = "custom"; }, true);
              batch->selectOutputDir();
            },
            [this](QWidget* page) {
              // Waits for both the files and the folder. A picture taken earlier would miss the
              // long path, which is the very thing that can push rows out of the panel.
              auto* batch = static_cast<ImageBatchWatermarkPage*>(page);
              return batch->list().files().size() == pictures.size() && batch->values().customOutputDir == longFolder;
            });
      shoot(look, "stitch", size, [] { return new ImageStitchHorizontalPage; },
            [this](QWidget* page) {
              auto* stitch = static_cast<ImageStitchHorizontalPage*>(page);
              stitch->addImageFiles(pictures);
              stitch->selectOutputDir();
            },
            [this](QWidget* page) {
              auto* stitch = static_cast<ImageStitchHorizontalPage*>(page);
              return stitch->images().size() == pictures.size() && stitch->settings().outputDir == longFolder;
            });
      // No background: the output part of the panel, where JPG is held off with its reason.
      shoot(look, "stitch_transparent_output", size, [] { return new ImageStitchHorizontalPage; },
            [this](QWidget* page) {
              auto* stitch = static_cast<ImageStitchHorizontalPage*>(page);
              stitch->addImageFiles(pictures);
              stitch->setBackgroundColor(std::nullopt);
            },
            [this](QWidget* page) {
              auto* stitch = static_cast<ImageStitchHorizontalPage*>(page);
              auto* note = page->findChild<QWidget*>(QStringLiteral("image_stitch_transparent_note"));
              if (stitch->images().size() != pictures.size() || note == nullptr) return false;
              // This `ready` function also acts: the note can be scrolled to only once it exists.
              // Of the panel's scroll areas the one containing the note is moved, with a vertical
              // margin of 120 px so that its surroundings show too.
              for (auto* scroll : page->findChild<StitchSettingsPanel*>()->findChildren<QScrollArea*>()) {
                if (scroll->widget() != nullptr && scroll->widget()->isAncestorOf(note)) scroll->ensureWidgetVisible(note, 0, 120);
              }
              return true;
            });
      shoot(look, "gif", size, [] { return new ImageGifPage; },
            [this](QWidget* page) {
              auto* gif = static_cast<ImageGifPage*>(page);
              gif->addImageFiles(pictures);
              gif->selectOutputDir();
            },
            [this](QWidget* page) {
              // Adding files need not be finished when `prepare` returns, so the frame count is
              // what tells that all four pictures are in.
              return static_cast<ImageGifPage*>(page)->sequence().frames().size() == pictures.size();
            });
      shoot(look, "overlay", size, [] { return new ImageOverlayPage; },
            [this](QWidget* page) {
              auto* overlay = static_cast<ImageOverlayPage*>(page);
              overlay->addImageFiles(pictures.mid(0, 2));
              overlay->selectOutputDir();
            },
            [](QWidget* page) {
              auto* overlay = static_cast<ImageOverlayPage*>(page);
              // Selects a layer once both pictures are in. The test for an existing selection
              // keeps repeated polls from selecting again.
              if (overlay->layers().images().size() == 2 && !overlay->layers().selected()) {
                overlay->selectLayer(1);
              }
              return overlay->layers().images().size() == 2;
            });
    }
  }
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::image_tools
