// The rules of the conversion tools: the capability policy, output names (with the batch's free
// names), the batch quality mappings and totals, the settings panels' arithmetic, and the
// detection records.

#include "features/tools/convert/domain/batch_convert_models.h"
#include "features/tools/convert/domain/conversion_settings.h"
#include "features/tools/convert/domain/convert_capability_policy.h"
#include "features/tools/convert/domain/convert_naming.h"
#include "features/tools/convert/domain/format_detection_models.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace features::convert_tools {
namespace {

TEST(ConvertCapabilityPolicy, FormatNamesRowsAndRoutes) {
  const auto policy = ConvertCapabilityPolicy::forFlavor();
  EXPECT_EQ(policy.imageOutputFormats(), (QStringList{"PNG", "JPG", "BMP", "TIFF", "GIF", "WEBP"}));
  EXPECT_EQ(policy.imageInputExtensions(), (QStringList{"png", "jpg", "jpeg", "bmp", "tiff", "tif", "gif", "webp"}));
  // Covers the spellings that normalization folds together, then two names without a row: these
  // still get an output extension, " Avif " giving "avif".
  const struct {
    const char* name;
    const char* label;  // "" for no row
    const char* extension;
  } names[] = {{"jpeg", "JPG", "jpg"}, {"JPG", "JPG", "jpg"}, {".jpg", "JPG", "jpg"}, {"  Jpeg ", "JPG", "jpg"},
               {" tif", "TIFF", "tiff"}, {"webp", "WEBP", "webp"}, {"ICO", "", "ico"}, {" Avif ", "", "avif"}};
  for (const auto& c : names) {
    const auto row = policy.findOutput(QString::fromLatin1(c.name));
    // A missing row is compared as a null QString, which equals the empty label in the table.
    EXPECT_EQ(row ? row->label : QString(), QString::fromLatin1(c.label)) << c.name;
    EXPECT_EQ(policy.outputExtension(QString::fromLatin1(c.name)), QString::fromLatin1(c.extension)) << c.name;
  }
  EXPECT_EQ(policy.localOutputFormat("jpeg"), ImageOutputFormat::jpg);
  // WEBP has a row but no local format, so the answer is empty just as for an unknown name.
  EXPECT_EQ(policy.localOutputFormat("WEBP"), std::nullopt);
  // Either end can force the node agent: a WEBP input in any case, or a WEBP target. The last row
  // shows that a target without a row outranks a WEBP input.
  const struct {
    const char* input;
    const char* target;
    ImageConvertRoute route;
  } routes[] = {{"/a/p.png", "jpg", ImageConvertRoute::local},     {"/a/p.WebP", "PNG", ImageConvertRoute::nodeAgent},
                {"/a/p.png", "webp", ImageConvertRoute::nodeAgent}, {"/a/p.png", "ICO", ImageConvertRoute::local},
                {"/a/p.webp", "ICO", ImageConvertRoute::local}};
  for (const auto& c : routes) EXPECT_EQ(policy.routeForImage(c.input, c.target), c.route) << c.input << " " << c.target;
  EXPECT_TRUE(policy.isInputAllowed("/x/Photo.TIF"));
  EXPECT_FALSE(policy.isInputAllowed("/x/photo.heic"));
  EXPECT_EQ(toString(ImageOutputFormat::tiff), "ImageOutputFormat.tiff");
  EXPECT_EQ(toString(ImageConvertRoute::local), "ImageConvertRoute.local");
}

TEST(ConvertNaming, TheGenericPagesNameField) {
  // The input's own extension is replaced, and the format is lower-cased on the way.
  EXPECT_EQ(convertedFileName("/in/movie.gif", QStringLiteral("MP4")), "movie_converted.mp4");
  EXPECT_EQ(convertedFileName("/a/track", std::nullopt), "track_converted.mp4");
  const struct {
    const char* typed;
    const char* format;
    const char* name;
  } cases[] = {{"final", "PDF", "final.pdf"},          {"final.PDF", "PDF", "final.PDF"},
               {"sub/final.docx", "PDF", "final.pdf"}, {"  ", "TXT", "report_converted.txt"},
               {"a_converted.mp4", "AVI", "a_converted.avi"}, {".hidden", "PDF", ".hidden.pdf"}};
  // The rows go through the typed name's cases: extension added, kept in the user's case, folder
  // dropped and extension replaced, blank field falling back to the default name, old format
  // swapped for the new one, and a leading dot that begins no extension.
  for (const auto& c : cases) {
    EXPECT_EQ(normalizedConvertFileName(QStringLiteral("/in/report.docx"), QString::fromLatin1(c.format),
                                        QString::fromLatin1(c.typed)),
              QString::fromLatin1(c.name))
        << c.typed;
  }
  // Without an input the typed text "x" is ignored.
  EXPECT_EQ(normalizedConvertFileName(std::nullopt, QStringLiteral("PDF"), "x"), "converted.pdf");
  EXPECT_EQ(lowerExtension("README"), "readme");
  EXPECT_EQ(lowerExtension("a/PHOTO.JPG"), "jpg");
  // The dot at position 0 belongs to the name, so nothing is cut off.
  EXPECT_EQ(stemOf("/v/.profile"), ".profile");
  EXPECT_TRUE(isInsideFolder("/out/a/b.png", "/out"));
  EXPECT_TRUE(isInsideFolder("/out/b.png", "/out/"));
  // The path cleans to "/etc/passwd" before the comparison; a plain prefix test on the raw text
  // would accept it.
  EXPECT_FALSE(isInsideFolder("/out/../etc/passwd", "/out"));
  // "/outside" begins with the letters of "/out" but is a different folder, so the comparison must
  // include the separator.
  EXPECT_FALSE(isInsideFolder("/outside/b.png", "/out"));
  EXPECT_FALSE(isInsideFolder("", "/out"));
}

TEST(ConvertNaming, ABatchNeverProposesAnInputAnEarlierOutputOrAnExistingFile) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in");
  QDir().mkpath(in);
  const QString a = QDir(in).filePath("a.mp4");
  const QString other = dir.filePath("b/a.mov");
  // Opening for writing creates an empty file, which stays on disk after the temporary QFile is
  // destroyed. The name check below depends on it.
  QFile(a).open(QIODevice::WriteOnly);
  QFile(QDir(in).filePath("c.mp4")).open(QIODevice::WriteOnly);  // on disk, not an input
  // Same folder, unchanged format: the input itself would be the output.
  BatchOutputNames names(in, "mp4", {a, other, QDir(in).filePath("c.mkv")});
  // "a.mp4" is refused twice over, as an input and as an existing file, so the counter starts at
  // 1.
  EXPECT_EQ(names.next(a), QDir(in).filePath("a_1.mp4"));
  // A second input with the same stem in one run.
  EXPECT_EQ(names.next(other), QDir(in).filePath("a_2.mp4"));
  // "c.mp4" is taken by the file on disk alone. The counter starts afresh for each call, so this
  // is "c_1" and not "c_3".
  EXPECT_EQ(names.next(QDir(in).filePath("c.mkv")), QDir(in).filePath("c_1.mp4"));
  // Everywhere else the name stays as specified.
  BatchOutputNames elsewhere(dir.filePath("out"), "mp4", {QStringLiteral("/in/x.mov")});
  // The folder "out" was not created: proposing a name needs no folder to exist.
  EXPECT_EQ(elsewhere.next("/in/x.mov"), dir.filePath("out/x.mp4"));
}

// The rows sit on both sides of each bitrate step: 34 and 35, 54 and 55, 74 and 75, 89 and 90.
// Qualities 5 and 10 share one result, as do 100 and 130, so values outside 10 to 100 are held at
// the ends. The CRF column fits 51 - 0.43 × quality, rounded: 50 gives 29.5, hence 30.
TEST(BatchConvertModels, QualityMappingsAtTheirEdges) {
  const struct {
    int q, crf, video, audio;
  } cases[] = {{5, 47, 1000, 96},    {10, 47, 1000, 96},  {20, 42, 1000, 96},  {34, 36, 1000, 96}, {35, 36, 1800, 128},
               {50, 30, 1800, 128},  {54, 28, 1800, 128}, {55, 27, 3000, 192}, {60, 25, 3000, 192}, {74, 19, 3000, 192},
               {75, 19, 5000, 256},  {85, 14, 5000, 256}, {89, 13, 5000, 256}, {90, 12, 8000, 320}, {100, 8, 8000, 320},
               {130, 8, 8000, 320}};
  for (const auto& c : cases) {
    EXPECT_EQ(qualityToCrf(c.q), c.crf) << c.q;
    EXPECT_EQ(qualityToVideoBitrate(c.q), c.video) << c.q;
    EXPECT_EQ(qualityToAudioBitrate(c.q), c.audio) << c.q;
  }
}

TEST(BatchConvertModels, TotalsBadgesAndThumbnails) {
  // One file with a result, one that failed and one that completed without a recorded result, so
  // each way of counting the output size occurs.
  QList<BatchFile> files{{.name = "a.mp4", .size = 1000, .resultSize = 250, .status = BatchFileStatus::completed},
                         {.name = "b.mp4", .size = 1000, .status = BatchFileStatus::failed},
                         {.name = "c.mp4", .size = 2000, .status = BatchFileStatus::completed}};
  const auto totals = batchTotals(files);
  EXPECT_EQ(totals.completed, 2);
  EXPECT_EQ(totals.failed, 1);
  EXPECT_EQ(totals.inputTotal, 4000);
  // 250 for the first file, then 1000 and 2000 at input size, make 3250.
  EXPECT_EQ(totals.outputTotal, 3250);  // files without a result count at their input size
  // The percentage is the change against the source: 1000 to 250 is -75%. An equal size reads
  // "+0%" and does not count as smaller, and a source of 0 has no badge since there is nothing to
  // divide by.
  const struct {
    qint64 source, converted;
    const char* text;  // "" for no badge
    bool smaller;
  } badges[] = {{1000, 250, "-75%", true}, {1000, 1500, "+50%", false}, {1000, 1000, "+0%", false}, {0, 10, "", false},
                {0, 0, "", false}};
  for (const auto& c : badges) {
    const auto change = sizeChange(c.source, c.converted);
    EXPECT_EQ(change ? change->text : QString(), QString::fromLatin1(c.text)) << c.source << " " << c.converted;
    // An absent change has no direction to compare, so the check runs for rows with a badge.
    if (change) EXPECT_EQ(change->smaller, c.smaller);
  }
  for (const char* name : {"x.JPG", "y.heif", "z.tif"}) EXPECT_TRUE(BatchFile{.name = name}.isImage()) << name;
  // "png.txt" shows that the text after the last dot decides, not an image word elsewhere in the
  // name.
  for (const char* name : {"x.mp4", "README", "png.txt"}) EXPECT_FALSE((BatchFile{.name = name}.isImage())) << name;
  EXPECT_EQ(batchConvertConfig(BatchConvertKind::audio).targetFormats, (QStringList{"MP3", "WAV", "FLAC", "OGG", "OPUS"}));
}

TEST(ConversionSettings, TheGifTimelineAndPreview) {
  // Fractions of a second are cut, not rounded: 75.9 is 1 minute 15. Minutes run on past 59
  // instead of becoming hours, so 6000 seconds read "100:00".
  EXPECT_EQ(formatTimelineTime(75.9), "01:15");
  EXPECT_EQ(formatTimelineTime(3600), "60:00");
  EXPECT_EQ(formatTimelineTime(6000), "100:00");
  // In these rows the latest start is the total less the duration (120 - 5 = 115), and the longest
  // duration is the total held between 1 and 30. The 0.6 second clip therefore has a maximum of 1
  // while its end stays at 0.6. A start of 62.5 with 5 seconds ends at 67.5.
  const struct {
    double start, duration, total;
    double maxStart, maxDuration;
    int divisions;
    double end;
  } ranges[] = {{0, 3.2, 3.2, 0, 3.2, 3, 3.2},   {0, 5, 120, 115, 30, 29, 5}, {95, 5, 100, 95, 30, 29, 100},
                {0, 3, 3, 0, 3, 3, 3},           {0, 0.6, 0.6, 0, 1, 1, 0.6}, {62.5, 5, 100, 95, 30, 29, 67.5}};
  for (const auto& c : ranges) {
    const auto r = timelineRange(c.start, c.duration, c.total);
    EXPECT_DOUBLE_EQ(r.maxStart, c.maxStart) << c.total;
    EXPECT_DOUBLE_EQ(r.maxDuration, c.maxDuration) << c.total;
    EXPECT_EQ(r.durationDivisions, c.divisions) << c.total;
    EXPECT_DOUBLE_EQ(r.end, c.end) << c.total;
  }
  // 95 + 5 reaches exactly the end and is accepted; one second more passes it.
  EXPECT_TRUE(timelineAcceptsDuration(95, 5, 100));
  EXPECT_FALSE(timelineAcceptsDuration(95, 6, 100));
  // A width of 480 gives a height of 270, a 16:9 frame, and 15 frames a second for 5 seconds give
  // 75 frames.
  const auto preview = gifPreview(480, 15, 5);
  EXPECT_EQ(preview.seconds, 5);
  EXPECT_EQ(preview.height, 270);
  EXPECT_EQ(preview.frames, 75);
  EXPECT_EQ(preview.sizeMb, "360.0");
  // Below 1000 the rate is shown in Hz; from there the label uses whole kHz, so 22050 loses its
  // fraction.
  EXPECT_EQ(sampleRateLabel(22050), "22 kHz");
  EXPECT_EQ(sampleRateLabel(800), "800 Hz");
  EXPECT_EQ(sampleRatePreview(44100), "44 kHz");
}

TEST(ConversionSettings, IcoSelectionAndSvgSize) {
  EXPECT_EQ(icoPresetSizes("macos"), (QList<int>{16, 32, 64, 128, 256, 512}));
  EXPECT_TRUE(icoPresetSizes("nope").isEmpty());
  // The last selected size cannot be switched off, so a selection never becomes empty this way;
  // with two selected, the clicked one goes.
  EXPECT_EQ(toggleIcoSize({48}, 48), (QList<int>{48}));
  EXPECT_EQ(toggleIcoSize({16, 32}, 16), (QList<int>{32}));
  // Neither 512 nor 24 is among the defaults, so both toggles add. Sorting puts them in their
  // places whatever order they were added in.
  EXPECT_EQ(sortedSizes(toggleIcoSize(toggleIcoSize(kIcoDefaultSizes, 512), 24)),
            (QList<int>{16, 24, 32, 48, 64, 128, 256, 512}));
  // The preview side is not the icon's real size: 16 is drawn as 16, but 256 as 40 and 512 as 80.
  EXPECT_EQ(icoPreviewSide(16), 16);
  EXPECT_EQ(icoPreviewRadius(16), 2);
  EXPECT_EQ(icoPreviewSide(256), 40);
  EXPECT_EQ(icoPreviewRadius(256), 8);
  EXPECT_EQ(icoPreviewSide(512), 80);
  // With the flag set the height is 0 and only the width carries the scale, 1024 × 1.5 = 1536.
  // Without it both sides are scaled.
  EXPECT_EQ(svgRequestSize(1024, 1024, true, 1.5), std::make_pair(1536, 0));
  EXPECT_EQ(svgRequestSize(512, 256, false, 2.0), std::make_pair(1024, 512));
  EXPECT_EQ(svgRequestSize(101, 99, false, 0.5), std::make_pair(51, 50));  // halves away from zero
  EXPECT_EQ(scaleLabel(1.0), "1.0x");
}

TEST(FormatDetectionModels, CategoriesExclusionsFiltersAndSummary) {
  // "photo" has no dot, so the whole name is taken as its extension and matches no category.
  // "a.tar.gz" is judged by "gz" alone.
  const struct {
    const char* name;
    const char* category;
  } categories[] = {{"photo", "unknown"}, {"a.tar.gz", "archive"}, {"IMG.PNG", "image"}, {"x.heic", "image"},
                    {"song.wma", "audio"}, {"lib.dylib", "executable"}, {"notes.md", "document"}};
  for (const auto& c : categories) EXPECT_EQ(FormatDetectionCategoryX::getCategoryFromExtension(c.name), c.category) << c.name;
  // A word that names no category gets the label for unknown instead of an empty one.
  EXPECT_EQ(FormatDetectionCategoryX::getCategoryLabel("bogus").second, "未知");
  DetectionConfig config;
  EXPECT_TRUE(config.shouldExclude(".DS_Store"));
  EXPECT_TRUE(config.shouldExclude(".env"));
  config.excludeHidden = false;
  // With hidden files let in, ".DS_Store" is still excluded, now by the extension list, while
  // ".env" below passes because it was held back by its leading dot alone.
  EXPECT_TRUE(config.shouldExclude(".DS_Store"));
  // A name without a dot is its own extension, so it matches the list entry with the dot put in
  // front.
  EXPECT_TRUE(config.shouldExclude("gitkeep"));
  EXPECT_FALSE(config.shouldExclude(".env"));

  const auto make = [](DetectionFileStatus status, std::optional<DetectionResult> result) {
    return std::make_shared<DetectionFile>(DetectionFile{.name = "f", .status = status, .result = std::move(result)});
  };
  const DetectionResult matched{.suggestedExtension = ".png", .category = "image"};
  const DetectionResult mismatch{.suggestedExtension = ".jpg", .category = "image", .isMismatch = true};
  // Flagged as a mismatch as well, to show that an unknown category takes precedence and the file
  // is not counted twice.
  const DetectionResult unknown{.category = "unknown", .isMismatch = true};
  const QList<DetectionFileRef> files{make(DetectionFileStatus::completed, matched),
                                      make(DetectionFileStatus::completed, mismatch),
                                      make(DetectionFileStatus::completed, unknown),
                                      make(DetectionFileStatus::failed, std::nullopt),
                                      make(DetectionFileStatus::pending, std::nullopt),
                                      // a fix that failed (a read-only folder) keeps the mismatch result
                                      make(DetectionFileStatus::failed, mismatch)};
  const auto summary = DetectionSummary::fromFiles(files);
  EXPECT_EQ(summary.total, 6);
  EXPECT_EQ(summary.completed, 3);
  EXPECT_EQ(summary.failed, 2);
  // The mismatch whose fix failed is left out here and counted under failed.
  EXPECT_EQ(summary.mismatched, 1);
  EXPECT_EQ(summary.unknown, 1);
  EXPECT_EQ(summary.fixable, 2);  // the failed fix may be tried again
  EXPECT_EQ(summary.matched(), 1);
  // Every analysed file is under one count: the counts add up to the whole but for the pending one.
  EXPECT_EQ(summary.matched() + summary.mismatched + summary.unknown + summary.failed, summary.total - 1);
  ASSERT_EQ(summary.byCategory.size(), 2);
  EXPECT_EQ(summary.byCategory[0].first, "image");
  // The matched file, the mismatch and the failed fix share the image group, as grouping looks at
  // the result and not at the status. The two files without a result are in no group.
  EXPECT_EQ(summary.byCategory[0].second.size(), 3);
  // Each list runs parallel to the files above, one flag per file. The pending file at index 4 is
  // shown by none of these four filters.
  const struct {
    DetectionFilterType filter;
    QList<bool> shown;
  } filters[] = {{DetectionFilterType::matched, {true, false, false, false, false, false}},
                 {DetectionFilterType::mismatch, {false, true, false, false, false, false}},
                 {DetectionFilterType::unknown, {false, false, true, false, false, false}},
                 {DetectionFilterType::failed, {false, false, false, true, false, true}}};
  for (const auto& c : filters) {
    int shown = 0;
    for (int i = 0; i < files.size(); ++i) {
      EXPECT_EQ(files[i]->matchesFilter(c.filter), c.shown[i]) << i;
      shown += c.shown[i] ? 1 : 0;
    }
    const int counted = c.filter == DetectionFilterType::matched    ? summary.matched()
                        : c.filter == DetectionFilterType::mismatch ? summary.mismatched
                        : c.filter == DetectionFilterType::unknown  ? summary.unknown
                                                                    : summary.failed;
    EXPECT_EQ(counted, shown) << static_cast<int>(c.filter);  // a count opens the files it counts
  }
}

}  // namespace
}  // namespace features::convert_tools
