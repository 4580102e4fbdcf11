/*
 * Drives the drop zone, the grid tile and the result card directly, without a tool page around
 * them, and checks what they hand on and what they show. Path filtering and the size and saving
 * texts are plain function calls, so those tests need no event loop. Where a result arrives later,
 * as a thumbnail does, a test runs the loop through settleInputViews before it reads the widget.
 * Tile states build on one another: one is copied, changed and given back through setState, so
 * fields set earlier stay in force.
 */
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_grid_preview.h"
#include "features/tools/image/presentation/widgets/image_tool_result_card.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/testing/image_fixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

namespace features::image_tools {
namespace {

const QStringList kEditingExtensions{"JPG", "PNG", "WebP", "GIF", "BMP"};

// Runs at least one event pass. With a condition it goes on until that holds or five seconds are
// over; a timeout is not reported here, so the expectation after the call has to catch it.
void settleInputViews(const std::function<bool()>& until = {}) {
  QElapsedTimer timer;
  timer.start();
  do {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  } while (until && !until() && timer.elapsed() < 5000);
}

TEST(ImageDropZone, FiltersByTheLastExtensionOfThePath) {
  QTemporaryDir dir;
  // The folder must exist on disk: its name ends in "d", which is no allowed extension, yet the
  // cases below expect it to be accepted.
  QDir(dir.path()).mkdir("folder.jpg.d");
  const QString folder = dir.filePath("folder.jpg.d");
  struct Case {
    QStringList dropped;
    bool multiple;
    QStringList accepted;
    QStringList rejected;
  };
  // Matching ignores case, so "a.PNG" passes, while "jpeg" is refused because the list holds JPG
  // alone. Repeated extensions merge, as "x.txt" and "y.TXT" give one "txt". Without multiple, the
  // first accepted path is kept and "b.gif" is left out without counting as rejected. The
  // extension is what follows the last dot of the whole path: "/p.d/file" yields "d/file", and a
  // path with no dot is reported whole in lower case.
  const Case cases[] = {
      {{"/p/a.PNG", "/p/b.jpeg", "/p/c.txt"}, true, {"/p/a.PNG"}, {"jpeg", "txt"}},
      {{"/p/x.txt", "/p/y.TXT"}, true, {}, {"txt"}},
      {{folder, "/p/a.png"}, false, {folder}, {}},
      {{"/p/a.png", folder, "/p/b.bmp"}, true, {"/p/a.png", folder, "/p/b.bmp"}, {}},
      {{"/p/a.png", "/p/b.gif"}, false, {"/p/a.png"}, {}},
      {{"/tmp/NoDotHere"}, true, {}, {"/tmp/nodothere"}},
      {{"/p.d/file"}, true, {}, {"d/file"}},
  };
  for (const auto& c : cases) {
    const auto out = ImageDropZone::filterDroppedPaths(c.dropped, kEditingExtensions, c.multiple);
    EXPECT_EQ(out.accepted, c.accepted) << c.dropped.join(",").toStdString();
    EXPECT_EQ(out.rejectedExtensions, c.rejected) << c.dropped.join(",").toStdString();
  }
}

TEST(ImageDropZone, OneWarningNamesTheRejectedFormatsAndTheRestGoesOn) {
  // No text table: the zone's own fallbacks.
  core::state::ProviderContainer container(
      {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())});
  // The zone becomes a child of this host, which carries the scope, so its warning reaches the
  // container listened to below. The container is declared first and therefore outlives both.
  QWidget host;
  core::state::attachScope(host, container);
  // One entry per callback, so the checks cover how often files were handed on as well as which
  // ones.
  QList<QStringList> handed;
  auto* zone = new ImageDropZone({.title = "Drop images", .subtitle = "or pick them", .icon = "image",
                                  .onSelectFiles = [] {}, .allowMultiple = true,
                                  .allowedExtensions = kEditingExtensions,
                                  .onFilesDropped = [&](const QStringList& p) { handed << p; }},
                                 &host);
  int warnings = 0;
  QString last;
  auto sub = container.listen(core::feedback::appFeedbackProvider,
                              [&](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                // The event is optional; an empty one and feedback of another
                                // severity are passed over.
                                if (e && e->severity == core::feedback::AppFeedbackSeverity::warning) {
                                  ++warnings;
                                  last = e->message;
                                }
                              });
  // Three of the four paths are refused, but they make one warning, with "txt" named once.
  zone->handleDroppedPaths({"/p/a.PNG", "/p/b.jpeg", "/p/c.txt", "/p/d.txt"});
  settleInputViews();
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(last, "Unsupported format: jpeg, txt");
  EXPECT_EQ(handed, QList<QStringList>{{"/p/a.PNG"}});
  zone->handleDroppedPaths({"/p/x.txt"});
  settleInputViews();
  EXPECT_EQ(warnings, 2);
  EXPECT_EQ(handed.size(), 1);  // nothing accepted, nothing handed on
  zone->handleDroppedPaths({});
  EXPECT_EQ(warnings, 2);
  EXPECT_EQ(zone->selectFolderButton(), nullptr);  // no folder action, no button
  EXPECT_FALSE(zone->selectFilesButton()->text().isEmpty());
}

TEST(ImageGridPreview, SizeTextsAndSavings) {
  EXPECT_EQ(formatTileSize(512), "512 B");
  EXPECT_EQ(formatTileSize(1536), "1.5 KB");
  // 2500000 ÷ 1048576 is about 2.384, hence "2.4 MB" here and "2.38 MB" in the result form.
  EXPECT_EQ(formatTileSize(2500000), "2.4 MB");
  EXPECT_EQ(formatTileSize(5LL * 1024 * 1024 * 1024), "5120.0 MB");
  EXPECT_EQ(formatResultBytes(1536), "1.5 KB");
  EXPECT_EQ(formatResultBytes(2500000), "2.38 MB");
  EXPECT_EQ(savingTagText(1000000, 640000), "-36%");
  EXPECT_EQ(savingTagText(1000, 999), "-0%");
  EXPECT_EQ(savingTagText(1000, 710), "-29%");
  EXPECT_EQ(savingTagText(0, 10), "-0%");
  // (1000 − 1125) × 100 ÷ 1000 is −12.5; the fraction is cut towards zero, which leaves 12, and
  // the growth turns the sign to plus.
  EXPECT_EQ(savingTagText(1000, 1125), "+12%");
}

TEST(ImageGridPreview, ThumbnailPlaceholderAndStates) {
  QTemporaryDir dir;
  const QString path = itt::writeFile(dir.filePath("a.png"), encodePng(itt::gradientImage(40, 30), 6));
  int removed = 0;
  // The size is the caller's figure, not the length of the file written above; the saving further
  // down is worked out from it.
  ImageGridPreview tile({.name = "a.png", .path = path, .size = 1536, .format = "png", .onRemove = [&] { ++removed; }});
  tile.resize(200, 200);
  tile.show();
  // Waits for the end of loading rather than for a picture, because a failed decode ends loading
  // too and then shows in the next check.
  settleInputViews([&] { return !tile.isLoadingThumbnail(); });
  EXPECT_FALSE(tile.showsPlaceholder());
  auto* remove = tile.findChild<QToolButton*>("image_grid_remove");
  ASSERT_NE(remove, nullptr);
  EXPECT_TRUE(remove->isVisible());
  remove->click();
  EXPECT_EQ(removed, 1);

  // The copy still holds onRemove, so it is the running state that hides the button.
  auto processing = tile.state();
  processing.isProcessing = true;
  processing.progress = 40;
  tile.setState(processing);
  EXPECT_FALSE(remove->isVisible());
  EXPECT_TRUE(tile.findChild<QProgressBar*>("image_grid_progress")->isVisible());

  auto done = processing;
  done.isProcessing = false;
  done.isCompleted = true;
  done.resultSize = 1000;
  tile.setState(done);
  const auto labels = tile.findChildren<QLabel*>();
  // Joins the visible labels, so that text left in a hidden one cannot satisfy the checks.
  QString shown;
  for (const QLabel* label : labels) {
    if (label->isVisible()) shown += label->text() + "|";
  }
  EXPECT_TRUE(shown.contains(QString::fromUtf8("→"))) << shown.toStdString();
  // (1536 − 1000) × 100 ÷ 1536 is about 34.9, cut to 34.
  EXPECT_TRUE(shown.contains("-34%")) << shown.toStdString();

  // A deleted file shows the placeholder and still its name and size.
  ImageGridPreview gone({.name = "gone.jpg", .path = dir.filePath("gone.jpg"), .size = 512, .format = "jpg"});
  gone.show();
  settleInputViews([&] { return !gone.isLoadingThumbnail(); });
  EXPECT_TRUE(gone.showsPlaceholder());
  // This tile has no onRemove, so its button exists but stays hidden.
  EXPECT_EQ(gone.findChild<QToolButton*>("image_grid_remove")->isVisible(), false);
  bool sizeShown = false;
  for (const QLabel* label : gone.findChildren<QLabel*>()) {
    sizeShown |= label->text().contains("512 B");
  }
  EXPECT_TRUE(sizeShown);
}

TEST(ProcessResultCard, CountsSizesAndTheOptionalFolderButton) {
  ProcessResultCard plain({.total = 4, .success = 3, .originalSize = 1000000, .processedSize = 640000});
  // Without a folder action the card has no button at all, unlike the tile, which hides its own.
  EXPECT_EQ(plain.openFolderButton(), nullptr);
  EXPECT_EQ(plain.countText(), "3/4 files succeeded");
  EXPECT_EQ(plain.savingText(), "-36%");
  int opened = 0;
  ProcessResultCard withFolder({.total = 1, .success = 1, .originalSize = 10, .processedSize = 5,
                                .onOpenFolder = [&] { ++opened; }});
  ASSERT_NE(withFolder.openFolderButton(), nullptr);
  withFolder.openFolderButton()->click();
  EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace features::image_tools
