#include "live_video.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "vantrel/facade/video/video_info.pb.h"
#include "vantrel/facade/video/video_transcode.pb.h"

namespace fake_node_agent {
namespace {

namespace fs = std::filesystem;
namespace vpb = vantrel::facade::video;

fs::path videoScratch() {
  const fs::path dir = fs::temp_directory_path() / ("live_video_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(LiveVideoTest, JobsCopyTheirInputAndNeverReplaceAFile) {
  TimerQueue timers;
  LiveVideo video(timers);
  const fs::path dir = videoScratch();
  {
    std::ofstream in(dir / "clip.mp4", std::ios::binary);
    in << "clip bytes";
  }
  vpb::ClipRequest clip;
  clip.set_input_file((dir / "clip.mp4").string());
  clip.set_output_file((dir / "clip_trimmed.mp4").string());
  std::string reply;
  ASSERT_TRUE(video.unary("/vantrel.facade.video.VideoTranscodeService/Clip", clip.SerializeAsString(), {}, &reply).ok());
  vpb::ClipResponse answer;
  ASSERT_TRUE(answer.ParseFromString(reply));
  EXPECT_TRUE(answer.success());
  std::ifstream copy(dir / "clip_trimmed.mp4");
  std::string bytes;
  std::getline(copy, bytes);
  EXPECT_EQ(bytes, "clip bytes");
  // The same output again: refused, the file kept.
  ASSERT_TRUE(video.unary("/vantrel.facade.video.VideoTranscodeService/Clip", clip.SerializeAsString(), {}, &reply).ok());
  ASSERT_TRUE(answer.ParseFromString(reply));
  EXPECT_FALSE(answer.success());
  EXPECT_TRUE(answer.has_error());

  vpb::SplitVideoRequest split;
  split.set_input_file((dir / "clip.mp4").string());
  split.set_output_dir((dir / "split_output").string());
  split.set_output_ext("mp4");
  split.add_segments();
  split.add_segments();
  ASSERT_TRUE(video.unary("/vantrel.facade.video.VideoTranscodeService/SplitVideo", split.SerializeAsString(), {}, &reply).ok());
  vpb::SplitVideoResponse parts;
  ASSERT_TRUE(parts.ParseFromString(reply));
  EXPECT_TRUE(parts.success());
  EXPECT_EQ(parts.output_files_size(), 2);
  fs::remove_all(dir);
}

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
  EXPECT_EQ(answer.info().duration().seconds(), 3725);
  EXPECT_EQ(answer.info().video().codec(), "vp9");
  EXPECT_FALSE(answer.info().has_audio());
  request.set_file_path((dir / "missing.mp4").string());
  ASSERT_TRUE(video.unary("/vantrel.facade.video.VideoInfoService/GetVideoInfo", request.SerializeAsString(), options, &reply).ok());
  ASSERT_TRUE(answer.ParseFromString(reply));
  EXPECT_FALSE(answer.success());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace fake_node_agent
