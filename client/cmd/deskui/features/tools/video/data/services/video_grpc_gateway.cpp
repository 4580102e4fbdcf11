/*
 * Turns a VideoJob variant into one call on VideoGrpcService and flattens the differing protobuf
 * answers into a single VideoJobOutcome, so callers see no wire types. A visitor picks the call by
 * the job's alternative, and a shared template reads whichever result fields that response type
 * has. An answer reporting no success comes back as an ordinary outcome, while an exception from
 * the service passes through to the awaiting caller. Media information takes its own path, where
 * the presence of each field decides whether it is copied. One gateway, built on first use, is
 * shared through the provider.
 */
#include "features/tools/video/data/services/video_grpc_gateway.h"

#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "features/tools/video/data/services/video_grpc_service.h"

namespace features::video_tools {

namespace {

template <class Response>
VideoJobOutcome outcomeOf(const Response& response) {
  // The success flag and the error are read independently: an answer that failed without an error
  // message leaves errorMessage as constructed.
  VideoJobOutcome outcome;
  outcome.success = response.success();
  if (response.has_error()) outcome.errorMessage = core::services::safePublicMessage(response.error());
  // A response type without this accessor drops the branch at compile time, which lets one
  // template serve them all. A renamed protobuf field would therefore not break the build; its
  // paths would just stop reaching the outcome.
  if constexpr (requires { response.output_file(); }) {
    outcome.outputFile = QString::fromStdString(response.output_file());
  }
  if constexpr (requires { response.output_files(); }) {
    for (const auto& file : response.output_files()) outcome.outputFiles.append(QString::fromStdString(file));
  }
  // Frame paths share outputFiles with the split results, in the order the answer lists them.
  if constexpr (requires { response.frame_files(); }) {
    for (const auto& file : response.frame_files()) outcome.outputFiles.append(QString::fromStdString(file));
  }
  return outcome;
}

// The call's outcome, awaited in a frame of its own: the visitor's lambdas only start the call.
template <class Response>
QCoro::Task<VideoJobOutcome> outcome(QCoro::Task<Response> call) {
  // A transport failure is rethrown by this await, so no outcome is built for it. The task is a
  // by-value parameter and so lives in this frame until the answer arrives.
  co_return outcomeOf(co_await call);
}

// Merges the lambdas into one overload set for std::visit. Visiting must accept every alternative,
// so a new job type without a matching lambda fails to compile.
template <class... F>
struct JobVisitor : F... {
  using F::operator()...;
};
// Deduces the base types from the braces, since closure types have no names to spell out.
template <class... F>
JobVisitor(F...) -> JobVisitor<F...>;

// Converts by number, not by name: a kind whose value is 2 becomes the wire filter numbered 2. The
// two enums must keep equal values, and the compiler does not check this when either is reordered.
videopb::VideoFilterParams::FilterType filterTypeOf(VideoFilterKind kind) {
  return static_cast<videopb::VideoFilterParams::FilterType>(static_cast<int>(kind));
}

}  // namespace

// The job is taken by value and stays in this coroutine's frame, so the references given to the
// lambdas remain valid across the await. Each lambda names its return type because std::visit
// needs the same one from all of them.
QCoro::Task<VideoJobOutcome> VideoGrpcGateway::run(VideoJob job) {
  VideoGrpcService& s = *service_;
  // Each branch awaits its own operation; the answer is read the same way for all.
  co_return co_await std::visit(
      JobVisitor{
          [&s](jobs::Transcode& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcode(j.inputFile, j.outputFile, j.videoBitrateKbps, j.audioBitrateKbps));
          },
          [&s](jobs::Compress& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcodeCompress(j.inputFile, j.outputFile));
          },
          [&s](jobs::Resize& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcodeResize(j.inputFile, j.outputFile, j.width, j.height, j.fps));
          },
          [&s](jobs::ColorAdjust& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcodeColorAdjust(j.inputFile, j.outputFile, j.brightness, j.contrast, j.saturation));
          },
          [&s](jobs::Crop& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcodeCrop(j.inputFile, j.outputFile, j.x, j.y, j.width, j.height));
          },
          [&s](jobs::Filter& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcodeVideoFilter(j.inputFile, j.outputFile, filterTypeOf(j.filter)));
          },
          [&s](jobs::RotateFlip& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcodeRotateFlip(j.inputFile, j.outputFile, j.angle, j.flipHorizontal, j.flipVertical));
          },
          [&s](jobs::Speed& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcodeSpeed(j.inputFile, j.outputFile, j.speed));
          },
          [&s](jobs::Reverse& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcodeReverse(j.inputFile, j.outputFile));
          },
          [&s](jobs::Denoise& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcodeDenoise(j.inputFile, j.outputFile));
          },
          [&s](jobs::AdjustVolume& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcodeAdjustVolume(j.inputFile, j.outputFile, j.volume));
          },
          [&s](jobs::AddBgm& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcodeAddBGM(j.inputFile, j.outputFile, j.musicFile));
          },
          [&s](jobs::RemoveAudio& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcodeRemoveAudio(j.inputFile, j.outputFile));
          },
          [&s](jobs::ReplaceAudio& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcodeReplaceAudio(j.inputFile, j.outputFile, j.audioFile));
          },
          [&s](jobs::ExtractAudio& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcodeExtractAudio(j.inputFile, j.outputFile));
          },
          [&s](jobs::AddSubtitle& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcodeAddSubtitle(j.inputFile, j.outputFile, j.burnIn, j.subtitleFile));
          },
          [&s](jobs::ExtractSubtitle& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcodeExtractSubtitle(j.inputFile, j.outputFile));
          },
          [&s](jobs::Pip& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcodePip(j.inputFile, j.outputFile, j.innerVideo, j.x, j.y));
          },
          [&s](jobs::ImageWatermark& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcodeImageWatermark(j.inputFile, j.outputFile, j.imageFile, j.x, j.y));
          },
          [&s](jobs::TextWatermark& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.transcodeTextWatermark(j.inputFile, j.outputFile, j.text, j.x, j.y, j.fontSize));
          },
          [&s](jobs::Clip& j) -> QCoro::Task<VideoJobOutcome> {
            // Clip, Merge and Split have RPCs and response types of their own instead of the
            // shared TranscodeResponse; the outcome template absorbs the difference.
            return outcome(s.clip(j.inputFile, j.outputFile, j.startSeconds, j.durationSeconds));
          },
          [&s](jobs::Merge& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.mergeVideos(j.inputFiles, j.outputFile));
          },
          [&s](jobs::Split& j) -> QCoro::Task<VideoJobOutcome> {
            // Plans become wire segments in the same order. Each holds a start and a length, not
            // an end: start 10 with duration 5 covers 10 s to 15 s. An empty plan list sends a
            // request without segments.
            std::vector<videopb::SplitSegment> segments;
            segments.reserve(j.segments.size());
            for (const auto& plan : j.segments) {
              auto& segment = segments.emplace_back();
              segment.set_start_seconds(plan.startSeconds);
              segment.set_duration_seconds(plan.durationSeconds);
            }
            // Moved into a by-value parameter, because this local vector is gone once the lambda
            // returns its task.
            return outcome(s.splitVideo(j.inputFile, j.outputDir, j.outputExt, std::move(segments)));
          },
          [&s](jobs::ExtractFrames& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.extractFrames(j.inputFile, j.outputDir, j.format, j.fps));
          },
          [&s](jobs::Thumbnail& j) -> QCoro::Task<VideoJobOutcome> {
            return outcome(s.generateThumbnail(j.inputFile, j.outputFile, j.atSeconds, j.width, j.height));
          },
          [&s](jobs::VideoToGif& j) -> QCoro::Task<VideoJobOutcome> {
            // No VideoToGifOptions are passed, so the defaults apply: start at 0, 256 colours,
            // loop count 0 and an optimised palette.
            return outcome(s.videoToGIF(j.inputFile, j.outputFile, j.fps, j.width, j.durationSeconds));
          },
      },
      job);
}

// Copies a fact only when the message carries it, so an omitted field stays as the facts struct
// constructs it and is not overwritten with protobuf's default. A stream sent with width 1920 but
// no bit rate sets the width alone.
QCoro::Task<VideoInfoOutcome> VideoGrpcGateway::getVideoInfo(QString filePath) {
  const auto response = co_await service_->getVideoInfo(filePath);
  VideoInfoOutcome outcome;
  outcome.success = response.success();
  if (response.has_error()) outcome.errorMessage = core::services::safePublicMessage(response.error());
  // Tested apart from success, so any information in the answer is passed on even beside an error.
  if (response.has_info()) {
    const auto& info = response.info();
    VideoInfoFacts facts;
    if (info.has_file_path()) facts.filePath = QString::fromStdString(info.file_path());
    // Whole seconds and nanoseconds stay separate, which avoids rounding: 90.5 s arrives as 90 and
    // 500000000.
    if (info.has_duration()) facts.duration = VideoDurationParts{info.duration().seconds(), info.duration().nanos()};
    if (info.has_file_size()) facts.fileSize = info.file_size();
    if (info.has_video()) {
      const auto& v = info.video();
      VideoStreamFacts stream;
      if (v.has_codec()) stream.codec = QString::fromStdString(v.codec());
      if (v.has_width()) stream.width = v.width();
      if (v.has_height()) stream.height = v.height();
      if (v.has_fps()) stream.fps = v.fps();
      if (v.has_bitrate()) stream.bitrate = v.bitrate();
      // Assigned whenever the message has a video part, even one with no fields set; without that
      // part, facts.video is left untouched.
      facts.video = stream;
    }
    if (info.has_audio()) {
      const auto& a = info.audio();
      AudioStreamFacts stream;
      if (a.has_codec()) stream.codec = QString::fromStdString(a.codec());
      if (a.has_channels()) stream.channels = a.channels();
      if (a.has_sample_rate()) stream.sampleRate = a.sample_rate();
      if (a.has_bitrate()) stream.bitrate = a.bitrate();
      facts.audio = stream;
    }
    outcome.info = std::move(facts);
  }
  co_return outcome;
}

// The static is built once, on the first call, and later calls share it. It keeps a plain pointer
// to the service, which stays valid because VideoGrpcService::instance() never deletes its object.
std::shared_ptr<VideoToolsGateway> grpcVideoToolsGateway() {
  static const auto gateway = std::make_shared<VideoGrpcGateway>(VideoGrpcService::instance());
  return gateway;
}

}  // namespace features::video_tools

namespace features::video_tools {

// Running the lambda again yields the same shared gateway, not a second one.
const core::state::Provider<std::shared_ptr<VideoToolsGateway>> videoToolsGatewayProvider(
    [](core::state::Ref&) { return grpcVideoToolsGateway(); }, {.name = "videoToolsGatewayProvider"});

}  // namespace features::video_tools
