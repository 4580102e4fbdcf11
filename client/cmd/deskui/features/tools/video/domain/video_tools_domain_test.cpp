/*
 * Checks the pure helpers of the video tools with tables of inputs and expected results, and the
 * parts that look at the disk with files in temporary directories. The metadata load runs against
 * a small gateway double whose answer the test changes between calls, with a blocking wait turning
 * each coroutine into a plain result. Those steps share one gateway and one set of facts, so their
 * order matters.
 */
#include "features/tools/video/domain/video_crop_parameters.h"
#include "features/tools/video/domain/video_format_utils.h"
#include "features/tools/video/domain/video_gateway.h"
#include "features/tools/video/domain/video_metadata.h"
#include "features/tools/video/domain/video_output_paths.h"
#include "features/tools/video/domain/video_split_segments.h"

#include "core/async/wait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace features::video_tools {
namespace {

using std::chrono::milliseconds;

TEST(VideoFormatUtils, DurationsAndSizes) {
  EXPECT_EQ(formatDuration(VideoDuration(0)), QStringLiteral("00:00"));
  // One millisecond below the hour still uses the short form and does not round up to it.
  EXPECT_EQ(formatDuration(milliseconds(3'599'999)), QStringLiteral("59:59"));
  EXPECT_EQ(formatDuration(milliseconds(59'900)), QStringLiteral("00:59"));
  EXPECT_EQ(formatDuration(std::chrono::seconds(3600)), QStringLiteral("01:00:00"));
  // Two digits are a minimum width, not a limit.
  EXPECT_EQ(formatDuration(std::chrono::seconds(360000)), QStringLiteral("100:00:00"));
  EXPECT_EQ(formatDurationCompact(std::chrono::seconds(65)), QStringLiteral("1m 5s"));
  EXPECT_EQ(formatDurationCompact(std::chrono::seconds(3605)), QStringLiteral("1h 0m 5s"));
  const std::pair<std::int64_t, const char*> sizes[] = {
      {0, "0 B"},           {1023, "1023 B"},           {1024, "1.0 KB"},   {1536, "1.5 KB"},
      {1048575, "1024.0 KB"}, {1048576, "1.0 MB"},       {123456789, "117.7 MB"}, {1073741823, "1024.0 MB"},
      {1073741824, "1.00 GB"}, {5LL << 40, "5120.00 GB"}};
  // The table sits on both sides of each unit boundary, and its last row shows that 5 TiB stays in
  // GB.
  for (const auto& [bytes, text] : sizes) EXPECT_EQ(formatFileSize(bytes), QString::fromLatin1(text)) << bytes;
}

// Covers wide, tall and odd-sized frames. For 21:9 on 1920x1080 the height is 822.86, rounded to
// 823, made even at 822 and centred at y = 129. Unknown keys such as "original" and "nonsense" end
// as the even full frame.
TEST(VideoCropParameters, PresetsOnCommonFrames) {
  struct Case {
    int w, h;
    const char* key;
    VideoCropRect want;
  };
  const Case cases[] = {
      {1920, 1080, "16:9", {0, 0, 1920, 1080}},  {1920, 1080, "4:3", {240, 0, 1440, 1080}},
      {1920, 1080, "1:1", {420, 0, 1080, 1080}},  {1920, 1080, "9:16", {656, 0, 608, 1080}},
      {1920, 1080, "21:9", {0, 129, 1920, 822}},  {1281, 721, "original", {1, 1, 1280, 720}},
      {1080, 1920, "16:9", {0, 656, 1080, 608}},  {1080, 1920, "21:9", {0, 729, 1080, 462}},
      {1080, 1920, "4:3", {0, 0, 1080, 1920}},    {1080, 1920, "9:16", {0, 0, 1080, 1920}},
      {2560, 1080, "21:9", {0, 0, 2560, 1080}},   {2560, 1080, "4:3", {560, 0, 1440, 1080}},
      {1921, 1081, "nonsense", {1, 1, 1920, 1080}},
  };
  for (const auto& c : cases) {
    // The current rectangle {5, 5, 10, 10} must leave no trace in a preset's result.
    EXPECT_EQ(videoCropParametersForRatio({5, 5, 10, 10}, c.w, c.h, QString::fromLatin1(c.key)), c.want) << c.key;
  }
  // This rectangle lies outside the frame on purpose: "custom" returns it unchanged, without a
  // clamp or a fit check.
  const VideoCropRect outside{3000, -4, 7, 9};
  EXPECT_EQ(videoCropParametersForRatio(outside, 1920, 1080, QStringLiteral("custom")), outside);
  // A frame of one pixel ends without failing.
  EXPECT_EQ(videoCropParametersForRatio({}, 1, 1, QStringLiteral("16:9")).width, 0);
}

// A rectangle equal to the frame fits. Each failing case breaks one condition: right edge, bottom
// edge, negative x, zero width.
TEST(VideoCropParameters, FitsFrame) {
  EXPECT_TRUE(videoCropFitsFrame({0, 0, 1920, 1080}, 1920, 1080));
  EXPECT_FALSE(videoCropFitsFrame({100, 0, 1920, 1080}, 1920, 1080));
  EXPECT_FALSE(videoCropFitsFrame({0, 1, 10, 1080}, 1920, 1080));
  EXPECT_FALSE(videoCropFitsFrame({-1, 0, 10, 10}, 1920, 1080));
  EXPECT_FALSE(videoCropFitsFrame({0, 0, 0, 10}, 1920, 1080));
}

// Turns {start, duration} pairs into segments, which compare with exact equality, so the expected
// values here are whole numbers.
std::vector<VideoSplitSegment> segs(std::initializer_list<std::pair<double, double>> list) {
  std::vector<VideoSplitSegment> out;
  for (const auto& [s, d] : list) out.push_back({s, d});
  return out;
}

TEST(VideoSplitSegments, ModesAndEdges) {
  const auto count = buildVideoSplitSegments({}, QStringLiteral("count"), 3, 60, 10);
  ASSERT_EQ(count.size(), 3u);
  // A third of ten has no exact double, hence the tolerant comparison.
  EXPECT_DOUBLE_EQ(count[1].startSeconds, 10.0 / 3);
  EXPECT_DOUBLE_EQ(count[2].durationSeconds, 10.0 / 3);
  EXPECT_TRUE(buildVideoSplitSegments({}, QStringLiteral("count"), 0, 60, 10).empty());
  EXPECT_EQ(buildVideoSplitSegments({}, QStringLiteral("duration"), 3, 30, 100),
            segs({{0, 30}, {30, 30}, {60, 30}, {90, 10}}));
  EXPECT_TRUE(buildVideoSplitSegments({}, QStringLiteral("duration"), 3, 30, 0).empty());
  // Of these points only 5 lies strictly inside (0, 10), and its repeat is dropped, which leaves
  // 0, 5, 10 and so two segments.
  EXPECT_EQ(buildVideoSplitSegments({5, 5, 0, -1, 12}, QStringLiteral("custom"), 3, 60, 10), segs({{0, 5}, {5, 5}}));
  // With a total of zero this mode still gives one segment of no length, from 0 to 0, where the
  // duration mode above gives none.
  EXPECT_EQ(buildVideoSplitSegments({}, QStringLiteral("custom"), 3, 60, 0), segs({{0, 0}}));
  // A segment length of 0 is raised to one second, so three seconds give three parts.
  EXPECT_EQ(buildVideoSplitSegments({}, QStringLiteral("duration"), 3, 0, 3).size(), 3u);
  try {
    (void)buildVideoSplitSegments({}, QStringLiteral("halves"), 3, 60, 10);
    // Reached only if nothing was thrown; an exception of another type would not be caught below
    // and fails the test as well.
    FAIL() << "no error";
  } catch (const VideoSplitModeError& error) {
    EXPECT_EQ(error.mode(), QStringLiteral("halves"));
    EXPECT_STREQ(error.what(), "不支持的视频分割模式");
  }
}

TEST(VideoOutputPaths, NamesAndFreeNames) {
  EXPECT_EQ(videoOutputPath(QStringLiteral("/videos/a.b.mp4"), QStringLiteral("_trimmed")),
            QStringLiteral("/videos/a.b_trimmed.mp4"));
  EXPECT_EQ(videoOutputPath(QStringLiteral("/v/clip"), QStringLiteral("_trimmed")), QStringLiteral("/v/clip_trimmed"));
  EXPECT_EQ(videoOutputPath(QStringLiteral("/v/a.mov"), QStringLiteral("_adjusted"), QStringLiteral("/out")),
            QStringLiteral("/out/a_adjusted.mov"));
  // Only the last extension goes, so "movie.en" stays, and the point missing from "srt" is added.
  EXPECT_EQ(videoOutputPath(QStringLiteral("/v/movie.en.vtt"), QStringLiteral("_translated"), std::nullopt,
                            QStringLiteral("srt")),
            QStringLiteral("/v/movie.en_translated.srt"));
  QTemporaryDir dir;
  const QString taken = dir.filePath(QStringLiteral("clip_trimmed.mp4"));
  // Nothing exists yet, so the path comes back as it is. The loop below then creates it and its
  // first numbered form.
  EXPECT_EQ(freeVideoOutputPath(taken), taken);
  for (const QString& name : {taken, dir.filePath(QStringLiteral("clip_trimmed_1.mp4"))}) {
    // Opening for writing creates an empty file, and the handle closes at the end of each pass.
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Both the plain name and _1 are taken, so the count goes on to 2.
  EXPECT_EQ(freeVideoOutputPath(taken), dir.filePath(QStringLiteral("clip_trimmed_2.mp4")));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("split_output")));
  EXPECT_EQ(freeVideoOutputPath(dir.filePath(QStringLiteral("split_output"))),
            dir.filePath(QStringLiteral("split_output_1")));
}

// A gateway double that answers with a preset value, a default (unsuccessful) outcome when none is
// set, or an exception. It ignores the path it is asked about.
class AnsweringGateway final : public VideoToolsGateway {
 public:
  std::optional<VideoInfoOutcome> answer;
  bool fail = false;
  QCoro::Task<VideoJobOutcome> run(VideoJob) override { co_return VideoJobOutcome{}; }
  QCoro::Task<VideoInfoOutcome> getVideoInfo(QString) override {
    // The method is a coroutine, so the exception is kept in the task and rises where the caller
    // awaits it, inside the load's try block.
    if (fail) throw std::runtime_error("unreachable");
    co_return answer.value_or(VideoInfoOutcome{});
  }
};

// Goes through a failing gateway, a partial answer, an answer without a video stream and a refused
// one, checking what is filled from the disk and what stays absent.
TEST(VideoMetadataLoad, ReadsOnlyWhatTheAnswerHolds) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("movie.final.Mkv"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(2048, 'x'));
  f.close();
  AnsweringGateway gateway;
  gateway.fail = true;
  // The gateway throws here, yet the load returns normally with the format and the 2048 bytes
  // found on disk.
  auto meta = core::async::blockingWait(VideoMetadata::load(path, gateway));
  EXPECT_EQ(meta.format, QStringLiteral("MKV"));
  EXPECT_EQ(meta.fileSize, 2048);
  EXPECT_FALSE(meta.duration);
  // Neither the disk nor the name helps here: there is no such file, and "missing" has no
  // extension.
  meta = core::async::blockingWait(VideoMetadata::load(dir.filePath(QStringLiteral("missing")), gateway));
  EXPECT_EQ(meta.format, QString());
  EXPECT_FALSE(meta.fileSize);

  gateway.fail = false;
  VideoInfoFacts facts;
  facts.duration = VideoDurationParts{90, 500'000'000};
  // Height and bitrate are left unset to show that a partial stream description is accepted.
  facts.video = VideoStreamFacts{.codec = QStringLiteral("h264"), .width = 1920, .fps = 29.97f};
  gateway.answer = VideoInfoOutcome{.success = true, .info = facts};
  meta = core::async::blockingWait(VideoMetadata::load(path, gateway));
  EXPECT_EQ(meta.duration, milliseconds(90'500));
  EXPECT_EQ(meta.fileSize, 2048);  // no size in the answer: the disk's
  EXPECT_EQ(meta.codec, QStringLiteral("H264"));
  EXPECT_FALSE(meta.resolutionLabel());  // width without height
  // One decimal rounds 29.97 up to 30.0; the stored rate itself is not rounded.
  EXPECT_EQ(meta.fpsLabel(), QStringLiteral("30.0 fps"));
  // The rate was widened from float, so it equals 29.97f as a double, not the double 29.97.
  EXPECT_DOUBLE_EQ(*meta.frameRate, static_cast<double>(29.97f));

  // Now the answer has a size that differs from the file's 2048 bytes, so the next check shows
  // which one wins.
  facts.fileSize = 10;
  facts.video.reset();
  gateway.answer = VideoInfoOutcome{.success = true, .info = facts};
  meta = core::async::blockingWait(VideoMetadata::load(path, gateway));
  EXPECT_EQ(meta.fileSize, 10);
  // Each load starts from fresh metadata, so the width and codec of the previous answer do not
  // linger.
  EXPECT_FALSE(meta.width);
  EXPECT_FALSE(meta.codec);
  // The facts still hold a duration, but success is false, so none of them may be used.
  gateway.answer = VideoInfoOutcome{.success = false, .info = facts};
  EXPECT_FALSE(core::async::blockingWait(VideoMetadata::load(path, gateway)).duration);
}

}  // namespace
}  // namespace features::video_tools
