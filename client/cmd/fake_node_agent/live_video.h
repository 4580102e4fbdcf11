#pragma once

// The node agent's video services as the demo and the tests meet them: information comes from
// the scenario's clip table (by file name, else its default) with the file's real size, and the
// length and frame size an MP4 states itself; a job whose output is of its input's kind
// "transcodes" by copying the input, any other writes a small file of the output's kind
// (subtitles as SRT, audio, pictures, another container; see live_convert.h), refusing a path that
// already exists; a trim, each part of a split and a merge are clips as long as asked (see
// live_video_media.h), frames and thumbnails pictures of their format, a GIF preview the stretch asked.
//
// Scenario rules name it per method: {"live": "video", "options": {...}}. Options:
//   "clip"       the stand-in for inputs that do not exist when the fake makes no file of the
//                output's kind, relative to the program's folder
//   "clips"      file name -> {"durationSeconds", "width", "height", "fps", "codec", "bitrate",
//                "audioCodec", "channels", "sampleRate", "audioBitrate"}; "default" for the rest
//   "failWhen"   an input path containing this text is refused with the protocol's error
//   "delayMs"    how long a job takes before it answers (default 0)

#include <string>

#include "generic_service.h"
#include "timer_queue.h"

namespace fake_node_agent {

class LiveVideo final : public LiveMethods {
 public:
  static constexpr const char* kName = "video";

  explicit LiveVideo(TimerQueue& timers);

  grpc::Status unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                     std::string* reply) override;
  void stream(const std::string& path, const std::string& request, const nlohmann::json& options,
              std::shared_ptr<LiveStreamSink> sink) override;

 private:
  TimerQueue& timers_;
};

}  // namespace fake_node_agent
