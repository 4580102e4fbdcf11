// EXIF blocks come from cameras, editors and anyone: whatever a file holds, reading its tags gives
// each name once with a category, or a failure of the tools' own kind; the orientation reader
// never raises.

#include "features/tools/image/services/analysis/exif_reader.h"
#include "features/tools/image/services/analysis/image_exif_service.h"
#include "features/tools/image/services/image_tool_errors.h"

#include "testing/fuzz_formats.h"
#include "testing/fuzz_harness.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace features::image_tools {
namespace {

// Runs every input through both ways in: the orientation from memory, and the full tag list from a
// file through the service. The orientation call stands outside the try block, so an exception
// from it is not taken for a refusal.
TEST(ExifReaderFuzz, AnyFileGivesNamedTagsOrAToolFailure) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("photo"));
  static const QStringList categories{"gps", "camera", "shooting", "image", "other"};
  corvane_testing::runFuzz(
      corvane_testing::FuzzOptions{
          .name = "exif",
          .corpus = std::filesystem::path(CORVANE_FUZZ_CORPUS_DIR) / "exif",
          .dictionary = {std::string("Exif\0\0", 6), std::string("II*\0", 4), std::string("MM\0*", 4), "\xFF\xE1",
                         "eXIf", "EXIF", std::string("\x12\x01\x03\0\x01\0\0\0", 8), std::string("\x69\x87\x04\0", 4),
                         std::string("\x25\x88\x04\0", 4), std::string("\x02\0\x05\0\x03\0\0\0", 8)},
          .maxSize = 16 * 1024,
          .structure = corvane_testing::mutateImageStructure},
      [&](std::string_view input) {
        const QByteArray bytes(input.data(), static_cast<qsizetype>(input.size()));
        (void)ExifReader::orientation(bytes);
        // One path serves all inputs; truncating keeps the tail of a longer earlier input from
        // being read as part of a shorter one. The file is closed before the read so that its
        // bytes are written out.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        ExifTagMap tags;
        try {
          tags = ImageExifService::instance().readNow(path);
        } catch (const ImageToolError&) {
          corvane_testing::fuzzFeature("refused");
          return;
        }
        corvane_testing::fuzzFeature("tags", static_cast<std::uint64_t>(tags.size()));
        QSet<QString> names;
        qsizetype categorised = 0;
        for (const ExifEntry& entry : tags) {
          // Holds because namedTags drops repeated display names.
          EXPECT_FALSE(names.contains(entry.name)) << entry.name.toStdString();
          names.insert(entry.name);
          corvane_testing::fuzzFeature(entry.name.toStdString());
          EXPECT_TRUE(categories.contains(ImageExifService::categoryForTag(entry.name)));
        }
        // The filtered lists must add up to the whole list, which shows a tag that is missing from
        // its category or listed under two.
        for (const QString& category : categories) categorised += ImageExifService::filter(tags, category).size();
        EXPECT_EQ(categorised, tags.size());
        for (const char* axis : {"Latitude", "Longitude"}) {
          // The value does not matter here, only that odd rationals get through. Where a tag is
          // absent, findExifTag gives null, so that case is exercised too.
          const QString name = QStringLiteral("GPS GPS") + QLatin1String(axis);
          (void)ImageExifService::parseGpsCoordinate(findExifTag(tags, name), findExifTag(tags, name + QStringLiteral("Ref")));
        }
      });
}

}  // namespace
}  // namespace features::image_tools
