/*
 * Runs a generated set of pictures through seven image operations and checks both the accepted
 * formats and the refused ones. The services return different result types, so each lambda in the
 * tool table reduces its result to one small record, and a single loop can drive them all. Most
 * checks record a failure and go on, so one run can report several broken pairs of tool and
 * picture.
 */
#include "features/tools/image/services/analysis/image_info_service.h"
#include "features/tools/image/services/image_compress_service.h"
#include "features/tools/image/services/image_effect_service.h"
#include "features/tools/image/services/image_resize_service.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/services/image_watermark_service.h"
#include "features/tools/image/services/transform/image_crop_service.h"
#include "features/tools/image/services/transform/image_rotate_service.h"
#include "testing/common_tool_pictures.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace features::image_tools {
namespace {

// The part of a service's result that the checks read; output is empty when the service set no
// path.
struct Outcome {
  bool success = false;
  QString output;
  QString error;
};

// Fits any result type with a success flag and an optional outputPath that imageToolResultError
// also accepts.
template <class Result>
Outcome outcomeOf(const Result& result) {
  return {result.success, result.outputPath.value_or(QString()), imageToolResultError(nullptr, result)};
}

// Every file the common tools write goes through every image tool that takes its format, as a
// picked file does, and ends with a success whose output holds a picture.
TEST(ImageCommonTools, EveryToolTakesEveryKindTheToolsWrite) {
  // Holds the generated pictures and deletes them when the test ends, so it must outlive every run
  // below.
  QTemporaryDir dir;
  QStringList problems;
  const auto pictures = deskui_testing::makeCommonToolPictures(dir.path(), problems);
  EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
  // An empty set would let the loops below pass without checking anything, so the test stops here.
  ASSERT_FALSE(pictures.empty());
  // The watermark: a PNG the tools take.
  QString markPath;
  for (const auto& p : pictures) {
    // With several PNGs the last one wins. The same file is also an input in its own turn, so it
    // gets marked with itself once.
    if (p.format == "png") markPath = p.path;
  }
  struct Tool {
    const char* name;
    std::function<Outcome(const QString&)> run;
  };
  const std::vector<Tool> tools = {
      {"resize", [](const QString& in) {
         // Neither a mode nor an output path is given, so the service's defaults are tested too.
         return outcomeOf(ImageResizeService::instance().resizeNow({.inputPath = in, .width = 20, .height = 10}));
       }},
      {"compress", [](const QString& in) {
         return outcomeOf(ImageCompressService::instance().compressNow({.inputPath = in, .maxWidth = 32}));
       }},
      {"effects", [](const QString& in) {
         ImageEffectSettings settings;
         settings.inputPath = in;
         settings.brightness = 20;
         settings.blurAmount = 10;
         return outcomeOf(ImageEffectService::instance().applyEffectsNow(settings));
       }},
      {"text watermark", [](const QString& in) {
         return outcomeOf(ImageWatermarkService::instance().addTextWatermarkNow({.inputPath = in, .text = QStringLiteral("mark")}));
       }},
      {"picture watermark", [&markPath](const QString& in) {
         return outcomeOf(ImageWatermarkService::instance().addImageWatermarkNow({.inputPath = in, .watermarkPath = markPath}));
       }},
      {"rotate", [](const QString& in) {
         // A turn and a mirror in one request, so one run covers both.
         return outcomeOf(ImageRotateService::instance().transformNow({.inputPath = in, .angle = 90, .flipHorizontal = true}));
       }},
      {"crop", [](const QString& in) {
         return outcomeOf(ImageCropService::instance().cropNow({.inputPath = in, .rect = {0.25, 0.25, 0.5, 0.5}}));
       }},
  };
  for (const auto& picture : pictures) {
    SCOPED_TRACE(picture.name.toStdString());
    // Every tool still runs on a refused format, which shows that all of them give the same words.
    // Only the format name is put in capitals: "tiff" ends the message as TIFF.
    if (!kImageToolFormats.contains(picture.format)) {
      // A format these tools do not take (a TIFF: their pickers list JPEG, PNG, WebP, GIF and BMP)
      // is refused by its name, never as damaged.
      const QString word = QStringLiteral("不支持的格式：") + QString::fromLatin1(picture.format).toUpper();
      for (const Tool& tool : tools) {
        const Outcome outcome = tool.run(picture.path);
        EXPECT_FALSE(outcome.success) << tool.name;
        EXPECT_EQ(outcome.error, word) << tool.name;
      }
      // The checks below expect success, so a refused picture must not reach them.
      continue;
    }
    // Decode, and the header and thumbnail a page shows.
    try {
      // These calls report an unreadable picture by throwing. Catching it here turns it into a
      // recorded failure, and the tools and the remaining pictures still run; the first throw
      // skips the rest of this group.
      EXPECT_EQ(decodeImageFile(picture.path).size(), picture.size);
      EXPECT_EQ(readImageHeader(picture.path).size, picture.size);
      EXPECT_FALSE(decodeCheckedThumbnail(picture.path, 24).isNull());
    } catch (...) {
      ADD_FAILURE() << "decode: " << imageToolErrorMessage(std::current_exception()).toStdString();
    }
    const ImageFileInfo info = ImageInfoService::instance().inspectNow(picture.path);
    EXPECT_EQ(QSize(info.width, info.height), picture.size) << "info";
    for (const Tool& tool : tools) {
      const Outcome outcome = tool.run(picture.path);
      EXPECT_TRUE(outcome.success) << tool.name << ": " << outcome.error.toStdString();
      // A failed run has no output to inspect; the next tool still gets its turn.
      if (!outcome.success) continue;
      EXPECT_GT(QFileInfo(outcome.output).size(), 0) << tool.name;
      // A size above zero does not prove a picture, so the output is decoded as well.
      EXPECT_FALSE(decodeImageFile(outcome.output).isNull()) << tool.name << " wrote no picture";
      // Removed before the next tool runs, so that a leftover output cannot be mistaken for a new
      // one. The input stays, as the other tools still need it.
      QFile::remove(outcome.output);
    }
  }
}

}  // namespace
}  // namespace features::image_tools
