// Pictures come from anywhere: whatever a file holds, its header, the decode within the pixel cap,
// the JPEG row decoder and the image information give a picture of the header's size or a failure
// of the tools' own kinds, and the row decoder's pixels are the toolkit's.

#include "features/tools/image/services/analysis/image_info_service.h"
#include "features/tools/image/services/encoding/jpeg_rows.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_row_stream.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include "testing/fuzz_formats.h"
#include "testing/fuzz_harness.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace features::image_tools {
namespace {

// Decoding what a header claims allocates the whole picture first: the search stays below this,
// the cap itself has tests of its own.
constexpr qint64 kFuzzDecodePixels = 4'000'000;

const std::vector<std::string> kImageTokens{
    "IHDR", "IDAT", "IEND", "PLTE", "tRNS", "acTL", "fcTL", "fdAT", "eXIf", "\x89PNG\r\n\x1a\n",
    "\xFF\xD8", "\xFF\xC0", "\xFF\xC2", "\xFF\xC4", "\xFF\xDA", "\xFF\xD9", "\xFF\xDB", "\xFF\xDD", "\xFF\xE1",
    std::string("Exif\0\0", 6), "GIF89a", "\x21\xF9\x04", "NETSCAPE2.0", "RIFF", "WEBP", "VP8 ", "VP8L", "VP8X",
    "ALPH", "ANIM", "ANMF", "BM", std::string("II*\0", 4), std::string("MM\0*", 4)};

TEST(ImageReaderFuzz, AnyFileGivesAPictureOfItsHeaderOrAToolFailure) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("input.img"));
  static const QList<QByteArray> supported{"jpeg", "png", "gif", "bmp", "webp"};
  // The decoders' complaints about damaged files, thousands of them, are no finding.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false\ndefault.warning=false"));
  corvane_testing::runFuzz(
      corvane_testing::FuzzOptions{.name = "images",
                                   .corpus = std::filesystem::path(CORVANE_FUZZ_CORPUS_DIR) / "images",
                                   .dictionary = kImageTokens,
                                   .maxSize = 16 * 1024,
                                   .structure = corvane_testing::mutateImageStructure},
      [&](std::string_view input) {
        const QByteArray bytes(input.data(), static_cast<qsizetype>(input.size()));
        std::optional<ImageHeader> header;
        try {
          header = readImageHeader(bytes, path);
        } catch (const ImageToolError&) {
          corvane_testing::fuzzFeature("no header");
        }
        if (header) {
          EXPECT_TRUE(supported.contains(header->format)) << header->format.toStdString();
          EXPECT_GT(header->size.width(), 0);
          EXPECT_GT(header->size.height(), 0);
          EXPECT_GE(header->frameCount, 1);
          corvane_testing::fuzzFeature(header->format.toStdString());
          corvane_testing::fuzzFeature(header->format.toStdString() + " frames", static_cast<std::uint64_t>(header->frameCount));
        }
        if (header && header->pixels() <= kFuzzDecodePixels) {
          try {
            const QImage stored = decodeStoredImageBytes(bytes, path);
            EXPECT_FALSE(stored.isNull());
            // The cap and every preview go by the header's size: it must be what decoding makes.
            EXPECT_EQ(stored.size(), header->size) << header->format.toStdString();
            corvane_testing::fuzzFeature("decoded " + header->format.toStdString(), static_cast<std::uint64_t>(stored.format()));
            const QImage working = decodeImageBytes(bytes, path);
            EXPECT_EQ(working.size(), stored.size());
            EXPECT_TRUE(working.format() == QImage::Format_RGB32 || working.format() == QImage::Format_ARGB32);
            // The row decoder takes JPEGs straight to the working format: the same pixels as the toolkit's.
            if (header->format == "jpeg") {
              QImage rows;
              if (auto whole = ImageRowStream::openJpeg(bytes)) {
                try {
                  rows = whole->readAll();
                } catch (const ImageToolError&) {
                  rows = QImage();  // as the toolkit's reader: no picture at all
                }
              }
              if (!rows.isNull()) {
                corvane_testing::fuzzFeature("rows");
                EXPECT_EQ(rows, workingImage(stored).convertToFormat(QImage::Format_RGB32));
              }
            }
          } catch (const ImageToolError&) {
            corvane_testing::fuzzFeature("not decoded");
          }
          if (auto stream = ImageRowStream::openJpeg(bytes)) {
            const QSize half = (stream->sourceSize() / 2).expandedTo(QSize(1, 1));
            stream->setOutput(half, QRect(QPoint(0, 0), half));
            try {
              EXPECT_EQ(stream->readAll().size(), half);
            } catch (const ImageToolError&) {
              corvane_testing::fuzzFeature("stream damaged");
            }
          }
          QFile file(path);
          ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
          file.write(bytes);
          file.close();
          try {
            const ImageFileInfo info = ImageInfoService::instance().inspectNow(path);
            EXPECT_GT(info.width, 0);
            EXPECT_GT(info.height, 0);
            EXPECT_FALSE(info.aspectRatio.isEmpty());
          } catch (const ImageToolError&) {
            corvane_testing::fuzzFeature("no information");
          }
          const QImage thumbnail = loadCheckedThumbnail(path, 4);
          EXPECT_LE(std::max(thumbnail.width(), thumbnail.height()), 4);
        }
      });
  QLoggingCategory::setFilterRules(QString());
}

}  // namespace
}  // namespace features::image_tools
