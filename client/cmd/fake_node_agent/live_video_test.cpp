/*
 * Drives LiveVideo through its unary entry point the way a client would: a protobuf request is
 * serialized, sent under a full method path, and the reply parsed back. Each test works on real
 * files in a scratch folder, since what a job leaves on disk is as much the result as its reply.
 * Two levels of outcome are checked apart: the call's status, which stays OK even for a refused
 * job, and the success flag inside the answer.
 */
#include "live_video.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "vantrel/facade/video/video_frames.pb.h"
#include "vantrel/facade/video/video_info.pb.h"
#include "vantrel/facade/video/video_transcode.pb.h"

namespace fake_node_agent {
namespace {

namespace fs = std::filesystem;
namespace vpb = vantrel::facade::video;

// The name depends on the process alone, so tests in one process share the path and must run one
// after another. Clearing it first also removes what a test left behind when an ASSERT ended it
// before its own cleanup.
fs::path videoScratch() {
  const fs::path dir = fs::temp_directory_path() / ("live_video_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Transcodes a file that is no real video, so equal bytes in the output show a plain copy, then
// repeats the request to see the existing output refused, and lastly splits the input.
TEST(LiveVideoTest, JobsCopyTheirInputAndNeverReplaceAFile) {
  TimerQueue timers;
  LiveVideo video(timers);
  const fs::path dir = videoScratch();
  {
    // The inner scope closes the stream, so the bytes are on disk before the service opens the
    // file.
    std::ofstream in(dir / "clip.mp4", std::ios::binary);
    in << "clip bytes";
  }
  vpb::TranscodeRequest clip;
  clip.set_input_file((dir / "clip.mp4").string());
  clip.set_output_file((dir / "clip_cropped.mp4").string());
  std::string reply;
  ASSERT_TRUE(video.unary("/vantrel.facade.video.VideoTranscodeService/Transcode", clip.SerializeAsString(), {}, &reply).ok());
  vpb::TranscodeResponse answer;
  ASSERT_TRUE(answer.ParseFromString(reply));
  EXPECT_TRUE(answer.success());
  std::ifstream copy(dir / "clip_cropped.mp4");
  std::string bytes;
  std::getline(copy, bytes);
  EXPECT_EQ(bytes, "clip bytes");
  // The same output again: refused, the file kept.
  ASSERT_TRUE(video.unary("/vantrel.facade.video.VideoTranscodeService/Transcode", clip.SerializeAsString(), {}, &reply).ok());
  // ParseFromString clears the message first, so the true flag from the first answer cannot linger
  // here.
  ASSERT_TRUE(answer.ParseFromString(reply));
  EXPECT_FALSE(answer.success());
  EXPECT_TRUE(answer.has_error());

  vpb::SplitVideoRequest split;
  split.set_input_file((dir / "clip.mp4").string());
  split.set_output_dir((dir / "split_output").string());
  split.set_output_ext("mp4");
  // Two segments without times are enough: the number of output files follows the number of
  // segments.
  split.add_segments();
  split.add_segments();
  ASSERT_TRUE(video.unary("/vantrel.facade.video.VideoTranscodeService/SplitVideo", split.SerializeAsString(), {}, &reply).ok());
  vpb::SplitVideoResponse parts;
  ASSERT_TRUE(parts.ParseFromString(reply));
  EXPECT_TRUE(parts.success());
  EXPECT_EQ(parts.output_files_size(), 2);
  fs::remove_all(dir);
}

// The file is 1234 filler bytes that no parser could read as video, so the codec, the length and
// the lack of sound have to come from the options, while the size has to come from disk. A path
// that does not exist must fail even though options are given.
TEST(LiveVideoTest, InfoComesFromTheClipTableWithTheFilesOwnSize) {
  TimerQueue timers;
  LiveVideo video(timers);
  const fs::path dir = videoScratch();
  {
    std::ofstream in(dir / "screen_recording.mkv", std::ios::binary);
    in << std::string(1234, 'x');
  }
  const auto options = nlohmann::json::parse(
      R"({"clips": {"screen_recording.mkv": {"durationSeconds": 3725.6, "codec": "vp9", "audio": false}}})");
  vpb::GetVideoInfoRequest request;
  request.set_file_path((dir / "screen_recording.mkv").string());
  std::string reply;
  ASSERT_TRUE(video.unary("/vantrel.facade.video.VideoInfoService/GetVideoInfo", request.SerializeAsString(), options, &reply).ok());
  vpb::GetVideoInfoResponse answer;
  ASSERT_TRUE(answer.ParseFromString(reply));
  ASSERT_TRUE(answer.success());
  EXPECT_EQ(answer.info().file_size(), 1234);
  // The seconds field holds whole seconds, so 3725.6 shows up as 3725.
  EXPECT_EQ(answer.info().duration().seconds(), 3725);
  EXPECT_EQ(answer.info().video().codec(), "vp9");
  EXPECT_FALSE(answer.info().has_audio());
  request.set_file_path((dir / "missing.mp4").string());
  ASSERT_TRUE(video.unary("/vantrel.facade.video.VideoInfoService/GetVideoInfo", request.SerializeAsString(), options, &reply).ok());
  ASSERT_TRUE(answer.ParseFromString(reply));
  EXPECT_FALSE(answer.success());
  fs::remove_all(dir);
}

// Gives an empty string when the file cannot be opened, so a missing output fails a content check
// instead of stopping the test.
std::string videoFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The container's names as ffprobe reads them.
std::string videoProbed(const fs::path& path) {
  // The two default= switches drop the section wrapper and the key, leaving the bare value and a
  // newline, such as "mp3\n". If ffprobe cannot run, nothing is read and the comparison fails.
  const std::string command = "ffprobe -v error -show_entries format=format_name -of default=nw=1:nk=1 '" + path.string() + "'";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    ::pclose(pipe);
  }
  return out;
}

// A job whose output is of another kind than its input writes a file of that kind: the subtitle
// extraction SRT text, the audio extraction audio, a thumbnail or a frame the picture its name says.
TEST(LiveVideoTest, AJobWritesAFileOfItsOutputsKind) {
  TimerQueue timers;
  LiveVideo video(timers);
  const fs::path dir = videoScratch();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file.
  std::ofstream(dir / "clip.mp4", std::ios::binary) << "clip bytes";
  // Runs one job from clip.mp4 and returns the bytes it wrote. The fill callback adds the
  // operation after the paths are set. The checks are EXPECT because ASSERT returns without a
  // value and cannot be used in a lambda that returns one.
  const auto transcode = [&](const std::string& output, auto fill) {
    vpb::TranscodeRequest request;
    request.set_input_file((dir / "clip.mp4").string());
    request.set_output_file((dir / output).string());
    fill(request);
    std::string reply;
    EXPECT_TRUE(video.unary("/vantrel.facade.video.VideoTranscodeService/Transcode", request.SerializeAsString(), {}, &reply).ok());
    vpb::TranscodeResponse answer;
    EXPECT_TRUE(answer.ParseFromString(reply));
    EXPECT_TRUE(answer.success()) << output;
    return videoFileBytes(dir / output);
  };
  const std::string srt = transcode("clip.srt", [](vpb::TranscodeRequest& r) { r.mutable_subtitle()->set_op(vpb::SubtitleParams::OP_EXTRACT); });
  // rfind with position 0 matches just at the start, so this is a prefix test: the first cue's
  // number and times are fixed, its text is not.
  EXPECT_EQ(srt.rfind("1\n00:00:01,000 --> 00:00:03,000\n", 0), 0u) << srt;
  transcode("clip.mp3", [](vpb::TranscodeRequest& r) { r.mutable_audio_op()->set_op(vpb::AudioOpParams::OP_EXTRACT_AUDIO); });
  EXPECT_EQ(videoProbed(dir / "clip.mp3"), "mp3\n");
  // A request without a change of kind still copies, so the output equals the input bytes.
  EXPECT_EQ(transcode("clip_small.mp4", [](vpb::TranscodeRequest& r) { r.set_crf(28); }), "clip bytes");

  vpb::GenerateThumbnailRequest thumbnail;
  thumbnail.set_input_file((dir / "clip.mp4").string());
  thumbnail.set_output_file((dir / "clip_thumb.jpg").string());
  std::string reply;
  ASSERT_TRUE(video.unary("/vantrel.facade.video.VideoFramesService/GenerateThumbnail", thumbnail.SerializeAsString(), {}, &reply).ok());
  // These three bytes open a JPEG file, so the picture is judged by its content and not by its
  // name.
  EXPECT_EQ(videoFileBytes(dir / "clip_thumb.jpg").rfind("\xFF\xD8\xFF", 0), 0u);
  vpb::ExtractFramesRequest frames;
  frames.set_input_file((dir / "clip.mp4").string());
  frames.set_output_dir((dir / "frames").string());
  frames.set_format("jpg");
  ASSERT_TRUE(video.unary("/vantrel.facade.video.VideoFramesService/ExtractFrames", frames.SerializeAsString(), {}, &reply).ok());
  vpb::ExtractFramesResponse extracted;
  ASSERT_TRUE(extracted.ParseFromString(reply));
  // Has to be an ASSERT, since the next check reads element 0.
  ASSERT_GT(extracted.frame_files_size(), 0);
  EXPECT_EQ(videoFileBytes(extracted.frame_files(0)).rfind("\xFF\xD8\xFF", 0), 0u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace fake_node_agent
