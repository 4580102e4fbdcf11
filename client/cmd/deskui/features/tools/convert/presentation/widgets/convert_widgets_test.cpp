// The shared controls and panels: what they show for the values given and what they report.

#include "features/tools/convert/presentation/pages/node_agent/media_convert_pages.h"
#include "features/tools/convert/presentation/widgets/batch_parts.h"
#include "features/tools/convert/presentation/widgets/channel_option.h"
#include "features/tools/convert/presentation/widgets/convert_controls.h"
#include "features/tools/convert/presentation/widgets/convert_thumbnails.h"
#include "features/tools/convert/presentation/widgets/detection_parts.h"
#include "features/tools/convert/presentation/widgets/file_drop_zone.h"
#include "features/tools/convert/presentation/widgets/settings_panels.h"
#include "features/tools/convert/presentation/widgets/wrapping_path_text.h"
#include "features/tools/convert/testing/convert_page_fixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QThreadPool>

#include <cstdlib>

#include <gtest/gtest.h>

namespace features::convert_tools {
namespace {

class ConvertWidgetsTest : public testing::ConvertPageTest {};

TEST_F(ConvertWidgetsTest, TheResultCardComparesSizesOnlyWhereItCan) {
  auto* card = mount<ConvertResultCard>();
  // The badge is the change relative to the source: (250 - 1000) / 1000 gives -75%, (1500 - 1000)
  // / 1000 gives +50%, and equal sizes still show a signed +0%. A source of 0 has no ratio, so the
  // badge stays empty.
  const struct {
    qint64 source, converted;
    const char* badge;
  } cases[] = {{1000, 250, "-75%"}, {1000, 1500, "+50%"}, {1000, 1000, "+0%"}, {0, 10, ""}};
  for (const auto& c : cases) {
    card->setResult(true, "ok", c.source, c.converted, [] {}, {});
    EXPECT_EQ(card->badgeText(), QString::fromLatin1(c.badge)) << c.source << " " << c.converted;
  }
  // The sizes are the ones that gave -75% above, so the empty badge comes from the failure alone.
  // The open button is hidden even though callbacks are passed.
  card->setResult(false, "bad", 1000, 250, [] {}, [] {});
  EXPECT_EQ(card->badgeText(), QString());
  EXPECT_FALSE(card->findChild<QPushButton*>("convert_result_open_file")->isVisibleTo(card));
  EXPECT_EQ(card->accessibleName(), "转换结果：bad");
}

TEST_F(ConvertWidgetsTest, PanelsReportTheirChoices) {
  QList<int> bitrates;
  QList<int> channels;
  auto* audio = mount<AudioConvertSettingsPanel>(AudioConvertSettingsPanel::Callbacks{
      .onBitrateChanged = [&bitrates](int v) { bitrates.append(v); },
      .onChannelsChanged = [&channels](int v) { channels.append(v); }});
  audio->setState({});
  deskui_testing::runEvents(2);
  auto* slider = audio->findChild<QSlider*>("convert_full_audio_bitrate");
  // 200 lies between 192 (6 × 32) and 224 (7 × 32) and must be reported as 192.
  slider->setValue(200);
  EXPECT_EQ(bitrates.back(), 192);  // the slider stops at multiples of 32
  // Two half-width buttons, an ear for mono and headphones for stereo; the chosen one reports again.
  auto* mono = audio->findChild<ChannelOption*>("convert_full_audio_channels_1");
  auto* stereo = audio->findChild<ChannelOption*>("convert_full_audio_channels_2");
  ASSERT_TRUE(mono && stereo);
  EXPECT_EQ(mono->iconName(), "hearing");
  EXPECT_EQ(stereo->iconName(), "headphones");
  EXPECT_EQ(mono->accessibleName(), "单声道");
  EXPECT_LE(std::abs(mono->width() - stereo->width()), 1);
  // With the allowance of 12 and 1, the two buttons must cover their parent's whole width, so
  // neither may shrink to its text.
  EXPECT_GE(mono->width() + stereo->width() + 12 + 1, mono->parentWidget()->width());
  EXPECT_TRUE(stereo->isChecked());
  stereo->click();
  mono->click();
  EXPECT_EQ(channels, (QList<int>{2, 1}));
  EXPECT_TRUE(stereo->isChecked());  // only the page's value chooses
  audio->setState({.channels = 1});
  EXPECT_TRUE(mono->isChecked());
  EXPECT_FALSE(stereo->isChecked());
  // 22050 / 1000 is 22.05, shown without its fraction; the object name keeps the exact rate.
  EXPECT_EQ(audio->findChild<QPushButton*>("convert_full_audio_sample_rate_22050")->text(), "22 kHz");
  // FLAC is lossless, so there is no bitrate to choose and the row goes.
  audio->setState({.format = "FLAC"});
  EXPECT_FALSE(audio->bitrateRow()->isVisibleTo(audio));

  QList<QString> formats;
  auto* selector = mount<FormatSelector>("fmt", [&formats](const QString& f) { formats.append(f); });
  // The selected value is compared with its case: "mp3" matches neither "MP3" nor "WAV", so no
  // chip is checked.
  selector->setState("t", {"MP3", "WAV"}, "mp3");
  for (auto* chip : selector->chips()->chips()) EXPECT_FALSE(chip->isChecked());
  selector->chips()->chips()[1]->click();
  EXPECT_EQ(formats, QList<QString>{"WAV"});

  QList<double> starts;
  QList<double> durations;
  auto* timeline = mount<TimelineSelector>([&starts](double s) { starts.append(s); }, [&durations](double d) { durations.append(d); });
  timeline->setState(95, 5, 100);
  // Only 5 seconds remain after second 95, yet the slider goes up to 30. A choice that is too long
  // can therefore be made, and the selector has to refuse it: no report, and the slider returns to
  // 5.
  EXPECT_EQ(timeline->durationSlider()->maximum(), 30);
  timeline->durationSlider()->setValue(10);
  EXPECT_TRUE(durations.isEmpty());  // 95 + 10 is beyond the video
  EXPECT_EQ(timeline->durationSlider()->value(), 5);
  // The range runs from 62.5 to 67.5 seconds; both ends drop the half second, giving 01:02 and
  // 01:07.
  timeline->setState(62.5, 5, 100);
  EXPECT_EQ(timeline->rangeText(), "01:02 - 01:07 (5秒)");
  // A video of 3 seconds taken whole: the start can go no further than 3 - 3 = 0, and the duration
  // stops at 3 instead of 30.
  timeline->setState(0, 3, 3);
  EXPECT_EQ(timeline->startSlider()->maximum(), 0);
  EXPECT_EQ(timeline->durationSlider()->maximum(), 3);

  auto* svg = mount<SvgConvertSettingsPanel>(SvgConvertSettingsPanel::Callbacks{});
  // At 16 the width can't go down and at 4096 the height can't go up. The width's plus stays
  // enabled, so a limit blocks only its own field and direction.
  svg->setState({.width = 16, .height = 4096});
  EXPECT_FALSE(svg->findChild<QPushButton*>("convert_full_svg_width_minus")->isEnabled());
  EXPECT_FALSE(svg->findChild<QPushButton*>("convert_full_svg_height_plus")->isEnabled());
  EXPECT_TRUE(svg->findChild<QPushButton*>("convert_full_svg_width_plus")->isEnabled());
}

TEST_F(ConvertWidgetsTest, SummariesDetailsPreviewsAndChipsAreSetOnTheWidgetsTheyHave) {
  QList<DetectionFilterType> filters;
  auto* summary = mount<DetectionSummaryCard>([&filters](DetectionFilterType f) { filters.append(f); });
  DetectionSummary counts{.total = 3, .completed = 3, .mismatched = 1, .fixable = 1};
  counts.byCategory = {{"image", {}}};
  summary->setState(counts, DetectionFilterType::all, [] {});
  deskui_testing::runEvents(2);
  // A QPointer turns null when its widget is deleted. The checks after the second setState() thus
  // show that the buttons were updated in place; rebuilt ones would also have lost the keyboard
  // focus.
  QPointer<QPushButton> all = summary->findChild<QPushButton*>("convert_lite_detection_stat_all");
  QPointer<QPushButton> mismatch = summary->findChild<QPushButton*>("convert_lite_detection_stat_mismatch");
  ASSERT_TRUE(all && mismatch);
  // The counts hold no failed file, so that figure isn't shown.
  EXPECT_FALSE(summary->findChild<QPushButton*>("convert_lite_detection_stat_failed")->isVisibleTo(summary));
  mismatch->setFocus();
  mismatch->click();
  ASSERT_EQ(filters, QList<DetectionFilterType>{DetectionFilterType::mismatch});
  // The click only reported the filter; this call makes it the active one, which the arrow before
  // the text and the clear button then show.
  summary->setState(counts, DetectionFilterType::mismatch, {});
  deskui_testing::runEvents(2);
  EXPECT_TRUE(all && mismatch && mismatch->hasFocus());
  EXPECT_TRUE(mismatch->text().startsWith(QStringLiteral("▾ ")));
  EXPECT_TRUE(summary->findChild<QPushButton*>("convert_lite_detection_summary_clear")->isVisibleTo(summary));
  // The counts still name one fixable file, but the last argument was empty this time, so no fix
  // button is offered.
  EXPECT_FALSE(summary->findChild<QPushButton*>("convert_lite_detection_fix_button")->isVisibleTo(summary));

  auto* detail = mount<DetectionDetailPanel>([] {}, [](const QString&) {}, [](const QString&) {});
  auto file = std::make_shared<DetectionFile>(DetectionFile{.name = "a.png", .path = "/d/a.png", .size = 10});
  detail->setFile(file);
  QPointer<QWidget> close = detail->findChild<QWidget*>("convert_lite_detection_detail_close");
  ASSERT_TRUE(close && close->isVisibleTo(detail));
  // The same record is changed in place and shown again, as when a pending file gets its result.
  // The close button must remain the same widget through it.
  file->status = DetectionFileStatus::completed;
  file->result = DetectionResult{.mimeType = "image/jpeg", .category = "image", .isMismatch = true, .convertibleTo = {"PNG"}};
  detail->setFile(file);
  EXPECT_TRUE(close && close->isVisibleTo(detail));
  // Without a file the close button is hidden but not deleted: the next line still reaches it
  // through the pointer.
  detail->setFile(nullptr);
  EXPECT_FALSE(close->isVisibleTo(detail));

  // A long path wraps in a narrow panel, yet what is copied is the path itself.
  const QString path = "/home/user/Very_long-folder.name/another_sub-folder/report_final-v2.tar.gz";
  detail->setFixedWidth(300);
  detail->setFile(std::make_shared<DetectionFile>(DetectionFile{.name = "report_final-v2.tar.gz", .path = path}));
  deskui_testing::runEvents(3);
  auto* shown = detail->findChild<WrappingPathText*>("convert_lite_detection_path");
  ASSERT_TRUE(shown);
  // The text's right edge, in the panel's coordinates, must stay within the fixed 300; the height
  // check below then shows that the path took more than two lines instead of being cut.
  EXPECT_LE(shown->mapTo(detail, QPoint(shown->width(), 0)).x(), detail->width());
  EXPECT_GT(shown->height(), 2 * shown->fontMetrics().lineSpacing());
  EXPECT_EQ(shown->toPlainText(), path);
  shown->selectAll();
  shown->copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), path);

  auto* preview = mount<OutputPreviewBox>();
  preview->setRows("t", {{"Size", "1"}, {"Name", "a"}});
  // The row is found by its value and held by a QPointer. Setting the rows again with the value 2
  // must change the label inside this same row; a rebuilt row would leave the pointer null.
  QPointer<QWidget> sizeRow;
  for (auto* label : preview->findChildren<QLabel*>()) {
    if (label->text() == "1") sizeRow = label->parentWidget();
  }
  ASSERT_TRUE(sizeRow);
  preview->setRows("t", {{"Size", "2"}, {"Name", "a"}});
  EXPECT_TRUE(sizeRow);
  EXPECT_EQ(sizeRow->findChildren<QLabel*>().last()->text(), "2");

  auto* header = mount<BatchConvertHeaderCard>([](const QString&) {}, [] {}, [] {});
  header->setState("d", {"jpg", "png"}, {"PNG", "WEBP"}, "PNG");
  deskui_testing::runEvents(2);
  QList<QPointer<QLabel>> before;
  // The source formats are given in lower case and shown in upper case. Neither output format is
  // JPG, so a label with that text can only stem from the source "jpg". It must outlive the
  // arrival of "gif" and the new output choice.
  for (auto* label : header->findChildren<QLabel*>()) {
    if (label->text() == "JPG") before << label;
  }
  ASSERT_FALSE(before.isEmpty());
  header->setState("d", {"jpg", "png", "gif"}, {"PNG", "WEBP"}, "WEBP");
  deskui_testing::runEvents(2);
  EXPECT_TRUE(before.first());
  // The drop-down is named by its row; its choice is its value.
  QAccessibleInterface* box = QAccessible::queryAccessibleInterface(header->formats());
  ASSERT_NE(box, nullptr);
  // The label's text ends in a blank, which the accessible name leaves out. Looking the text up
  // through ct() keeps the check independent of the language in force.
  EXPECT_EQ(box->text(QAccessible::Name), ct(header, "convert_tools.batch.output_label", QStringLiteral("输出: ")).trimmed());
}

TEST_F(ConvertWidgetsTest, ChoiceChipsKeepTheChipsOfChoicesThatStay) {
  QVariant chosen;
  ChoiceChips chips(QStringLiteral("fmt"), [&](const QVariant& v) { chosen = v; });
  chips.setChoices({{QStringLiteral("png"), QStringLiteral("PNG")}, {QStringLiteral("jpg"), QStringLiteral("JPG")}});
  chips.setSelected(QStringLiteral("jpg"));
  chips.show();
  QPointer<QPushButton> jpg = chips.chips().at(1);
  jpg->setFocus();
  // A new list with the kept choice moved and relabelled, one gone and one new.
  chips.setChoices({{QStringLiteral("jpg"), QStringLiteral("JPEG")}, {QStringLiteral("webp"), QStringLiteral("WebP")}});
  // Deletions put off with deleteLater() are carried out here; otherwise the chip of the dropped
  // "png" could still be counted among the children below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(chips.chips().size(), 2);
  // A chip belongs to its value, not to its place or text: "jpg" moves from index 1 to index 0 and
  // becomes "JPEG", yet keeps its widget and its checked state.
  EXPECT_EQ(chips.chips().at(0), jpg.data());
  EXPECT_EQ(jpg->text(), QStringLiteral("JPEG"));
  EXPECT_EQ(jpg->accessibleName(), QStringLiteral("JPEG"));
  EXPECT_TRUE(jpg->isChecked());
  // The object name is the prefix, an underscore and the value, so "fmt" and "webp" give
  // "fmt_webp".
  EXPECT_EQ(chips.chips().at(1)->objectName(), QStringLiteral("fmt_webp"));
  EXPECT_EQ(chips.findChildren<QPushButton*>().size(), 2);
  chips.chips().at(1)->click();
  EXPECT_EQ(chosen, QVariant(QStringLiteral("webp")));
}

// 49 points make 48 steps of 480 / 48 = 10 across. Four periods take 12 steps each, so index 6 is
// half a period on, at the opposite peak, and index 48 ends at the starting height. The peaks lie
// 19.5 either side of the middle at 30: 10.5 and 49.5.
TEST(WaveformPainter, FourTrianglePeriodsAcrossTheWidth) {
  const auto points = WaveformPainter::points(480, 60);
  ASSERT_EQ(points.size(), 49);
  EXPECT_EQ(points[0], QPointF(0, 10.5));
  EXPECT_EQ(points[6], QPointF(60, 49.5));
  EXPECT_EQ(points[48], QPointF(480, 10.5));
  // Only another colour calls for a repaint; an equal one must not.
  EXPECT_TRUE(WaveformPainter(Qt::red).shouldRepaint(WaveformPainter(Qt::blue)));
  EXPECT_FALSE(WaveformPainter(Qt::red).shouldRepaint(WaveformPainter(Qt::red)));
}

TEST_F(ConvertWidgetsTest, TheDropZoneChecksTheExtensionOfTheFirstFile) {
  QStringList dropped;
  auto* zone = mount<FileDropZone>("zone", FileDropZone::Options{.acceptedExtensions = {"mp4"},
                                                                 .onFileDropped = [&dropped](const QString& p) { dropped.append(p); }});
  // "MP4" passes for "mp4", so case doesn't matter, and of several files only the first is
  // reported.
  zone->dropPaths({"/v/Clip.MP4", "/v/other.mp4"});
  EXPECT_EQ(dropped, QStringList{"/v/Clip.MP4"});
  // Without a dot the whole path, in lower case, stands in the notice where the extension would.
  zone->dropPaths({"/v/NoDot"});
  EXPECT_EQ(lastNotice(), "不支持的文件格式：./v/nodot");
  // An empty drop reports no file, so the count stays at the one accepted above.
  zone->dropPaths({});
  EXPECT_EQ(dropped.size(), 1);
  // A zone with no list of extensions takes any file, even one without an extension.
  auto* any = mount<FileDropZone>("any", FileDropZone::Options{.onFileDropped = [&dropped](const QString& p) { dropped.append(p); }});
  any->dropPaths({"/v/NoDot"});
  EXPECT_EQ(dropped.back(), "/v/NoDot");
  auto* silent = mount<FileDropZone>("silent", FileDropZone::Options{.acceptedExtensions = {"svg"}});
  // The notices are emptied first so that the count covers this zone alone. It has no callback:
  // the accepted svg passes without a notice and the refused png gives exactly one.
  notices.clear();
  silent->dropPaths({"/a.svg"});
  silent->dropPaths({"/a.png"});
  EXPECT_EQ(notices.size(), 1u);
}

TEST_F(ConvertWidgetsTest, TheBatchBarShowsTheRunsOutcomeAndHidesQualityForACopy) {
  auto* bar = mount<BatchConvertBottomBar>(BatchConvertBottomBar::Callbacks{});
  // A failed file counts with its source size on both sides: 2048 + 2048 bytes is 4.0 KB before
  // and after, hence the +0%.
  const QList<BatchFile> failed{{.name = "a", .size = 2048, .status = BatchFileStatus::failed},
                                {.name = "b", .size = 2048, .status = BatchFileStatus::failed}};
  bar->setState({.files = failed, .isCompleted = true});
  EXPECT_EQ(bar->summaryTitle(), "转换完成，存在失败项");
  EXPECT_EQ(bar->summaryLine(), "成功 0 个，失败 2 个，4.0 KB → 4.0 KB");
  EXPECT_EQ(bar->badgeText(), "+0%");
  // Cancelled takes precedence over completed in the title when both are set.
  bar->setState({.files = failed, .isCompleted = true, .isCancelled = true});
  EXPECT_EQ(bar->summaryTitle(), "转换已取消");
  // Copied streams aren't encoded again, so bitrate and quality have no effect and are hidden; the
  // run can still be started.
  bar->setState({.files = failed, .copyStreams = true});
  EXPECT_FALSE(bar->findChild<QCheckBox*>("convert_full_batch_target_bitrate")->isVisibleTo(bar));
  EXPECT_FALSE(bar->findChild<QSlider*>("convert_full_batch_quality")->isVisibleTo(bar));
  EXPECT_TRUE(bar->findChild<QPushButton*>("convert_full_batch_start_convert")->isEnabled());
  // While a run is being cancelled, neither a second cancel nor a new start may be given.
  bar->setState({.files = failed, .isProcessing = true, .isCancelling = true});
  EXPECT_FALSE(bar->findChild<QPushButton*>("convert_full_batch_cancel_convert")->isEnabled());
  EXPECT_FALSE(bar->findChild<QPushButton*>("convert_full_batch_start_convert")->isEnabled());
}

// Makes pictures in the fixture's directory and tells by colour which of them a label shows.
class ConvertThumbnailsTest : public testing::ConvertPageTest {
 protected:
  QString picture(const QString& name, const QColor& colour) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }
  // Red noise, which compresses badly: its decode takes far longer than a small picture's.
  QString slowPicture(const QString& name) {
    QImage image(2000, 2000, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < image.height(); ++y) {
      // Format_RGB32 stores 32 bits a pixel, which is what lets a row be written as QRgb values.
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      // bounded(128) gives 0 to 127, so red runs from 128 to 255 while green and blue stay 0.
      for (int x = 0; x < image.width(); ++x) line[x] = qRgb(128 + static_cast<int>(random->bounded(128)), 0, 0);
    }
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }
  // Looks at the middle pixel only and allows each channel a difference below 40, so that scaling
  // doesn't matter. A label without a picture shows no colour at all.
  static bool shows(const QLabel* label, QRgb colour) {
    const QImage image = label->pixmap().toImage();
    if (image.isNull()) return false;
    const QColor at = image.pixelColor(image.width() / 2, image.height() / 2);
    const QColor want(colour);
    return std::abs(at.red() - want.red()) < 40 && std::abs(at.green() - want.green()) < 40 &&
           std::abs(at.blue() - want.blue()) < 40;
  }
  // Every decode done and every answer delivered.
  static void finishWorkers() {
    // The order matters: a finished decode only posts its answer, so the events must run after the
    // pool is done. Jobs started by those events aren't waited for.
    QThreadPool::globalInstance()->waitForDone();
    deskui_testing::runEvents(4);
  }
};

TEST_F(ConvertThumbnailsTest, APreviewShowsItsPictureOnlyOnceTheWorkerAnswers) {
  const QString blue = picture("blue.png", Qt::blue);
  auto* preview = mount<ImageConvertFilePreview>();
  auto* previewThumb = preview->findChild<QLabel*>("convert_lite_image_preview_thumbnail");
  auto* zone = mount<FileDropZone>("zone", FileDropZone::Options{.showPreview = true});
  auto* zoneThumb = zone->findChild<QLabel*>("zone_preview");
  auto* grid = mount<BatchFileGrid>(std::function<void(int)>());
  auto* area = mount<DetectionFileListArea>(DetectionFileListArea::Callbacks{});

  // All four views get the same file. No events run between these calls and finishWorkers(), so no
  // answer can slip in before the placeholders are checked.
  preview->setPath(blue);
  zone->setFile(blue);
  grid->setFiles({{.name = "blue.png", .path = blue}});
  const auto file = std::make_shared<DetectionFile>(DetectionFile{.name = "blue.png", .path = blue});
  area->setState({file}, {file}, DetectionFilterType::all, nullptr, false, true);
  auto* gridThumb = grid->findChild<QLabel*>("convert_full_batch_thumbnail");
  auto* areaThumb = area->findChild<QLabel*>("convert_lite_detection_thumbnail");
  ASSERT_TRUE(previewThumb && zoneThumb && gridThumb && areaThumb);
  // Nothing was decoded on the way: each shows its placeholder while the page goes on.
  for (const QLabel* thumb : {previewThumb, zoneThumb, gridThumb, areaThumb}) {
    EXPECT_FALSE(shows(thumb, qRgb(0, 0, 255))) << thumb->objectName().toStdString();
  }
  finishWorkers();
  for (const QLabel* thumb : {previewThumb, zoneThumb, gridThumb, areaThumb}) {
    EXPECT_TRUE(shows(thumb, qRgb(0, 0, 255))) << thumb->objectName().toStdString();
  }
}

TEST_F(ConvertThumbnailsTest, AFileChosenWhileAnOlderOneDecodesWins) {
  const QString slow = slowPicture("slow.png");
  const QString green = picture("green.png", Qt::green);
  auto* preview = mount<ImageConvertFilePreview>();
  auto* zone = mount<FileDropZone>("zone", FileDropZone::Options{.showPreview = true});
  preview->setPath(slow);
  preview->setPath(green);
  zone->setFile(slow);
  zone->setFile(green);
  // The slow answers come last; they must not replace the newer pictures.
  finishWorkers();
  // The slow picture has no green at all, so a stale answer placed on top would fail this check.
  EXPECT_TRUE(shows(preview->findChild<QLabel*>("convert_lite_image_preview_thumbnail"), qRgb(0, 255, 0)));
  EXPECT_TRUE(shows(zone->findChild<QLabel*>("zone_preview"), qRgb(0, 255, 0)));
}

TEST_F(ConvertThumbnailsTest, AListForgetsTheDecodeOfAFileTakenOffIt) {
  const QString blue = picture("blue.png", Qt::blue);
  const QString green = picture("green.png", Qt::green);
  QStringList made;
  ConvertThumbnailQueue queue({20, 20}, [&made](const QString& path) { made.append(path); });
  // The decode starts within request(), so blue is already off the queue and on its way when
  // keepOnly() forgets it. Its number 1 then no longer matches, and the finished picture is
  // dropped without a call to the callback.
  queue.request(blue);
  queue.keepOnly({});
  finishWorkers();
  wait([&queue] { return queue.isIdle(); });
  EXPECT_TRUE(made.isEmpty());
  EXPECT_FALSE(queue.thumbnail(blue));
  // Taken off and put back while it decodes: only the answer for the new listing counts.
  queue.request(blue);
  // Blue was asked as number 2 and is now forgotten; asked again it becomes 3, and green becomes
  // 4, its repeat being ignored. The answer for 2 finds 3 in force and is skipped, then blue is
  // made once more, then green. So each path is reported exactly once.
  queue.keepOnly({});
  queue.request(blue);
  queue.request(green);
  queue.request(green);
  // Waits for the loop itself, since it hands the worker a new job only after each answer.
  wait([&queue] { return queue.isIdle(); });
  EXPECT_EQ(made, (QStringList{blue, green}));
  ASSERT_TRUE(queue.thumbnail(green));
  // The 40 by 30 picture comes back as exactly 20 by 20: it fills the box, where fitting it inside
  // would give 20 by 15.
  EXPECT_EQ(queue.thumbnail(green)->size(), QSize(20, 20));
  EXPECT_GT(queue.thumbnail(green)->pixelColor(10, 10).green(), 240);
  EXPECT_LT(queue.thumbnail(green)->pixelColor(10, 10).red(), 15);
}

}  // namespace
}  // namespace features::convert_tools
