// Pictures come from anywhere: whatever the bytes hold, the one reader gives a picture of the size
// its library read, within the limits it was given, or a refusal; never a read past its input,
// never a buffer of another size than the one admitted. The bytes go through the reader process as
// App's do: a reader that dies on them is a finding.

#include "core/file/picture_cap.h"
#include "core/file/picture_data.h"
#include "core/file/picture_reader.h"
#include "core/reader/outside_reader.h"

#include "testing/fuzz_formats.h"
#include "testing/fuzz_harness.h"

#include <gtest/gtest.h>

namespace core::file {
namespace {

const std::vector<std::string> kPictureTokens{
    "IHDR", "IDAT", "IEND", "PLTE", "tRNS", "acTL", "fcTL", "\x89PNG\r\n\x1a\n", "\xFF\xD8", "\xFF\xC0", "\xFF\xC2",
    "\xFF\xC4", "\xFF\xDA", "\xFF\xD9", "\xFF\xE1", std::string("Exif\0\0", 6), "GIF89a", "\x21\xF9\x04", "\x2C",
    "RIFF", "WEBP", "VP8 ", "VP8L", "VP8X", "ALPH", "ANIM", "ANMF", "BM", std::string("II*\0", 4),
    std::string("MM\0*", 4), std::string("\x00\x01\x04\x00", 4), std::string("\x01\x01\x04\x00", 4)};

// Decoding allocates what a header claims once it is admitted: the search stays below this.
constexpr qint64 kFuzzPixels = 4'000'000;

TEST(PictureReaderFuzz, AnyBytesGiveAPictureOfTheAdmittedSizeOrARefusal) {
  corvane_testing::runFuzz(
      corvane_testing::FuzzOptions{.name = "picture_reader",
                                   .corpus = std::filesystem::path(CORVANE_FUZZ_CORPUS_DIR) / "images",
                                   .dictionary = kPictureTokens,
                                   .maxSize = 16 * 1024,
                                   .structure = corvane_testing::mutateImageStructure},
      [](std::string_view input) {
        const int deaths = core::reader::ReaderPool::shared().deaths(core::reader::ReaderKind::picture);
        const QByteArray bytes(input.data(), static_cast<qsizetype>(input.size()));
        const PictureLimits limits{.maxPixels = kFuzzPixels};
        const PictureCheck check = checkPicture(bytes, limits);
        corvane_testing::fuzzFeature(check.format.toStdString() + " refusal",
                                     check.refusal ? std::uint64_t(*check.refusal) + 1 : 0);
        if (check.fits()) {
          EXPECT_TRUE(pictureFits(check.canvas, limits));
          EXPECT_TRUE(pictureDataIsWhole(bytes, check.format));
        }
        std::vector<QSize> admitted;
        const PictureRead read = readPicture(bytes, pictureFormatOf(bytes), {.admit = [&](QSize canvas) {
                                                                                 admitted.push_back(canvas);
                                                                                 return pictureFits(canvas, limits);
                                                                               }});
        EXPECT_LE(admitted.size(), 1u);
        if (!read.image.isNull()) {
          corvane_testing::fuzzFeature("decoded " + check.format.toStdString(), std::uint64_t(read.image.format()));
          ASSERT_EQ(admitted.size(), 1u);
          EXPECT_EQ(read.image.size(), admitted.front());
          EXPECT_TRUE(pictureFits(read.image.size(), limits));
          EXPECT_TRUE(read.image.format() == QImage::Format_RGB32 || read.image.format() == QImage::Format_ARGB32);
        }
        // The box is met by the reader, never passed.
        const CheckedPicture small = decodeCheckedPicture(bytes, {.limits = limits, .fitInside = QSize(16, 16)});
        if (!small.image.isNull()) {
          EXPECT_LE(std::max(small.image.width(), small.image.height()), 16);
          corvane_testing::fuzzFeature("reduced");
        }
        ASSERT_EQ(core::reader::ReaderPool::shared().deaths(core::reader::ReaderKind::picture), deaths)
            << "the reader died on these bytes";
      });
}

}  // namespace
}  // namespace core::file
