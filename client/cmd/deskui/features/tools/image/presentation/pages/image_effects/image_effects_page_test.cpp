/*
 * Runs the effects page and its helpers against real image files in a temporary folder. One test
 * checks how page settings and names turn into service input. The others mount a page, pick or
 * drop a picture, and follow it through preview, saving and messages, with the shared fixture
 * supplying the files, the answer to the folder chooser and the record of posted messages. Much of
 * the work ends asynchronously, so the tests wait for a state before checking it. The render-order
 * test drives a preview stage alone, with a renderer it can hold back.
 */
#include "features/tools/image/presentation/pages/image_effects/image_effects_page.h"

#include "features/tools/image/presentation/pages/image_effects/effects_actions.h"
#include "features/tools/image/presentation/pages/image_effects/effects_preview.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_page_test_support.h"
#include "testing/cut_pictures.h"

#include "core/async/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include <QDir>
#include <QImage>
#include <QTabWidget>
#include <QTemporaryDir>

namespace features::image_tools {
namespace {

TEST(EffectsActions, OutputNamesAndWholeNumberSettings) {
  // The extension is kept as written, capitals included. A name without one gets jpg, and a
  // missing name also falls back to "image".
  EXPECT_EQ(EffectsActions::outputPathFor(QString("photo.PNG"), "/out", "_effect"), "/out/photo_effect.PNG");
  EXPECT_EQ(EffectsActions::outputPathFor(QString("scan"), "/out", "_effect"), "/out/scan_effect.jpg");
  EXPECT_EQ(EffectsActions::outputPathFor(std::nullopt, "/out", "_effect"), "/out/image_effect.jpg");
  EXPECT_EQ(EffectsActions::parseFilter("sepia"), FilterType::sepia);
  EXPECT_EQ(EffectsActions::parseFilter("none"), FilterType::none);
  EXPECT_EQ(EffectsActions::parseFilter("bogus"), FilterType::none);

  EffectsPageSettings s;
  // Fractions are cut toward zero: 10.9 gives 10 where rounding would give 11, and -0.7 gives 0
  // where rounding or flooring would give -1.
  s.brightness = 10.9;
  s.contrast = -0.7;
  s.blurType = "radial";
  s.borderColor = QColor(0x11, 0x22, 0x33);
  const auto out = EffectsActions::serviceSettings(s, "/in/a.png", "/out/a_effect.png", "_effect");
  EXPECT_EQ(out.brightness, 10);
  EXPECT_EQ(out.contrast, 0);
  EXPECT_EQ(out.blurType, BlurType::radial);
  // A QColor built from three channels is opaque, so the packed value carries FF in its top byte,
  // ahead of 11, 22 and 33.
  EXPECT_EQ(out.borderColor, 0xFF112233u);
}

class ImageEffectsPageFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here also skips the test body, so no test runs without its folder.
    ASSERT_TRUE(dir.isValid());
    photo = itt::writeFile(dir.filePath("photo.png"), encodePng(itt::gradientImage(120, 80), 6));
    out = dir.filePath("out");
    QDir().mkpath(out);
  }
  QTemporaryDir dir;
  QString photo;
  QString out;
  // Declared last and so destroyed first, while the folder and its files still exist.
  itt::PageScope scope;
};

TEST_F(ImageEffectsPageFlow, TabsPresetsAndResetKeepWhatTheyShould) {
  // Tab indexes run from 0 to 3, and a request outside that range lands on the nearest end: 7
  // opens 3, -1 opens 0.
  for (const auto& [asked, shown] : {std::pair{3, 3}, std::pair{7, 3}, std::pair{-1, 0}, std::pair{1, 1}}) {
    ImageEffectsPage page(asked);
    EXPECT_EQ(page.currentTab(), shown) << asked;
  }
  auto* page = scope.mount(new ImageEffectsPage(0));
  page->selectImage("photo.png", photo);
  itt::PageScope::settle();
  ASSERT_NE(page->findChild<QTabWidget*>("image_effects_tabs"), nullptr);
  // The values below are what remains after both presets in this order, not the result of the
  // second one on a fresh page.
  page->applyPreset("soft");
  page->applyPreset("vivid");
  EXPECT_EQ(page->settings().brightness, 10);
  EXPECT_EQ(page->settings().contrast, -10);
  EXPECT_EQ(page->settings().saturation, 50);

  scope.nextFolder = out;
  page->selectOutputDir();
  page->setSuffixText("_fx");
  // Reset returns the adjustments to neutral, which is 1.0 for gamma but 0 for saturation. The
  // chosen folder and picture survive it.
  page->resetAll();
  EXPECT_EQ(page->settings().saturation, 0);
  EXPECT_EQ(page->settings().gamma, 1.0);
  EXPECT_EQ(page->outputDir(), out);
  EXPECT_TRUE(page->selectedPath().has_value());

  // The preview filters a preview-sized copy off the UI thread.
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->stage() && !page->stage()->copy().isNull(); }));
  page->change([](EffectsPageSettings& s) { s.brightness = 50; });
  // Both conditions matter: an earlier render may already be present while the one for brightness
  // 50 is still running.
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->stage()->rendered().isNull() && !page->stage()->isRendering(); }));
  EXPECT_GT(qRed(page->stage()->rendered().pixel(0, 0)), qRed(page->stage()->copy().pixel(0, 0)));
}

TEST_F(ImageEffectsPageFlow, SavingAsksForAFolderNeverOverwritesAndDropsNeedATopLevelImage) {
  auto* page = scope.mount(new ImageEffectsPage(0));
  page->selectImage("photo.png", photo);
  itt::PageScope::settle();
  scope.nextFolder.reset();
  // The checks follow with no wait, so the save has to give up before it first suspends.
  page->saveImage();  // no folder chosen: abandoned quietly
  EXPECT_FALSE(page->isProcessing());
  EXPECT_TRUE(scope.posted.empty());

  scope.nextFolder = out;
  // A suffix of blanks counts as none given, so the files below carry the default "_effect".
  page->setSuffixText("   ");
  // The second pass finds photo_effect.png taken and writes photo_effect_1.png beside it.
  for (int i = 0; i < 2; ++i) {
    page->saveImage();
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
    ASSERT_TRUE(scope.last().has_value());
    EXPECT_EQ(scope.last()->severity, core::feedback::AppFeedbackSeverity::success);
  }
  QStringList written = QDir(out).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(written, (QStringList{"photo_effect.png", "photo_effect_1.png"}));
  EXPECT_EQ(scope.last()->message, QString::fromUtf8("输出文件：") + out + "/photo_effect_1.png");

  const QString nested = dir.filePath("nested");
  itt::writeFile(nested + "/deeper/inner.png", encodePng(itt::gradientImage(8, 8), 6));
  page->clearSelectedFile();
  // The wait below ends on the first message, so those left from the saves must go first.
  scope.posted.clear();
  page->handleDroppedFiles({nested});
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !scope.posted.empty(); }));
  EXPECT_EQ(scope.last()->message, QString::fromUtf8("没有找到支持的图片文件"));
  EXPECT_FALSE(page->selectedPath().has_value());

  // A folder dropped, then cleared before it is resolved: the drop's picture does not come back.
  const QString holding = dir.filePath("holding");
  itt::writeFile(holding + "/one.png", encodePng(itt::gradientImage(8, 8), 6));
  auto dropping = page->handleDroppedFiles({holding});
  page->clearSelectedFile();
  // Runs the drop to its end. Checking earlier could pass merely because the drop had not finished
  // yet.
  core::async::blockingWait(std::move(dropping));
  EXPECT_FALSE(page->selectedPath().has_value());
}

// Renders held on the worker, each answered with its own colour once let go.
struct HeldRenders final {
  std::promise<void> gates[2];
  // Initialised from the gates, so it must stay declared after them.
  std::shared_future<void> opened[2] = {gates[0].get_future().share(), gates[1].get_future().share()};
  std::atomic<int> calls = 0;
  bool released[2] = {false, false};
  void release(int i) {
    // A promise accepts one value and throws on a second, so the flag lets the destructor release
    // gates a test has already opened.
    if (!released[i]) gates[i].set_value();
    released[i] = true;
  }
  ~HeldRenders() {
    release(0);
    release(1);
  }
  static QColor colourOf(int call) { return call == 0 ? QColor(Qt::red) : QColor(Qt::blue); }
};

// A render of the picture shown before is never drawn over a newly chosen one: the choice moves
// the render's generation too, and the new picture's own render follows.
TEST_F(ImageEffectsPageFlow, ARenderOfThePreviousPictureIsNeverDrawnOverTheNewOne) {
  auto held = std::make_shared<HeldRenders>();
  EffectsPreviewStage stage;
  stage.resize(480, 360);
  stage.setRenderer([held](const QImage& copy, const EffectsPreviewSettings&, double) {
    // The counter is atomic because renders run off the test's thread, and the old value it
    // returns gives each call its own index.
    const int call = held->calls++;
    // There are two gates, so a third or later call passes straight through instead of indexing
    // past the array.
    if (call < 2) held->opened[call].wait();
    QImage out(copy.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(HeldRenders::colourOf(std::min(call, 1)));
    return out;
  });
  // At 40 by 40 this differs from the 120 by 80 file, so size alone tells which picture a copy or
  // render belongs to.
  QImage before(40, 40, QImage::Format_ARGB32_Premultiplied);
  before.fill(Qt::gray);
  stage.setCopy(before, false);
  // The first render must be under way and held before the picture changes, otherwise there would
  // be no stale result to reject.
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return held->calls == 1; }));
  stage.setFile(photo);
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return stage.copy().size() == QSize(120, 80); }));
  held->release(0);
  // The second render is now held at its own gate, so any image on the stage at this point could
  // come just from the first.
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return held->calls == 2; }));
  itt::PageScope::settle();
  EXPECT_TRUE(stage.rendered().isNull()) << "the earlier picture's render is shown";
  held->release(1);
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !stage.isRendering(); }));
  ASSERT_EQ(stage.rendered().size(), QSize(120, 80));
  EXPECT_EQ(stage.rendered().pixelColor(0, 0), HeldRenders::colourOf(1));
}

// A chosen picture that cannot be shown is named when it is chosen, not only when it is saved.
TEST_F(ImageEffectsPageFlow, AChosenPictureCutShortIsNamedWhenChosen) {
  using namespace deskui_testing;
  const QByteArray jpeg = encodedPicture(noisePicture(64, 48), "JPEG");
  const QByteArray png = encodedPicture(noisePicture(64, 48), "PNG");
  auto* page = scope.mount(new ImageEffectsPage(0));
  for (const auto& [name, bytes] : {std::pair{"cut.png", cutShort(png)}, std::pair{"closed.jpg", cutShort(jpeg, true)}}) {
    SCOPED_TRACE(name);
    const QString path = itt::writeFile(dir.filePath(QString::fromLatin1(name)), bytes);
    // Cleared for each case, so the wait cannot end on the previous picture's warning.
    scope.posted.clear();
    page->selectImage(QString::fromLatin1(name), path);
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return !scope.posted.empty(); }));
    EXPECT_EQ(scope.last()->severity, core::feedback::AppFeedbackSeverity::warning);
    EXPECT_EQ(scope.last()->message,
              QString::fromUtf8("图片数据不完整：文件被截断或没有完整保存（") + name + QString::fromUtf8("）"));
    page->clearSelectedFile();
    itt::PageScope::settle();
  }
  scope.posted.clear();
  page->selectImage("photo.png", photo);
  // An intact picture must stay silent, and that is checked once its copy has arrived rather than
  // straight after the choice.
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->stage() && !page->stage()->copy().isNull(); }));
  EXPECT_TRUE(scope.posted.empty());
}

}  // namespace
}  // namespace features::image_tools
