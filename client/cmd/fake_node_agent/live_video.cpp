/*
 * Answers video jobs without decoding or encoding anything: it parses a request, writes a copy or
 * a small generated file to the output path, and reports the result in the method's response. The
 * unary handler picks a branch by the last part of the call path; jobs that write files first test
 * the scenario's failure text, then go through one of the write helpers. Those helpers share one
 * rule, that an existing output is refused, and one way of reporting, a filled error message plus
 * a false return. Video information is put together from scenario options, facts read from the
 * file, and fixed defaults.
 */
#include "live_video.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "live_convert.h"
#include "live_video_media.h"

#include "vantrel/facade/convert/convert_media.pb.h"
#include "vantrel/facade/video/video_frames.pb.h"
#include "vantrel/facade/video/video_info.pb.h"
#include "vantrel/facade/video/video_transcode.pb.h"

namespace fake_node_agent {

namespace {

namespace fs = std::filesystem;
namespace vpb = vantrel::facade::video;
namespace cpb = vantrel::facade::convert;
namespace common = vantrel::client::common;

// The link /proc/self/exe gives the running program's own path on Linux, so a relative "clip" is
// found wherever the program was started from. If the link cannot be read, the current folder is
// used instead.
fs::path programFolder() {
  std::error_code error;
  const auto self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::current_path() : self.parent_path();
}

void refuse(common::Error* error, common::ErrorCode code, const std::string& message) {
  error->set_code(code);
  error->set_message(message);
}

// Gives the extension without its dot, so "talks/Intro.MP4" becomes "mp4", and a name without an
// extension becomes an empty string. The cast to unsigned char is needed because tolower is
// undefined for negative char values.
std::string videoLowerExtension(const std::string& path) {
  std::string e = fs::path(path).extension().string();
  if (!e.empty()) e.erase(0, 1);
  for (auto& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// Refuses a missing or taken output path, as the node agent never replaces a file.
bool videoOutputFree(const std::string& output, common::Error* error) {
  if (output.empty()) {
    refuse(error, common::ERROR_CODE_INVALID_PARAMETER, "fake node agent: no output path");
    return false;
  }
  std::error_code ec;
  if (fs::exists(output, ec)) {
    refuse(error, common::ERROR_CODE_RESOURCE_ALREADY_EXISTS, "fake node agent: output exists");
    return false;
  }
  // An error here is not reported at once; if the folder is really missing, opening the output for
  // writing fails and that is reported.
  fs::create_directories(fs::path(output).parent_path(), ec);
  return true;
}

bool videoWriteText(const std::string& output, const std::string& bytes, common::Error* error) {
  std::ofstream out(output, std::ios::binary);
  out << bytes;
  // Closing flushes the buffer, so a write that fails only at that point, as on a full disk, still
  // shows in the stream state tested next.
  out.close();
  if (out) return true;
  refuse(error, common::ERROR_CODE_INTERNAL_ERROR, "fake node agent: the output could not be written");
  return false;
}

// What a job writes: a copy of its input where the output is of the input's kind, else a small
// file of the output's kind (subtitles, audio, pictures, another container); never over an
// existing path.
bool writeCopy(const nlohmann::json& options, const std::string& input, const std::string& output,
               common::Error* error) {
  // This check must come before any writing, because videoWriteText opens the path with truncation
  // and would empty an existing file.
  if (!videoOutputFree(output, error)) return false;
  std::error_code ec;
  const std::string kind = videoLowerExtension(output);
  const bool haveInput = fs::is_regular_file(input, ec);
  // The comparison is by extension only, ignoring case: "a.MOV" to "b.mov" is a plain copy. If the
  // copy fails, the steps below still try to produce an output.
  if (haveInput && videoLowerExtension(input) == kind) {
    fs::copy_file(input, output, fs::copy_options::none, ec);
    if (!ec) return true;
  }
  // Kinds the fake can make need no input at all, so this succeeds even when the input does not
  // exist.
  if (fakeMakesKind(kind)) return videoWriteText(output, fakeConvertedBytes(kind, std::string()), error);
  fs::path source = input;
  if (!haveInput) {
    // Options may be null when a rule gives none, and value() throws on anything but an object,
    // hence the is_object test.
    const std::string clip = options.is_object() ? options.value("clip", std::string()) : std::string();
    source = clip.empty() ? fs::path() : programFolder() / clip;
  }
  if (!source.empty() && fs::is_regular_file(source, ec)) {
    fs::copy_file(source, output, fs::copy_options::none, ec);
    if (!ec) return true;
  }
  // Last resort when there is neither a usable input nor a clip: the job still leaves a file at
  // the path it reports.
  return videoWriteText(output, "fake node agent output\n", error);
}

// A clip as long as the job asked (the test picture in the output's container); a copy where the
// fake makes no such container.
bool writeClip(const nlohmann::json& options, const std::string& input, const std::string& output, double seconds,
               common::Error* error) {
  const auto clip = fakeClipOfLength(videoLowerExtension(output), seconds);
  if (!clip) return writeCopy(options, input, output, error);
  // The && keeps the order: the path is checked first, and nothing is written once it has been
  // refused.
  return videoOutputFree(output, error) && videoWriteText(output, *clip, error);
}

// A picture of the kind its name says (PNG for a kind the fake does not draw).
bool videoWritePicture(const std::string& output, common::Error* error) {
  if (!videoOutputFree(output, error)) return false;
  const std::string kind = videoLowerExtension(output);
  const bool drawn = kind == "png" || kind == "jpg" || kind == "jpeg" || kind == "webp" || kind == "gif";
  return videoWriteText(output, drawn ? fakeConvertedBytes(kind, std::string()) : fakeConvertedBytes("png", std::string()), error);
}

// Returns true when the job is refused, so callers negate it. The empty needle needs its own test
// because find() matches an empty string in every path, which would refuse every job.
bool refusedInput(const nlohmann::json& options, const std::string& input, common::Error* error) {
  const std::string needle = options.is_object() ? options.value("failWhen", std::string()) : std::string();
  if (needle.empty() || input.find(needle) == std::string::npos) return false;
  refuse(error, common::ERROR_CODE_INTERNAL_ERROR, "fake node agent: the job failed");
  return true;
}

// Works for any response with success and output_file fields. The path is set only on success, so
// a failed job never names a file.
template <class Response>
void answerJob(Response& out, bool ok, const std::string& output) {
  out.set_success(ok);
  if (ok) out.set_output_file(output);
}

// Later sources win over earlier ones: fixed defaults, then the clip table's entry for the file
// name or its "default" entry, then what the file states itself. The entry is copied into a local
// object, so overriding it leaves the scenario's options unchanged.
void fillInfo(const nlohmann::json& options, const std::string& path, vpb::VideoInfo* info) {
  nlohmann::json clip = nlohmann::json::object();
  if (options.is_object() && options.contains("clips")) {
    const auto& clips = options["clips"];
    const std::string name = fs::path(path).filename().string();
    if (clips.contains(name)) {
      clip = clips[name];
    } else if (clips.contains("default")) {
      clip = clips["default"];
    }
  }
  // A file that states its own length and frame size (an MP4 the fake wrote) is taken at its word.
  if (const auto own = fakeIsoMediaFacts(path)) {
    clip["durationSeconds"] = own->seconds;
    // A width of zero means no frame size was found, so the table's or default size stays while
    // the length is still taken from the file.
    if (own->width > 0) {
      clip["width"] = own->width;
      clip["height"] = own->height;
    }
  }
  info->set_file_path(path);
  const double seconds = clip.value("durationSeconds", 95.4);
  info->mutable_duration()->set_seconds(static_cast<std::int64_t>(seconds));
  // The duration is split into whole seconds and a remainder: 95.4 becomes 95 seconds and about
  // 400,000,000 nanoseconds.
  info->mutable_duration()->set_nanos(static_cast<std::int32_t>((seconds - static_cast<std::int64_t>(seconds)) * 1e9));
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  // The real size wins; the table's "fileSize" or the default counts only when the size cannot be
  // read, as for a path that does not exist.
  info->set_file_size(ec ? clip.value("fileSize", std::int64_t{48'234'496}) : static_cast<std::int64_t>(size));
  // Setting "video" or "audio" to false in a clip entry leaves that part of the info unset, which
  // describes a file without that stream.
  if (clip.value("video", true)) {
    auto* video = info->mutable_video();
    video->set_codec(clip.value("codec", std::string("h264")));
    video->set_width(clip.value("width", 1920));
    video->set_height(clip.value("height", 1080));
    video->set_fps(clip.value("fps", 29.97f));
    video->set_bitrate(clip.value("bitrate", std::int64_t{3'850'000}));
  }
  if (clip.value("audio", true)) {
    auto* audio = info->mutable_audio();
    audio->set_codec(clip.value("audioCodec", std::string("aac")));
    audio->set_channels(clip.value("channels", 2));
    audio->set_sample_rate(clip.value("sampleRate", 48000));
    audio->set_bitrate(clip.value("audioBitrate", std::int64_t{128'000}));
  }
  (*info->mutable_metadata())["encoder"] = "fake node agent";
}

// Keeps what follows the last slash, so "/pkg.Service/Clip" becomes "Clip"; the service name plays
// no part in choosing a branch.
std::string videoMethodOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

LiveVideo::LiveVideo(TimerQueue& timers) : timers_(timers) {}

// A failed job still returns an OK status, with success false and the reason in the response; only
// an unknown method gives a failing gRPC status. Each branch must therefore serialize its response
// before returning.
grpc::Status LiveVideo::unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                              std::string* reply) {
  const std::string method = videoMethodOf(path);
  if (method == "GetVideoInfo") {
    vpb::GetVideoInfoRequest in;
    in.ParseFromString(request);
    vpb::GetVideoInfoResponse out;
    std::error_code ec;
    // The "anyPath" option lets a scenario describe files that do not exist. Without it a missing
    // file is reported as not found before "failWhen" is looked at.
    if (!fs::is_regular_file(in.file_path(), ec) && !(options.is_object() && options.value("anyPath", false))) {
      out.set_success(false);
      refuse(out.mutable_error(), common::ERROR_CODE_NOT_FOUND, "fake node agent: no such file");
    } else if (!refusedInput(options, in.file_path(), out.mutable_error())) {
      out.set_success(true);
      fillInfo(options, in.file_path(), out.mutable_info());
    } else {
      out.set_success(false);
    }
    out.SerializeToString(reply);
    return grpc::Status::OK;
  }
  if (method == "Clip") {
    vpb::ClipRequest in;
    in.ParseFromString(request);
    vpb::ClipResponse out;
    const bool ok = !refusedInput(options, in.input_file(), out.mutable_error()) &&
                    writeClip(options, in.input_file(), in.output_file(), in.duration_seconds(), out.mutable_error());
    answerJob(out, ok, in.output_file());
    out.SerializeToString(reply);
    return grpc::Status::OK;
  }
  if (method == "Transcode" || method == "ConvertVideo" || method == "ConvertAudio" || method == "GIFToVideo") {
    // Every one of these requests starts with input_file (1) and output_file (2).
    vpb::ClipRequest in;
    in.ParseFromString(request);
    vpb::TranscodeResponse out;
    const bool ok = !refusedInput(options, in.input_file(), out.mutable_error()) &&
                    writeCopy(options, in.input_file(), in.output_file(), out.mutable_error());
    answerJob(out, ok, in.output_file());
    out.SerializeToString(reply);
    return grpc::Status::OK;
  }
  if (method == "MergeVideos") {
    vpb::MergeVideosRequest in;
    in.ParseFromString(request);
    vpb::MergeVideosResponse out;
    const std::string first = in.input_files_size() > 0 ? in.input_files(0) : std::string();
    double seconds = 0;
    // The merged length is the sum of what GetVideoInfo would report for each input. Two inputs
    // that do not exist and have no table entry count 95.4 seconds each, giving 190.8.
    for (const auto& file : in.input_files()) {
      vpb::VideoInfo facts;
      fillInfo(options, file, &facts);
      seconds += static_cast<double>(facts.duration().seconds()) + facts.duration().nanos() / 1e9;
    }
    const bool ok = !refusedInput(options, first, out.mutable_error()) &&
                    writeClip(options, first, in.output_file(), seconds, out.mutable_error());
    answerJob(out, ok, in.output_file());
    out.SerializeToString(reply);
    return grpc::Status::OK;
  }
  if (method == "SplitVideo") {
    vpb::SplitVideoRequest in;
    in.ParseFromString(request);
    vpb::SplitVideoResponse out;
    bool ok = !refusedInput(options, in.input_file(), out.mutable_error());
    const std::string stem = fs::path(in.input_file()).stem().string();
    // Having ok in the condition stops the loop at the first part that cannot be written. Parts
    // are numbered from 1, so "talk.mp4" with extension "mp4" gives talk_part1.mp4, then
    // talk_part2.mp4.
    for (int i = 0; ok && i < in.segments_size(); ++i) {
      const std::string part =
          (fs::path(in.output_dir()) / (stem + "_part" + std::to_string(i + 1) + "." + in.output_ext())).string();
      ok = writeClip(options, in.input_file(), part, in.segments(i).duration_seconds(), out.mutable_error());
      if (ok) out.add_output_files(part);
    }
    out.set_success(ok);
    // A failed split lists no parts, even if some were written before the failure.
    if (!ok) out.clear_output_files();
    out.SerializeToString(reply);
    return grpc::Status::OK;
  }
  if (method == "ExtractFrames") {
    vpb::ExtractFramesRequest in;
    in.ParseFromString(request);
    vpb::ExtractFramesResponse out;
    bool ok = !refusedInput(options, in.input_file(), out.mutable_error());
    const std::string stem = fs::path(in.input_file()).stem().string();
    // The number of frames is fixed at three, whatever the request asks for; the format becomes
    // the extension, which in turn decides the kind of picture written.
    for (int i = 0; ok && i < 3; ++i) {
      const std::string frame =
          (fs::path(in.output_dir()) / (stem + "_frame" + std::to_string(i + 1) + "." + in.format())).string();
      ok = videoWritePicture(frame, out.mutable_error());
      if (ok) out.add_frame_files(frame);
    }
    out.set_success(ok);
    out.SerializeToString(reply);
    return grpc::Status::OK;
  }
  if (method == "GenerateThumbnail") {
    vpb::GenerateThumbnailRequest in;
    in.ParseFromString(request);
    vpb::GenerateThumbnailResponse out;
    const bool ok = !refusedInput(options, in.input_file(), out.mutable_error()) &&
                    videoWritePicture(in.output_file(), out.mutable_error());
    answerJob(out, ok, in.output_file());
    out.SerializeToString(reply);
    return grpc::Status::OK;
  }
  if (method == "VideoToGIF") {
    cpb::VideoToGIFRequest in;
    in.ParseFromString(request);
    cpb::VideoToGIFResponse out;
    // The values are matched by position, so their order here must follow the order of the fields
    // in FakeGifRequest.
    const FakeGifRequest gif{in.width(), in.fps(), in.duration_seconds(), in.loop_count()};
    const bool ok = !refusedInput(options, in.input_file(), out.mutable_error()) && videoOutputFree(in.output_file(), out.mutable_error()) &&
                    videoWriteText(in.output_file(), fakeAnimatedGif(gif), out.mutable_error());
    answerJob(out, ok, in.output_file());
    out.SerializeToString(reply);
    return grpc::Status::OK;
  }
  return grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: the video handler does not answer " + path);
}

// Finishes the sink at once without sending a message, so a caller waiting on the stream gets an
// answer instead of hanging.
void LiveVideo::stream(const std::string& path, const std::string&, const nlohmann::json&,
                       std::shared_ptr<LiveStreamSink> sink) {
  sink->finish(grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: no video stream " + path));
}

}  // namespace fake_node_agent
